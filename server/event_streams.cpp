#include "server/event_streams.h"

#include <condition_variable>

namespace lorva::server {

namespace {

// Far more than any burst of events; past it the reader is not reading.
constexpr std::size_t kMaxBacklogBytes = 8 * 1024 * 1024;

// Sent first, so a client knows the stream is subscribed before anything happens.
constexpr std::string_view kOpening = ": ok\n\n";
constexpr std::string_view kKeepAlive = ": \n\n";

}  // namespace

std::string formatEvent(const Event& event) {
  std::string text = "event: ";
  for (char c : event.name) {
    if (c != '\n' && c != '\r') text += c;
  }
  text += "\ndata: ";
  json::stringifyTo(text, event.data);
  text += "\n\n";
  return text;
}

// Shared between the stream and its bus listener, which may still run briefly after unsubscribe.
struct EventStreams::Stream::Queue {
  std::mutex mutex;
  std::condition_variable wake;
  std::string pending{kOpening};
  bool closed = false;
  std::chrono::steady_clock::time_point lastSent = std::chrono::steady_clock::now();

  void push(std::string text) {
    {
      std::lock_guard lock(mutex);
      if (closed) return;
      if (pending.size() + text.size() > kMaxBacklogBytes) {
        pending.clear();
        closed = true;
      } else {
        pending += text;
      }
    }
    wake.notify_all();
  }

  void close() {
    {
      std::lock_guard lock(mutex);
      closed = true;
    }
    wake.notify_all();
  }
};

EventStreams::EventStreams(EventBus& bus) : bus_(bus) {}

EventStreams::~EventStreams() { closeAll(); }

std::shared_ptr<EventStreams::Stream> EventStreams::open() {
  auto queue = std::make_shared<Stream::Queue>();
  int subscription = bus_.subscribe([queue](const Event& event) { queue->push(formatEvent(event)); });
  std::shared_ptr<Stream> stream(new Stream(*this, queue, subscription));
  std::lock_guard lock(mutex_);
  streams_.insert(stream.get());
  if (closed_) queue->close();
  return stream;
}

void EventStreams::closeAll() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (Stream* stream : streams_) stream->close();
}

std::size_t EventStreams::openCount() const {
  std::lock_guard lock(mutex_);
  return streams_.size();
}

void EventStreams::forget(Stream* stream) {
  std::lock_guard lock(mutex_);
  streams_.erase(stream);
}

EventStreams::Stream::Stream(EventStreams& owner, std::shared_ptr<Queue> queue, int subscription)
    : owner_(owner), queue_(std::move(queue)), subscription_(subscription) {}

EventStreams::Stream::~Stream() {
  owner_.bus_.unsubscribe(subscription_);
  queue_->close();
  owner_.forget(this);
}

void EventStreams::Stream::close() { queue_->close(); }

EventStreams::Stream::Next EventStreams::Stream::next(std::chrono::milliseconds wait,
                                                      std::chrono::milliseconds keepAlive) {
  std::unique_lock lock(queue_->mutex);
  queue_->wake.wait_for(lock, wait, [&] { return !queue_->pending.empty() || queue_->closed; });
  Next next{std::move(queue_->pending), !queue_->closed};
  queue_->pending.clear();
  auto now = std::chrono::steady_clock::now();
  if (next.text.empty() && next.open && now - queue_->lastSent >= keepAlive) {
    next.text = kKeepAlive;
  }
  if (!next.text.empty()) queue_->lastSent = now;
  return next;
}

}  // namespace lorva::server
