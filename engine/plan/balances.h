// What is in the household's accounts now: the bank's figure when it is fresh, else the balance the
// person typed rolled forward by what happened since (transactions of the account and payments marked
// in the application that no transaction carries). Functions that need the month plan take a MonthPlan
// (only its thread may use it); the rest are pure and safe from any thread on values the caller owns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"

namespace lorva {

// A linked account (`externalId`) with a numeric `balance`, stamped (the later of `balanceAt` and
// `syncedAt`) at most 7 days before today, whose connection (`itemId`) is still in the settings with a
// `bankUpdatedAt` absent or at most 7 days old.
bool balanceIsFresh(const json::value& document, const json::value& account, std::string_view today);

// Whether a payment by this method leaves a bank account: all but "credito" and "terceiro".
bool touchesAccount(std::string_view method);

// The ids of the account's transactions dated `date`, the keys of its bill occurrences marked paid and
// incomes marked received that day, and of its installments whose `paidAt` is that day (without
// `paidAt`: due on or after it). What the account form stores as `manualBalanceSeen`.
json::array accountDayKeys(MonthPlan& plan, const json::value& account, std::string_view date);

// What moved the account since its manual balance was typed (`manualBalanceAt`): its new transactions,
// and the bill occurrences, installments and income months marked in the application that no
// transaction carries or represents. 0 when the manual balance has no date. Rounded to cents.
double manualBalanceDelta(MonthPlan& plan, const json::value& account);

struct AccountBalance {
  std::string accountId, name;
  double value = 0;    // to the cent
  std::string source;  // "openfinance" or "manual"
  std::string at;      // the bank's `balanceAt` or `manualBalanceAt`
};
json::value toJson(const AccountBalance& b);

// The bank's balance when fresh, or when there is no manual balance; else the manual balance rolled
// forward; else nothing.
std::optional<AccountBalance> accountBalance(MonthPlan& plan, const json::value& account);
// The balances of every bank and wallet account that has one, in document order.
std::vector<AccountBalance> accountBalances(MonthPlan& plan);
// Their sum, to the cent.
double cashTotal(MonthPlan& plan);

}  // namespace lorva
