// Installment plans (the document's `purchases`): the amount, charge date and due date of each
// installment, whether it is paid and what is left. Amounts are reais rounded to the cent and always add
// up to the plan's total. Pure; safe from any thread on values the caller owns. Functions that read the
// rest of the document take a PlanBook (see plan_book.h), which only its own thread may use.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/plan/plan_book.h"

namespace lorva {

// The number of installments: `count` rounded, at least 1.
int installmentCount(const json::object& purchase);
// Installment i: `installmentAmount` when set; else whole cents of `total` split evenly, the remainder
// on the last installment.
double installmentValue(const json::object& purchase, int i);
// `installmentAmount` × count (rounded to cents) when set, else `total`.
double purchaseTotal(const json::object& purchase);
// The date installment i is charged: the `dueDay` of the i-th month after `firstDue`'s, or `firstDue`
// plus i months (the day clamped, never carried). Throws UserError when firstDue is not a date.
std::string installmentChargeDate(const json::object& purchase, int i);
// The date installment i is due: for a card with a cycle the due date of the invoice it lands in, else
// its charge date. Throws UserError when firstDue is not a date.
std::string installmentDueDate(const json::object& purchase, int i, PlanBook& book);
// Whether the statement proved when this purchase's installments are charged.
bool hasStatementLinks(const json::object& purchase, PlanBook& book);

struct PurchaseProgress {
  int paidCount = 0;
  int remaining = 0;
  std::optional<int> nextIndex;
  std::optional<std::string> nextDue;
  std::string lastDue;
  double remainingValue = 0;  // rounded to cents
  double paidValue = 0;       // rounded to cents
};
json::value progressToJson(const PurchaseProgress& p);

// Progress by the installments marked paid in the application (`paid`). Without a book the due dates are
// the charge dates. Throws UserError when firstDue is not a date.
PurchaseProgress purchaseProgress(const json::object& purchase, PlanBook* book);
// The bank's word on each installment (true, false, or nothing when it has none), for purchases on a
// linked card with a cycle; all nothing for others. Indexed 0..count − 1.
std::vector<std::optional<bool>> bankInstallmentPaid(const json::object& purchase, PlanBook& book);
// Progress where an installment is paid by the bank's word, or by `paid` where the bank has none.
PurchaseProgress purchaseProgressChecked(const json::object& purchase, PlanBook& book);

}  // namespace lorva
