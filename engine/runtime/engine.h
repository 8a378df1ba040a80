// The engine: one per process. It owns the store (and its thread), the clock, the event bus and the
// secrets. Operations (api::call) run on its store thread, so fronts may call from any thread.
#pragma once

#include "engine/core/json.h"
#include "engine/platform/clock.h"
#include "engine/runtime/events.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>

namespace lorva {

class Store;
class Secrets;
class Database;

struct EngineOptions {
  // Where lorva.db and the secrets live. Empty: $XDG_DATA_HOME/lorva (or ~/.local/share/lorva).
  std::string dataDir;
  // Compute over this document file, read-only: nothing is ever written.
  std::optional<std::string> docFile;
  // Defaults to the system clock.
  std::shared_ptr<Clock> clock;
  // Which front drives the engine, as `appInfo` reports it to the face: "desktop", "browser" or "cli".
  std::string host = "cli";

  // The config file (outside addresses). Empty: $XDG_CONFIG_HOME/lorva/config.json when it exists.
  std::string configFile;
};

struct Config;

class Engine {
 public:
  explicit Engine(EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // After a failed load: opens the database and reads the document again (store thread only). True when
  // the document is now readable; while it is not, the store stays read-only. Caches are dropped.
  bool retryLoad();

  // Runs `fn` on the store thread as one store transaction (Store::transact: what it changes is stored
  // before this returns, and `fn` may run again when another process stored something meanwhile) and
  // waits for its result; directly inside the current transaction when already on the store thread.
  // Any thread.
  template <typename F>
  auto onStore(F fn) -> decltype(fn()) {
    using R = decltype(fn());
    if constexpr (std::is_void_v<R>) {
      runOnStore([&] { fn(); });
    } else {
      std::optional<R> result;
      runOnStore([&] { result.emplace(fn()); });
      return std::move(*result);
    }
  }

  // One T per engine, made by T(Engine&) on first use and destroyed before the store. Any thread.
  template <typename T>
  T& component() {
    return *static_cast<T*>(
        componentSlot(typeid(T), [this] { return std::shared_ptr<void>(std::make_shared<T>(*this)); }).get());
  }

  // One T per life of the store, made by T() on first use and dropped whenever the store is rebuilt
  // (retryLoad), so results computed over one document never outlive it. Store thread only.
  template <typename T>
  T& storeCache() {
    return *static_cast<T*>(
        storeCacheSlot(typeid(T), [] { return std::shared_ptr<void>(std::make_shared<T>()); }).get());
  }

  // The config read from EngineOptions::configFile (defaults when there is none). Throws UserError when
  // the file exists but cannot be read. Any thread.
  const Config& config();

  // For operation handlers (they already run on the store thread). The store is opened and the
  // document read on first use.
  Store& store();
  Secrets& secrets();
  // The device's database (local keys, attachment bytes); null when it could not be opened or the
  // engine computes over a document file.
  Database* database();
  const Clock& clock() const;
  EventBus& events();
  const std::string& dataDir() const;
  // The front named in the options ("desktop", "browser", "cli").
  const std::string& host() const;

 private:
  void runOnStore(const std::function<void()>& fn);
  std::shared_ptr<void> storeCacheSlot(std::type_index type, std::shared_ptr<void> (*make)());
  std::shared_ptr<void> componentSlot(std::type_index type, const std::function<std::shared_ptr<void>()>& make);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The default data directory: $XDG_DATA_HOME/lorva, else $HOME/.local/share/lorva.
std::string defaultDataDir();

}  // namespace lorva
