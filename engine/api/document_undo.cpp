/*
 * Keeps up to three whole-document snapshots under tokens. A snapshot is restored only while the
 * store's replacement count and revision still equal the ones read when it was added.
 */
#include "engine/api/document_undo.h"

#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// A large household is kept whole; a few are enough for toasts that live seconds.
constexpr size_t kMaxKept = 3;

}  // namespace

std::string DocumentUndo::add(json::value before) {
  if (entries_.size() >= kMaxKept) entries_.erase(entries_.begin());
  // The running counter plus a fresh id makes every token distinct, e.g. "d4-" followed by the new
  // id.
  std::string token = "d" + std::to_string(++next_) + "-" + newId();
  entries_.emplace(token, Entry{std::move(before), engine_.store().replacementCount(), engine_.store().revision()});
  return token;
}

void DocumentUndo::undo(const std::string& token) {
  auto it = entries_.find(token);
  if (it == entries_.end()) throw UserError("Não dá mais para desfazer esta ação.", "token");
  const Entry& entry = it->second;
  Store& store = engine_.store();
  // Both values must match: another replacement or any ordinary change since add refuses the undo.
  if (store.replacementCount() != entry.replacements || store.revision() != entry.revision)
    throw UserError("Os dados mudaram depois disso. Para não perder o que foi feito, não dá mais para desfazer.",
                    "token");
  // The entry is erased before replaceData runs, so a token undoes at most once, even if the
  // replacement throws.
  json::value before = std::move(it->second.before);
  entries_.erase(it);
  store.replaceData(std::move(before));
}

void DocumentUndo::release(const std::string& token) { entries_.erase(token); }

}  // namespace lorva::api
