// Looking a record up by its identity in one of the document's collections: the one lookup every
// module uses, so a missing id, a collection that is not a list or a non-object element is handled the
// same way everywhere. Pure; safe from any thread on a document that thread owns.
#pragma once

#include <string_view>

#include "engine/core/json.h"

namespace lorva {

// The first object of the document's `collection` whose identity field (`key` for customServices, else
// `id`) is the text `id`; nullptr when id is empty, the collection is absent or not a list, or no record
// has it. The result points into the document: valid while it lives unchanged.
const json::object* findRecord(const json::value& document, std::string_view collection, std::string_view id);
// The same for a document being edited in place (a store change).
json::object* findRecord(json::object& document, std::string_view collection, std::string_view id);
// A temporary document would die before its record is read.
const json::object* findRecord(json::value&& document, std::string_view collection, std::string_view id) = delete;

}  // namespace lorva
