// The budget page's actions: the split (a preset, with undo, or one group's percentage), the cushion,
// and the category limits (removal with undo). Each is one change of the settings; removing the last
// limit or setting the cushion to 0 removes the setting itself.
#include <cmath>

#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/page_actions.h"
#include "engine/api/plan_scope.h"
#include "engine/api/views/plan_views.h"
#include "engine/api/views/view_cache.h"
#include "engine/core/catalogue.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// The order here matches the position of each value in every preset of setBudgetSplit, so index 0
// always takes the first number of a preset, index 1 the second and index 2 the third.
constexpr const char* kGroupKeys[] = {"essenciais", "lazer", "futuro"};

const json::object& settingsOf(Engine& e) { return json::getObject(e.store().data(), "settings"); }

// Returns a copy of the setting's current value, or nothing when the key is absent; settingUndo
// records this so an undo can tell a missing setting apart from a present one.
std::optional<json::value> settingNow(Engine& e, std::string_view key) {
  const json::value* v = json::field(settingsOf(e), key);
  return v ? std::optional<json::value>(*v) : std::nullopt;
}

// One change of the settings: `key` set to value, or removed when value is nothing.
void putSetting(Engine& e, const std::string& key, std::optional<json::value> value) {
  // The whole settings update happens inside one store change, so the caller's new value or
  // removal is a single step; the callback always reports a change.
  e.store().change({"settings"}, false, [&](json::object& doc) {
    json::value& s = doc["settings"];
    // A settings value that is missing or not an object is replaced with an empty object, so the
    // insert or removal below always has an object to act on.
    if (!s.is_object()) s = json::object();
    if (value) s.get_object()[key] = std::move(*value);
    else json::removeMember(s.get_object(), key);
    return true;
  });
}

// This must run before putSetting changes the key, as both callers do; called afterwards it would
// record the new value and the undo would restore nothing.
UndoEntry settingUndo(Engine& e, const std::string& key) {
  UndoEntry undo;
  undo.settingsBefore.emplace_back(key, settingNow(e, key));
  return undo;
}

// Missing groups get default values: essenciais 50, lazer 30, futuro 20. For example, a stored
// {"lazer": 25} becomes {lazer 25, essenciais 50, futuro 20}. Any other keys in the stored budget
// are kept.
json::object budgetNow(Engine& e) {
  json::object budget = json::getObject(settingsOf(e), "budget");
  for (const char* key : kGroupKeys)
    if (!budget.contains(key))
      budget[key] = key == std::string_view("essenciais") ? 50 : key == std::string_view("lazer") ? 30 : 20;
  return budget;
}

int percentArg(const json::object& a, std::string_view name) {
  double v = argNumber(a, name);
  // The range is checked before rounding, so 100.3 is rejected, while 99.6 passes and becomes 100
  // through mathRound.
  if (v < 0 || v > 100) throw UserError("A porcentagem vai de 0 a 100.", std::string(name));
  return static_cast<int>(mathRound(v));
}

// A preset wins over the group arguments; they are not read when a preset is given. Only the
// preset path records an undo; a per-group change answers {changed: true} without one, even when
// the values are the same.
json::value setBudgetSplit(Engine& e, const json::object& a) {
  static const std::pair<const char*, std::array<int, 3>> kPresets[] = {
      {"50/30/20", {50, 30, 20}}, {"60/20/20", {60, 20, 20}}, {"70/20/10", {70, 20, 10}}, {"50/20/30", {50, 20, 30}}};
  json::object budget = budgetNow(e);
  if (std::optional<std::string> preset = optText(a, "preset")) {
    for (const auto& [name, values] : kPresets) {
      // Preset names must match exactly; a name that matches none falls through the loop to the
      // error below.
      if (*preset != name) continue;
      for (size_t i = 0; i < 3; ++i) budget[kGroupKeys[i]] = values[i];
      UndoEntry undo = settingUndo(e, "budget");
      putSetting(e, "budget", json::value(std::move(budget)));
      return actionAnswer(e, "Divisão " + *preset + " aplicada.", "success", std::move(undo));
    }
    throw UserError("Divisão desconhecida: " + *preset + ".", "preset");
  }
  // Only groups that are present and not null are replaced; the others keep their current or
  // default value.
  bool any = false;
  for (const char* key : kGroupKeys)
    if (a.contains(key) && !a.at(key).is_null()) {
      budget[key] = percentArg(a, key);
      any = true;
    }
  if (!any) throw UserError("Informe a divisão ou a porcentagem de um grupo.", "preset");
  putSetting(e, "budget", json::value(std::move(budget)));
  return json::object{{"changed", true}};
}

json::value setSpendCushion(Engine& e, const json::object& a) {
  // The value is checked against 0 and 1e11, then rounded to cents. A value within half a cent of
  // the stored one changes nothing, so a stored 150.00 and a new 150.004 answer {changed: false}.
  double value = argNumber(a, "value");
  if (value < 0 || value > 1e11) throw UserError("Informe uma folga de zero para cima.", "value");
  value = roundCents(value);
  double stored = json::getNumber(settingsOf(e), "spendCushion");
  if (std::abs(value - stored) < 0.005) return json::object{{"changed", false}};
  // A cushion of 0 removes the spendCushion setting instead of storing zero.
  putSetting(e, "spendCushion", value > 0 ? std::optional<json::value>(value) : std::nullopt);
  return json::object{{"changed", true}};
}

// The id must name a record in the document's categories, otherwise a UserError is thrown; when
// `name` is given it is filled with that category's name for the caller's message.
std::string categoryArg(Engine& e, const json::object& a, std::string* name = nullptr) {
  std::string id = argText(a, "category");
  const json::value* c = findCategory(json::getArray(e.store().data(), "categories"), id);
  if (!c) throw UserError("Categoria não encontrada.", "category");
  if (name) *name = json::getText(*c, "name");
  return id;
}

json::value setCategoryLimit(Engine& e, const json::object& a) {
  std::string id = categoryArg(e, a);
  double limit = argNumber(a, "limit");
  // Zero and negative limits are refused, and the message points to removal, which is the only way
  // to drop a limit.
  if (limit <= 0) throw UserError("Para tirar o limite, use a lixeira.", "limit");
  if (limit > 1e11) throw UserError("Limite grande demais.", "limit");
  limit = roundCents(limit);
  json::object limits = json::getObject(settingsOf(e), "categoryLimits");
  const json::value* old = json::field(limits, id);
  // An existing value that is not a number never counts as equal, so it is overwritten. A numeric
  // value within half a cent of the new limit leaves the settings untouched.
  if (old && json::isNumber(*old) && std::abs(json::toNumber(*old) - limit) < 0.005)
    return json::object{{"changed", false}};
  // The whole limits map is copied, updated and written back as one setting; this path records no
  // undo.
  limits[id] = limit;
  putSetting(e, "categoryLimits", json::value(std::move(limits)));
  return json::object{{"changed", true}};
}

json::value removeCategoryLimit(Engine& e, const json::object& a) {
  std::string name;
  std::string id = categoryArg(e, a, &name);
  json::object limits = json::getObject(settingsOf(e), "categoryLimits");
  // Removing a limit the category does not have is an error, not a silent no-op.
  if (!limits.contains(id)) throw UserError("Esta categoria não tem limite.", "category");
  UndoEntry undo = settingUndo(e, "categoryLimits");
  json::removeMember(limits, id);
  // When the last limit is removed, the categoryLimits setting itself is deleted instead of being
  // left as an empty object.
  putSetting(e, "categoryLimits", limits.empty() ? std::nullopt : std::optional<json::value>(std::move(limits)));
  return actionAnswer(e, "Limite de " + name + " removido.", "info", std::move(undo));
}

}  // namespace

void registerBudgetPageOps(Registry& r) {
  r.add("view.budget", {"month"}, [](Engine& e, const json::object& a) -> json::value {
    std::string month = viewedMonthArg(e, a);
    // Views are cached under one key per month ("budget|2024-05" for that month). The plan scope
    // is built only inside the builder that cachedView receives.
    return views::cachedView(e, "budget|" + month, [&] {
      PlanScope scope(e);
      return views::budgetView(scope.monthPlan(), month);
    });
  });
  // Each list names the arguments an operation accepts; the three group keys match kGroupKeys.
  r.add("setBudgetSplit", {"preset", "essenciais", "lazer", "futuro"}, setBudgetSplit);
  r.add("setSpendCushion", {"value"}, setSpendCushion);
  r.add("setCategoryLimit", {"category", "limit"}, setCategoryLimit);
  r.add("removeCategoryLimit", {"category"}, removeCategoryLimit);
}

}  // namespace lorva::api
