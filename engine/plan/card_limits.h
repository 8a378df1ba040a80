// Shared credit limits: cards that carry the same `limitGroup` draw on one limit. Pure on the cards
// given (limitGroups) or a MonthPlan's document (cardAvailableLimit, only the plan's thread).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"

namespace lorva {

struct LimitGroup {
  std::string key;  // the shared limitGroup, or the card's id
  std::vector<std::string> cards;
  double limit = 0;                 // the largest member limit, at least 0
  std::optional<double> available;  // the smallest member `available`, when any reports one
};
json::value toJson(const LimitGroup& g);
// The cards' groups in order of first appearance; records that are not objects are skipped.
std::vector<LimitGroup> limitGroups(const json::array& cards);

// What is free of the card's limit: the group's reported available when the group has no limit (or
// none); else the limit less every member's `used` of the month, not below 0. Nothing when neither is
// known or the card is not a card of the document. Throws UserError for a malformed month.
std::optional<double> cardAvailableLimit(MonthPlan& plan, const json::object& card, std::string_view month);

}  // namespace lorva
