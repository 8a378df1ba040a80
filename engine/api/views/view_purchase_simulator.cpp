// The texts of the "Posso parcelar isso?" dialog around the simulation's figures.
#include <algorithm>

#include "engine/api/views/view_purchases.h"
#include "engine/core/dates.h"
#include "engine/plan/purchase_editor.h"
#include "engine/plan/routine.h"

namespace lorva::views {
namespace {

// At most this many months get their own row; any months beyond are summed up in the "more" line.
constexpr size_t kShownMonths = 12;

// Segment pieces: {"t": text} and {"m": amount}, sent in order for the page to join.
json::object text(std::string t) { return json::object{{"t", std::move(t)}}; }
json::object money(double m) { return json::object{{"m", m}}; }

// A warning turns an "ok" or "tight" verdict into the stricter title. Any verdict other than ok,
// tight and no counts the months whose balance before the purchase is negative: exactly one gives
// the singular text, and any other count gives the plural.
std::string titleOf(const json::value& sim) {
  std::string_view verdict = json::getText(sim, "verdict");
  bool warned = json::hasText(sim, "warning");
  if ((verdict == "ok" || verdict == "tight") && warned) return "Só cabe se não houver outros gastos";
  if (verdict == "ok") return "Cabe no orçamento";
  if (verdict == "tight") return "Cabe, mas fica apertado";
  if (verdict == "no") return "Não cabe agora";
  long redBefore = std::count_if(json::getArray(sim, "months").begin(), json::getArray(sim, "months").end(),
                                 [](const json::value& m) { return json::getNumber(m, "before") < 0; });
  return redBefore == 1 ? "Seu orçamento já não fecha nesse mês" : "Seu orçamento já não fecha nesses meses";
}

// Any verdict other than "ok" or "tight" is shown as "bad".
std::string toneOf(std::string_view verdict) { return verdict == "ok" ? "good" : verdict == "tight" ? "warn" : "bad"; }

}  // namespace

json::value simulatorView(MonthPlan& plan, const PurchaseInput& input) {
  json::value sim = simulatePurchase(plan, input);
  const json::array& months = json::getArray(sim, "months");
  double installment = json::getNumber(sim, "installment"), total = json::getNumber(sim, "total");
  double cushion = json::getNumber(sim, "cushion"), average = json::getNumber(sim, "forecast");
  // The count defaults to 1 when the purchase has none.
  int count = static_cast<int>(json::getNumber(json::getObject(sim, "purchase"), "count", 1));

  // Example: 3 installments of 100 read "3x de 100 · total 300". When there are months, the first
  // due day and the last month follow.
  json::array summary{text(std::to_string(count) + "x de "), money(installment), text(" · total "), money(total)};
  if (!months.empty())
    summary.push_back(text(" · 1ª vence " + formatDayMonth(json::getText(months.front(), "due")) + ", última em " +
                           monthShort(json::getText(months.back(), "ym"))));

  json::value limit = nullptr;
  // The limit line appears only when available is a number.
  if (const json::value* available = json::field(sim, "available"); available && json::isNumber(*available)) {
    double free = json::toNumber(*available);
    json::array parts{text("Limite livre do cartão: "), money(free), text(" hoje")};
    // Example: with 500 free and a total of 300, the line shows 200 left after the purchase. With
    // a total of 600, it says instead that the whole 600 takes up the limit.
    if (free - total >= 0) {
      parts.push_back(text(", "));
      parts.push_back(money(free - total));
      parts.push_back(text(" depois da compra."));
    } else {
      parts.push_back(text(". A compra inteira ocupa "));
      parts.push_back(money(total));
      parts.push_back(text(" do limite."));
    }
    limit = std::move(parts);
  }

  json::array rows;
  for (size_t i = 0; i < months.size() && i < kShownMonths; ++i) {
    const json::value& m = months[i];
    double after = json::getNumber(m, "after");
    // A negative after is "bad", an after below the cushion is "warn", and anything else gets no
    // tone; with a cushion of 0, no month is "warn".
    rows.push_back(json::object{{"month", monthShort(json::getText(m, "ym"))},
                                {"installment", json::getNumber(m, "installment")},
                                {"after", after},
                                {"before", json::getNumber(m, "before")},
                                {"tone", after < 0         ? "bad"
                                         : after < cushion ? "warn"
                                                           : ""}});
  }
  json::value more = nullptr;
  if (months.size() > kShownMonths) {
    // Example: 15 months leave 3, described with the installment of month index 12, the first
    // month not shown.
    size_t rest = months.size() - kShownMonths;
    more =
        json::array{text("E mais " + std::to_string(rest) + " " + (rest == 1 ? "mês" : "meses") + " com parcela de "),
                    money(json::getNumber(months[kShownMonths], "installment")), text(".")};
  }

  // The purchase date, or today when none is given, picks the month whose routine average is read;
  // only its months count is used below.
  std::string date = input.date.value_or(plan.today());
  RoutineAverage routine = routineAverage(plan, monthOf(date), monthOf(date));
  json::value spending = nullptr;
  // The spending toggle is sent only when the forecast average is positive.
  if (average > 0)
    spending = json::object{
        {"label",
         json::array{text("Descontar meus gastos do dia a dia (média de "), money(average), text(" por mês)")}},
        {"note", input.withSpending
                     ? "Mostra quanto deve sobrar de verdade se você gastar no dia a dia como nos últimos meses."
                     : "Desmarcado: conta direta (renda − contas e parcelas − esta compra). Mercado, Uber, lazer e "
                       "outros gastos do dia a dia ainda não entram."}};
  json::array footnote{text("Sobra prevista = renda − contas, parcelas e aportes do mês")};
  // Three footnote cases: spending counted with an average, spending requested but no average
  // available yet, or spending left out.
  if (input.withSpending && average > 0) {
    footnote.push_back(text(" − gastos do dia a dia (média de "));
    footnote.push_back(money(average));
    footnote.push_back(text(" por mês " +
                            (routine.months == 1 ? std::string("no último mês")
                                                 : "nos últimos " + std::to_string(routine.months) + " meses") +
                            "; em cada mês, só o que ainda falta dessa média depois do que já foi lançado)."));
  } else if (input.withSpending) {
    footnote.push_back(
        text(", sem gastos do dia a dia: ainda não há meses completos com lançamentos para tirar uma média."));
  } else {
    footnote.push_back(text(" (sem os gastos do dia a dia)."));
  }
  footnote.push_back(text(" Compras que o banco já lançou para os próximos meses também entram."));
  // The orange note appears only with a positive cushion.
  if (cushion > 0) {
    footnote.push_back(text(" Em laranja, os meses abaixo da folga de "));
    footnote.push_back(money(cushion));
    footnote.push_back(text("."));
  }

  // "Cadastrar esta compra": the editor opens on this plan, read by the due date of its first month.
  json::object draft = purchaseFormOf(nullptr, plan.today());
  std::string name = std::string(json::getText(json::getObject(sim, "purchase"), "name"));
  // A name that is empty or only spaces and tabs becomes "Compra parcelada"; otherwise the
  // simulation's name is used.
  draft["name"] = input.name.find_first_not_of(" \t") == std::string::npos ? std::string("Compra parcelada") : name;
  draft["count"] = count;
  // The draft carries interest only when an installment was given and is above zero. In that case
  // its installment is the simulated one; otherwise it is 0.
  bool interest = input.installment && *input.installment > 0;
  draft["interest"] = interest;
  draft["installment"] = interest ? installment : 0;
  draft["total"] = total;
  // A non-empty card id makes this a credit purchase on that card; otherwise it is a boleto with
  // an empty institution.
  draft["method"] = input.cardId && !input.cardId->empty() ? "credito" : "boleto";
  draft["institutionId"] = input.cardId.value_or("");
  if (!months.empty()) draft["firstDue"] = json::getString(months.front(), "due");

  // The raw simulation is sent alongside the texts as "figures". warning and reasons are read with
  // at, so the simulation must hold both keys.
  return json::object{{"figures", sim},
                      {"title", titleOf(sim)},
                      {"tone", toneOf(json::getText(sim, "verdict"))},
                      {"warning", sim.at("warning")},
                      {"reasons", sim.at("reasons")},
                      {"summary", std::move(summary)},
                      {"limit", std::move(limit)},
                      {"rows", std::move(rows)},
                      {"more", std::move(more)},
                      {"spending", std::move(spending)},
                      {"footnote", std::move(footnote)},
                      {"draft", std::move(draft)}};
}

}  // namespace lorva::views
