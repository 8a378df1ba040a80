// The cash view of a month: the payments still to leave the accounts (the plan's unpaid payables, last
// month's late ones, manual cards' invoices, scheduled bank payments without double counting), the
// incomes still to come, and what they do to the money in the accounts day by day. Every function
// takes a MonthPlan (one document and one day) and only its thread may call it; a malformed month
// throws UserError.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"

namespace lorva {

struct CashItem {
  std::string date;
  std::string name;
  double amount = 0;  // positive, to the cent; in the timeline outflows are negative
  bool scheduled = false;
  bool linked = false;  // scheduled payments only: it settles a payable or pays a linked card
  // Money coming in. What an item is never follows from its amount's sign: an income of 0 is no payment.
  bool income = false;
};
json::value toJson(const CashItem& item);
json::array toJson(const std::vector<CashItem>& items);

// Pending expenses dated after today within the month, not gone, neutral only as card payments, on an
// institution that is not a card.
std::vector<CashItem> scheduledPayments(MonthPlan& plan, std::string_view month);
// Manual cards' invoices that no bill stands for, then the plan's unpaid payables (with last month's
// late ones, less partial payments), then the scheduled payments that duplicate none of them.
std::vector<CashItem> outflowsDue(MonthPlan& plan, std::string_view month);
// The scheduled items of outflowsDue, summed to the cent.
double scheduledTotal(MonthPlan& plan, std::string_view month);
// Each active income not marked received (on its pay date, its net), and the rest of one received in
// part (dated no earlier than today, until 15 days after its pay date).
std::vector<CashItem> incomesToCome(MonthPlan& plan, std::string_view month);

struct CashForecast {
  double cash = 0, due = 0, overdue = 0, incoming = 0, end = 0;  // to the cent
};
json::value toJson(const CashForecast& f);
// Nothing when no account has a balance.
std::optional<CashForecast> cashForecast(MonthPlan& plan, std::string_view month);

// Incomes (positive or 0, `income` set) and outflows (negative), dates before today moved to today, by
// date and then by amount descending. Nothing when no account has a balance.
std::optional<std::vector<CashItem>> cashTimeline(MonthPlan& plan, std::string_view month);

struct LowestPoint {
  double value = 0;
  std::string date;
};
json::value toJson(const LowestPoint& p);
// The lowest running balance after an outflow, starting from the cash today.
std::optional<LowestPoint> lowestPoint(MonthPlan& plan, std::string_view month);

struct Shortfall {
  std::string date;   // when the money first runs out
  std::string until;  // the deepest point
  double missing = 0;
  std::vector<std::string> names;      // the payments that cannot be covered (never an income)
  std::optional<std::string> arrives;  // the next income that brings money after it ran out
};
json::value toJson(const Shortfall& s);
// Nothing when the accounts never go below zero this month (or no account has a balance).
std::optional<Shortfall> shortfall(MonthPlan& plan, std::string_view month);

}  // namespace lorva
