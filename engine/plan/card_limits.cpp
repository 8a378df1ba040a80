/*
 * Groups cards that share a credit limit and estimates how much of that limit is still free.
 * limitGroups folds card records into groups keyed by their limitGroup, or by their id when they
 * have none. cardAvailableLimit rebuilds those groups from the document's card institutions and
 * finds the group holding the card. When that group has a limit but no reported available, it adds
 * up every member's used figure from cardMonthSummary for the month.
 */
#include "engine/plan/card_limits.h"

#include <algorithm>

#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/plan/card_month.h"

namespace lorva {

json::value toJson(const LimitGroup& g) {
  json::array cards;
  for (const std::string& id : g.cards) cards.emplace_back(id);
  return json::object{{"key", g.key},
                      {"cards", std::move(cards)},
                      {"limit", g.limit},
                      {"available", g.available ? json::value(*g.available) : json::value(nullptr)}};
}

std::vector<LimitGroup> limitGroups(const json::array& cards) {
  std::vector<LimitGroup> groups;
  for (const json::value& card : cards) {
    if (!card.is_object()) continue;
    std::string key(json::hasText(card, "limitGroup") ? json::getText(card, "limitGroup") : json::getText(card, "id"));
    auto it = std::find_if(groups.begin(), groups.end(), [&](const LimitGroup& g) { return g.key == key; });
    // A new group starts with limit 0 and no available, so the max and min below take their values
    // from the members; limits of 5000 and 3000 leave 5000.
    if (it == groups.end()) it = groups.insert(groups.end(), LimitGroup{key, {}, 0, std::nullopt});
    it->cards.emplace_back(json::getText(card, "id"));
    it->limit = std::max(it->limit, json::getNumber(card, "limit"));
    const json::value* available = json::field(card, "available");
    // Only numeric reports count, and the first one seeds the minimum through value_or: reports of
    // 800 then 650 leave 650.
    if (available && json::isNumber(*available))
      it->available = std::min(it->available.value_or(json::toNumber(*available)), json::toNumber(*available));
  }
  return groups;
}

std::optional<double> cardAvailableLimit(MonthPlan& plan, const json::object& card, std::string_view month) {
  json::array cards;
  for (const json::value& inst : json::getArray(plan.document(), "institutions"))
    if (json::getText(inst, "kind") == "card") cards.push_back(inst);
  std::string id(json::getText(card, "id"));
  for (const LimitGroup& g : limitGroups(cards)) {
    if (std::find(g.cards.begin(), g.cards.end(), id) == g.cards.end()) continue;
    // A reported available always wins over the computed one. A group with limit 0 and no report
    // returns nothing.
    if (g.limit <= 0 || g.available) return g.available;
    double used = 0;
    for (const std::string& member : g.cards) used += cardMonthSummary(plan, member, month).used;
    // Limit 5000 with members using 3200 and 2100 gives max(0, -300), which is 0.
    return roundCents(std::max(0.0, g.limit - used));
  }
  return std::nullopt;
}

}  // namespace lorva
