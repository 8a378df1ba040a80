// The debt editor's save: the debt as the form leaves it, merged with the record as stored now, and the
// fixed bill that carries its installment, created, updated (price history, catch-up months) or stopped
// with it. Also the texts the form shows while it is filled in. Pure; safe from any thread on values
// the caller owns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

// The form: {id (absent for a new debt), kind "bank" | "person", name, creditor, institutionId, balance,
// monthlyRate, minPayment, dueDay, installmentsLeft, totalInstallments, contractAmount, startDate,
// firstDue, link (launch the installment as a bill), catchUp (mark past installments paid), priceWasWrong
// (the old amount was a mistake), touched (names of the fields the person changed)}. Empty texts and
// nulls are absent fields.
struct DebtSave {
  json::object debt;                       // the record to store
  std::optional<json::object> bill;        // the bill to store (created, changed or ended)
  std::optional<std::string> removedBill;  // the id of the bill to remove
  bool billCreated = false;
  std::string toast;
};

// Checks the form and computes the records. Throws UserError (with the field) on bad input: a missing
// creditor or name, a new debt owing nothing, negative amounts or rates, a due day outside 1–31, more
// than 600 installments, a borrowing date after today, a malformed month or date; an `id` that names
// no stored debt. `id`s of new records come from `newId`.
DebtSave saveDebtForm(const json::value& document, const json::object& form, std::string_view today);

// What the form says beside its fields for the values it holds now: {installmentMonth, progressText,
// totalText (segments), billPreview {name, line, amount} | null, needsPayment, catchUp {count, label} |
// null, priceChange {label (segments), note} | null, closingNote, linked, legacy}. Never changes anything;
// bad values are read as absent.
json::value debtFormPreview(const json::value& document, const json::object& form, std::string_view today);

}  // namespace lorva
