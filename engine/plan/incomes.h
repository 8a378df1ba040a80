// Registered incomes (the document's `incomes`): what each pays in a month (gross, payroll deductions,
// net), when (pay day), and what counts as received in a month. Pure functions of the document, the
// month and today; safe from any thread on values the caller owns. Records are read tolerantly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"
#include "engine/plan/counting.h"
#include "engine/plan/transaction_facts.h"

namespace lorva {

// The incomes active in the month (start ≤ month ≤ end, end optional), in document order. The
// pointers are into the document, which must outlive them.
std::vector<const json::object*> activeIncomes(const json::value& document, std::string_view month);
std::vector<const json::object*> activeIncomes(json::value&& document, std::string_view month) = delete;

// The month's gross: its `overrides` entry, else `gross`.
double grossFor(const json::value& income, std::string_view month);
// One deduction's value in the month: mode "percent" takes roundCents(gross × value ÷ 100); any other
// mode is a fixed amount (its value).
double deductionValue(const json::value& income, std::string_view month, const json::value& deduction);
// The sum of the month's deduction values, to the cent.
double deductionsFor(const json::value& income, std::string_view month);
// gross − deductions, to the cent.
double plannedNet(const json::value& income, std::string_view month);
// The month's `netOverrides` entry (what actually came in), else plannedNet.
double netFor(const json::value& income, std::string_view month);

// The pay date in the month: payRule "business" → the `day`-th business day (Saturdays count unless
// `countSaturday` is false); otherwise `day` clamped to the month. A missing day counts as 1.
// Throws UserError for a malformed month.
std::string payDate(const json::value& income, std::string_view month);
// "5º dia útil", "5º dia útil (sem sábado)" or "todo dia 10".
std::string payRuleLabel(const json::value& income);
// "inc:{id}:{month}": the key a deposit's `receives` holds.
std::string incomeKey(const json::value& income, std::string_view month);
// Whether the income is marked received in the month.
bool isReceived(const json::value& income, std::string_view month);

struct ReceivedTotal {
  double value = 0;  // to the cent
  int count = 0;
};
// The net of each active income marked received this month plus each of the month's transactions that
// counts as extra income (not neutral, not future pending, not the deposit of a registered income).
ReceivedTotal receivedInMonth(const json::value& document, std::string_view month, std::string_view today);

// The month's money in, as listed: each active income {id, date (pay date), name, value (netFor),
// received}, then each transaction that counts as extra income {id, date, name (description), value
// (amount), received: true}.
json::array monthIncomeEntries(const json::value& document, std::string_view month, std::string_view today);

// The month's transactions that count as extra income, in list order: found by a scan of every
// transaction, or taken from a plan's index and live links (the same rules, without the scan).
using IncomeTransactions = std::vector<const json::object*>;
IncomeTransactions extraIncomeTransactions(const json::value& document, std::string_view month, std::string_view today);
IncomeTransactions extraIncomeTransactions(const TransactionIndex& transactions, const LiveLinks& live,
                                           std::string_view month, std::string_view today);
// receivedInMonth and monthIncomeEntries with the month's extra income already found.
ReceivedTotal receivedInMonth(const json::value& document, const IncomeTransactions& extra, std::string_view month);
json::array monthIncomeEntries(const json::value& document, const IncomeTransactions& extra, std::string_view month);

// Active incomes not marked received whose pay date is on or before date (pointers into the document).
std::vector<const json::object*> incomesDueBy(const json::value& document, std::string_view month,
                                              std::string_view date);
std::vector<const json::object*> incomesDueBy(json::value&& document, std::string_view month,
                                              std::string_view date) = delete;

// The employment kinds in order, each {value, label, thirteenth}.
const json::array& employmentTypes();
// The deductions the income form offers, in order, each {name, mode, value}.
const json::array& deductionPresets();

}  // namespace lorva
