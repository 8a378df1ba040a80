// The investments page: the portfolio's figures and rows, the pie by kind, and the simulator.
#include <algorithm>
#include <cmath>

#include "engine/api/views/payable_view.h"
#include "engine/api/views/texts.h"
#include "engine/api/views/wealth_views.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"

namespace lorva::views {
namespace {

// Lists at most six contributions that have a valid date, newest first. Entries with missing or
// invalid dates are left out here but still count in the page's contributed total.
json::array contributionsOf(const json::value& investment) {
  json::array list;
  for (const json::value& c : json::getArray(investment, "contributions"))
    if (c.is_object() && isDateText(json::getText(c, "date"))) list.push_back(c);
  // Most recent first; on the same day the one recorded later first.
  std::reverse(list.begin(), list.end());
  std::stable_sort(list.begin(), list.end(), [](const json::value& a, const json::value& b) {
    return json::getText(a, "date") > json::getText(b, "date");
  });
  if (list.size() > 6) list.resize(6);
  json::array out;
  for (const json::value& c : list)
    out.push_back(json::object{{"id", json::getText(c, "id")},
                               {"date", json::getText(c, "date")},
                               {"dateText", formatDate(json::getText(c, "date"))},
                               {"amount", roundCents(json::getNumber(c, "amount"))}});
  return out;
}

std::string rateText(double rate) { return formatPercent(rate) + " a.a."; }

}  // namespace

// Built once on first use and returned by reference. Its order is the order of the kind options
// sent to the page.
const json::array& investmentKinds() {
  static const json::array kinds = [] {
    json::array out;
    for (auto [key, label] : {std::pair{"renda-fixa", "Renda fixa (CDB, LCI, LCA)"},
                              {"tesouro", "Tesouro Direto"},
                              {"acoes", "Ações / ETFs"},
                              {"fiis", "Fundos imobiliários"},
                              {"cripto", "Criptomoedas"},
                              {"previdencia", "Previdência"},
                              {"outro", "Outro"}})
      out.push_back(json::object{{"key", key}, {"label", label}});
    return out;
  }();
  return kinds;
}

// Any key not in the list, including an empty one, is labelled "Outro".
std::string_view investmentKindLabel(std::string_view key) {
  for (const json::value& k : investmentKinds())
    if (json::getText(k, "key") == key) return json::getText(k, "label");
  return "Outro";
}

// Builds the investments page. It gives portfolio totals and a balance-weighted average rate, one
// row per investment object, the pie's balance per kind and the simulator's starting defaults.
json::value investmentsView(const json::value& document) {
  const json::array& list = json::getArray(document, "investments");
  double total = 0, planned = 0, weighted = 0, contributed = 0;
  for (const json::value& v : list) {
    double balance = json::getNumber(v, "balance");
    total += balance;
    planned += json::getNumber(v, "monthlyContribution");
    // The average rate is weighted by balance. For example, 1000 at 10 and 3000 at 14 give (10000
    // + 42000) / 4000 = 13.
    weighted += balance * json::getNumber(v, "annualRate");
    for (const json::value& c : json::getArray(v, "contributions")) contributed += json::getNumber(c, "amount");
  }
  // With no positive total, the average rate is 0 rather than a division by zero.
  double average = total > 0 ? weighted / total : 0;

  json::array rows, kindLabels, kindValues;
  std::vector<std::string> kindOrder;
  std::vector<double> kindSums;
  for (const json::value& v : list) {
    if (!v.is_object()) continue;
    std::string kind(json::getText(v, "kind"));
    double balance = json::getNumber(v, "balance"), rate = json::getNumber(v, "annualRate");
    double monthly = json::getNumber(v, "monthlyContribution");
    Segments line;
    line.text(std::string(investmentKindLabel(kind)) + " · " + formatPercent(rate) + " a.a. ");
    if (monthly > 0) line.text("· aporte ").money(monthly).text("/mês");
    std::string name(json::getText(v, "name"));
    rows.push_back(json::object{
        {"id", json::getText(v, "id")},
        {"name", name},
        {"kind", kind},
        {"line", line.take()},
        {"balance", roundCents(balance)},
        {"annualRate", rate},
        {"planned", roundCents(monthly)},
        {"institutionId", json::getText(v, "institutionId")},
        {"color", json::hasText(v, "color") ? json::getText(v, "color") : "#7fa58a"},
        {"share", total > 0 ? formatPercent(balance / total * 100, 0) : "—"},
        {"linked", json::hasText(v, "externalId")},
        {"mark", markOf(document, json::getText(v, "institutionId"), "", "trending-up", json::getText(v, "color"))},
        {"contributions", contributionsOf(v)},
    });
    // Every investment gets a row, but only positive balances feed the pie, so empty or negative
    // positions add no slice.
    if (balance <= 0) continue;
    // Kinds keep the order in which they first appear, and kindSums holds each kind's sum at the
    // same index as kindOrder.
    auto at = std::find(kindOrder.begin(), kindOrder.end(), kind);
    if (at == kindOrder.end()) {
      kindOrder.push_back(kind);
      kindSums.push_back(balance);
    } else {
      kindSums[static_cast<size_t>(at - kindOrder.begin())] += balance;
    }
  }
  for (size_t i = 0; i < kindOrder.size(); ++i) {
    kindLabels.push_back(json::string(investmentKindLabel(kindOrder[i])));
    kindValues.push_back(roundCents(kindSums[i]));
  }

  json::array institutions;
  for (const json::value& inst : json::getArray(document, "institutions"))
    if (inst.is_object() && json::hasText(inst, "id"))
      institutions.push_back(json::object{{"id", json::getText(inst, "id")}, {"name", json::getText(inst, "name")}});

  // The simulator starts from the real portfolio, falling back to 1000 initial and 500 monthly
  // when the total or planned contributions are not positive.
  return json::object{
      {"figures", json::object{{"total", roundCents(total)},
                               {"planned", roundCents(planned)},
                               {"averageRate", rateText(average)},
                               {"contributed", roundCents(contributed)}}},
      {"rows", std::move(rows)},
      {"byKind", json::object{{"labels", std::move(kindLabels)}, {"values", std::move(kindValues)}}},
      {"kinds", investmentKinds()},
      {"institutions", std::move(institutions)},
      {"defaults", json::object{{"initial", total > 0 ? roundCents(total) : 1000.0},
                                {"monthly", planned > 0 ? roundCents(planned) : 500.0},
                                {"annualRate", 12},
                                {"years", 10},
                                {"inflation", 4.5},
                                {"growth", 0},
                                {"target", 1000000}}},
  };
}

// Normalises the simulator input and adds a note for each visible correction. It then runs the
// compound series and reduces it to final figures, a yearly chart and the time to reach the
// target.
json::value simulatorView(CompoundInput in, double target) {
  json::array notes;
  // A non-finite term becomes 10 years without a note. A finite term is rounded and clamped, with
  // a note when that changes it; for example, 7.4 becomes 7.
  if (!std::isfinite(in.years)) in.years = 10;
  double years = std::clamp(std::round(in.years), double(kSimulatorMinYears), double(kSimulatorMaxYears));
  if (years != in.years) notes.push_back(json::object{{"field", "years"}, {"text", "O prazo vai de 1 a 60 anos."}});
  in.years = years;
  for (auto [value, field] : {std::pair{&in.annualRate, "annualRate"}, {&in.inflation, "inflation"}}) {
    // Rates at or below −100 are raised to kLowestYearlyRate with a note. Non-finite rates pass
    // through unchanged.
    if (std::isfinite(*value) && *value <= -100) {
      *value = kLowestYearlyRate;
      notes.push_back(json::object{
          {"field", field}, {"text", "Uma taxa de −100% ao ano ou menos não existe: o cálculo usa −99,99% ao ano."}});
    }
  }
  std::vector<CompoundPoint> series = compoundSeries(in);
  // Relies on compoundSeries returning at least one point.
  const CompoundPoint& last = series.back();
  double interest = last.interest;
  json::array labels, invested, gained, real;
  for (const CompoundPoint& p : series) {
    // The chart keeps only points whose month is a multiple of 12, so each label marks a whole
    // year.
    if (p.month % 12 != 0) continue;
    labels.push_back(json::string("Ano " + std::to_string(p.month / 12)));
    invested.push_back(roundCents(p.invested));
    // Negative interest is drawn as zero in the chart, but the "interest" figure keeps its sign.
    gained.push_back(roundCents(std::max(0.0, p.interest)));
    real.push_back(roundCents(p.real));
  }
  std::optional<int> reach = monthsToTarget(in, target);
  std::string answer;
  // No answer means the target was not reached within the search, and 0 means the starting point
  // already meets it.
  if (!reach) answer = "Mais de 100 anos com esses parâmetros.";
  else if (*reach == 0) answer = "Você já chegou lá.";
  else answer = yearsAndMonths(*reach) + " com esses aportes e taxa, em valor bruto, antes do IR.";
  // The balance is floored at 1 so a zero or negative final value cannot divide by zero. For
  // example, interest 80000 on a final balance of 200000 gives 40.
  double share = std::round(interest / std::max(last.balance, 1.0) * 100);
  return json::object{
      {"input", json::object{{"initial", in.initial},
                             {"monthly", in.monthly},
                             {"annualRate", in.annualRate},
                             {"years", in.years},
                             {"inflation", in.inflation},
                             {"growth", in.growth}}},
      {"notes", std::move(notes)},
      {"points", series.size()},
      {"final", roundCents(last.balance)},
      {"invested", roundCents(last.invested)},
      {"interest", roundCents(interest)},
      {"interestHint", formatPercent(share, 0) + " do valor final, antes do IR"},
      {"real", roundCents(last.real)},
      {"realHint",
       Segments().text("Renda passiva ~").money(last.real * 0.005).text("/mês a 0,5%, em dinheiro de hoje").take()},
      {"chart", json::object{{"labels", std::move(labels)},
                             {"invested", std::move(invested)},
                             {"interest", std::move(gained)},
                             {"real", std::move(real)}}},
      {"target", roundCents(target)},
      {"targetMonths", reach ? json::value(*reach) : json::value(nullptr)},
      {"targetText", answer},
  };
}

}  // namespace lorva::views
