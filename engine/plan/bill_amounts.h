// What a bill costs in a month (price history, month overrides) and where its loyalty period stands.
// Pure; safe from any thread on values the caller owns.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/json.h"

namespace lorva {

// The bill's price in the month: with a `priceHistory`, the amount of the latest entry whose `from` is
// not after the month (entries by `from`), or of the earliest when all are later; else `amount`.
double priceFor(const json::value& bill, std::string_view month);
// The month's `overrides` entry when present, else priceFor.
double billAmountFor(const json::value& bill, std::string_view month);

struct LoyaltyStatus {
  std::string from, last;  // months
  int left = 0;            // months from the month to last, plus 1, not below 0
  bool done = false;       // left is 0
};
// Nothing without `loyaltyMonths` or a readable start month (`loyaltyFrom`, else `start`). Throws
// UserError for a malformed month.
std::optional<LoyaltyStatus> loyaltyStatus(const json::value& bill, std::string_view month);
json::value toJson(const LoyaltyStatus& s);

}  // namespace lorva
