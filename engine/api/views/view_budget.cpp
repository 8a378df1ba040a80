// The budget page: the month's money against the person's three-part split, the cushion the daily
// allowance keeps, and the category limits. Figures come from the month plan, the allowance and the
// limit status; this file only arranges and words them.
#include <algorithm>
#include <array>

#include "engine/api/views/plan_views.h"
#include "engine/api/views/texts.h"
#include "engine/api/views/views.h"
#include "engine/core/catalogue.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/plan/allowance.h"
#include "engine/plan/incomes.h"
#include "engine/plan/month_status.h"

namespace lorva::views {
namespace {

// Wording for one budget group. Its position in kGroups is the group index used everywhere in this
// file: 0 essenciais, 1 lazer, 2 futuro.
struct GroupText {
  const char *key, *label, *text, *spentCaption, *limitCaption;
};
// The order here must match the split array from splitOf and the group index chosen in groupCards.
// Futuro says "guardado" and "Meta do mês" because money in that group is saved, not spent.
constexpr std::array<GroupText, 3> kGroups{{
    {"essenciais", "Essenciais", "O que você precisa para viver: moradia, contas, mercado, transporte, saúde.",
     "gasto até agora", "Limite"},
    {"lazer", "Lazer e desejos", "O que dá prazer, mas dá para adiar: saídas, compras, assinaturas, viagens.",
     "gasto até agora", "Limite"},
    {"futuro", "Futuro", "O que você guarda para depois: reserva de emergência, aportes e metas.", "guardado até agora",
     "Meta do mês"},
}};

struct Preset {
  const char* name;
  std::array<int, 3> values;
};
// budgetView marks a preset as current only when all three of its values equal the person's split
// exactly.
constexpr std::array<Preset, 4> kPresets{
    {{"50/30/20", {50, 30, 20}}, {"60/20/20", {60, 20, 20}}, {"70/20/10", {70, 20, 10}}, {"50/20/30", {50, 20, 30}}}};

// Reads settings.budget.essenciais, lazer and futuro. Each part that is missing or not a number
// keeps its own default from 50/30/20, and numbers are rounded to whole percents, so 29.6 becomes
// 30. The sum is not forced to 100; budgetView reports any difference.
std::array<int, 3> splitOf(const json::value& doc) {
  const json::object& budget = json::getObject(json::getObject(doc, "settings"), "budget");
  std::array<int, 3> out{50, 30, 20};
  for (size_t i = 0; i < 3; ++i)
    if (const json::value* v = json::field(budget, kGroups[i].key); v && json::isNumber(*v))
      out[i] = static_cast<int>(mathRound(json::toNumber(*v)));
  return out;
}

// Sorts the month's category rows into the three groups and builds one card per group. It also
// fills `spent` with each group's rounded total, which budgetView reads afterwards for the total
// and the note.
json::array groupCards(MonthPlan& plan, const std::string& month, const std::array<int, 3>& split,
                       std::array<double, 3>& spent) {
  const MonthSummary& summary = plan.summary(month);
  std::array<json::array, 3> lines;
  std::array<std::vector<std::pair<std::string, double>>, 3> rows;
  json::object cats = categoryRows(plan, month);
  for (const json::value& row : cats["rows"].as_array()) {
    double value = json::getNumber(row, "value");
    // Rows with a value of zero or less are neither listed nor added to a group's total.
    if (value <= 0) continue;
    std::string_view group = plan.categoryGroup(json::getText(row, "id"));
    // Any group other than "lazer" or "futuro", including an empty or unknown one, counts as
    // essenciais.
    size_t g = group == "lazer" ? 1 : group == "futuro" ? 2 : 0;
    rows[g].emplace_back(std::string(json::getText(row, "name")), value);
  }
  // Contributions are not a category row, so they join futuro as one line of their own.
  if (summary.contributions > 0) rows[2].emplace_back("Aportes e metas", summary.contributions);
  json::array out;
  for (size_t g = 0; g < 3; ++g) {
    // Largest amounts come first. The stable sort keeps categoryRows' order among equal values.
    std::stable_sort(rows[g].begin(), rows[g].end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    double total = 0;
    json::array list;
    for (const auto& [name, value] : rows[g]) {
      total += value;
      list.push_back(json::object{{"name", name}, {"value", roundCents(value)}});
    }
    // The total is rounded once, after the unrounded values are summed.
    spent[g] = roundCents(total);
    const GroupText& t = kGroups[g];
    bool futuro = g == 2;
    Segments limitLine;
    limitLine.text(std::string(t.limitCaption) + ": ");
    bool over = false;
    if (summary.income > 0) {
      // Example: income 4000 with lazer at 30% gives a limit of 1200.00. Spent 1250 makes the line
      // "passou 50,00". The 0.004 margin keeps a total equal to the limit after cent rounding from
      // counting as over.
      double limit = roundCents(summary.income * split[g] / 100.0);
      over = spent[g] > limit + 0.004;
      limitLine.money(limit).text(" · ");
      // For futuro, the wording reads as a target: "faltam" below it, "guardou a mais" above it.
      if (!over) limitLine.text(futuro ? "faltam " : "sobram ").money(limit - spent[g]);
      else limitLine.text(futuro ? "guardou a mais " : "passou ").money(spent[g] - limit);
    } else {
      // Without income there is no limit to compare against, so `over` stays false.
      limitLine.text("precisa da renda");
    }
    // Going past futuro's target is never flagged as over.
    out.push_back(json::object{{"key", t.key},
                               {"label", t.label},
                               {"pctText", std::to_string(split[g]) + "% da renda"},
                               {"text", t.text},
                               {"spent", spent[g]},
                               {"spentCaption", t.spentCaption},
                               {"limitLine", limitLine.take()},
                               {"over", over && !futuro},
                               {"lines", std::move(list)}});
  }
  return out;
}

// Only called when the month has no income. When incomes are already due by today, they are named
// with singular or plural wording and the title and link speak of "o salário". Otherwise the text
// says no income was entered, and the title and link speak of "a renda".
json::value incomeNotice(MonthPlan& plan, const std::string& month) {
  std::vector<const json::object*> due = incomesDueBy(plan.document(), month, plan.today());
  std::string name = monthName(month);
  std::string text;
  if (!due.empty()) {
    for (size_t i = 0; i < due.size(); ++i) text += (i ? ", " : "") + std::string(json::getText(*due[i], "name"));
    text += due.size() == 1 ? " já deveria ter caído" : " já deveriam ter caído";
    text += " e o valor deste mês ainda não foi lançado.";
  } else {
    text = "Nenhuma renda lançada em " + name + ".";
  }
  text += " Sem ela, o app mostra o que já saiu em cada grupo, mas não sabe o limite.";
  return json::object{
      {"title", "Lance " + std::string(due.empty() ? "a renda" : "o salário") + " de " + name + " para ver os limites"},
      {"text", text},
      {"link", "Lançar " + std::string(due.empty() ? "renda" : "salário") + " de " + name}};
}

// The value comes from cushionOf. The line depends on the daily allowance: with no allowance it
// asks for the month's income. In the "ok" and "over" states it shows the daily amount until the
// last day, saying "último dia" when one day is left. Any other state says nothing is left.
json::value cushionCard(MonthPlan& plan) {
  std::optional<Allowance> allowance = dailyAllowance(plan);
  Segments line;
  if (!allowance) line.text("Cadastre a renda do mês para calcular.");
  else if (std::string state = allowanceState(*allowance); state == "ok" || state == "over")
    line.text("Hoje: ")
        .money(allowance->daily)
        .text(" por dia até " + formatDayMonth(allowance->lastDay) + " (" +
              (allowance->days == 1 ? std::string("último dia") : std::to_string(allowance->days) + " dias") + ").");
  else line.text("Neste mês não sobra nada para gastos fora do planejado.");
  return json::object{{"value", roundCents(cushionOf(plan.document()))}, {"line", line.take()}};
}

// One row per category limit from categoryLimitStatus. When the category is not in the document,
// the id stands in for its name and a default icon and colour are used.
json::value limitsCard(MonthPlan& plan, const std::string& month) {
  const json::value& doc = plan.document();
  const json::array& categories = json::getArray(doc, "categories");
  json::array rows;
  for (const CategoryLimit& c : categoryLimitStatus(plan, month)) {
    const json::value* category = findCategory(categories, c.category);
    std::string name = category ? std::string(json::getText(*category, "name")) : c.category;
    bool over = c.spent > c.limit + 0.004;
    Segments line;
    line.money(c.spent)
        .text(" de ")
        .money(c.limit)
        .text(over ? " · passou " : " · cabem ")
        .money(std::abs(c.limit - c.spent));
    rows.push_back(json::object{{"category", c.category},
                                {"name", name},
                                {"icon", category ? json::getText(*category, "icon") : "receipt"},
                                {"color", category ? json::getText(*category, "color") : "#5f8aa0"},
                                {"level", c.level},
                                {"badge", c.level == "over"   ? "Passou do limite"
                                          : c.level == "near" ? "Perto do limite"
                                                              : "Dentro do limite"},
                                {"ratio", std::min(1.0, c.ratio)},
                                {"limit", roundCents(c.limit)},
                                {"line", line.take()}});
  }
  // The options list every category that has an id. hasLimit is true only for a positive numeric
  // limit.
  const json::object& limits = json::getObject(json::getObject(doc, "settings"), "categoryLimits");
  json::array options;
  json::value first = nullptr;
  for (const json::value& c : categories) {
    std::string_view id = json::getText(c, "id");
    if (id.empty()) continue;
    const json::value* limit = json::field(limits, id);
    bool has = limit && json::isNumber(*limit) && json::toNumber(*limit) > 0;
    if (!has && first.is_null()) first = id;
    options.push_back(json::object{{"id", id}, {"name", json::getText(c, "name")}, {"hasLimit", has}});
  }
  // The default is the first category without a limit. If every category has one, it is the first
  // option. With no categories it stays null.
  if (first.is_null() && !options.empty()) first = options[0].at("id");
  return json::object{{"rows", std::move(rows)}, {"options", std::move(options)}, {"defaultCategory", first}};
}

}  // namespace

// A month is current when today falls in it. Then labels and the note cover day 1 through today
// instead of the whole month.
json::value budgetView(MonthPlan& plan, const std::string& month) {
  const std::string& today = plan.today();
  bool current = monthOf(today) == month;
  std::array<int, 3> split = splitOf(plan.document());
  std::array<double, 3> spent{};
  json::array groups = groupCards(plan, month, split, spent);
  const MonthSummary& summary = plan.summary(month);
  std::string name = monthName(month);
  // Keeps the part of monthShort before '/'. If there is no '/', find returns npos and substr
  // keeps the whole string.
  std::string abbreviation = monthShort(month).substr(0, monthShort(month).find('/'));

  int sum = split[0] + split[1] + split[2];
  json::value sumNote = nullptr;
  // Example: 50/30/25 sums to 105 and reads "tire 5 pontos.", using "ponto" for exactly 1. A sum
  // of exactly 100 leaves the note null.
  if (sum > 100)
    sumNote = "A soma está em " + std::to_string(sum) + "%: tire " + std::to_string(sum - 100) +
              (sum - 100 == 1 ? " ponto." : " pontos.");
  else if (sum < 100)
    sumNote = "A soma está em " + std::to_string(sum) + "%: faltam " + std::to_string(100 - sum) + "%.";

  json::array presets;
  for (const Preset& p : kPresets)
    presets.push_back(json::object{{"name", p.name},
                                   {"values", json::array{p.values[0], p.values[1], p.values[2]}},
                                   {"current", p.values == split}});

  // This total is built from the three group totals, so futuro's savings are included.
  double total = roundCents(spent[0] + spent[1] + spent[2]);
  Segments note;
  note.text("Os valores são " +
            (current ? "de 1 a " + std::to_string(dayNumber(today)) + " de " + name : "de " + name) +
            ", sem transferências entre contas. Total: ")
      .money(total)
      .text(", somando ")
      .money(spent[0])
      .text(" + ")
      .money(spent[1])
      .text(" + ")
      .money(spent[2])
      .text(".");
  // Bills still to be paid this month are not in the group figures, so the note points them out
  // whenever something is left.
  if (double left = leftToPay(plan, month); left > 0)
    note.text(" Contas a pagar do mês (").money(left).text(") ainda não estão nesses valores.");

  std::string joined = std::to_string(split[0]) + "/" + std::to_string(split[1]) + "/" + std::to_string(split[2]);
  // spentSoFar adds only essenciais and lazer. Income is null when it is not positive, and the
  // notice appears only then.
  return json::object{
      {"month", month},
      {"title", "Orçamento " + joined},
      {"text", "Divide a renda do mês em três partes: " + std::to_string(split[0]) + "% para o essencial, " +
                   std::to_string(split[1]) + "% para lazer e desejos, " + std::to_string(split[2]) +
                   "% para o futuro."},
      {"split",
       json::object{
           {"essenciais", split[0]}, {"lazer", split[1]}, {"futuro", split[2]}, {"sum", sum}, {"note", sumNote}}},
      {"incomeLabel", "Renda de " + name},
      {"income", summary.income > 0 ? json::value(roundCents(summary.income)) : json::value(nullptr)},
      {"spentLabel",
       current ? "Gasto de 1 a " + std::to_string(dayNumber(today)) + "/" + abbreviation : "Gasto de " + name},
      {"spentSoFar", roundCents(spent[0] + spent[1])},
      {"notice", summary.income > 0 ? json::value(nullptr) : incomeNotice(plan, month)},
      {"groups", std::move(groups)},
      {"cushion", cushionCard(plan)},
      {"limits", limitsCard(plan, month)},
      {"note", note.take()},
      {"presets", std::move(presets)},
  };
}

}  // namespace lorva::views
