// Server-sent event streams fed by the engine's event bus. Each open stream subscribes to the bus
// and queues every event as "event: <name>\ndata: <compact json>\n\n"; the HTTP worker that serves
// the stream drains the queue. The bus's emitter never waits for a reader: it only appends text.
// A reader that falls far behind is closed (its browser reconnects and re-reads the page).
// An EventStreams and its streams are safe to share between threads.
#pragma once

#include "engine/runtime/events.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace lorva::server {

// The text of one event on the wire. Line breaks in the name are dropped so it stays one field.
std::string formatEvent(const Event& event);

class EventStreams {
 public:
  class Stream;

  // `bus` must outlive this object and every stream it opened.
  explicit EventStreams(EventBus& bus);
  ~EventStreams();
  EventStreams(const EventStreams&) = delete;
  EventStreams& operator=(const EventStreams&) = delete;

  // A new stream, subscribed to the bus until it is destroyed. After closeAll it starts closed.
  // The stream must be destroyed before this object.
  std::shared_ptr<Stream> open();

  // Ends every open stream (and any opened later): their readers return at once.
  void closeAll();

  // How many streams are alive (not yet destroyed).
  std::size_t openCount() const;

 private:
  friend class Stream;
  void forget(Stream* stream);

  EventBus& bus_;
  mutable std::mutex mutex_;
  std::set<Stream*> streams_;
  bool closed_ = false;
};

class EventStreams::Stream {
 public:
  struct Next {
    std::string text;  // what to write now; may be empty
    bool open;         // false: write `text`, then end the stream
  };

  // Waits at most `wait` for queued events and returns them. When nothing was sent for
  // `keepAlive`, returns a comment line so that proxies and the client see the stream alive.
  Next next(std::chrono::milliseconds wait, std::chrono::milliseconds keepAlive);

  // Ends the stream; a waiting next() returns at once.
  void close();

  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

 private:
  friend class EventStreams;
  struct Queue;
  Stream(EventStreams& owner, std::shared_ptr<Queue> queue, int subscription);

  EventStreams& owner_;
  std::shared_ptr<Queue> queue_;
  int subscription_;
};

}  // namespace lorva::server
