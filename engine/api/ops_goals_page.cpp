// The goals page's actions: saving a goal from the editor, putting money in or taking it out of a goal
// (a counter only: no account moves), the reserve's months and its suggested target. Removal is the
// shared removeWithUndo. Each write is one store change.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/page_actions.h"
#include "engine/api/plan_scope.h"
#include "engine/api/views/plan_views.h"
#include "engine/api/views/view_cache.h"
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/goals.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

double numberIn(const json::object& o, std::string_view key) {
  const json::value* v = json::field(o, key);
  return v && json::isNumber(*v) ? json::toNumber(*v) : std::nan("");
}

// Accepts only '#' followed by exactly six hex digits, so "#5f8aa0" passes and "#fff" or "5f8aa0"
// fail. The cast to unsigned char keeps isxdigit defined for bytes above 127.
bool isHexColour(std::string_view s) {
  if (s.size() != 7 || s[0] != '#') return false;
  return std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// A non-empty draft id makes this an edit of the stored goal; an empty id creates a new one. Every
// field is checked before anything is written. If any check fails, the answer is {errors: [{field,
// message}]} and the store is untouched.
json::value saveGoal(Engine& e, const json::object& a) {
  const json::object& draft = draftArg(a, "goal");
  std::string id(json::getText(draft, "id"));
  std::optional<json::object> stored;
  if (!id.empty()) stored = storedRecord(e, "goals", id, "goal");
  json::array errors;
  auto error = [&](const char* field, const char* message) {
    errors.push_back(json::object{{"field", field}, {"message", message}});
  };
  std::string name = trimText(json::getText(draft, "name"));
  if (name.empty()) error("name", "Informe o nome da meta");
  // numberIn gives NaN for a missing or non-numeric field. NaN fails every comparison, so the
  // negated test on the next line also reports a missing target.
  double target = numberIn(draft, "target"), saved = numberIn(draft, "saved");
  if (!(target > 0) || target > 1e11) error("target", "Informe o valor alvo");
  // A saved value that is absent or not a number counts as zero, not as an error.
  if (std::isnan(saved)) saved = 0;
  if (saved < 0 || saved > 1e11) error("saved", "Informe quanto já está guardado (zero ou mais)");
  std::string deadline(json::getText(draft, "deadline"));
  if (!deadline.empty() && !isMonthText(deadline)) error("deadline", "Mês inválido");
  if (!errors.empty()) return json::object{{"errors", std::move(errors)}};

  // Starting from the stored copy keeps the fields the editor does not send, such as the emergency
  // flag.
  json::object r = stored ? *stored : json::object{{"id", newId()}};
  r["name"] = name;
  r["target"] = roundCents(target);
  r["saved"] = roundCents(saved);
  // The member is removed so that clearing the deadline in the editor does not leave the stored
  // one behind.
  if (deadline.empty()) json::removeMember(r, "deadline");
  else r["deadline"] = deadline;
  std::string colour(json::getText(draft, "color")), icon(json::getText(draft, "icon"));
  // An invalid colour falls back to the default. An icon that is empty or longer than 40
  // characters becomes "target".
  r["color"] = isHexColour(colour) ? colour : "#5f8aa0";
  r["icon"] = icon.empty() || icon.size() > 40 ? "target" : icon;
  // The emergency flag is set only when a goal is created. An edit keeps whatever the stored
  // record had.
  if (!stored && json::isTrue(draft, "emergency")) r["emergency"] = true;
  // The id is read now, because r is moved into the store on the next line.
  std::string savedId(json::getText(r, "id"));
  e.store().upsert("goals", std::move(r), false);
  json::value answer = actionAnswer(e, stored ? "Meta atualizada." : "Meta \"" + name + "\" criada.", "success");
  answer.get_object()["id"] = savedId;
  return answer;
}

// Only the goal's saved counter changes. "guardar" adds the amount and "retirar" subtracts it.
json::value moveGoal(Engine& e, const json::object& a) {
  json::object r = storedRecord(e, "goals", argText(a, "goal"), "goal");
  std::string mode = argText(a, "mode");
  if (mode != "guardar" && mode != "retirar") throw UserError("Escolha guardar ou retirar.", "mode");
  double amount = argNumber(a, "amount");
  if (amount <= 0) throw UserError("Informe o valor", "amount");
  if (amount > 1e11) throw UserError("Valor grande demais.", "amount");
  amount = roundCents(amount);
  double saved = json::getNumber(r, "saved");
  // The 0.004 slack lets someone withdraw exactly what is saved despite floating error. With 50.00
  // saved, 50.00 passes and 50.01 is refused.
  if (mode == "retirar" && amount > saved + 0.004)
    throw UserError("Você só tem " + formatMoney(saved) + " guardado", "amount");
  UndoEntry undo;
  // The snapshot is taken from the store before the upsert, so undo restores the previous counter.
  undo.records.push_back(recordBefore(e, "goals", json::getText(r, "id")));
  // The floor at zero absorbs the slack: 49.998 saved minus 50 rounds to a tiny negative, which is
  // stored as 0.
  r["saved"] = std::max(0.0, roundCents(mode == "guardar" ? saved + amount : saved - amount));
  std::string name(json::getText(r, "name"));
  e.store().upsert("goals", std::move(r), false);
  return actionAnswer(e, formatMoney(amount) + (mode == "guardar" ? " guardado em " : " retirado de ") + name + ".",
                      "success", std::move(undo));
}

// The months are rounded, then clamped to 1–24, so 0.4 ends up as 1 and 30 as 24. emergencyCustom
// is set on every call. The answer returns the clamped value so the face can show what was
// actually stored.
json::value setEmergencyMonths(Engine& e, const json::object& a) {
  double months = argNumber(a, "months");
  int value = static_cast<int>(std::clamp(mathRound(months), 1.0, 24.0));
  e.store().change({"settings"}, false, [&](json::object& doc) {
    json::value& s = doc["settings"];
    // A missing or non-object settings member is replaced with an empty object before the two keys
    // are written.
    if (!s.is_object()) s = json::object();
    s.get_object()["emergencyMonths"] = value;
    s.get_object()["emergencyCustom"] = true;
    return true;
  });
  return json::object{{"months", value}};
}

// This needs an existing emergency goal. The target is computed from the average expenses of the
// plan and the reserve's months. Zero or less means there are no expenses to go on, and the call
// fails.
json::value useSuggestedTarget(Engine& e, const json::object&) {
  const json::array& goals = json::getArray(e.store().data(), "goals");
  std::optional<size_t> at = emergencyGoalIndex(goals);
  if (!at) throw UserError("Crie a reserva de emergência primeiro.");
  double suggested = 0;
  {
    PlanScope scope(e);
    suggested = suggestedReserve(averageExpenses(scope.monthPlan()), emergencyMonthsFor(e.store().data()));
  }
  if (suggested <= 0) throw UserError("Lance suas despesas para o app sugerir um alvo.");
  // A copy of the goal is edited and then passed through upsert with an undo snapshot, rather than
  // changing the store's array in place.
  json::object r = goals[*at].get_object();
  UndoEntry undo;
  undo.records.push_back(recordBefore(e, "goals", json::getText(r, "id")));
  r["target"] = suggested;
  e.store().upsert("goals", std::move(r), false);
  return actionAnswer(e, "Alvo da reserva: " + formatMoney(suggested) + ".", "success", std::move(undo));
}

}  // namespace

void registerGoalsPageOps(Registry& r) {
  // The goals view is cached under the single key "goals". goalPlan answers null when goalPlan
  // finds no plan for the draft and month.
  r.add("view.goals", {}, [](Engine& e, const json::object&) -> json::value {
    return views::cachedView(e, "goals", [&] {
      PlanScope scope(e);
      return views::goalsView(scope.monthPlan());
    });
  });
  r.addPure("goalPlan", {"goal", "month"}, [](Engine&, const json::object& a) -> json::value {
    std::optional<GoalPlan> plan = goalPlan(draftArg(a, "goal"), argMonth(a, "month"));
    if (!plan) return nullptr;
    return json::object{{"months", plan->months}, {"perMonth", plan->perMonth}};
  });
  r.add("averageExpenses", {"n"}, [](Engine& e, const json::object& a) -> json::value {
    // n defaults to 3 months. The cast truncates, so 2.9 becomes 2. Anything outside 1–120 is
    // refused.
    int n = static_cast<int>(optNumber(a, "n").value_or(3));
    if (n < 1 || n > 120) throw UserError("Informe de 1 a 120 meses.", "n");
    PlanScope scope(e);
    return averageExpenses(scope.monthPlan(), n);
  });
  r.add("emergencyMonthsFor", {},
        [](Engine& e, const json::object&) -> json::value { return emergencyMonthsFor(e.store().data()); });
  r.add("saveGoal", {"goal"}, saveGoal);
  r.add("moveGoal", {"goal", "mode", "amount"}, moveGoal);
  r.add("setEmergencyMonths", {"months"}, setEmergencyMonths);
  r.add("useSuggestedTarget", {}, useSuggestedTarget);
}

}  // namespace lorva::api
