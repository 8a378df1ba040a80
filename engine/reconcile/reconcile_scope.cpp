/*
 * Indexes the institutions by id into kind and brand maps once, so rules ask card or brand by
 * lookup, and fixes the look-back window start from today.
 */
#include "engine/reconcile/reconcile_scope.h"

#include "engine/core/dates.h"

namespace lorva {

ReconcileScope::ReconcileScope(const json::object& doc, std::string_view today)
    : windowStart_(addMonths(monthOf(today), -kLookBackMonths) + "-01"), today_(today) {
  for (const json::value& inst : json::getArray(doc, "institutions")) {
    std::string_view id = json::getText(inst, "id");
    // Institutions without an id are skipped; a repeated id keeps the later entry's kind and
    // brand.
    if (id.empty()) continue;
    kinds_[id] = json::getText(inst, "kind");
    brands_[id] = json::getText(inst, "brand");
  }
}

bool ReconcileScope::isCard(std::string_view id) const {
  auto it = kinds_.find(id);
  return it != kinds_.end() && it->second == "card";
}

std::string_view ReconcileScope::brandOf(std::string_view id) const {
  auto it = brands_.find(id);
  return it == brands_.end() ? std::string_view{} : it->second;
}

}  // namespace lorva
