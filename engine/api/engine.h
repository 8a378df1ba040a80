// The engine: one per process. It owns the store (and its thread), the clock, the event bus and the
// secrets. Every operation runs on the store thread through `call`, so fronts may call from any thread.
#pragma once

#include "engine/api/events.h"
#include "engine/core/json.h"
#include "engine/platform/clock.h"

#include <memory>
#include <optional>
#include <string>

namespace lorva {

class Store;
class Secrets;

struct EngineOptions {
  // Where lorva.db and the secrets live. Empty: $XDG_DATA_HOME/lorva (or ~/.local/share/lorva).
  std::string dataDir;
  // Compute over this document file, read-only: nothing is ever written.
  std::optional<std::string> docFile;
  // Defaults to the system clock.
  std::shared_ptr<Clock> clock;
  // Which front drives the engine, as `appInfo` reports it to the face: "desktop", "browser" or "cli".
  std::string host = "cli";
};

class Engine {
 public:
  explicit Engine(EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Runs a named operation on the store thread and returns its result; throws UserError.
  json::value call(std::string_view op, const json::value& args);

  // After a failed load: opens the database and reads the document again (store thread only). True when
  // the document is now readable; while it is not, the store stays read-only.
  bool retryLoad();

  // For operation handlers (they already run on the store thread).
  Store& store();
  Secrets& secrets();
  const Clock& clock() const;
  api::EventBus& events();
  const std::string& dataDir() const;
  // The front named in the options ("desktop", "browser", "cli").
  const std::string& host() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The default data directory: $XDG_DATA_HOME/lorva, else $HOME/.local/share/lorva.
std::string defaultDataDir();

}  // namespace lorva
