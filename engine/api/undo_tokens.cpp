/*
 * Keeps the undo entries of recent actions under tokens, replays them into the store, and defers
 * deleting attachments owned by removed records. add, undo, holds and release each start with
 * dropIfReplaced, which clears every entry when the store's replacement count has moved, so a
 * token never applies to a different document. undo writes the saved records back in one store
 * change. release hands an entry with an attachment owner either straight to deleteAttachments or
 * to due_, where the timer thread waits and then posts the deletion to the store thread. due_ and
 * stopping_ are shared with that thread under mutex_; entries_ is not locked.
 */
#include "engine/api/undo_tokens.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/platform/database.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

constexpr size_t kMaxTokens = 64;

// Linear scan; true as soon as any element of the collection has this id.
bool present(const json::value& doc, std::string_view collection, std::string_view id) {
  for (const json::value& v : json::getArray(doc, collection))
    if (json::getText(v, "id") == id) return true;
  return false;
}

}  // namespace

// timer_ is declared last, so the thread starts only after mutex_, wake_, due_ and stopping_
// exist, and it enters timerLoop at once.
UndoTokens::UndoTokens(Engine& engine) : engine_(engine), timer_([this] { timerLoop(); }) {}

UndoTokens::~UndoTokens() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so the timer thread cannot check stopping_ and then start waiting after
    // the notify has already gone out.
    stopping_ = true;
  }
  wake_.notify_all();
  timer_.join();
}

void UndoTokens::dropIfReplaced() {
  std::uint64_t now = engine_.store().replacementCount();
  if (now != replacements_) {
    entries_.clear();
    replacements_ = now;
  }
}

std::string UndoTokens::add(UndoEntry entry) {
  dropIfReplaced();
  // At the cap, the first entry in the map's key order is erased before the new one goes in.
  if (entries_.size() >= kMaxTokens) entries_.erase(entries_.begin());
  // The token is "u", a counter that rises with each add, "-", then a fresh id.
  std::string token = "u" + std::to_string(++next_) + "-" + newId();
  entries_.emplace(token, std::move(entry));
  return token;
}

void UndoTokens::undo(const std::string& token) {
  dropIfReplaced();
  auto it = entries_.find(token);
  if (it == entries_.end()) throw UserError("Não dá mais para desfazer esta ação.", "token");
  // The entry is taken out before the store change, so the token is spent even if that change
  // throws.
  UndoEntry entry = std::move(it->second);
  entries_.erase(it);
  // Only the collections the entry touches are named in the change, each once, plus
  // dismissedExternal and settings when the action altered them.
  std::vector<std::string> collections;
  for (const RecordBefore& r : entry.records)
    if (std::find(collections.begin(), collections.end(), r.collection) == collections.end())
      collections.push_back(r.collection);
  if (entry.dismissedAdded) collections.push_back("dismissedExternal");
  if (!entry.settingsBefore.empty()) collections.push_back("settings");
  engine_.store().change(collections, false, [&](json::object& doc) {
    // Records the action created go in one pass per collection: an import leaves thousands.
    std::map<std::string, std::set<std::string, std::less<>>> created;
    // A null before means the action created the record, so undo deletes it by id.
    for (const RecordBefore& r : entry.records)
      if (r.before.is_null()) created[r.collection].insert(r.id);
    for (const auto& [name, ids] : created) {
      json::value* listValue = doc.if_contains(name);
      // A collection that is missing or not an array has nothing to remove.
      if (!listValue || !listValue->is_array()) continue;
      json::array& list = listValue->get_array();
      list.erase(std::remove_if(list.begin(), list.end(),
                                [&](const json::value& v) { return ids.count(json::getText(v, "id")) > 0; }),
                 list.end());
    }
    if (!entry.settingsBefore.empty()) {
      json::value& settings = doc["settings"];
      if (!settings.is_object()) settings = json::object();
      for (const auto& [key, value] : entry.settingsBefore) {
        // A saved value is written back; an empty optional means the key was absent, so it is
        // removed.
        if (value) settings.get_object()[key] = *value;
        else json::removeMember(settings.get_object(), key);
      }
    }
    // A record still present is overwritten in place; a missing one is reinserted at its saved
    // index, clamped to the list's end. For example, index 5 in a 3-element list goes last.
    for (const RecordBefore& r : entry.records) {
      if (r.before.is_null()) continue;
      json::value& listValue = doc[r.collection];
      if (!listValue.is_array()) listValue = json::array();
      json::array& list = listValue.get_array();
      auto at =
          std::find_if(list.begin(), list.end(), [&](const json::value& v) { return json::getText(v, "id") == r.id; });
      if (at != list.end()) {
        *at = r.before;
      } else {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(r.index, list.size())), r.before);
      }
    }
    if (entry.dismissedAdded) {
      json::value& d = doc["dismissedExternal"];
      if (d.is_array()) {
        json::array& a = d.get_array();
        auto at = std::find_if(a.begin(), a.end(), [&](const json::value& v) {
          return v.is_string() && v.get_string() == *entry.dismissedAdded;
        });
        // Only the first matching id is removed.
        if (at != a.end()) a.erase(at);
      }
    }
    return true;
  });
}

bool UndoTokens::holds(std::string_view collection, std::string_view id) {
  dropIfReplaced();
  for (const auto& [token, entry] : entries_)
    for (const RecordBefore& r : entry.records)
      if (r.collection == collection && r.id == id && !r.before.is_null()) return true;
  return false;
}

void UndoTokens::release(const std::string& token) {
  dropIfReplaced();
  auto it = entries_.find(token);
  if (it == entries_.end()) return;
  UndoEntry entry = std::move(it->second);
  // The token is voided whether or not it owns attachments.
  entries_.erase(it);
  if (!entry.attachmentOwner) return;
  // This is the grace time still left: removedAt 1000, grace 12000 and now 5000 give a wait of
  // 8000 ms, scheduled on the steady clock.
  std::int64_t wait = entry.removedAt + kAttachmentGraceMs - engine_.clock().nowMs();
  // Grace already over: the attachments are deleted at once, on this thread.
  if (wait <= 0) return deleteAttachments(entry);
  {
    std::lock_guard lock(mutex_);
    due_.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(wait), std::move(entry));
  }
  wake_.notify_all();
}

void UndoTokens::deleteAttachments(const UndoEntry& entry) {
  const std::string& owner = *entry.attachmentOwner;
  // An owner of "bill:abc" gives kind "bill" and id "abc". Any kind other than bill or purchase
  // maps to transactions.
  std::string kind = owner.substr(0, owner.find(':'));
  std::string id = owner.substr(owner.find(':') + 1);
  std::string collection = kind == "bill" ? "bills" : kind == "purchase" ? "purchases" : "transactions";
  Store& store = engine_.store();
  if (store.readOnly() || present(store.data(), collection, id)) return;  // it came back meanwhile
  // Blob ids are collected before the change, so the blobs can still be removed after their
  // records are gone.
  std::vector<std::string> gone;
  for (const json::value& a : json::getArray(store.data(), "attachments"))
    if (json::getText(a, "owner") == owner) gone.emplace_back(json::getText(a, "id"));
  if (gone.empty()) return;
  store.change({"attachments"}, true, [&](json::object& doc) {
    json::array& list = doc["attachments"].get_array();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const json::value& v) { return json::getText(v, "owner") == owner; }),
               list.end());
    return true;
  });
  // Without a database, only the attachment records are removed.
  if (Database* db = engine_.database())
    for (const std::string& blob : gone) {
      try {
        db->removeBlob(blob);
      } catch (const std::exception&) {
        // An orphan blob is swept later; the record is gone either way.
      }
    }
}

void UndoTokens::timerLoop() {
  // The lock is held throughout, except while a deletion is being posted.
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (due_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto first = due_.begin();
    // A notify before the due time loops back to re-read the earliest entry, since release may
    // have added an earlier one.
    if (wake_.wait_until(lock, first->first) == std::cv_status::no_timeout && !stopping_) continue;
    if (stopping_) break;
    first = due_.begin();
    // A wake with nothing due yet goes back to waiting.
    if (first == due_.end() || first->first > std::chrono::steady_clock::now()) continue;
    UndoEntry entry = std::move(first->second);
    due_.erase(first);
    // The lock is released before onStore, so release can queue entries while the deletion runs on
    // the store thread.
    lock.unlock();
    try {
      engine_.onStore([&] { deleteAttachments(entry); });
    } catch (const std::exception&) {
      // A failed save is reported by the store's own event; nothing more to do here.
    }
    lock.lock();
  }
}

}  // namespace lorva::api
