// Undo for the actions that offer "Desfazer": each action leaves the records it changed as they were,
// under a token the face holds while its toast is up. Undo puts those records back exactly (also when
// the opposite action would now be refused). Attachments of a removed bill, purchase or transaction are
// deleted only once the toast is gone and at least 12 s have passed since the removal; undo cancels it.
// Tokens live in the engine and are voided when the document is replaced wholesale.
// One per engine (Engine::component); store thread only, except that the deferred deletion's own
// thread posts its work to the store thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/json.h"

namespace lorva {
class Engine;
}

namespace lorva::api {

// A record as it was before an action: its collection, id, place in the list and value (null when it
// did not exist).
struct RecordBefore {
  std::string collection, id;
  size_t index = 0;
  json::value before;
};

struct UndoEntry {
  std::vector<RecordBefore> records;
  std::optional<std::string> dismissedAdded;   // an external id the action added to dismissedExternal
  std::optional<std::string> attachmentOwner;  // "bill:{id}" …: its attachments go once released
  std::int64_t removedAt = 0;                  // engine clock, ms
  // Settings the action changed, each as it was (nothing: the key was absent).
  std::vector<std::pair<std::string, std::optional<json::value>>> settingsBefore;
};

inline constexpr std::int64_t kAttachmentGraceMs = 12000;

class UndoTokens {
 public:
  explicit UndoTokens(Engine& engine);
  ~UndoTokens();
  UndoTokens(const UndoTokens&) = delete;
  UndoTokens& operator=(const UndoTokens&) = delete;

  // Keeps the entry; returns its token.
  std::string add(UndoEntry entry);
  // Puts the records back as one store change. Throws UserError when the token is unknown or void.
  void undo(const std::string& token);
  // The toast is gone: the token can no longer be used; owned attachments are deleted now when the grace
  // has passed, else when it has. Unknown tokens are ignored.
  void release(const std::string& token);
  // True while a token can still put back the record `id` of `collection` (so what it owns must stay).
  bool holds(std::string_view collection, std::string_view id);

 private:
  void dropIfReplaced();
  void deleteAttachments(const UndoEntry& entry);
  void timerLoop();

  Engine& engine_;
  std::uint64_t replacements_ = 0;
  std::uint64_t next_ = 0;
  std::map<std::string, UndoEntry> entries_;

  // Deferred deletions: due time on the steady clock → entry.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::multimap<std::chrono::steady_clock::time_point, UndoEntry> due_;
  bool stopping_ = false;
  std::thread timer_;
};

}  // namespace lorva::api
