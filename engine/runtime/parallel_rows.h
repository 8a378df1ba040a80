// Parses many JSON texts (the rows of the stored document) on two threads while the caller goes on
// reading: texts are gathered in batches; a helper thread parses batches as they come, and the caller
// parses one itself whenever the helper falls behind, so at most a few batches of text are held at once.
// Values come back in the order the texts were given. One instance per load; the calling thread only.
#pragma once

#include "engine/core/json.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lorva {

class ParallelRows {
 public:
  ParallelRows();
  // Waits for the helper thread.
  ~ParallelRows();
  ParallelRows(const ParallelRows&) = delete;
  ParallelRows& operator=(const ParallelRows&) = delete;

  // Queues a text (copied) for list number `list` (0, 1, 2 … in the order lists are started).
  void add(std::size_t list, std::string_view text);
  // Every value of every list, in order. Throws json::ParseError for the first text that does not parse.
  std::vector<json::array> finish();

 private:
  struct Batch {
    std::size_t list = 0;
    std::string text;                 // the texts one after another
    std::vector<std::size_t> ends;    // where each ends in `text`
    std::vector<json::value> values;  // filled once parsed
    std::string error;                // the parse error, when one failed
    bool parsed = false;
  };
  void seal();
  static void parse(Batch& batch, json::Reader& reader);
  void work();

  std::vector<std::unique_ptr<Batch>> batches_;  // in order
  std::unique_ptr<Batch> open_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch*> queue_;
  bool done_ = false;
  json::Reader reader_;
  std::thread helper_;
};

}  // namespace lorva
