// A fixed set of threads that run submitted jobs in order of arrival. The loopback server hands them
// whole requests, so a slow operation never holds up reading, writing or event streams. Safe to share
// between threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lorva::server {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  // Runs the jobs already submitted, then joins the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `job`; one of the threads runs it. Any thread.
  void submit(std::function<void()> job);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace lorva::server
