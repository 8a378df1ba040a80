// The record builder: pure functions that make and reshape a transaction as the person edits it — the
// new-transaction template and its pre-fill, the description auto-fill, the type switch, the role
// switches with their "not" flags, the link choices, validation and the feedback text — and the
// quick-entry form's mapping to a record. The editor and the assistant both build records with it.
// Every function takes values and returns new ones; safe from any thread on values the caller owns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

// The description folded, runs of white space made one space, trimmed.
std::string descriptionKey(std::string_view description);

// The latest manual transaction of the type: not a transfer, card payment or reserve, no `externalId`,
// not pending, not gone; the latest date wins, on equal dates the later one in the list. With a `key`,
// only those whose descriptionKey equals it; with `needMethod`, only those with a method.
const json::object* latestManual(const json::value& doc, std::string_view type, std::string_view key, bool needMethod);
// The latest transaction of the type (any origin) that is not a transfer, card payment or reserve and
// whose descriptionKey equals the key.
const json::object* latestByKey(const json::value& doc, std::string_view type, std::string_view key);

// A new transaction: the id, the date, empty description, amount 0, the type ("expense" unless "income").
json::object newTransaction(std::string id, std::string date, std::string_view type);
// A new transaction without method, institution and transfer takes `method`, `institutionId` and
// `payer` of the latest manual transaction of its type that has a method.
json::object prefillNew(const json::value& doc, json::object tx);

// Result of the description auto-fill: the working copy and the memory of what the fill last wrote.
struct AutoFilled {
  json::object working, memory;
};
// Fills {categoryId}, {kind} and {method, institutionId, payer} from the transactions with the same
// description key. A group is written only when each of its fields is untouched (equal to the initial
// copy or to what the fill last wrote); with no source, untouched fields return to the initial values.
AutoFilled autoFill(const json::value& doc, json::object working, const json::object& initial, json::object memory);

// "expense" ↔ "income": clears the payable link, card payment and income link; to expense also the loan
// (unless the initial copy was one); to income the category and kind. The same type changes nothing.
json::object switchType(json::object working, const json::object& initial, std::string_view type);

// The roles a person switches: "transfer", "cardPayment", "reserve", "loan", "reversal". On sets the
// flag (a pair id for transfer, kept or made by `newPairId`; for reversal the initial pair id) and drops
// its "not" flag; off drops it and sets the "not" flag. Throws UserError for an unknown role.
json::object setRole(json::object working, const json::object& initial, std::string_view role, bool on,
                     std::string_view newPairId);

// "Não é o mesmo": the link leaves and its key joins `notSettles`; a card payment whose text does not
// read as one stops being a card payment (and says so with `notCardPayment`).
json::object refuseLink(json::object working);
// The payable select: a key sets `settles` (not yet paid by this link) and leaves `notSettles`; empty
// restores the initial link when that was not refused and this is no card payment, else clears it.
json::object chooseLink(json::object working, const json::object& initial, std::string_view key);
// The income select: an income id links its month of the date; empty marks the deposit extra money.
json::object chooseIncome(json::object working, std::string_view incomeId);

// Field problems before saving, in field order: amount, description, date. Empty when none.
struct FieldProblem {
  std::string field, message;
};
std::vector<FieldProblem> validateTransaction(const json::object& tx);

// What a new transaction's toast says before ": {description} · {amount}" ("Gasto lançado" …).
std::string savedWhat(const json::object& tx);

// The subtitle of "Mais opções": the active roles, or the list of what the section holds.
std::string optionsSubtitle(const json::object& tx);

// Quick entry: the kinds ("gasto", "entrada", "conta", "parcelada").
struct EntryRecord {
  std::string collection;  // "transactions", "bills" or "purchases"
  json::object record;
  std::optional<std::string> incomeId;  // an income deposit to link after saving
};
// Maps a quick-entry form {kind, amount, description, categoryId, date, pay ("pix", "debito",
// "credito", "terceiro"), cardId, payer, installments, repeat, incomeId, institutionId} to the record to
// add; `fallbackName` names it when the description is blank (the income's or category's name). An
// income is always a transaction: it never becomes a bill. Throws UserError with the form's message for
// a missing amount, date, card or payer. `id` is the new record's id.
EntryRecord buildEntryRecord(const json::value& doc, const json::object& form, std::string_view fallbackName,
                             std::string id);

// The distinct payers of method "terceiro" across purchases, bills and transactions (case-insensitive,
// first spelling kept), in that order.
std::vector<std::string> knownPayers(const json::value& doc);

}  // namespace lorva
