// The document kept as rows of the device database (engine/platform/document_tables.h): each record of a
// collection is one row, every other top-level member one text, so an edit writes only the rows it
// changed. It remembers, per stored element, its row and a digest of its text; a write compares the
// members a change names with that and touches only what differs. Member order, element order and every
// text are kept exactly, so the document read back is the one written.
//
// The older layout (one envelope text under "lorva:data") is read once and migrated in one transaction;
// a file written by a newer layout than this program knows is refused (read-only, with a message).
// Not thread-safe: the store thread only.
#pragma once

#include "engine/platform/database.h"
#include "engine/platform/document_tables.h"
#include "engine/runtime/document_storage.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lorva {

class DatabaseDocument final : public DocumentStorage {
 public:
  explicit DatabaseDocument(Database& db);

  std::optional<json::value> read() override;
  void compareAllOnNextWrite() override { compareAll_ = true; }
  bool changedElsewhere() override;
  bool beginWrite() override;
  bool writing() const override { return db_.inTransaction() && writing_; }
  void write(const json::value& document, const std::vector<MemberChange>& changes) override;
  void commit() override;
  void rollback() override;

  // Whether a top-level member is kept as one row per element.
  static bool storedAsRows(std::string_view member, const json::value& value);

 private:
  struct Element {
    std::int64_t seq;
    std::uint64_t digest;
  };
  struct Stored {
    bool rows = false;
    std::uint64_t digest = 0;       // of the body, when not rows
    std::vector<Element> elements;  // when rows
  };

  std::optional<json::value> readRows();
  std::optional<json::value> migrateLegacy();
  void writeMembers(const json::object& doc);
  void writeWholeRows(const std::string& name, const json::array& list, Stored& stored);
  void writeRowsAt(const std::string& name, const json::array& list, Stored& stored, const MemberChange& change);
  void compareRows(const std::string& name, const json::array& list, Stored& stored);
  void writeBody(const std::string& name, const json::value& value, Stored& stored);
  std::string rawText();

  Database& db_;
  DocumentTables tables_;
  std::vector<std::string> order_;
  std::map<std::string, Stored, std::less<>> stored_;
  std::int64_t generation_ = 0;
  std::int64_t dataVersion_ = -1;
  bool compareAll_ = false;
  bool writing_ = false;
  bool wrote_ = false;               // this transaction wrote: its bookkeeping is void after a rollback
  std::int64_t changesAtBegin_ = 0;  // a write that stored nothing leaves the generation alone
  bool stale_ = false;               // bookkeeping void: only a read may follow
  std::string text_;                 // one buffer for element texts
};

}  // namespace lorva
