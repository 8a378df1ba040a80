// How much may still be spent today and each remaining day of the month, how each category stands
// against its monthly limit, and the texts that tell it. Scheduled expenses that match no bill are
// counted as spent now, so money already promised is never offered again. Every function takes a
// MonthPlan (one document and one day); only its thread may call it. A malformed month or day throws
// UserError.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"
#include "engine/plan/cash_forecast.h"
#include "engine/plan/month_plan.h"

namespace lorva {

// The `spendCushion` setting; negative, absent or not a number counts as 0.
double cushionOf(const json::value& document);

// Ids of the pending expenses dated after today (not neutral, not settling a live link) that match no
// unpaid, non-reminder, non-envelope payable of their month: amount within max(0.05, 1 %) of the
// payable's and charge (or due) date at most 5 days away; each payable matches once. Document order.
std::vector<std::string> unmatchedScheduled(MonthPlan& plan);

// The document with those expenses no longer pending, so month summaries count them as spent now.
json::value withScheduledCounted(MonthPlan& plan);

// The plan that counts those expenses as spent now: the plan itself when there are none, else a
// variant kept with the plan (same book, same lifetime).
MonthPlan& countedPlan(MonthPlan& plan);

struct Allowance {
  std::string ym;
  double daily = 0, left = 0, spentToday = 0;
  int days = 0;
  double free = 0, cushion = 0, result = 0, upcoming = 0;
  std::string lastDay;
  bool byCash = false;
  std::optional<Shortfall> gap;
  std::optional<std::string> lowDate;
  std::string day;
};
json::value toJson(const Allowance& a);
// Read back from toJson's shape (tolerant), for an allowance handed in by a caller.
Allowance allowanceFromJson(const json::value& v);

// The allowance of the day's month (day defaults to today); nothing when the month has no registered
// income. Kept with the plan per day. Throws UserError for a malformed day.
std::optional<Allowance> dailyAllowance(MonthPlan& plan, const std::optional<std::string>& day = std::nullopt);

// "red" (result below 0), "below" (free 0 or less), "over" (left below 0) or "ok".
std::string allowanceState(const Allowance& a);

// A sentence as segments: {"t": text} and {"m": amount} (so a face can mask amounts).
using Segments = json::array;
// The segments joined into plain text with formatMoney.
std::string segmentsText(const Segments& s);

struct AllowanceMessage {
  Segments title, body;
};
// Plain `title` and `body` plus `titleParts` and `bodyParts` as segments.
json::value toJson(const AllowanceMessage& m);
// The title and body for the allowance's state; `shortForm` is the compact form of cards and
// notifications.
AllowanceMessage allowanceMessage(const Allowance& a, bool shortForm);

// The sentence naming what is missing and when (dates as formatDayMonth).
Segments shortfallText(const Shortfall& s, std::string_view today);

struct CategoryLimit {
  std::string category;
  double limit = 0, spent = 0, ratio = 0;
  std::string level;  // "over" from 1, "near" from 0.8, else "ok"
};
json::value toJson(const CategoryLimit& c);
// Each limited category (settings.categoryLimits above 0) that still exists, with the month's spending
// (payables paid or due by today, not reminders or envelopes, plus spending transactions), largest
// ratio first.
std::vector<CategoryLimit> categoryLimitStatus(MonthPlan& plan, std::string_view month);

// Whether a ratio reaches a threshold, with a tiny epsilon so 8.70 of 10.00 reaches 0.87.
bool reaches(double ratio, double threshold);
// x truncated down to whole cents, lifted by a tiny epsilon so 0.29 stays 0.29.
double floorCents(double x);

}  // namespace lorva
