// What a payable's state allows (hints, bank watch), the due alerts, what is still open and to pay, and
// the labels of payment links. Functions taking a MonthPlan follow its thread rules; the others are
// pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"

namespace lorva {

// "future", "auto", or nothing; a payable with a hint cannot be toggled.
std::optional<std::string> payableHint(const Payable& p, std::string_view today);

// An unpaid bill or card payable, not a reminder, with a fixed day, whose institution's `itemId` is an
// Open Finance connection still in the settings.
bool isBankWatched(const json::value& document, const Payable& p);
// isBankWatched and today not after the due date.
bool awaitingBank(const json::value& document, const Payable& p, std::string_view today);

struct DueAlert {
  Payable payable;
  int days = 0;       // from today to the due date
  std::string level;  // "overdue", "today", "soon" or "upcoming"
};
json::value toJson(const DueAlert& a);

// Unpaid card-grouped payables with a fixed day from five months before the current one to one after,
// by days ascending. The window is the largest `settings.alertDays` (default [7, 3, 1, 0]), at least 0.
std::vector<DueAlert> dueAlerts(MonthPlan& plan);

// The month's unpaid card-grouped payables that are not reminders.
std::vector<Payable> openPayables(MonthPlan& plan, std::string_view month);
// What is still to pay in the month: for the current month, when an account has a known balance, the
// cash forecast's `due`; otherwise the open payables' amounts, an envelope only its unspent part.
// Rounded to cents.
double leftToPay(MonthPlan& plan, std::string_view month);

// "Luz · mar/25" for a bill key, "Geladeira · parcela 3/10" for an installment key; nothing for
// another or unknown key.
std::optional<std::string> linkLabel(const json::value& document, std::string_view key);

}  // namespace lorva
