// A thread that runs posted tasks one at a time, in order: the store thread. Other threads post work
// and may wait for its result. Safe to share between threads.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace lorva {

class TaskThread {
 public:
  TaskThread();
  ~TaskThread();  // runs the tasks already posted, then joins
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;

  void post(std::function<void()> task);
  bool onThisThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  // Runs `fn` on the thread and waits for its result; exceptions travel to the caller. Called from the
  // thread itself, it runs `fn` directly.
  template <typename F>
  auto run(F fn) -> decltype(fn()) {
    if (onThisThread()) return fn();
    std::packaged_task<decltype(fn())()> task(std::move(fn));
    auto result = task.get_future();
    post([&task] { task(); });
    return result.get();
  }

 private:
  void loop();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace lorva
