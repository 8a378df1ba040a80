/*
 * Builds the engine. Its private Impl holds the clock, data directory, event bus, database,
 * secrets, store, the lazily loaded config and a map of components, plus a TaskThread that runs
 * store work. The constructor loads the store on that thread, either from a document file with no
 * storage or from the database. When the database cannot open, it falls back to a storage that
 * throws on every read and write. call sends each operation to the store thread unless the
 * registry marks it offStore, and the destructor drops the components before draining the thread.
 */
#include "engine/api/engine.h"

#include "engine/api/registry.h"
#include "engine/core/errors.h"
#include "engine/core/store.h"
#include "engine/platform/database.h"
#include "engine/platform/config.h"
#include "engine/platform/database_document.h"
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

// Reads the whole file as bytes. A file that cannot be opened throws UserError naming the path.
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
  // An empty XDG_DATA_HOME counts as unset. With HOME also missing or empty, the path becomes
  // relative: ./.local/share/lorva.
  if (xdg && *xdg) return std::string(xdg) + "/lorva";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/lorva";
}

struct Engine::Impl {
  std::shared_ptr<Clock> clock;
  std::string dataDir;
  api::EventBus events;
  std::unique_ptr<Database> db;
  std::unique_ptr<Secrets> secrets;
  std::unique_ptr<Store> store;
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
  impl_->configFile = options.configFile;
  // The store is created and loaded on the store thread itself, as the task run there.
  impl_->thread.run([&] {
    Impl& m = *impl_;
    if (options.docFile) {
      // A document file gets no storage (nullptr), so nothing is written back to it.
      m.store = std::make_unique<Store>(*m.clock, m.events, nullptr);
      m.store->loadText(readFile(*options.docFile));
      return;
    }
    std::unique_ptr<DocumentStorage> storage;
    try {
      m.db = Database::open(m.dataDir);
      storage = std::make_unique<DatabaseDocument>(*m.db);
    } catch (const std::exception& e) {
      storage = std::make_unique<BrokenStorage>(e.what());
    }
    m.store = std::make_unique<Store>(*m.clock, m.events, std::move(storage));
    m.store->load();
  });
}

Engine::~Engine() {
  // Components (background jobs) stop first: they may still post work to the store thread.
  {
    // The components are moved out under the lock and destroyed when this block ends, after the
    // lock is released, so their shutdown never runs while componentsMutex is held.
    std::map<std::type_index, std::shared_ptr<void>> components;
    {
      std::lock_guard lock(impl_->componentsMutex);
      components.swap(impl_->components);
    }
  }
  // Drain the store thread before its store and database go away.
  impl_->thread.run([] {});
}

json::value Engine::call(std::string_view op, const json::value& args) {
  const api::Operation* found = api::operations().find(op);
  // offStore operations run on the caller's thread. An unknown name has no Operation and goes to
  // the store thread like any other call.
  if (found && found->offStore) return api::call(*this, op, args);
  return impl_->thread.run([&] { return api::call(*this, op, args); });
}

void Engine::runOnStore(const std::function<void()>& fn) { impl_->thread.run([&] { fn(); }); }

std::shared_ptr<void> Engine::componentSlot(std::type_index type,
                                            const std::function<std::shared_ptr<void>()>& make) {
  std::lock_guard lock(impl_->componentsMutex);
  // operator[] inserts an empty slot on the first lookup, and make runs only then, under the lock.
  // Two threads asking at once therefore share one instance.
  auto& slot = impl_->components[type];
  if (!slot) slot = make();
  return slot;
}

const Config& Engine::config() {
  // loadConfig runs at most once successfully. A UserError is kept and rethrown on every later
  // call, while any other exception leaves call_once unset, so the next call tries again.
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
  // The secrets are opened from the data directory on the first call and reused after that.
  if (!impl_->secrets) impl_->secrets = openSecrets(impl_->dataDir);
  return *impl_->secrets;
}

const Clock& Engine::clock() const { return *impl_->clock; }
api::EventBus& Engine::events() { return impl_->events; }
const std::string& Engine::dataDir() const { return impl_->dataDir; }

}  // namespace lorva
