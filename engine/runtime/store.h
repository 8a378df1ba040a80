// The store: the one owner of the data document. It loads the document, applies every change as one
// transaction (stamp unless silent, one revision, one "changed" event, one save) and reports save
// failures as "save-error" events. Not thread-safe: only the store thread calls it (Engine posts work).
#pragma once

#include "engine/runtime/events.h"
#include "engine/core/json.h"
#include "engine/platform/clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lorva {

// Where the document's envelope text lives. read() gives nothing when nothing is stored; both throw
// std::runtime_error when the storage fails.
class DocumentStorage {
 public:
  virtual ~DocumentStorage() = default;
  virtual std::optional<std::string> read() = 0;
  virtual void write(const std::string& text) = 0;
  // Whether another process (another window, `lorva call`) wrote since this one last read or wrote.
  virtual bool changedElsewhere() { return false; }
};

class Store {
 public:
  // `storage` may be null: the document then lives in memory only and is never written.
  Store(const Clock& clock, EventBus& events, std::unique_ptr<DocumentStorage> storage);

  // Reads and normalises the stored document. A storage or parse failure sets hydrationError and makes
  // the store read-only for good: the stored text is never overwritten.
  void load();
  // Takes in what another process saved meanwhile, as one more change (a "changed" event). Run before
  // each operation so that nothing saved elsewhere is overwritten by a stale copy.
  void refreshIfChangedElsewhere();
  // Loads a given text as if it were stored (for `--doc`); the store stays in memory only.
  void loadText(const std::string& envelopeOrDocument);

  const json::value& data() const { return doc_; }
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
  // The stored text as read at load, for "Baixar dados brutos"; nothing when it holds a PIN or none was read.
  std::optional<std::string> rawStoredText() const;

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
  // on true the change is stamped (unless silent), counted, announced and saved as one transaction.
  // `apply` must check everything before it edits: an exception thrown after its first edit would leave
  // that edit in memory (copying the whole document per change to roll back would cost every edit).
  void change(const std::vector<std::string>& collections, bool silent,
              const std::function<bool(json::object& doc)>& apply);

  // The envelope text that would be saved now.
  std::string envelopeText() const;

 private:
  void commit(const std::vector<std::string>& collections, bool stamp);
  void save();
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
  // What was last read or written, as a 128-bit digest: equal digests mean an unchanged text.
  struct TextDigest {
    std::uint64_t low, high;
    size_t size;
    static TextDigest of(std::string_view text);
    bool operator==(const TextDigest&) const = default;
  };
  std::optional<TextDigest> lastSaved_;
  std::string saveBuffer_;
  bool locked_ = false;
  std::string month_;
};

// The envelope {"state":{"data":document},"version":0} as saved.
std::string envelopeOf(const json::value& document);
// The document inside a stored envelope text; throws std::runtime_error (Portuguese reason) when the
// text is not JSON, has no state.data object, or its version is not 0.
json::value documentFromEnvelope(const std::string& text);

}  // namespace lorva
