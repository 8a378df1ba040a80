// How a transaction counts in the month's money coming in: the rules that keep a deposit from being
// counted twice (as extra income and as the registered income it receives) and keep transfers, card
// payments, reserves and loans out of the totals. Pure; safe from any thread.
#pragma once

#include <string_view>

#include "engine/core/json.h"

namespace lorva {

// Whether the transaction carries a neutral flag (`transfer`, `reversal`, `loan`, `cardPayment`,
// `reserve`, `gone`): it is then neither spending nor income.
bool isNeutral(const json::value& transaction);

// A scheduled transaction (`pending`) dated after today: it does not count yet.
bool isFuturePending(const json::value& transaction, std::string_view today);

// Whether an income-month key "inc:{incomeId}:{month}" names an income of the document that is active
// in that month. Any other key is dead.
bool isLiveIncomeLink(const json::value& document, std::string_view key);

// countsAsIncome: an income, not neutral, not a future pending one, whose `receives` is not a live
// income link (the registered income is counted instead).
bool countsAsIncome(const json::value& document, const json::value& transaction, std::string_view today);

}  // namespace lorva
