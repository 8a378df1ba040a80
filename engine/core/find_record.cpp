/*
 * Finds the first record with a given identity in a document collection, for read-only and
 * edited-in-place documents alike. Both overloads reject an empty id and a collection that is not
 * an array, then share one linear scan.
 */
#include "engine/core/find_record.h"

#include "engine/core/document.h"

namespace lorva {
namespace {

// The return type follows the array's constness, so one template serves both overloads; elements
// that are not objects are skipped.
template <typename Array>
auto firstWithId(Array& records, std::string_view collection, std::string_view id)
    -> decltype(&records[0].get_object()) {
  std::string_view field = identityField(collection);
  for (auto& v : records)
    if (v.is_object() && json::getText(v.get_object(), field) == id) return &v.get_object();
  return nullptr;
}

}  // namespace

const json::object* findRecord(const json::value& document, std::string_view collection, std::string_view id) {
  if (id.empty()) return nullptr;
  const json::value* list = json::field(document, collection);
  return list && list->is_array() ? firstWithId(list->get_array(), collection, id) : nullptr;
}

json::object* findRecord(json::object& document, std::string_view collection, std::string_view id) {
  if (id.empty()) return nullptr;
  json::value* list = document.if_contains(collection);
  return list && list->is_array() ? firstWithId(list->get_array(), collection, id) : nullptr;
}

}  // namespace lorva
