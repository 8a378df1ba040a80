// Server-sent event streams fed by the engine's event bus. Each open stream subscribes to the bus and
// queues every event as "event: <name>\ndata: <compact json>\n\n", then calls its `ready` function so the
// server's loop comes to take the text. The bus's emitter never waits for a reader: it only appends text.
// A reader that falls far behind is closed (its browser reconnects and re-reads the page).
// An EventStreams and its streams are safe to share between threads.
#pragma once

#include "engine/runtime/events.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace lorva::server {

// The text of one event on the wire. Line breaks in the name are dropped so it stays one field.
std::string formatEvent(const Event& event);

// A comment line: sent on a quiet stream so that the client sees it alive.
constexpr std::string_view kStreamKeepAlive = ": \n\n";

class EventStreams {
 public:
  class Stream;

  // `bus` must outlive this object and every stream it opened.
  explicit EventStreams(EventBus& bus);
  ~EventStreams();
  EventStreams(const EventStreams&) = delete;
  EventStreams& operator=(const EventStreams&) = delete;

  // A new stream, subscribed to the bus until it is destroyed; it starts with the comment ": ok\n\n" so a
  // client knows it is subscribed. `ready` is called (from the emitting thread, or from closeAll's) each
  // time text is queued or the stream closes, never after the stream is destroyed; it must not call back
  // into the stream. After closeAll the stream starts closed. The stream must be destroyed before this
  // object.
  std::shared_ptr<Stream> open(std::function<void()> ready);

  // Ends every open stream (and any opened later).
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
  struct Taken {
    std::string text;  // what to write now; may be empty
    bool open;         // false: write `text`, then end the stream
  };

  // Everything queued since the last call, without waiting.
  Taken take();

  // Ends the stream; its `ready` function is called.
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
