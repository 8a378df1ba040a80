/*
 * Every edit follows one path: a public operation checks its arguments, then mutate() has
 * beginChange() take the storage write lock, reloading the document or restarting the transaction
 * when the stored copy moved on. The edit runs, and commit() counts a revision, queues a "changed"
 * event in pending_ and writes the changed members. Outside transact(), endChange() commits and
 * announces at once; inside it, runTransaction() does so once, after the operation. Failures go
 * through abandon(), which rolls the write back, reloads doc_ when dirty_ and announces only what
 * the reload queued. depth_, dirty_, doomed_ and pending_ carry this state between the steps.
 */
#include "engine/runtime/store.h"

#include "engine/core/data_envelope.h"
#include "engine/core/document.h"
#include "engine/core/errors.h"
#include "engine/core/record_shape.h"

#include <algorithm>
#include <unordered_map>

namespace lorva {
namespace {

// At most this many messages of a chat are kept, the newest ones.
constexpr size_t kChatMessages = 200;
// At most this many chats are kept, the one just saved first.
constexpr size_t kChats = 50;

// Thrown when another process stored something after the operation started: the operation starts again
// on the stored document. Not a std::exception, so that nothing on the way catches it by accident.
struct RetryTransaction {};

json::value changedEvent(std::uint64_t rev, const std::vector<std::string>& members) {
  json::array names;
  for (const auto& m : members) names.emplace_back(m);
  return json::object{{"rev", rev}, {"collections", std::move(names)}};
}

// Top-level member names, used to announce or write a whole document that replaced the previous
// one.
std::vector<std::string> everyMember(const json::value& doc) {
  std::vector<std::string> out;
  for (const auto& kv : doc.get_object()) out.emplace_back(kv.key());
  return out;
}

// Returns the record's identity; argName is passed to the UserError as its field, so the error
// names the argument that was wrong.
std::string requireId(const json::value& record, std::string_view field, const char* argName) {
  if (!record.is_object()) throw UserError("O registro deve ser um objeto.", argName);
  std::string id = json::getString(record, field);
  if (id.empty()) throw UserError("O registro precisa de um identificador (" + std::string(field) + ").", argName);
  return id;
}

void requireCollection(const std::string& name) {
  if (!isRecordCollection(name)) throw UserError("Coleção desconhecida: " + name + ".", "collection");
}

// A record the plan could not read is refused at the door, naming its field.
void requireSound(const std::string& collection, const json::value& record) {
  if (auto problem = recordProblem(collection, record)) throw UserError(problem->message, problem->field);
}

// A PIN counts as set for any value other than null or an empty string, so a non-string value also
// locks.
bool hasPin(const json::value& doc) {
  const json::value* pin = json::field(json::getObject(doc, "settings"), "pinHash");
  return pin && !pin->is_null() && !(pin->is_string() && pin->get_string().empty());
}

// Compared before and after a reload to tell whether the sync base changed.
std::string syncBaseOf(const json::value& doc) {
  return json::getString(json::getObject(json::getObject(doc, "settings"), "github"), "syncBase");
}

std::string saveMessage(const std::string& detail) {
  return "Não foi possível gravar os dados neste aparelho (" + detail +
         "). Libere espaço e exporte um backup antes de continuar.";
}

}  // namespace

// Starts from a fresh default document, so data() has something to return before load() or when
// nothing is stored.
Store::Store(const Clock& clock, EventBus& events, std::unique_ptr<DocumentStorage> storage)
    : clock_(clock), events_(events), storage_(std::move(storage)) {
  doc_ = defaultDocument(clock_.nowIso());
  month_ = clock_.currentMonth();
}

// A write still open here belongs to a transaction that never finished; rolling it back keeps any
// part of it from being stored.
Store::~Store() {
  if (storage_ && storage_->writing()) storage_->rollback();
}

void Store::load() {
  try {
    // No storage, or nothing stored yet, keeps the default document from the constructor.
    std::optional<json::value> stored = storage_ ? storage_->read() : std::nullopt;
    if (stored) {
      adopt(normaliseDocument(std::move(*stored), clock_.nowIso()));
      // Called after each wholesale replacement of doc_ in this file: load, reload, replaceData
      // and resetAll.
      storage_->compareAllOnNextWrite();
    }
  } catch (const LoadFailure& e) {
    // Read-only from now on: writing anything would overwrite data we could not read.
    hydrationError_ = e.what();
    rawText_ = e.rawText;
    readOnly_ = true;
  } catch (const std::exception& e) {
    hydrationError_ = e.what();
    readOnly_ = true;
  }
  // Set even after a failure: the store counts as loaded, only unreadable.
  hydrated_ = true;
}

void Store::loadText(const std::string& text) {
  // Storage is dropped and readOnly_ set before anything is parsed, so even a rejected text leaves
  // a store that can never write.
  storage_.reset();
  readOnly_ = true;
  auto parsed = json::tryParse(text);
  if (!parsed) throw UserError("O arquivo não é um JSON válido.");
  const json::value* state = json::field(*parsed, "state");
  json::value document;
  // An envelope is an object whose "state" member has "data", and it is decoded from the whole
  // text; any other object is taken as the document itself.
  if (state && json::field(*state, "data")) {
    try {
      document = documentFromEnvelope(text);
    } catch (const std::exception& e) {
      throw UserError(std::string("O arquivo não contém um documento do Lorva: ") + e.what() + ".");
    }
  } else if (parsed->is_object()) {
    document = std::move(*parsed);
  } else {
    throw UserError("O arquivo não contém um documento do Lorva: o conteúdo não é um objeto JSON.");
  }
  checkDepth(document, 0, "document");
  adopt(normaliseDocument(std::move(document), clock_.nowIso()));
  hydrated_ = true;
}

const json::value& Store::data() const {
  if (hydrationError_)
    throw UserError("Não foi possível abrir seus dados (" + *hydrationError_ + "). Nada foi alterado.");
  return doc_;
}

void Store::adopt(json::value document) {
  doc_ = std::move(document);
  // A document with a PIN opens locked.
  locked_ = hasPin(doc_);
}

std::optional<std::string> Store::rawStoredText() const {
  // Offered only after a failed load that kept the text.
  if (!rawText_ || !hydrationError_) return std::nullopt;
  // A PIN-protected document is never offered raw: "pinHash" followed by a colon and a text value.
  const std::string& text = *rawText_;
  auto skipSpace = [&](size_t i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t')) ++i;
    return i;
  };
  // Each occurrence of the quoted key is tried, and 9 is its length with both quotes. Example:
  // "pinHash" : "x" finds ':' after the spaces and then a quote, so nothing is returned;
  // "pinHash": null does not stop it.
  for (size_t at = text.find("\"pinHash\""); at != std::string::npos; at = text.find("\"pinHash\"", at + 1)) {
    size_t i = skipSpace(at + 9);
    if (i < text.size() && text[i] == ':') {
      i = skipSpace(i + 1);
      if (i < text.size() && text[i] == '"') return std::nullopt;
    }
  }
  return rawText_;
}

void Store::requireWritable() const {
  if (hydrationError_)
    throw UserError("Os dados deste aparelho não puderam ser abertos; nada é gravado até o Lorva ser aberto de novo.");
  if (readOnly_) throw UserError("Este documento foi aberto somente para leitura; nada foi alterado.");
}

void Store::checkDepth(const json::value& value, int above, const char* field) const {
  // above is how many levels the value will sit below the root. With above = 2 and a maximum of
  // 10, a record may be at most 8 deep, and the message states 8.
  if (json::depth(value) + above > json::kMaxDocumentDepth)
    throw UserError("Os dados têm níveis demais de objetos dentro de objetos (o máximo é " +
                        std::to_string(json::kMaxDocumentDepth - above) + "). Nada foi alterado.",
                    field);
}

// ---- Transactions ------------------------------------------------------------------------------------

void Store::runTransaction(const std::function<void()>& fn) {
  // A nested transact() runs inside the outer transaction, which commits and retries for both.
  if (depth_ > 0) return fn();
  depth_ = 1;
  // Resets depth_ to 0 however the loop is left, by return or by throw.
  struct Leave {
    int& depth;
    ~Leave() { depth = 0; }
  } leave{depth_};
  for (int attempt = 0;; ++attempt) {
    try {
      if (attempt == 0) {
        // The first attempt makes only a check without the lock; the write lock is then taken by
        // the first change.
        refreshIfChangedElsewhere();
      } else if (storage_) {
        // The second time the lock is taken first, so nobody can store anything in between.
        bool current = false;
        try {
          // beginWrite returns whether the stored document is still the one in memory; if it is
          // not, the document is read back while the lock is held.
          current = storage_->beginWrite();
        } catch (const std::exception& e) {
          throw StorageFailure(saveMessage(e.what()));
        }
        if (!current) reloadFromStorage();
      }
      depth_ = 2;  // inside the operation: a stale document must not be swapped under it
      fn();
      depth_ = 1;
      // Inside transact the changes were only written; they are committed and announced here,
      // once.
      emitPendingAfterCommit();
      return;
    } catch (const RetryTransaction&) {
      depth_ = 1;
      abandon();
      if (attempt > 0) throw StorageFailure(saveMessage("outro processo gravou ao mesmo tempo"));
    } catch (...) {
      depth_ = 1;
      abandon();
      throw;
    }
  }
}

// Before the first edit of a change: the write lock, and the document as stored.
void Store::beginChange() {
  requireWritable();
  // Once doomed, every later change of the same attempt also asks for a restart, even if the
  // caller caught the first.
  if (doomed_) throw RetryTransaction{};
  // Without storage nothing is locked; while a write is already open, the lock is held and the
  // document is current.
  if (!storage_ || storage_->writing()) return;
  bool current = false;
  try {
    current = storage_->beginWrite();
  } catch (const std::exception& e) {
    throw StorageFailure(saveMessage(e.what()));
  }
  if (current) return;
  if (depth_ == 2) {
    // The operation computed over a document that is no longer the stored one: start it again.
    doomed_ = true;
    throw RetryTransaction{};
  }
  // At depth 0 a single change is simply applied to the freshly read document; there is no
  // computation to redo.
  reloadFromStorage();
}

void Store::endChange() {
  // Inside transact the commit waits for runTransaction.
  if (depth_ == 0) emitPendingAfterCommit();
}

// Stores what the transaction changed, then announces it. A failed commit leaves nothing stored: the
// document is read back and the caller gets the storage message.
void Store::emitPendingAfterCommit() {
  if (storage_ && storage_->writing()) {
    try {
      storage_->commit();
    } catch (const std::exception& e) {
      // save-error goes out at once, before the queued events are dropped.
      events_.emit({"save-error", json::object{{"message", e.what()}}});
      // The queued "changed" events named revisions that were never stored.
      pending_.clear();
      // Reloading queues its own "changed" event, which is then the only one announced.
      if (dirty_) reloadFromStorage();
      dirty_ = false;
      emitPending();
      throw StorageFailure(saveMessage(e.what()));
    }
  }
  dirty_ = false;
  doomed_ = false;
  emitPending();
}

// Gives up the transaction: nothing of it is stored, and the document is again what is stored.
void Store::abandon() {
  doomed_ = false;
  pending_.clear();
  if (storage_ && storage_->writing()) storage_->rollback();
  // Rollback drops what was written to storage; the reload undoes edits already made to doc_ in
  // memory.
  if (dirty_ && storage_) reloadFromStorage();
  dirty_ = false;
  emitPending();
}

void Store::reloadFromStorage() {
  try {
    std::optional<json::value> stored = storage_->read();
    // Nothing stored counts as a fresh default document.
    takeInStored(stored ? std::move(*stored) : defaultDocument(clock_.nowIso()));
  } catch (const LoadFailure& e) {
    // An unreadable stored document makes this store read-only, as a failed load does, and every
    // member is announced as changed.
    hydrationError_ = e.what();
    rawText_ = e.rawText;
    readOnly_ = true;
    ++revision_;
    pending_.push_back({"changed", changedEvent(revision_, everyMember(doc_))});
  }
  dirty_ = false;
}

void Store::takeInStored(json::value stored) {
  std::string syncBaseBefore = syncBaseOf(doc_);
  bool wasLocked = locked_;
  doc_ = normaliseDocument(std::move(stored), clock_.nowIso());
  storage_->compareAllOnNextWrite();
  // A reload can keep a lock or drop it once the PIN is gone, but it never locks an unlocked
  // store.
  locked_ = wasLocked && hasPin(doc_);
  // A changed sync base counts as a replacement of the document.
  if (syncBaseOf(doc_) != syncBaseBefore) ++replacements_;
  ++revision_;
  pending_.push_back({"changed", changedEvent(revision_, everyMember(doc_))});
}

void Store::emitPending() {
  std::vector<Event> events;
  // pending_ is emptied before any listener runs, so each queued event goes out at most once.
  events.swap(pending_);
  for (const auto& e : events) events_.emit(e);
}

void Store::refreshIfChangedElsewhere() {
  // Skipped when there is nothing to compare against: not loaded, read-only or memory only.
  if (!hydrated_ || readOnly_ || !storage_) return;
  bool changed = false;
  try {
    changed = storage_->changedElsewhere();
  } catch (const std::exception&) {
    return;  // the next write reports a storage that fails
  }
  if (changed) reloadFromStorage();
}

void Store::commit(std::vector<MemberChange> changes, bool stamp) {
  if (stamp) {
    // Stamping writes updatedAt and stores it with the other members, but updatedAt is never named
    // in the event.
    doc_.get_object()["updatedAt"] = clock_.nowIso();
    changes.push_back(MemberChange::whole("updatedAt"));
  }
  ++revision_;
  std::vector<std::string> names;
  // Example: changes to settings and updatedAt announce {"rev": n, "collections": ["settings"]}.
  for (const auto& c : changes)
    if (c.member != "updatedAt") names.push_back(c.member);
  // Queued before writing, so after a failed write it is dropped by abandon() or by the commit
  // failure path.
  pending_.push_back({"changed", changedEvent(revision_, names)});
  if (!storage_) return;
  try {
    storage_->write(doc_, changes);
  } catch (const std::exception& e) {
    events_.emit({"save-error", json::object{{"message", e.what()}}});
    throw StorageFailure(saveMessage(e.what()));
  }
}

// ---- Changes ----------------------------------------------------------------------------------------

json::array& Store::collection(const std::string& name) {
  json::value& v = doc_.get_object()[name];
  // A missing or non-array member becomes an empty array, so callers always get a list.
  if (!v.is_array()) v = json::array{};
  return v.get_array();
}

void Store::change(const std::vector<std::string>& members, bool silent,
                   const std::function<bool(json::object&)>& apply) {
  requireWritable();
  mutate([&] {
    // Marked dirty before apply runs, since apply may edit and then throw.
    dirty_ = true;
    // When apply returns false, no revision is counted and no event is queued.
    if (!apply(doc_.get_object())) return;
    std::vector<MemberChange> changes;
    for (const auto& m : members) changes.push_back(MemberChange::whole(m));
    commit(std::move(changes), !silent);
  });
}

void Store::mutate(const std::function<void()>& body) {
  try {
    beginChange();
    body();
  } catch (...) {
    // Outside transact this change is its own transaction and is abandoned here; inside transact,
    // runTransaction abandons it.
    if (depth_ == 0) abandon();
    throw;
  }
  endChange();
}

void Store::upsert(const std::string& name, json::value record, bool silent) {
  requireWritable();
  requireCollection(name);
  std::string_view idField = identityField(name);
  std::string id = requireId(record, idField, "record");
  checkDepth(record, 2, "record");
  // Normalised before the soundness check, so the check sees the record as it will be stored.
  normaliseRecord(name, record.get_object());
  requireSound(name, record);
  mutate([&] {
    dirty_ = true;
    json::array& list = collection(name);
    // Only the first record with the same identity is replaced.
    auto it =
        std::find_if(list.begin(), list.end(), [&](const json::value& r) { return json::getText(r, idField) == id; });
    MemberChange c = MemberChange::at(name);
    if (it != list.end()) {
      c.replaced.push_back(static_cast<size_t>(it - list.begin()));
      *it = std::move(record);
    } else {
      list.push_back(std::move(record));
      c.appended = 1;
    }
    commit({std::move(c)}, !silent);
  });
}

void Store::upsertMany(const std::string& name, const json::array& records, bool silent) {
  requireWritable();
  requireCollection(name);
  std::string_view idField = identityField(name);
  // Every record is checked before anything changes, so one bad record rejects the whole batch.
  for (const auto& r : records) {
    requireId(r, idField, "records");
    checkDepth(r, 2, "records");
    requireSound(name, r);
  }
  mutate([&] {
    dirty_ = true;
    json::array& list = collection(name);
    std::unordered_map<std::string, size_t> position;
    // emplace keeps the first position when the list already holds an id twice.
    for (size_t i = 0; i < list.size(); ++i) position.emplace(json::getString(list[i], idField), i);
    MemberChange c = MemberChange::at(name);
    for (const auto& r : records) {
      json::value record = r;
      // Normalised here, on a copy, since records is const.
      normaliseRecord(name, record.get_object());
      std::string id = json::getString(record, idField);
      auto it = position.find(id);
      if (it != position.end()) {
        list[it->second] = std::move(record);
        c.replaced.push_back(it->second);
      } else {
        // New ids are added to the map, so a repeated id in records replaces the record appended
        // just before: [a, a] into an empty list gives appended 1 and replaced [0].
        position.emplace(id, list.size());
        list.push_back(std::move(record));
        ++c.appended;
      }
    }
    commit({std::move(c)}, !silent);
  });
}

void Store::remove(const std::string& name, const std::string& id) {
  requireWritable();
  requireCollection(name);
  mutate([&] {
    dirty_ = true;
    std::string_view idField = identityField(name);
    json::array& list = collection(name);
    MemberChange c = MemberChange::at(name);
    size_t at = 0;
    // at counts positions in the list as it was before any erase: removing x from [x, y, x]
    // records removed [0, 2] and leaves [y].
    for (auto it = list.begin(); it != list.end(); ++at) {
      if (json::getText(*it, idField) == id) {
        c.removed.push_back(at);
        it = list.erase(it);
      } else {
        ++it;
      }
    }
    // Always stamped and committed, even when no record matched.
    commit({std::move(c)}, true);
  });
}

void Store::setSettings(const json::object& patch, bool silent) {
  requireWritable();
  // Each patched value will sit at settings.<key>, two levels below the root.
  for (const auto& kv : patch) checkDepth(kv.value(), 2, "patch");
  mutate([&] {
    dirty_ = true;
    json::value& settings = doc_.get_object()["settings"];
    if (!settings.is_object()) settings = json::object{};
    // Stays true for an empty patch, so an empty patch is not stamped either.
    bool onlyLastSync = true;
    for (const auto& kv : patch) {
      // A shallow merge: each key replaces the whole previous value.
      settings.get_object()[kv.key()] = kv.value();
      if (kv.key() != "lastSync") onlyLastSync = false;
    }
    normaliseAppearance(settings.get_object());
    commit({MemberChange::whole("settings")}, !silent && !onlyLastSync);
  });
}

void Store::saveDalviChat(json::value chat) {
  requireWritable();
  std::string id = requireId(chat, "id", "chat");
  checkDepth(chat, 2, "chat");
  normaliseRecord("dalviChats", chat.get_object());
  mutate([&] {
    dirty_ = true;
    // Only the newest 200 messages are kept: a chat with 250 messages loses its first 50.
    json::array& messages = chat.get_object()["messages"].get_array();
    if (messages.size() > kChatMessages) messages.erase(messages.begin(), messages.end() - kChatMessages);
    json::array list;
    list.push_back(std::move(chat));
    // The saved chat goes first, then the others in their order, up to 50 in all; with 50 others
    // stored, the last of them is dropped.
    for (auto& c : collection("dalviChats")) {
      if (list.size() >= kChats) break;
      if (json::getString(c, "id") != id) list.push_back(std::move(c));
    }
    doc_.get_object()["dalviChats"] = std::move(list);
    commit({MemberChange::whole("dalviChats")}, true);
  });
}

void Store::removeDalviChat(const std::string& id) { remove("dalviChats", id); }

void Store::replaceData(json::value document) {
  requireWritable();
  if (!document.is_object()) throw UserError("O documento deve ser um objeto JSON.", "document");
  checkDepth(document, 0, "document");
  // Normalised before mutate, so a document that fails normalisation changes nothing.
  json::value next = normaliseDocument(std::move(document), clock_.nowIso());
  mutate([&] {
    dirty_ = true;
    ++replacements_;
    bool wasLocked = locked_;
    doc_ = std::move(next);
    // Replacing keeps a lock only while the new document still has a PIN.
    locked_ = wasLocked && hasPin(doc_);
    if (storage_) storage_->compareAllOnNextWrite();
    std::vector<MemberChange> changes;
    // Every member of the new document is written whole; it keeps its own updatedAt and is not
    // stamped.
    for (auto& m : everyMember(doc_)) changes.push_back(MemberChange::whole(m));
    commit(std::move(changes), false);
  });
}

void Store::resetAll() {
  requireWritable();
  mutate([&] {
    dirty_ = true;
    ++replacements_;
    json::value fresh = defaultDocument(clock_.nowIso());
    json::object& current = doc_.get_object();
    // settings is a copy of the current settings; its PIN and other members carry over to the
    // fresh document.
    json::object settings = json::getObject(doc_, "settings");
    if (auto* github = settings.if_contains("github"); github && github->is_object()) {
      // Automatic sync and Open Finance sync are switched off, and the sync base is dropped.
      github->get_object()["auto"] = false;
      json::removeMember(github->get_object(), "syncBase");
    }
    if (auto* of = settings.if_contains("openFinance"); of && of->is_object()) {
      of->get_object()["autoSync"] = false;
    }
    fresh.get_object()["settings"] = std::move(settings);
    if (auto* profile = current.if_contains("profile")) fresh.get_object()["profile"] = std::move(*profile);
    std::vector<std::string> before = everyMember(doc_);
    doc_ = std::move(fresh);
    if (storage_) storage_->compareAllOnNextWrite();
    std::vector<MemberChange> changes;
    // The change lists the members the document had before the reset.
    for (auto& m : before) changes.push_back(MemberChange::whole(m));
    commit(std::move(changes), false);
  });
}

// Both set only memory fields: no requireWritable, no revision, and nothing stored or announced.
void Store::setLocked(bool locked) { locked_ = locked; }
void Store::setMonth(const std::string& month) { month_ = month; }

}  // namespace lorva
