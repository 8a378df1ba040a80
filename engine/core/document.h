// The data document: its collections, defaults and the rules applied to every document that comes
// from storage, another device, a backup or the command line. Pure functions; any thread.
#pragma once

#include "engine/core/json.h"

#include <string>
#include <string_view>
#include <vector>

namespace lorva {

// The collections of records (arrays of objects), in the document's order.
const std::vector<std::string>& recordCollections();
bool isRecordCollection(std::string_view name);
// The field that identifies a record of the collection ("key" for customServices, else "id").
std::string_view identityField(std::string_view collection);

// The settings that belong to this device and are never taken from a synchronised copy.
const std::vector<std::string>& deviceLocalSettings();

// A new document: default settings with every one-time repair listed as done, the 35 catalogue
// categories, empty collections, version 1, updatedAt = nowIso.
json::value defaultDocument(const std::string& nowIso);

// The load rule: any JSON value (even a non-object) becomes a well-formed document. Unknown top-level
// fields are kept; repairs and the category migration run; updatedAt is kept when it is a text.
json::value normaliseDocument(json::value input, const std::string& nowIso);

// The default settings object of a new document.
json::object defaultSettings();
// Palette, custom colour and font rules applied to a settings object in place.
void normaliseAppearance(json::object& settings);
// Sub-field shapes of one record of a collection (e.g. a purchase's `paid` keeps only numbers), in place.
void normaliseRecord(std::string_view collection, json::object& record);

// Migrates a stored category list from catalogue version `fromVersion` to the current one (4).
json::array migrateCategories(const json::array& stored, int fromVersion);

}  // namespace lorva
