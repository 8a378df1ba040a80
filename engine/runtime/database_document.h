// The document's envelope text kept under "lorva:data" in the `kv` table of the device database.
#pragma once

#include "engine/runtime/store.h"
#include "engine/platform/database.h"

namespace lorva {

class DatabaseDocument final : public DocumentStorage {
 public:
  explicit DatabaseDocument(Database& db) : db_(db) {}
  std::optional<std::string> read() override {
    seen_ = db_.dataVersion();
    return db_.readKv("lorva:data");
  }
  void write(const std::string& text) override { db_.writeKv("lorva:data", text); }
  bool changedElsewhere() override { return db_.dataVersion() != seen_; }

 private:
  Database& db_;
  std::int64_t seen_ = -1;
};

}  // namespace lorva
