// A document being changed in place inside one store change, with a note of every record as it was
// before its first edit: the caller turns the notes into an undo entry, and nothing else of the document
// is copied. Not thread-safe: lives for one store change on the store thread.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/id_places.h"
#include "engine/core/json.h"

namespace lorva {

// A record before the change: its collection, id, place in the list and value (null when it was added).
struct RecordWas {
  std::string collection, id;
  size_t index = 0;
  json::value before;
};

class EditLog {
 public:
  explicit EditLog(json::object& document) : doc_(document) {}

  const json::object& doc() const { return doc_; }
  // The record to change (noted first), or nullptr when the collection has no object with this id.
  json::object* edit(std::string_view collection, std::string_view id);
  // Replaces the record of the same id where it stands, or appends it.
  void put(std::string_view collection, json::object record);
  // Removes the record; false when it is not there.
  bool remove(std::string_view collection, std::string_view id);
  // Appends a text to a top-level list of texts (dismissedExternal) unless it is there; returns whether
  // it was added.
  bool addToList(std::string_view member, std::string_view text);

  const std::vector<RecordWas>& records() const { return was_; }
  const std::vector<std::string>& listsAdded() const { return added_; }

 private:
  json::array& list(std::string_view collection);
  void note(std::string_view collection, std::string_view id, size_t index, const json::value& before);
  // Where the record stands in its list (SIZE_MAX: nowhere), from an index kept per collection.
  size_t find(std::string_view collection, std::string_view id);

  json::object& doc_;
  std::vector<RecordWas> was_;
  std::unordered_set<std::string> noted_;  // "collection\tid"
  std::unordered_map<std::string, IdPlaces> where_;
  std::vector<std::string> added_;  // "member\ttext"
};

// The first object of the collection with this id, or nullptr (a read of a document being changed).
const json::object* recordIn(const json::object& doc, std::string_view collection, std::string_view id);

// Helpers for the link fields: texts kept in a list member (`notSettles`).
bool listHas(const json::object& record, std::string_view member, std::string_view text);
void listAdd(json::object& record, std::string_view member, std::string_view text);
void listDrop(json::object& record, std::string_view member, std::string_view text);

}  // namespace lorva
