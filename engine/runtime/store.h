// The store: the one owner of the data document. It loads the document and applies every change; each
// change is stamped (unless silent), counted as a revision, stored and then announced ("changed").
//
// Transactions: the engine runs every operation through transact(), so that the changes of one operation
// are stored together, in one database transaction, before the operation answers. A change made outside
// transact() is a transaction of its own. Nothing is acknowledged before it is stored: when storing
// fails, the change throws StorageFailure and the document in memory is again what is stored.
//
// Several processes may share one data folder. A change first takes the database's write lock; when
// another process stored something since this one last read, the operation starts again on the stored
// document (inside transact) or, outside it, the change is applied to the stored document. No process
// ever writes over what it has not seen.
//
// Not thread-safe: only the store thread calls it (Engine posts work there).
#pragma once

#include "engine/core/json.h"
#include "engine/platform/clock.h"
#include "engine/runtime/document_storage.h"
#include "engine/runtime/events.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace lorva {

class Store {
 public:
  // `storage` may be null: the document then lives in memory only and is never written.
  Store(const Clock& clock, EventBus& events, std::unique_ptr<DocumentStorage> storage);
  ~Store();

  // A store that replaces `previous` (read again after a failed load): its revisions and replacements
  // go on from there, so nothing keyed on them takes the new document for the old one.
  void continueAfter(std::uint64_t revision, std::uint64_t replacements) {
    revision_ = revision + 1;
    replacements_ = replacements + 1;
  }

  // Reads and normalises the stored document. A storage or parse failure sets hydrationError and makes
  // the store read-only for good: what is stored is never overwritten.
  void load();
  // Loads a given text as if it were stored (for `--doc`); the store stays in memory only and read-only.
  // Throws UserError when the text is not a document or an envelope of one.
  void loadText(const std::string& envelopeOrDocument);

  // The document. Throws UserError with the load error while the stored data could not be read, so that
  // nothing computes over (or copies out) a document that is not the person's.
  const json::value& data() const;
  std::uint64_t revision() const { return revision_; }
  std::uint64_t replacementCount() const { return replacements_; }
  bool hydrated() const { return hydrated_; }
  const std::optional<std::string>& hydrationError() const { return hydrationError_; }
  bool locked() const { return locked_; }
  // Nothing is ever written: the load failed, or the document came from a file (`loadText`).
  bool readOnly() const { return readOnly_; }
  // Throws UserError when the store is read-only. Every change checks it first; callers about to do slow
  // work before a change (network, key derivation) may ask early.
  void requireWritable() const;
  const std::string& month() const { return month_; }
  // The stored text as read at a failed load, for "Baixar dados brutos"; nothing when it holds a PIN or
  // none was read.
  std::optional<std::string> rawStoredText() const;

  // Runs `fn` as one transaction (see above). `fn` may run a second time when another process stored
  // something after it started: it must only compute before its first change. Nested calls run `fn`
  // inside the outer transaction.
  template <typename F>
  auto transact(F fn) -> decltype(fn()) {
    using R = decltype(fn());
    if constexpr (std::is_void_v<R>) {
      runTransaction([&] { fn(); });
    } else {
      std::optional<R> result;
      runTransaction([&] { result.emplace(fn()); });
      return std::move(*result);
    }
  }

  // Store operations. Bad arguments throw UserError and change nothing; so does a read-only store.
  void upsert(const std::string& collection, json::value record, bool silent);
  void upsertMany(const std::string& collection, const json::array& records, bool silent);
  void remove(const std::string& collection, const std::string& id);
  void setSettings(const json::object& patch, bool silent);
  void saveDalviChat(json::value chat);
  void removeDalviChat(const std::string& id);
  void replaceData(json::value document);
  void resetAll();
  void setLocked(bool locked);
  void setMonth(const std::string& month);

  // A compound change: `apply` edits the document in place and returns whether anything changed;
  // on true the change is stamped (unless silent), counted, stored and announced as one change of the
  // top-level members named in `members`. `apply` must check everything before it edits: an exception
  // after its first edit discards the whole transaction (the document is read back from storage).
  void change(const std::vector<std::string>& members, bool silent,
              const std::function<bool(json::object& doc)>& apply);

 private:
  void runTransaction(const std::function<void()>& fn);
  void mutate(const std::function<void()>& body);
  void beginChange();
  void endChange();
  void commit(std::vector<MemberChange> changes, bool stamp);
  void emitPendingAfterCommit();
  void abandon();
  void reloadFromStorage();
  void takeInStored(json::value stored);
  void emitPending();
  void refreshIfChangedElsewhere();
  void checkDepth(const json::value& value, int above, const char* field) const;
  json::array& collection(const std::string& name);
  void adopt(json::value document);

  const Clock& clock_;
  EventBus& events_;
  std::unique_ptr<DocumentStorage> storage_;
  json::value doc_;
  std::uint64_t revision_ = 0;
  std::uint64_t replacements_ = 0;
  bool hydrated_ = false;
  bool readOnly_ = false;
  std::optional<std::string> hydrationError_;
  std::optional<std::string> rawText_;
  bool locked_ = false;
  std::string month_;

  int depth_ = 0;               // 0 outside transact(), 1 inside it, 2 while its operation runs
  bool dirty_ = false;          // the document in memory may differ from what is stored
  bool doomed_ = false;         // the transaction must start again on the stored document
  std::vector<Event> pending_;  // announced once stored
};

}  // namespace lorva
