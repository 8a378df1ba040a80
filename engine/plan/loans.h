// A loan by the calendar: its first installment month, how many installments have fallen due, the
// schedule of installment dates with what the linked bill marks paid, and the contract's totals.
// Pure; safe from any thread. Records are read tolerantly: a malformed month or date counts as absent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/json.h"

namespace lorva {

// `firstDue` (a month key), else the month after `startDate`'s, else nothing.
std::optional<std::string> loanFirstMonth(const json::value& debt);

struct LoanProgress {
  std::string first;
  std::optional<std::string> last;
  int paid = 0;  // consecutive installments from the first dated before today
  std::optional<int> left;
  int current = 1;
};
json::value loanProgressToJson(const LoanProgress& p);

// Nothing without a first month. Installments fall on `dueDay` (10 when absent) of each month from the
// first, at most `totalInstallments` (600 without one) of them. `today` is "YYYY-MM-DD".
std::optional<LoanProgress> loanProgress(const json::value& debt, std::string_view today);

// One entry per installment {n (from 1), due, status "paid" | "next" | "open", paidAt (date or null)}.
// An installment is paid when `bill` (the linked bill, may be null) marks its month paid, or, without a
// bill, when it is among the progress's `paid`. Empty without progress or `totalInstallments`.
json::array loanSchedule(const json::value& debt, const json::value* bill, std::string_view today);

// {total: minPayment × totalInstallments to the cent, interest: total − contractAmount to the cent,
// yearlyRate: ((1 + monthlyRate ÷ 100)^12 − 1) × 100}; each null when its figures are unknown (0 or
// less).
json::value loanTotals(const json::value& debt);

}  // namespace lorva
