// The operation registry: every action of the engine has a name, takes one JSON object of named
// arguments and returns one JSON value, or throws UserError with the final Portuguese message.
// The same registry serves the loopback server, the desktop scheme and `lorva call`.
// Registration happens once at start-up; lookups are then safe from any thread.
#pragma once

#include "engine/core/json.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lorva {
class Engine;
}

namespace lorva::api {

using Handler = std::function<json::value(Engine&, const json::object& args)>;

struct Operation {
  std::string name;
  std::vector<std::string> args;  // argument names, as listed by `lorva call --list`
  Handler run;
  // Runs on the caller's thread instead of the store thread: slow work (key derivation, HTTP) that
  // reaches the document only through Engine::onStore.
  bool offStore = false;
};

class Registry {
 public:
  void add(std::string name, std::vector<std::string> args, Handler run);
  void addOffStore(std::string name, std::vector<std::string> args, Handler run);
  // Needs neither the document nor the store: runs on the caller's thread and never opens the data
  // (formatting, dates, the program's own facts), so a command line asking for one starts at once.
  void addPure(std::string name, std::vector<std::string> args, Handler run) {
    addOffStore(std::move(name), std::move(args), std::move(run));
  }
  const Operation* find(std::string_view name) const;
  const std::map<std::string, Operation, std::less<>>& all() const { return ops_; }

 private:
  std::map<std::string, Operation, std::less<>> ops_;
};

// Every operation of the program.
const Registry& operations();

// Runs one operation and returns its result; unknown names and bad arguments throw UserError. Most run
// on the engine's store thread; those registered off the store run on the caller's thread. Any thread.
json::value call(Engine& engine, std::string_view name, const json::value& args);

}  // namespace lorva::api
