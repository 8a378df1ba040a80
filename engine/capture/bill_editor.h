// The bill editor's working state and its rules. The face keeps the state (a JSON object) and edits
// its plain fields; every change that carries a rule (recurrence, kind, service, start, loyalty, the
// history section) is an action applied here, and every label, hint and switch the form shows comes
// from editorFacts. The state:
//   {bill, initial, isNew, amountAtOpening, amountEdited, changeMode ("reajuste"|"correcao"), changeFrom,
//    markPaid (null until touched), historyFrom, chargeMonth}
// Pure; safe from any thread. Bad actions throw UserError naming the field and change nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/json.h"

namespace lorva {

struct EditorContext {
  const json::value* document = nullptr;  // categories, custom services
  const json::value* stored = nullptr;    // the bill as stored; nullptr for a new one
  bool linkedCard = false;                // the bill stands for a card connected through Open Finance
  std::string today;                      // "YYYY-MM-DD"
};

// A new bill for `month`: empty name, amount 0, due day 10, the recurrence ("monthly" unless "once"),
// empty overrides and paid; for a variable kind also `kind` and `noDueDay`. `id` is the fresh id.
json::object newBillTemplate(std::string id, std::string_view recurrence, std::string_view kind,
                             std::string_view month);
// The editor's state at opening for a bill (a stored one, or a template).
json::object openEditorState(const json::value& bill, bool isNew, std::string_view today);

// Applies {type, …}: "recurrence" {value}, "kind" {value}, "service" {value}, "start" {value},
// "loyalty" {on}, "addHistory" {from, amount}, "removePeriod" {from}, "addCharge" {month, amount},
// "removeCharge" {month}. Returns the new state.
json::object applyEditorAction(const json::object& state, const json::object& action, const EditorContext& ctx);

// Everything the form shows for the state: title, labels, hints, placeholders, the price-change box,
// the history section, the loyalty text, the mark-paid switch and whether the form is dirty.
json::object editorFacts(const json::object& state, const EditorContext& ctx);

// Whether the typed amount is a pending price change in this state.
bool statePriceChangePending(const json::object& state, const EditorContext& ctx);

}  // namespace lorva
