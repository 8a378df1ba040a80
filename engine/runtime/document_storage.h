// Where the store keeps the document: an interface, so the store does not know the database's layout.
// Writes happen inside a write transaction that also tells whether another process wrote since this
// one last read, so that no process ever writes over what it has not seen.
#pragma once

#include "engine/core/json.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lorva {

// What one store change may have altered in one top-level member of the document. Without positions,
// the whole member is compared with what is stored; with them, only the elements named.
struct MemberChange {
  std::string member;
  bool positions = false;
  std::vector<std::size_t> replaced;  // positions in the new list whose element was replaced
  std::size_t appended = 0;           // elements added at the end of the list
  std::vector<std::size_t> removed;   // positions in the list as it was, of elements taken out

  static MemberChange whole(std::string member) {
    MemberChange c;
    c.member = std::move(member);
    return c;
  }
  static MemberChange at(std::string member) {
    MemberChange c = whole(std::move(member));
    c.positions = true;
    return c;
  }
};

// A stored document that cannot be read: the reason, and the raw stored text when there is one.
struct LoadFailure : std::runtime_error {
  LoadFailure(const std::string& reason, std::optional<std::string> raw)
      : std::runtime_error(reason), rawText(std::move(raw)) {}
  std::optional<std::string> rawText;
};

class DocumentStorage {
 public:
  virtual ~DocumentStorage() = default;
  // The stored document, exactly as stored; nothing when none is. Throws LoadFailure.
  virtual std::optional<json::value> read() = 0;
  // After a read, the store may have changed the document on its own (normalisation): the next write
  // compares every member with what is stored.
  virtual void compareAllOnNextWrite() = 0;
  // Whether another process wrote since this one last read or wrote.
  virtual bool changedElsewhere() = 0;
  // Takes the write lock. Returns false when another process wrote since this one last read or wrote:
  // the lock is then held, and the caller must read again before it changes anything.
  // Throws std::runtime_error when the lock cannot be had.
  virtual bool beginWrite() = 0;
  virtual bool writing() const = 0;
  // Inside the write transaction: stores what the changes may have altered of `document`.
  virtual void write(const json::value& document, const std::vector<MemberChange>& changes) = 0;
  // Ends the write transaction. commit throws std::runtime_error when it fails (nothing was stored);
  // after a failed commit or a rollback, what this storage remembers of the stored state is forgotten
  // and the next write compares everything.
  virtual void commit() = 0;
  virtual void rollback() = 0;
};

}  // namespace lorva
