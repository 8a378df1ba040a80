#include "engine/runtime/parallel_rows.h"

namespace lorva {
namespace {

// Large enough that handing a batch over costs nothing next to parsing it, small enough that the
// texts waiting stay a sliver of the document.
constexpr std::size_t kBatchBytes = 256 * 1024;
// The helper may have this many batches waiting before the caller parses one itself.
constexpr std::size_t kBacklog = 2;

}  // namespace

ParallelRows::ParallelRows() : helper_([this] { work(); }) {}

ParallelRows::~ParallelRows() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
  helper_.join();
}

void ParallelRows::add(std::size_t list, std::string_view text) {
  if (open_ && (open_->list != list || open_->text.size() >= kBatchBytes)) seal();
  if (!open_) {
    open_ = std::make_unique<Batch>();
    open_->list = list;
    open_->text.reserve(kBatchBytes + 4096);
  }
  open_->text.append(text);
  open_->ends.push_back(open_->text.size());
}

void ParallelRows::seal() {
  Batch* batch = open_.get();
  batches_.push_back(std::move(open_));
  bool parseHere = false;
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= kBacklog) parseHere = true;
    else queue_.push_back(batch);
  }
  if (parseHere) {
    parse(*batch, reader_);
    std::lock_guard lock(mutex_);
    batch->parsed = true;
  } else {
    changed_.notify_all();
  }
}

void ParallelRows::parse(Batch& batch, json::Reader& reader) {
  batch.values.reserve(batch.ends.size());
  std::size_t from = 0;
  try {
    for (std::size_t end : batch.ends) {
      batch.values.push_back(reader.parse(std::string_view(batch.text).substr(from, end - from)));
      from = end;
    }
  } catch (const json::ParseError& e) {
    batch.error = e.what();
  }
  std::string().swap(batch.text);  // the text is no longer needed: give its memory back at once
}

void ParallelRows::work() {
  json::Reader reader;
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return done_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Batch* batch = queue_.front();
    queue_.pop_front();
    lock.unlock();
    parse(*batch, reader);
    lock.lock();
    batch->parsed = true;
    changed_.notify_all();
  }
}

std::vector<json::array> ParallelRows::finish() {
  if (open_) seal();
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      for (const auto& b : batches_)
        if (!b->parsed) return false;
      return true;
    });
  }
  std::vector<json::array> lists;
  for (const auto& b : batches_) {
    if (!b->error.empty()) throw json::ParseError(b->error);
    if (lists.size() <= b->list) lists.resize(b->list + 1);
    json::array& list = lists[b->list];
    list.reserve(list.size() + b->values.size());
    for (auto& v : b->values) list.push_back(std::move(v));
    std::vector<json::value>().swap(b->values);
  }
  return lists;
}

}  // namespace lorva
