// The goals page: the goals with what each needs per month, the investments' total, and the emergency
// reserve with the size the household's expenses suggest. When a sync left several goals marked as the
// reserve, the first is the reserve and the page says so; the others are shown as ordinary goals.
#include <algorithm>
#include <cmath>

#include "engine/api/views/payable_view.h"
#include "engine/api/views/plan_views.h"
#include "engine/api/views/texts.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/plan/goals.h"

namespace lorva::views {
namespace {

// pt-BR with at most one decimal: 2.5 → "2,5", 3 → "3".
std::string oneDecimal(double x) {
  // Formats with one decimal as a percentage and drops the final character, the percent sign,
  // keeping formatPercent's pt-BR decimal and rounding.
  std::string s = formatPercent(x, 1);
  return s.substr(0, s.size() - 1);
}

// Builds one goal's card: its progress, a deadline badge and a status whose kind is done, monthly,
// passed or open. Money in sentences goes out as segments.
json::object goalCard(const json::value& goal, const std::string& current, bool reserve) {
  std::string name(json::getText(goal, "name"));
  double target = json::getNumber(goal, "target"), saved = json::getNumber(goal, "saved");
  // Rounded to cents and never negative, so an overfunded goal is missing 0.
  double missing = std::max(0.0, roundCents(target - saved));
  std::string deadline(json::getText(goal, "deadline"));
  bool hasDeadline = isMonthText(deadline);
  std::optional<GoalPlan> plan = goalPlan(goal, current);
  // The share is clamped to 0–100, so saving 150 of 100 shows 100%. A goal without a positive
  // target shows 0%.
  double pct = target > 0 ? std::clamp(saved / target * 100, 0.0, 100.0) : 0;
  std::string pctText = formatPercent(pct, 0);

  // Without a deadline the badge is neutral. With one it is "alert" when goalPlan gives no plan or
  // two months or fewer remain, and "primary" otherwise.
  std::string tone = !hasDeadline ? "neutral" : (!plan || plan->months <= 2) ? "alert" : "primary";
  json::object status;
  // The cases are tried in order: a reached target is done even if a plan exists; then a plan
  // gives the monthly amount; then a deadline without a plan is taken as passed; and a goal with
  // no deadline is open.
  if (target > 0 && saved >= target) {
    status = json::object{{"kind", "done"}, {"parts", Segments().text("Meta atingida.").take()}};
  } else if (plan) {
    std::string months = plan->months == 1 ? "Falta 1 mês" : "Faltam " + std::to_string(plan->months) + " meses";
    status = json::object{{"kind", "monthly"},
                          {"label", "Precisa guardar por mês"},
                          {"value", plan->perMonth},
                          {"parts", Segments()
                                        .text(months + ", contando " + monthLabel(current) + " (de " +
                                              monthLabel(current) + " a " + monthLabel(deadline) + ").")
                                        .take()}};
  } else if (hasDeadline) {
    status = json::object{{"kind", "passed"},
                          {"parts", Segments()
                                        .text("O prazo (" + monthLabel(deadline) + ") passou e faltam ")
                                        .money(missing)
                                        .text(". Ajuste o prazo para ver quanto guardar por mês.")
                                        .take()}};
  } else {
    status = json::object{{"kind", "open"},
                          {"parts", Segments()
                                        .text("Sem prazo, não há valor mensal. Faltam ")
                                        .money(missing)
                                        .text(". Defina uma data para ver quanto guardar por mês.")
                                        .take()}};
  }
  return json::object{
      {"id", json::getText(goal, "id")},
      {"name", name},
      {"icon", json::getText(goal, "icon").empty() ? "target" : json::getText(goal, "icon")},
      {"color", json::getText(goal, "color").empty() ? "#5f8aa0" : json::getText(goal, "color")},
      {"reserve", reserve},
      {"badge", json::object{{"text", hasDeadline ? "até " + monthLabel(deadline) : "sem prazo"}, {"tone", tone}}},
      {"saved", roundCents(saved)},
      {"targetLine", Segments().text("de ").money(target).text(" (" + pctText + ")").take()},
      {"pct", pct},
      {"barLabel", name + ": " + pctText + " guardado"},
      {"status", std::move(status)},
      {"canSetDeadline", !hasDeadline},
      {"record", goal},
  };
}

// Sums every object investment's balance, including negative ones, and builds one row each. The
// source says whether the balance came from the bank (externalId present) or was typed, and
// appends the institution's name for each institution with that id.
json::value investmentsCard(const json::value& doc) {
  double total = 0;
  json::array rows;
  for (const json::value& inv : json::getArray(doc, "investments")) {
    if (!inv.is_object()) continue;
    double balance = json::getNumber(inv, "balance");
    total += balance;
    std::string_view institutionId = json::getText(inv, "institutionId");
    std::string source = json::hasText(inv, "externalId") ? "Saldo do banco" : "Saldo informado";
    for (const json::value& i : json::getArray(doc, "institutions"))
      if (!institutionId.empty() && json::getText(i, "id") == institutionId)
        source += " · " + std::string(json::getText(i, "name"));
    rows.push_back(json::object{{"id", json::getText(inv, "id")},
                                {"name", json::getText(inv, "name")},
                                {"mark", markOf(doc, institutionId, "", "trending-up", json::getText(inv, "color"))},
                                {"source", source},
                                {"balance", roundCents(balance)}});
  }
  return json::object{{"total", roundCents(total)}, {"rows", std::move(rows)}};
}

}  // namespace

// Builds the goals page: goal cards with the reserve card last, totals over every object goal, a
// note when several goals are marked as the reserve, the investments card and the reserve block
// built on the last months' average expenses.
json::value goalsView(MonthPlan& plan) {
  const json::value& doc = plan.document();
  std::string current = monthOf(plan.today());
  const json::array& goals = json::getArray(doc, "goals");
  std::optional<size_t> reserveAt = emergencyGoalIndex(goals);

  json::array cards;
  double saved = 0, missing = 0;
  int count = 0, marked = 0;
  // Every object goal counts toward the totals and the marked count. The reserve's card is left
  // out of the loop and appended after it, and with no reserve every goal gets an ordinary card.
  for (size_t i = 0; i < goals.size(); ++i) {
    if (!goals[i].is_object()) continue;
    ++count;
    saved += json::getNumber(goals[i], "saved");
    // What is missing is summed per goal and never negative, so one overfunded goal does not hide
    // another's gap.
    missing += std::max(0.0, json::getNumber(goals[i], "target") - json::getNumber(goals[i], "saved"));
    if (json::isTrue(goals[i], "emergency")) ++marked;
    if (i != reserveAt) cards.push_back(goalCard(goals[i], current, false));
  }
  if (reserveAt) cards.push_back(goalCard(goals[*reserveAt], current, true));

  json::value summary = Segments().text("Nenhuma meta criada ainda.").take();
  if (count > 0)
    summary = Segments()
                  .text(count == 1 ? "Soma da meta" : "Soma das " + std::to_string(count) + " metas")
                  .text(". Falta guardar ")
                  .money(missing)
                  .text(" no total.")
                  .take();
  json::value duplicateNote = nullptr;
  // Names the goal at reserveAt as the one that counts, since that index picks the reserve.
  if (marked > 1)
    duplicateNote = "Há " + std::to_string(marked) + " metas marcadas como reserva de emergência. A primeira, \"" +
                    std::string(json::getText(goals[*reserveAt], "name")) +
                    "\", conta como a reserva; as outras aparecem como metas comuns.";

  double average = averageExpenses(plan);
  int months = emergencyMonthsFor(doc);
  double suggested = suggestedReserve(average, months);
  Segments averageLine;
  averageLine.text("Despesa média dos últimos 3 meses: ").money(average).text(".");
  json::value reserveId = nullptr;
  bool useSuggested = false;
  if (reserveAt) {
    const json::value& r = goals[*reserveAt];
    reserveId = json::getText(r, "id");
    // How many months of average expenses the reserve covers. Saved 5000 against an average of
    // 2000 gives 2.5, shown as "2,5 meses". A cover strictly between 0 and 2 takes the singular
    // "mês", as in "1,5 mês".
    double cover = average > 0 ? json::getNumber(r, "saved") / average : 0;
    if (average > 0)
      averageLine.text(" A reserva cobre " + oneDecimal(cover) + (cover > 0 && cover < 2 ? " mês." : " meses."));
    // Offers the suggested size only when there is one and the reserve's target differs from it by
    // more than 1, so a target already at the suggestion within one unit raises no prompt.
    useSuggested = suggested > 0 && std::abs(json::getNumber(r, "target") - suggested) > 1;
  }

  return json::object{
      {"current", current},
      {"saved", roundCents(saved)},
      {"summary", std::move(summary)},
      {"duplicateNote", duplicateNote},
      {"cards", std::move(cards)},
      {"draft", json::object{{"name", ""},
                             {"target", 0},
                             {"saved", 0},
                             {"icon", "target"},
                             {"color", "#5f8aa0"},
                             {"deadline", addMonths(current, 12)}}},
      {"investments", investmentsCard(doc)},
      {"reserve",
       json::object{{"id", reserveId},
                    {"averageLine", averageLine.take()},
                    {"months", months},
                    {"suggested", suggested > 0 ? json::value(suggested) : json::value(nullptr)},
                    {"useSuggested", useSuggested},
                    {"draft", reserveAt ? json::value(nullptr)
                                        : json::value(json::object{{"name", "Reserva de emergência"},
                                                                   {"target", suggested > 0 ? suggested : 10000},
                                                                   {"saved", 0},
                                                                   {"icon", "shield"},
                                                                   {"color", "#7fa58a"},
                                                                   {"emergency", true}})}}},
  };
}

}  // namespace lorva::views
