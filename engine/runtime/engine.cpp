#include "engine/runtime/engine.h"

#include "engine/core/errors.h"
#include "engine/runtime/store.h"
#include "engine/platform/database.h"
#include "engine/platform/config.h"
#include "engine/runtime/database_document.h"
#include "engine/platform/secrets.h"
#include "engine/platform/task_thread.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace lorva {
namespace {

// A database that cannot be opened makes the store read-only with the reason as its load error.
class BrokenStorage final : public DocumentStorage {
 public:
  explicit BrokenStorage(std::string reason) : reason_(std::move(reason)) {}
  std::optional<std::string> read() override { throw std::runtime_error(reason_); }
  void write(const std::string&) override { throw std::runtime_error(reason_); }

 private:
  std::string reason_;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UserError("Não foi possível ler o arquivo " + path + ".");
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

}  // namespace

std::string defaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/lorva";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/lorva";
}

struct Engine::Impl {
  std::shared_ptr<Clock> clock;
  std::string dataDir;
  std::string host;
  EventBus events;
  std::unique_ptr<Database> db;
  std::unique_ptr<Secrets> secrets;
  std::unique_ptr<Store> store;
  // Opens the database and loads the document (store thread only).
  void openStore();

  std::string configFile;
  std::once_flag configOnce;
  std::optional<Config> config;
  std::optional<std::string> configError;
  std::recursive_mutex componentsMutex;
  std::map<std::type_index, std::shared_ptr<void>> components;
  TaskThread thread;  // last member: it stops first, before what its tasks use goes away
};

Engine::Engine(EngineOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->clock = options.clock ? options.clock : std::make_shared<SystemClock>();
  impl_->dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
  impl_->host = options.host;
  impl_->configFile = options.configFile;
  impl_->thread.run([&] {
    Impl& m = *impl_;
    if (options.docFile) {
      m.store = std::make_unique<Store>(*m.clock, m.events, nullptr);
      m.store->loadText(readFile(*options.docFile));
      return;
    }
    m.openStore();
  });
}

void Engine::Impl::openStore() {
  std::unique_ptr<DocumentStorage> storage;
  store.reset();
  db.reset();
  try {
    db = Database::open(dataDir);
    storage = std::make_unique<DatabaseDocument>(*db);
  } catch (const std::exception& e) {
    storage = std::make_unique<BrokenStorage>(e.what());
  }
  store = std::make_unique<Store>(*clock, events, std::move(storage));
  store->load();
}

bool Engine::retryLoad() {
  if (!impl_->store->hydrationError()) return true;  // nothing failed: nothing to read again
  impl_->openStore();
  impl_->events.emit({"changed", json::object{{"rev", impl_->store->revision()}, {"collections", json::array{}}}});
  return !impl_->store->hydrationError();
}

Engine::~Engine() {
  // Components (background jobs) stop first: they may still post work to the store thread.
  {
    std::map<std::type_index, std::shared_ptr<void>> components;
    {
      std::lock_guard lock(impl_->componentsMutex);
      components.swap(impl_->components);
    }
  }
  // Drain the store thread before its store and database go away.
  impl_->thread.run([] {});
}

void Engine::runOnStore(const std::function<void()>& fn) {
  // Work arriving from another thread first takes in what another process saved, as every operation
  // does; work already on the store thread is part of an operation and must see the same document.
  bool fromOutside = !impl_->thread.onThisThread();
  impl_->thread.run([&] {
    if (fromOutside) impl_->store->refreshIfChangedElsewhere();
    fn();
  });
}

std::shared_ptr<void> Engine::componentSlot(std::type_index type,
                                            const std::function<std::shared_ptr<void>()>& make) {
  std::lock_guard lock(impl_->componentsMutex);
  auto& slot = impl_->components[type];
  if (!slot) slot = make();
  return slot;
}

const Config& Engine::config() {
  std::call_once(impl_->configOnce, [this] {
    try {
      impl_->config = loadConfig(impl_->configFile);
    } catch (const UserError& e) {
      impl_->configError = e.what();
    }
  });
  if (impl_->configError) throw UserError(*impl_->configError);
  return *impl_->config;
}

Store& Engine::store() { return *impl_->store; }
Database* Engine::database() { return impl_->db.get(); }

Secrets& Engine::secrets() {
  if (!impl_->secrets) impl_->secrets = openSecrets(impl_->dataDir);
  return *impl_->secrets;
}

const Clock& Engine::clock() const { return *impl_->clock; }
EventBus& Engine::events() { return impl_->events; }
const std::string& Engine::dataDir() const { return impl_->dataDir; }
const std::string& Engine::host() const { return impl_->host; }

}  // namespace lorva
