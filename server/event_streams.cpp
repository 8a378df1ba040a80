#include "server/event_streams.h"

namespace lorva::server {

namespace {

// Far more than any burst of events; past it the reader is not reading.
constexpr std::size_t kMaxBacklogBytes = 8 * 1024 * 1024;

// Sent first, so a client knows the stream is subscribed before anything happens.
constexpr std::string_view kOpening = ": ok\n\n";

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
  explicit Queue(std::function<void()> ready) : ready(std::move(ready)) {}

  std::mutex mutex;
  std::string pending{kOpening};
  bool closed = false;
  const std::function<void()> ready;

  // `ready` is called under the lock: once the stream's destructor has marked the queue closed, no call
  // of it is running or can start, so it never reaches a reader that has gone.
  void push(std::string text) {
    std::lock_guard lock(mutex);
    if (closed) return;
    if (pending.size() + text.size() > kMaxBacklogBytes) {
      pending.clear();
      closed = true;
    } else {
      pending += text;
    }
    ready();
  }

  void close() {
    std::lock_guard lock(mutex);
    if (closed) return;
    closed = true;
    ready();
  }
};

EventStreams::EventStreams(EventBus& bus) : bus_(bus) {}

EventStreams::~EventStreams() { closeAll(); }

std::shared_ptr<EventStreams::Stream> EventStreams::open(std::function<void()> ready) {
  auto queue = std::make_shared<Stream::Queue>(std::move(ready));
  int subscription = bus_.subscribe([queue](const Event& event) { queue->push(formatEvent(event)); });
  std::shared_ptr<Stream> stream(new Stream(*this, queue, subscription));
  bool closed;
  {
    std::lock_guard lock(mutex_);
    streams_.insert(stream.get());
    closed = closed_;
  }
  if (closed) queue->close();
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
  {
    std::lock_guard lock(queue_->mutex);
    queue_->closed = true;  // no `ready` call: whoever destroys the stream is no longer listening
  }
  owner_.forget(this);
}

void EventStreams::Stream::close() { queue_->close(); }

EventStreams::Stream::Taken EventStreams::Stream::take() {
  std::lock_guard lock(queue_->mutex);
  Taken taken{std::move(queue_->pending), !queue_->closed};
  queue_->pending.clear();
  return taken;
}

}  // namespace lorva::server
