#include "engine/api/views/view_cache.h"

#include <cstdint>
#include <map>

#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::views {
namespace {

// Kept by the engine for the life of its store (Engine::storeCache): it never outlives the document.
struct Slot {
  const json::value* document = nullptr;
  std::uint64_t revision = 0, replacements = 0;
  std::string today;
  std::map<std::string, json::value> answers;
};

constexpr size_t kMaxAnswers = 48;  // months browsed back and forth; older answers are dropped wholesale

}  // namespace

const json::value& cachedView(Engine& engine, const std::string& key, const std::function<json::value()>& make) {
  Slot& slot = engine.storeCache<Slot>();
  const Store& store = engine.store();
  std::string today = engine.clock().todayIso();
  if (slot.document != &store.data() || slot.revision != store.revision() ||
      slot.replacements != store.replacementCount() || slot.today != today || slot.answers.size() >= kMaxAnswers) {
    slot.answers.clear();
    slot.document = &store.data();
    slot.revision = store.revision();
    slot.replacements = store.replacementCount();
    slot.today = std::move(today);
  }
  auto found = slot.answers.find(key);
  if (found != slot.answers.end()) return found->second;
  return slot.answers.emplace(key, make()).first->second;
}

}  // namespace lorva::views
