// A debt and the fixed bill that carries its monthly installment ("Parcela: " + name): which bill that
// is, whether the debt is linked to it, the month of the next installment, and what switching the
// link off does to the bill. Pure; safe from any thread on values the caller owns.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/json.h"

namespace lorva {

inline constexpr int kMaxDebtInstallments = 600;
inline constexpr std::string_view kLoanCategory = "c-emprestimo";

// The bill a debt without `billId` kept before links were recorded: the only bill of category
// "c-emprestimo" on the same institution (or both without one), named "Parcela: " + the debt's name with
// the payment's amount (within 0.01) — any such bill for a debt from Open Finance — that no other debt
// points to. Null when there is not exactly one.
const json::object* legacyBill(const json::value& document, const json::object& debt);

struct DebtLink {
  const json::object* bill = nullptr;  // the `billId` bill when it exists, else the legacy bill
  bool linked = false;
};
// With `billId` of an existing bill: linked unless `billOff`. Otherwise linked when the legacy bill
// exists and has no end.
DebtLink debtLink(const json::value& document, const json::object& debt);

// The current month, or the next one when this month's installment date (`dueDay`, 10 when absent) is
// before today or the bill marks this month paid. `today` is "YYYY-MM-DD".
std::string installmentMonth(const json::object& debt, const json::object* bill, std::string_view today);

enum class BillStop {
  kept,     // it already ends by the month to keep: left alone
  ended,    // its end moved back to the month to keep
  removed,  // it had not started by then: nothing of it is history
};
// Stops a linked bill: the month to keep is the current month when the bill marks it paid, else the
// previous one. A bill that starts after that month is to be removed; one that already ends by then is
// kept; any other bill ends at that month, so its past months (paid or not) stay in the history.
// Edits `bill` only when the answer is `ended`.
BillStop stopBill(json::object& bill, std::string_view today);

}  // namespace lorva
