/*
 * Works out a loan's place in time from its record alone: the first installment month, how many
 * installments fell due before today, a per-installment schedule and the contract totals.
 * loanProgress counts months from the first one whose installment date precedes today.
 * loanSchedule builds on that count, or takes paid marks from the linked bill when one is given.
 * Counts are rounded and bounded, with at most 600 installments.
 */
#include "engine/plan/loans.h"

#include <algorithm>
#include <cmath>

#include "engine/core/dates.h"
#include "engine/core/money.h"

namespace lorva {
namespace {

// Bounds the counting loop and the schedule when a record gives no total or a huge one.
constexpr int kMaxInstallments = 600;

// A positive whole count read from the record, or nothing.
std::optional<int> countField(const json::value& debt, std::string_view key) {
  const json::value* v = json::field(debt, key);
  if (!v || !json::isNumber(*v)) return std::nullopt;
  double n = mathRound(json::toNumber(*v));
  if (!std::isfinite(n)) return std::nullopt;
  // Clamping before the cast keeps the int conversion in range. Zero and negatives pass through,
  // and callers check the sign.
  return static_cast<int>(std::clamp(n, -1e6, 1e6));
}

std::optional<int> totalOf(const json::value& debt) {
  std::optional<int> total = countField(debt, "totalInstallments");
  if (total && *total > 0) return std::min(*total, kMaxInstallments);
  return std::nullopt;
}

const json::value* dueDayOf(const json::value& debt) {
  // Static, so the returned pointer stays valid after the call.
  static const json::value kDefault(10);
  const json::value* d = json::field(debt, "dueDay");
  return d && json::isNumber(*d) ? d : &kDefault;
}

}  // namespace

std::optional<std::string> loanFirstMonth(const json::value& debt) {
  std::string_view first = json::getText(debt, "firstDue");
  if (isMonthText(first)) return std::string(first);
  std::string_view start = json::getText(debt, "startDate");
  // Only the year-month prefix of startDate is read; a start in month M gives M + 1.
  if (start.size() >= 7 && isMonthText(start.substr(0, 7))) return addMonths(start.substr(0, 7), 1);
  return std::nullopt;
}

json::value loanProgressToJson(const LoanProgress& p) {
  return json::object{{"first", p.first},
                      {"last", p.last ? json::value(*p.last) : json::value(nullptr)},
                      {"paid", p.paid},
                      {"left", p.left ? json::value(*p.left) : json::value(nullptr)},
                      {"current", p.current}};
}

std::optional<LoanProgress> loanProgress(const json::value& debt, std::string_view today) {
  std::optional<std::string> first = loanFirstMonth(debt);
  if (!first) return std::nullopt;
  const json::value* day = dueDayOf(debt);
  std::optional<int> total = totalOf(debt);
  int cap = total.value_or(kMaxInstallments);
  LoanProgress p;
  p.first = *first;
  // Counts whole months from the first while the installment date, compared as text, is before
  // today, up to the cap. An installment due today is not yet counted.
  for (std::string month = *first; p.paid < cap && dateInMonth(month, day) < today; month = addMonths(month, 1))
    ++p.paid;
  if (total) {
    p.left = std::max(0, *total - p.paid);
    p.last = addMonths(*first, *total - 1);
    // Once all are past, current stays on the last: total 12 and paid 12 give current 12 and left
    // 0.
    p.current = std::min(p.paid + 1, *total);
  } else {
    std::optional<int> stored = countField(debt, "installmentsLeft");
    if (stored) {
      p.left = *stored;
      // Without a total, the stored count of installments left is taken as is and placed after
      // those already counted.
      p.last = addMonths(*first, p.paid + *stored - 1);
    }
    p.current = p.paid + 1;
  }
  return p;
}

json::array loanSchedule(const json::value& debt, const json::value* bill, std::string_view today) {
  json::array out;
  std::optional<LoanProgress> progress = loanProgress(debt, today);
  std::optional<int> total = totalOf(debt);
  if (!progress || !total) return out;
  const json::value* day = dueDayOf(debt);
  bool hasBill = bill && bill->is_object();
  const json::object& marked = hasBill ? json::getObject(*bill, "paid") : json::object();
  bool nextGiven = false;
  std::string month = progress->first;
  for (int n = 1; n <= *total; ++n, month = addMonths(month, 1)) {
    json::value paidAt = nullptr;
    bool paid = false;
    if (hasBill) {
      // With a bill, a month is paid only when the bill's "paid" map holds text for it, whatever
      // the calendar says.
      paid = json::hasText(marked, month);
      if (paid) paidAt = json::value(json::getText(marked, month));
    } else {
      paid = n <= progress->paid;
    }
    // The first unpaid installment is "next" and every later unpaid one is "open", even when paid
    // ones follow.
    std::string status = paid ? "paid" : nextGiven ? "open" : "next";
    if (!paid) nextGiven = true;
    out.push_back(json::object{{"n", n}, {"due", dateInMonth(month, day)}, {"status", status}, {"paidAt", paidAt}});
  }
  return out;
}

json::value loanTotals(const json::value& debt) {
  double payment = json::getNumber(debt, "minPayment");
  std::optional<int> total = countField(debt, "totalInstallments");
  double contract = json::getNumber(debt, "contractAmount");
  double rate = json::getNumber(debt, "monthlyRate");
  json::value sum = nullptr, interest = nullptr, yearly = nullptr;
  if (payment > 0 && total && *total > 0) {
    sum = roundCents(payment * *total);
    if (contract > 0) interest = roundCents(sum.as_double() - contract);
  }
  // Compounds monthly: 1% a month gives (1.01^12 − 1) × 100 ≈ 12.68% a year. The result is left
  // unrounded.
  if (rate > 0 && std::isfinite(rate)) yearly = (std::pow(1 + rate / 100, 12) - 1) * 100;
  return json::object{{"total", sum}, {"interest", interest}, {"yearlyRate", yearly}};
}

}  // namespace lorva
