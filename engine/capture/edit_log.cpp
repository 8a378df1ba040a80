#include "engine/capture/edit_log.h"

#include <algorithm>
#include <cstdint>

namespace lorva {
namespace {

// The id of the record at a place ("" past the end, for a non-object or a record without one).
std::string_view idIn(const json::array& records, size_t i) {
  return i < records.size() && records[i].is_object() ? json::getText(records[i], "id") : std::string_view();
}

}  // namespace

json::array& EditLog::list(std::string_view collection) {
  // Looked up first: operator[] makes room for a new member even when the key exists, which moves every
  // member and would leave the callers' references to them dangling.
  if (json::value* found = doc_.if_contains(collection); found && found->is_array()) return found->get_array();
  json::value& v = doc_[collection];
  if (!v.is_array()) v = json::array();
  return v.get_array();
}

void EditLog::note(std::string_view collection, std::string_view id, size_t index, const json::value& before) {
  if (!noted_.insert(std::string(collection) + "\t" + std::string(id)).second) return;
  was_.push_back({std::string(collection), std::string(id), index, before});
}

// Ids never change inside a change; an index found stale (a list edited behind the log's back) is
// rebuilt once.
size_t EditLog::find(std::string_view collection, std::string_view id) {
  json::array& records = list(collection);
  auto idAt = [&](size_t i) { return idIn(records, i); };
  if (id.empty()) {  // records without an id are not indexed: the first one is looked for
    for (size_t i = 0; i < records.size(); ++i)
      if (records[i].is_object() && idAt(i).empty()) return i;
    return SIZE_MAX;
  }
  auto [entry, fresh] = where_.try_emplace(std::string(collection));
  if (fresh) entry->second.build(records.size(), idAt);
  for (int attempt = 0; attempt < 2; ++attempt) {
    size_t i = entry->second.find(id, idAt);
    if (i != IdPlaces::npos) return i;
    if (attempt == 0) entry->second.build(records.size(), idAt);
  }
  return SIZE_MAX;
}

json::object* EditLog::edit(std::string_view collection, std::string_view id) {
  if (id.empty()) return nullptr;
  size_t i = find(collection, id);
  if (i == SIZE_MAX) return nullptr;
  json::array& records = list(collection);
  note(collection, id, i, records[i]);
  return &records[i].get_object();
}

void EditLog::put(std::string_view collection, json::object record) {
  std::string id(json::getText(record, "id"));
  if (json::object* at = edit(collection, id)) {
    *at = std::move(record);
    return;
  }
  json::array& records = list(collection);
  note(collection, id, records.size(), nullptr);
  records.emplace_back(std::move(record));
  if (auto at = where_.find(std::string(collection)); at != where_.end())
    at->second.add(records.size() - 1, [&](size_t i) { return idIn(records, i); });
}

bool EditLog::remove(std::string_view collection, std::string_view id) {
  size_t i = find(collection, id);
  if (i == SIZE_MAX) return false;
  json::array& records = list(collection);
  note(collection, id, i, records[i]);
  records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
  where_.erase(std::string(collection));  // later records moved up one place
  return true;
}

bool EditLog::addToList(std::string_view member, std::string_view text) {
  json::array& items = list(member);
  for (const json::value& v : items)
    if (v.is_string() && v.get_string() == text) return false;
  items.emplace_back(text);
  added_.push_back(std::string(member) + "\t" + std::string(text));
  return true;
}

const json::object* recordIn(const json::object& doc, std::string_view collection, std::string_view id) {
  if (id.empty()) return nullptr;
  for (const json::value& v : json::getArray(doc, collection))
    if (v.is_object() && json::getText(v, "id") == id) return &v.get_object();
  return nullptr;
}

bool listHas(const json::object& record, std::string_view member, std::string_view text) {
  const json::array& items = json::getArray(record, member);
  return std::any_of(items.begin(), items.end(),
                     [&](const json::value& v) { return v.is_string() && v.get_string() == text; });
}

void listAdd(json::object& record, std::string_view member, std::string_view text) {
  if (listHas(record, member, text)) return;
  json::value& v = record[member];
  if (!v.is_array()) v = json::array();
  v.get_array().emplace_back(text);
}

void listDrop(json::object& record, std::string_view member, std::string_view text) {
  json::value* v = record.if_contains(member);
  if (!v || !v->is_array()) return;
  json::array& items = v->get_array();
  for (auto it = items.begin(); it != items.end();)
    it = it->is_string() && it->get_string() == text ? items.erase(it) : it + 1;
  if (items.empty()) json::removeMember(record, member);
}

}  // namespace lorva
