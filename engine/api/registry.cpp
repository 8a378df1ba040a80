/*
 * Builds the single table of named operations and dispatches calls to it. Each register…Ops
 * function fills one Registry through add or addOffStore, keyed by name. operations() builds that
 * table once, on first use, inside a function-local static, and every later call shares it. call
 * looks the name up, checks that args is an object whose every key is listed for the operation,
 * then runs the handler either directly or through Engine::onStore.
 */
#include "engine/api/registry.h"

#include "engine/api/op_groups.h"
#include "engine/core/errors.h"
#include "engine/runtime/engine.h"

#include <algorithm>

namespace lorva::api {

// Assignment by key means a later registration under the same name replaces the earlier one
// instead of failing.
void Registry::add(std::string name, std::vector<std::string> args, Handler run) {
  // The key is copied before name is moved into the Operation, so the map is still keyed by the
  // full name.
  std::string key = name;
  ops_[key] = Operation{std::move(name), std::move(args), std::move(run)};
}

// Same as add, but the operation is flagged offStore, so call runs it without Engine::onStore.
void Registry::addOffStore(std::string name, std::vector<std::string> args, Handler run) {
  std::string key = name;
  ops_[key] = Operation{std::move(name), std::move(args), std::move(run), true};
}

// Searches by string_view without building a std::string, which the transparent std::less<>
// comparator of ops_ allows; returns null when absent.
const Operation* Registry::find(std::string_view name) const {
  auto it = ops_.find(name);
  return it == ops_.end() ? nullptr : &it->second;
}

const Registry& operations() {
  // The lambda runs only on the first call, and C++ makes that static initialization thread-safe,
  // so concurrent first callers wait for one build.
  static const Registry registry = [] {
    Registry r;
    registerMoneyDateOps(r);
    registerCatalogueOps(r);
    registerDocumentOps(r);
    registerStoreOps(r);
    registerIncomeOps(r);
    registerCategoryRuleOps(r);
    registerServiceOps(r);
    registerCardOps(r);
    registerInstallmentOps(r);
    registerMonthOps(r);
    registerDebtOps(r);
    registerInvestmentOps(r);
    registerDebtPageOps(r);
    registerCashOps(r);
    registerAllowanceOps(r);
    registerAppOps(r);
    registerSyncEnvelopeOps(r);
    registerSyncServiceOps(r);
    registerAccountOps(r);
    registerSyncStorageOps(r);
    registerSyncEngineOps(r);
    registerViewOps(r);
    registerActionOps(r);
    registerRegistryOps(r);
    registerEditorOps(r);
    registerIncomePageOps(r);
    registerBudgetPageOps(r);
    registerGoalsPageOps(r);
    registerCardsPageOps(r);
    registerLockOps(r);
    registerRestoreOps(r);
    registerImportOps(r);
    registerBillOps(r);
    registerAttachmentOps(r);
    registerDataPageOps(r);
    registerGithubCardOps(r);
    registerSettingsPageOps(r);
    registerRedoSetupOps(r);
    registerCityListOps(r);
    registerUpdateOps(r);
    registerReconcileOps(r);
    registerPurchasesPageOps(r);
    registerReconcileReviewOps(r);
    registerStatementPurchaseOps(r);
    return r;
  }();
  return registry;
}

json::value call(Engine& engine, std::string_view name, const json::value& args) {
  const Operation* op = operations().find(name);
  // The name is checked first, so an unknown name is reported even when its arguments are also
  // bad.
  if (!op) throw UnknownOperation("Operação desconhecida: " + std::string(name) + ".");
  if (!args.is_object()) throw UserError("Os argumentos devem ser um objeto JSON.");
  // A misspelt name would otherwise be ignored silently and the call run with the default.
  for (const auto& kv : args.get_object()) {
    // Only keys the operation does not list are refused; a listed argument that is left out passes
    // here, so each handler deals with absent ones. Example: {"key": …, "kye": …} against {"key"}
    // throws naming "kye".
    if (std::find(op->args.begin(), op->args.end(), std::string_view(kv.key())) == op->args.end())
      throw UserError("A operação " + op->name + " não tem o argumento \"" + std::string(kv.key()) + "\".",
                      std::string(kv.key()));
  }
  // Off-store handlers run on the caller's thread; every other handler runs inside engine.onStore,
  // and its return value comes back through it.
  if (op->offStore) return op->run(engine, args.get_object());
  return engine.onStore([&] { return op->run(engine, args.get_object()); });
}

}  // namespace lorva::api
