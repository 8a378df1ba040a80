#include "engine/runtime/engine.h"

#include "engine/core/errors.h"
#include "engine/platform/config.h"
#include "engine/platform/database.h"
#include "engine/platform/secrets.h"
#include "engine/platform/task_thread.h"
#include "engine/runtime/database_document.h"
#include "engine/runtime/store.h"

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
  std::optional<json::value> read() override { throw LoadFailure(reason_, std::nullopt); }
  void compareAllOnNextWrite() override {}
  bool changedElsewhere() override { return false; }
  bool beginWrite() override { throw std::runtime_error(reason_); }
  bool writing() const override { return false; }
  void write(const json::value&, const std::vector<MemberChange>&) override { throw std::runtime_error(reason_); }
  void commit() override {}
  void rollback() override {}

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
  // A store replaced from inside one of its own transactions (retryLoad is an operation), and the
  // database it reads: kept until that transaction has ended, then dropped by runOnStore.
  std::unique_ptr<Database> retiredDb;
  std::unique_ptr<Store> retiredStore;
  // Results computed over the document, dropped with the store they were computed from.
  std::map<std::type_index, std::shared_ptr<void>> storeCaches;
  std::optional<std::string> docText;  // `--doc`: the file's text, loaded on first use
  // Opens the database and loads the document (store thread only); on a second call, over again.
  void openStore();
  Store& ensureStore();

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
  // The document is read when an operation first needs it: one that needs none starts at once.
  if (options.docFile) impl_->docText = readFile(*options.docFile);
}

void Engine::Impl::openStore() {
  retiredStore = std::move(store);
  storeCaches.clear();
  if (docText) {
    store = std::make_unique<Store>(*clock, events, nullptr);
    store->loadText(*docText);
    return;
  }
  std::unique_ptr<DocumentStorage> storage;
  retiredDb = std::move(db);
  try {
    db = Database::open(dataDir);
    storage = std::make_unique<DatabaseDocument>(*db);
  } catch (const std::exception& e) {
    storage = std::make_unique<BrokenStorage>(e.what());
  }
  store = std::make_unique<Store>(*clock, events, std::move(storage));
  store->load();
}

Store& Engine::Impl::ensureStore() {
  if (!store) openStore();
  return *store;
}

bool Engine::retryLoad() {
  Store& current = impl_->ensureStore();
  if (!current.hydrationError()) return true;  // nothing failed: nothing to read again
  std::uint64_t revision = current.revision(), replacements = current.replacementCount();
  impl_->openStore();
  impl_->store->continueAfter(revision, replacements);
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
  impl_->thread.run([&] {
    struct DropRetired {
      Impl& impl;
      ~DropRetired() {
        impl.retiredStore.reset();  // it uses the database
        impl.retiredDb.reset();
      }
    } dropRetired{*impl_};
    impl_->ensureStore().transact(fn);
  });
}

std::shared_ptr<void> Engine::storeCacheSlot(std::type_index type, std::shared_ptr<void> (*make)()) {
  auto& slot = impl_->storeCaches[type];
  if (!slot) slot = make();
  return slot;
}

std::shared_ptr<void> Engine::componentSlot(std::type_index type, const std::function<std::shared_ptr<void>()>& make) {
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

Store& Engine::store() { return impl_->ensureStore(); }
Database* Engine::database() {
  impl_->ensureStore();
  return impl_->db.get();
}

Secrets& Engine::secrets() {
  if (!impl_->secrets) impl_->secrets = openSecrets(impl_->dataDir);
  return *impl_->secrets;
}

const Clock& Engine::clock() const { return *impl_->clock; }
EventBus& Engine::events() { return impl_->events; }
const std::string& Engine::dataDir() const { return impl_->dataDir; }
const std::string& Engine::host() const { return impl_->host; }

}  // namespace lorva
