/*
 * Finds the fixed bill behind a debt's installment and decides whether the link is on. debtLink
 * uses the bill `billId` names and falls back to a single matching legacy bill. installmentMonth
 * picks the month of the next installment from the due day and the bill's paid marks. stopBill
 * ends or drops a bill when the link is switched off. The functions keep no state, and only
 * stopBill writes, and then only to the bill it is given.
 */
#include "engine/plan/debt_link.h"

#include <cmath>

#include "engine/core/dates.h"
#include "engine/core/find_record.h"

namespace lorva {
namespace {

// Debts are compared by id, so a debt never counts as "other" to itself; this keeps legacyBill
// from claiming a bill that another debt already owns.
bool pointedByOther(const json::value& document, const json::object& debt, std::string_view billId) {
  std::string_view self = json::getText(debt, "id");
  for (const json::value& d : json::getArray(document, "debts"))
    if (json::getText(d, "id") != self && json::getText(d, "billId") == billId) return true;
  return false;
}

}  // namespace

const json::object* legacyBill(const json::value& document, const json::object& debt) {
  std::string_view institution = json::getText(debt, "institutionId");
  std::string name = "Parcela: " + std::string(json::getText(debt, "name"));
  bool external = json::hasText(debt, "externalId");
  double payment = json::getNumber(debt, "minPayment");
  const json::object* found = nullptr;
  for (const json::value& b : json::getArray(document, "bills")) {
    if (!b.is_object() || json::getText(b, "categoryId") != kLoanCategory) continue;
    if (json::getText(b, "institutionId") != institution) continue;
    // Both name and amount must match. A payment of 350.00 accepts a bill of 350.01 but not
    // 350.02, and the 1e-9 absorbs floating error at exactly one cent.
    bool named = json::getText(b, "name") == name && std::abs(json::getNumber(b, "amount") - payment) <= 0.01 + 1e-9;
    // A debt with `externalId` skips the name test, so any unclaimed loan bill on its institution
    // qualifies.
    if (!named && !external) continue;
    if (pointedByOther(document, debt, json::getText(b, "id"))) continue;
    // A second candidate makes the match ambiguous, so nothing is returned rather than the first
    // one found.
    if (found) return nullptr;
    found = &b.get_object();
  }
  return found;
}

DebtLink debtLink(const json::value& document, const json::object& debt) {
  if (json::hasText(debt, "billId")) {
    if (const json::object* bill = findRecord(document, "bills", json::getText(debt, "billId")))
      return {bill, !json::isTrue(debt, "billOff")};
  }
  // A `billId` that names no stored bill falls through to the legacy search instead of giving a
  // null link.
  const json::object* legacy = legacyBill(document, debt);
  return {legacy, legacy && !json::hasText(*legacy, "end")};
}

std::string installmentMonth(const json::object& debt, const json::object* bill, std::string_view today) {
  std::string month = monthOf(today);
  const json::value* day = json::field(debt, "dueDay");
  static const json::value kTen(10);
  // If today is the 15th and the due day is 10, the 10th is already past, so the next month is
  // returned.
  std::string date = dateInMonth(month, day && json::isNumber(*day) ? day : &kTen);
  bool paid = bill && json::getObject(*bill, "paid").contains(month);
  return date < today || paid ? addMonths(month, 1) : month;
}

BillStop stopBill(json::object& bill, std::string_view today) {
  std::string current = monthOf(today);
  // A current month already marked paid stays in the history; otherwise the bill ends with the
  // previous month.
  std::string keep = json::getObject(bill, "paid").contains(current) ? current : addMonths(current, -1);
  std::string_view start = json::getText(bill, "start"), end = json::getText(bill, "end");
  // The `end` and `start` checks come before any edit, so the bill is left unchanged unless the
  // answer is `ended`.
  if (isMonthText(end) && end <= keep) return BillStop::kept;
  if (isMonthText(start) && start > keep) return BillStop::removed;
  bill["end"] = keep;
  return BillStop::ended;
}

}  // namespace lorva
