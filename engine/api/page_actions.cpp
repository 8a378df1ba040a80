/*
 * Helpers that the planning pages' actions call on the store thread: looking up a stored record by
 * id, capturing a record's current place and value for an undo, shaping the toast answer, and
 * reading the month and draft arguments. Each one reads the store's current document; only
 * actionAnswer touches other state, through the engine's UndoTokens component.
 */
#include "engine/api/page_actions.h"

#include "engine/api/args.h"
#include "engine/core/errors.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {

// A linear scan that skips entries which are not objects; the record comes back as a copy, so a
// caller may change it without touching the document.
json::object storedRecord(Engine& engine, std::string_view collection, std::string_view id, std::string_view field) {
  for (const json::value& v : json::getArray(engine.store().data(), collection))
    if (v.is_object() && json::getText(v, "id") == id) return v.get_object();
  throw UserError("Registro não encontrado.", std::string(field));
}

RecordBefore recordBefore(Engine& engine, std::string_view collection, std::string_view id) {
  const json::array& list = json::getArray(engine.store().data(), collection);
  for (size_t i = 0; i < list.size(); ++i)
    if (json::getText(list[i], "id") == id) return {std::string(collection), std::string(id), i, list[i]};
  // An absent record is given the position list.size() (the end) and a null value.
  return {std::string(collection), std::string(id), list.size(), nullptr};
}

json::value actionAnswer(Engine& engine, std::string text, std::string_view tone, std::optional<UndoEntry> undo) {
  json::object out{{"toast", json::object{{"text", std::move(text)}, {"tone", tone}}}};
  // Only a given undo entry is registered; the answer's `undo` is the token that UndoTokens hands
  // back for it.
  if (undo) out["undo"] = engine.component<UndoTokens>().add(std::move(*undo));
  return out;
}

// The same fallback as viewedMonth in ops_views: a given month must pass argMonth, and an absent
// or null month falls back to the store's month and then to the current month.
std::string viewedMonthArg(Engine& engine, const json::object& args) {
  if (args.contains("month") && !args.at("month").is_null()) return argMonth(args, "month");
  return engine.store().month().empty() ? engine.clock().currentMonth() : engine.store().month();
}

// The object returned lives inside `args` and is valid only as long as `args` is.
const json::object& draftArg(const json::object& args, std::string_view name) {
  const json::value& v = argValue(args, name);
  if (!v.is_object())
    throw UserError("O parâmetro \"" + std::string(name) + "\" deve ser um registro.", std::string(name));
  return v.get_object();
}

}  // namespace lorva::api
