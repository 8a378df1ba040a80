// Undo for the actions that replace the whole document (importing a backup, loading the example data,
// erasing everything): the document as it was is kept under a token while the toast is up. Undo puts
// it back only while nothing else changed the document since (the store's revision); otherwise it is
// refused with a message, so that undoing never throws away later work.
// One per engine (Engine::component); store thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/json.h"

namespace lorva {
class Engine;
}

namespace lorva::api {

class DocumentUndo {
 public:
  explicit DocumentUndo(Engine& engine) : engine_(engine) {}

  // Call right after the replacement: keeps `before` under a new token, which it returns.
  std::string add(json::value before);
  // Puts the kept document back as one replacement. Throws UserError when the token is unknown or
  // released, or when the document changed after the replacement.
  void undo(const std::string& token);
  // The toast is gone; unknown tokens are ignored.
  void release(const std::string& token);

 private:
  struct Entry {
    json::value before;
    std::uint64_t replacements = 0, revision = 0;  // the store's, right after the action
  };
  Engine& engine_;
  std::uint64_t next_ = 0;
  std::map<std::string, Entry> entries_;
};

}  // namespace lorva::api
