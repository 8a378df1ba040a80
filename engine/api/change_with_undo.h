// One store change over the records an edit touches, kept under an undo token: the answers of
// "Revisar extrato" use it so that "Desfazer" puts every touched record back exactly (an added one is
// removed). Store thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/api/undo_tokens.h"
#include "engine/capture/edit_log.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {

// Runs `edit(EditLog&)` inside one change of the given document members; returns the undo token.
// Throws what requireWritable or the edit throws (then nothing is written).
template <typename Edit>
std::string changeWithUndo(Engine& e, const std::vector<std::string>& members, Edit edit) {
  e.store().requireWritable();
  std::vector<RecordWas> before;
  e.store().change(members, false, [&](json::object& d) {
    EditLog log(d);
    edit(log);
    before = log.records();
    return !before.empty();
  });
  UndoEntry entry;
  for (const RecordWas& r : before) entry.records.push_back({r.collection, r.id, r.index, r.before});
  return e.component<UndoTokens>().add(std::move(entry));
}

}  // namespace lorva::api
