// Events the engine announces to every front: "changed" {rev, collections}, "save-error" {message},
// "today", "toast", "progress" … Listeners are called on the thread that emits (usually the store
// thread) and must not block; they copy what they need. Safe to share between threads.
#pragma once

#include "engine/core/json.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace lorva {

struct Event {
  std::string name;
  json::value data;
};

class EventBus {
 public:
  using Listener = std::function<void(const Event&)>;
  int subscribe(Listener listener);  // returns a handle for unsubscribe
  void unsubscribe(int handle);
  void emit(const Event& event) const;

 private:
  mutable std::mutex mutex_;
  std::map<int, Listener> listeners_;
  int next_ = 1;
};

}  // namespace lorva
