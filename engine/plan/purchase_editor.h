// The installment-plan editor of the purchases page: what the form shows beside its fields for the values
// typed so far, and the record a save writes. Two modes for a new plan: "new" (a purchase made now or
// recently: the first due date is typed) and "running" (a plan already being paid: the installments paid
// so far and the next due date are typed, and the first due date is derived). Pure over the book; only
// the book's thread may call these.
#pragma once

#include <optional>
#include <string>

#include "engine/core/json.h"
#include "engine/plan/plan_book.h"

namespace lorva {

// The form as the face sends it: {id?, mode ("new"|"running"), name, method, institutionId, payer, count,
// firstDue, paidCount, nextDue, interest (bool), installment, total, categoryId, kind, icon, color, note,
// catchUp (bool)}. Missing fields read as empty, 0 or false.
struct PurchaseFormValues {
  std::optional<std::string> id;
  bool running = false;
  std::string name, method, institutionId, payer;
  int count = 1;
  std::string firstDue, nextDue;
  int paidCount = 0;
  bool interest = false;
  double installment = 0, total = 0;
  std::string categoryId, kind, icon, color, note;
  bool catchUp = true;
};

// Reads the form; throws UserError naming the field for a value of the wrong type or out of bounds
// (count 1 to 480, amounts 0 to 99,999,999,999, dates as "YYYY-MM-DD").
PurchaseFormValues readPurchaseForm(const json::object& form);

// The form of a stored plan, or the defaults of a new one (empty name, total 0, count 1, first due date
// today plus one month, method "credito").
json::object purchaseFormOf(const json::object* stored, const std::string& today);

// What the form shows: {title, countHint, firstDueHint, runningHint, derivedHint, catchUp {count, label}
// or null, summary {count, installment, total}, cardFirstDue (the due date of the card's invoice that
// takes a purchase made today, or null)}. `stored` is the plan being edited (null for a new one).
json::value purchaseFormFacts(PlanBook& book, const json::object* stored, const PurchaseFormValues& form);

struct PurchaseSaved {
  json::object record;
  json::array toastParts;  // [{t}|{m}]
  std::string toastText;   // the same with amounts written out
};

// The record a save writes: `stored` updated (or a new plan with `newId`), its paid marks kept below the
// new count (with their dates). Throws UserError naming the field: "Informe o que foi comprado", the
// amount, "Precisa faltar pelo menos 1 parcela".
PurchaseSaved savePurchaseForm(PlanBook& book, const json::object* stored, const PurchaseFormValues& form,
                               const std::string& newId);

}  // namespace lorva
