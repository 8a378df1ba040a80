/*
 * Listeners live in a map keyed by increasing handles that start at 1, guarded by one mutex.
 */
#include "engine/runtime/events.h"

#include <vector>

namespace lorva {

int EventBus::subscribe(Listener listener) {
  std::lock_guard lock(mutex_);
  int handle = next_++;
  listeners_[handle] = std::move(listener);
  return handle;
}

void EventBus::unsubscribe(int handle) {
  std::lock_guard lock(mutex_);
  listeners_.erase(handle);
}

void EventBus::emit(const Event& event) const {
  std::vector<Listener> copy;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [_, l] : listeners_) copy.push_back(l);
  }
  // Called after the lock is released, so a listener may subscribe or unsubscribe without
  // deadlocking.
  for (const auto& l : copy) l(event);
}

}  // namespace lorva
