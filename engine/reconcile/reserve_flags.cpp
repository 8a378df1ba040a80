#include "engine/reconcile/reserve_flags.h"

#include "engine/core/load_repairs.h"
#include "engine/plan/counting.h"
#include "engine/reconcile/reconcile_text.h"

namespace lorva {
int flagReserves(EditLog& log, const ReconcileScope& scope) {
  std::vector<std::string> ids;
  for (const json::value& v : json::getArray(log.doc(), "transactions")) {
    if (!v.is_object()) continue;
    const json::object& tx = v.get_object();
    if (isFlagSet(v, "reserve") || json::isTrue(tx, "notReserve") || isFlagSet(v, "transfer") ||
        isFlagSet(v, "reversal") || isFlagSet(v, "cardPayment") || isFlagSet(v, "gone") ||
        json::hasText(tx, "settles") || json::hasText(tx, "receives") ||
        scope.isCard(json::getText(tx, "institutionId")) || !json::hasText(tx, "id"))
      continue;
    std::string_view category = json::getText(tx, "categoryId");
    bool investing = json::getText(tx, "type") == "expense" && (category == "c-investir" || category == "c-reserva");
    if (investing || isReserveText(foldedDescription(tx))) ids.emplace_back(json::getText(tx, "id"));
  }
  for (const std::string& id : ids)
    if (json::object* tx = log.edit("transactions", id)) (*tx)["reserve"] = true;
  return static_cast<int>(ids.size());
}

}  // namespace lorva
