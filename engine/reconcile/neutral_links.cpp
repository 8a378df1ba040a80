#include "engine/reconcile/neutral_links.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/capture/payment_links.h"
#include "engine/plan/counting.h"

namespace lorva {
namespace {

// "kind:{refId}:{tail}" → {refId, tail}.
std::pair<std::string, std::string> refAndTail(std::string_view key) {
  size_t first = key.find(':'), last = key.rfind(':');
  if (first == std::string_view::npos || last == first) return {};
  return {std::string(key.substr(first + 1, last - first - 1)), std::string(key.substr(last + 1))};
}

bool paysInvoice(const json::object& doc, const json::object& tx) {
  if (!isFlagSet(json::value(tx), "cardPayment")) return false;
  std::string_view key = json::getText(tx, "settles");
  std::string_view collection = key.starts_with("bill:") ? "bills" : key.starts_with("inst:") ? "purchases" : "";
  if (collection.empty()) return false;
  const json::object* payable = recordIn(doc, collection, refAndTail(key).first);
  return payable && json::getText(*payable, "categoryId") == "c-fatura";
}

}  // namespace

bool dropNeutralLinks(EditLog& log, const json::value& document) {
  LiveLinks live(document);  // asked before any edit: its views must not see the document change
  std::vector<std::string> unpay, unreceive;
  for (const json::value& v : json::getArray(log.doc(), "transactions")) {
    if (!v.is_object() || !isNeutral(v) || !json::hasText(v, "id")) continue;
    const json::object& tx = v.get_object();
    if (json::hasText(tx, "settles") && live(json::getText(tx, "settles")) && !paysInvoice(log.doc(), tx))
      unpay.push_back(json::getString(tx, "id"));
    if (json::hasText(tx, "receives") && live(json::getText(tx, "receives")))
      unreceive.push_back(json::getString(tx, "id"));
  }
  for (const std::string& id : unpay) {
    const json::object* tx = recordIn(log.doc(), "transactions", id);
    if (!tx) continue;
    json::object before = *tx;
    unlinkedState(log, before);
    json::object* edited = log.edit("transactions", id);
    for (const char* field : {"settles", "settlesPaid", "settlesAmount"}) json::removeMember(*edited, field);
  }
  for (const std::string& id : unreceive) {
    json::object* tx = log.edit("transactions", id);
    auto [incomeId, month] = refAndTail(json::getText(*tx, "receives"));
    json::removeMember(*tx, "receives");
    refreshIncomeMonth(log, incomeId, month);
  }
  return !unpay.empty() || !unreceive.empty();
}

}  // namespace lorva
