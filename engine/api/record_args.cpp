/*
 * Turns an operation's record argument into a record value. An object is taken as it is, without
 * checking it against the document. A string is looked up as an id in the named collection of the
 * store's document. Any other value is rejected as a user error that names the argument.
 */
#include "engine/api/record_args.h"

#include "engine/api/args.h"
#include "engine/core/errors.h"
#include "engine/core/find_record.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {

json::value argRecord(Engine& engine, const json::object& args, std::string_view name, std::string_view collection) {
  const json::value& v = argValue(args, name);
  // A given object is returned even when no stored record has its id or its content differs;
  // PlanScope compares it with the document's record afterwards.
  if (v.is_object()) return v;
  if (!v.is_string()) {
    throw UserError("O parâmetro \"" + std::string(name) + "\" deve ser um registro ou o seu identificador.",
                    std::string(name));
  }
  // The stored record is copied into the returned value, so later changes to the document do not
  // reach it.
  if (const json::object* record = findRecord(engine.store().data(), collection, v.get_string())) return *record;
  throw UserError("Registro não encontrado: " + std::string(v.get_string()) + ".", std::string(name));
}

std::optional<json::value> optRecord(Engine& engine, const json::object& args, std::string_view name,
                                     std::string_view collection) {
  // A null argument counts the same as an absent one.
  const json::value* v = args.if_contains(name);
  if (!v || v->is_null()) return std::nullopt;
  return argRecord(engine, args, name, collection);
}

const json::array& categoriesArg(Engine& engine, const json::object& args) {
  const json::value* v = args.if_contains("categories");
  // With no `categories` argument, this returns a reference into the store's document, valid only
  // until the document changes; a given array replaces the document's categories rather than being
  // merged with them.
  if (!v || v->is_null()) return json::getArray(engine.store().data(), "categories");
  return argArray(args, "categories");
}

}  // namespace lorva::api
