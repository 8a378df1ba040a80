// The shape a record must have before the plan may read it: per collection, the fields that must be (or,
// when present, must be) real dates or months. One rule set for every door: the store's writes refuse a
// record with a problem, the whole-document check refuses a document that holds one, and the plan leaves
// a damaged record that is already stored out of every computation (and the data check names it).
// Pure; safe from any thread on values that thread owns.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

struct RecordProblem {
  std::string field;    // the field at fault; empty when the record itself is not an object
  std::string message;  // a whole Portuguese sentence naming the field, e.g. 'O campo "firstDue" da compra
                        // parcelada deve ser uma data no formato AAAA-MM-DD (veio "2025-3-5").'
};

// The first problem of a record of the collection, or nothing when it may be stored and read. Fields
// are checked in a fixed order; a collection without rules only asks for an object. An unknown
// collection has no rules either (the store refuses it by name). Never throws.
std::optional<RecordProblem> recordProblem(std::string_view collection, const json::value& record);

struct DamagedRecord {
  std::string collection;
  std::size_t index = 0;  // position in the collection
  std::string id;         // its identity (`key` for customServices), "" when it has none
  RecordProblem problem;
};
json::value toJson(const DamagedRecord& d);  // {collection, index, id, field, message}
// "transactions \"t1\": O campo …" without the final period: one line naming the record and its fault.
std::string describe(const DamagedRecord& d);

// Every damaged record of the document's record collections, collection by collection in the
// document's order of collections (recordCollections), each in list order. Collections that are not lists are the
// document's shape, not a record's (documentShapeProblem).
std::vector<DamagedRecord> damagedRecords(const json::value& document);
// Whether the document holds a damaged record (stops at the first). Collections named in `skip` are
// not looked at: a reader that checks them in a pass of its own over their records.
bool hasDamagedRecord(const json::value& document, std::initializer_list<std::string_view> skip = {});
// A transaction has one rule, its date: it is sound exactly when it is an object whose `date` is a real
// date text. A reader that already reads every transaction's date once (the plan's transaction index)
// checks that in the same pass instead of reading each record again.
// The document without its damaged records, everything else (member order included) as it is; nothing
// when it has none, so the caller goes on with the document itself.
std::optional<json::value> withoutDamagedRecords(const json::value& document);

// The first fault of the document's own shape: not an object, a record collection that is not a list,
// `settings` or `profile` that is not an object. Portuguese; nothing when sound.
std::optional<std::string> documentShapeProblem(const json::value& document);

}  // namespace lorva
