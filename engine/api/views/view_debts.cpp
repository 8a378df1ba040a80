// The debts page: the featured loan with its schedule and contract, the other debts, the warnings about
// debts that only grow, and the payoff simulator's cards and chart.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "engine/api/views/payable_view.h"
#include "engine/api/views/texts.h"
#include "engine/api/views/wealth_views.h"
#include "engine/core/dates.h"
#include "engine/core/find_record.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/bill_amounts.h"
#include "engine/plan/debt_link.h"
#include "engine/plan/debt_rates.h"
#include "engine/plan/loans.h"
#include "engine/plan/payoff.h"

namespace lorva::views {
namespace {

// "10 mar 2026".
std::string shortDate(std::string_view date) {
  // Expects a YYYY-MM-DD text. The month comes from characters 5–6 and the year from the first
  // four, so "2026-03-10" gives "10 mar 2026". The month must be 01–12 for the table lookup.
  static const char* kMonths[] = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
  int month = std::stoi(std::string(date.substr(5, 2)));
  return std::to_string(dayNumber(date)) + " " + kMonths[month - 1] + " " + std::string(date.substr(0, 4));
}

std::string institutionName(const json::value& document, std::string_view id) {
  // An empty id skips the lookup. An empty id or an unknown one gives an empty name, and callers
  // test for that with empty().
  const json::object* inst = id.empty() ? nullptr : findRecord(document, "institutions", id);
  return inst ? std::string(json::getText(*inst, "name")) : "";
}

// The linked bill has an installment date before today that it does not mark paid (the last 12 months).
bool overdue(const json::object* bill, bool linked, std::string_view today) {
  // Only a linked bill can be overdue. A missing or unlinked bill answers false without looking at
  // any month.
  if (!bill || !linked) return false;
  std::string current = monthOf(today);
  const json::value* day = json::field(*bill, "dueDay");
  static const json::value kTen(10);
  // Walks from twelve months back up to the current month, oldest first. It skips months before
  // the bill's start or after its end (when those are month texts) and months present in its
  // "paid" object. The first remaining month whose due date is before today answers true. Example:
  // today 2026-03-15, dueDay 10, March unpaid gives 2026-03-10 < 2026-03-15, so true.
  for (int back = 12; back >= 0; --back) {
    std::string m = addMonths(current, -back);
    std::string_view start = json::getText(*bill, "start"), end = json::getText(*bill, "end");
    if ((isMonthText(start) && m < start) || (isMonthText(end) && m > end)) continue;
    if (json::getObject(*bill, "paid").contains(m)) continue;
    // A dueDay that is missing or not a number falls back to day 10. Dates are compared as texts,
    // which orders correctly for the YYYY-MM-DD form.
    if (dateInMonth(m, day && json::isNumber(*day) ? day : &kTen) < today) return true;
  }
  return false;
}

// Puts ", " between names and `last` before the final one. With " e ", {"A","B","C"} gives "A, B e
// C". A single name stays as it is, and no names give an empty text.
std::string joinNames(const std::vector<std::string>& names, std::string_view last) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? std::string(last) : ", ";
    out += names[i];
  }
  return out;
}

std::string lowerCase(std::string_view text) {
  std::string out;
  // Lower-cases through ICU with the pt-BR locale, so accented capitals are lowered too, not only
  // ASCII.
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale("pt", "BR"))
      .toUTF8String(out);
  return out;
}

// "1,50%": always two decimals.
std::string percentTwoDecimals(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f%%", x);
  std::string out(buffer);
  // snprintf writes a '.' decimal point, which is swapped for the pt-BR comma: 1.5 gives "1.50%"
  // and then "1,50%".
  std::replace(out.begin(), out.end(), '.', ',');
  return out;
}

// Only exactly 1 takes the singular, so 0 gives "0 meses".
std::string monthsText(int n) { return std::to_string(n) + (n == 1 ? " mês" : " meses"); }

// One debt of the list with what the page reads more than once: its link to a bill, whether that
// bill is overdue, and the name to show.
struct Row {
  // Points into the `debts` array passed to debtsView, so a Row is only valid while that array is.
  const json::value* debt;
  DebtLink link;
  bool overdue;
  std::string shown;  // creditor or name
};

}  // namespace

// Builds the debts page in passes over the same rows: choose the featured loan and detail it, list
// the rest with a total label, collect debts whose interest outruns the payment, then add the
// editable records and the institutions. Amounts go out rounded to cents, and a non-positive
// balance counts as nothing owed.
json::value debtsView(const json::value& document, const json::array& debts, const std::string& today) {
  std::vector<Row> rows;
  for (const json::value& d : debts) {
    if (!d.is_object()) continue;
    DebtLink link = debtLink(document, d.get_object());
    // The creditor, when present, wins over the debt's own name.
    std::string shown(json::hasText(d, "creditor") ? json::getText(d, "creditor") : json::getText(d, "name"));
    rows.push_back({&d, link, overdue(link.bill, link.linked, today), shown});
  }
  // The featured loan: the first bank debt owing something, those with a known calendar first, then by balance.
  std::vector<const Row*> candidates;
  // Only debts without a creditor and with a positive balance can be featured.
  for (const Row& r : rows)
    if (!json::hasText(*r.debt, "creditor") && json::getNumber(*r.debt, "balance") > 0) candidates.push_back(&r);
  // A debt counts as dated when it has a positive installment count and loanFirstMonth finds its
  // first month.
  auto dated = [](const Row* r) {
    return json::getNumber(*r->debt, "totalInstallments") > 0 && loanFirstMonth(*r->debt).has_value();
  };
  // Dated debts come before undated ones, then the larger balance comes first. stable_sort keeps
  // the list order between equal debts, so the earlier one wins a tie.
  std::stable_sort(candidates.begin(), candidates.end(), [&](const Row* a, const Row* b) {
    if (dated(a) != dated(b)) return dated(a);
    return json::getNumber(*a->debt, "balance") > json::getNumber(*b->debt, "balance");
  });
  const Row* featured = candidates.empty() ? nullptr : candidates.front();

  double owed = 0;
  // Negative balances are clamped to zero, so a credit does not lower the total. canSimulate is
  // true only when something is owed.
  for (const Row& r : rows) owed += std::max(0.0, json::getNumber(*r.debt, "balance"));

  json::object page{{"owed", roundCents(owed)}, {"canSimulate", owed > 0}};
  if (featured) {
    const json::value& d = *featured->debt;
    std::string inst = institutionName(document, json::getText(d, "institutionId"));
    double payment = json::getNumber(d, "minPayment"), contract = json::getNumber(d, "contractAmount");
    std::optional<LoanProgress> progress = loanProgress(d, today);
    // The schedule reads the linked bill's paid months.
    json::value billValue = featured->link.bill ? json::value(*featured->link.bill) : json::value(nullptr);
    json::array schedule = loanSchedule(d, featured->link.linked && featured->link.bill ? &billValue : nullptr, today);

    Segments line;
    bool any = false;
    // Adds " · " before every part except the first, so the line has no leading separator.
    auto sep = [&] {
      if (any) line.text(" · ");
      any = true;
    };
    // The comma operator runs sep() before the text, keeping each part and its separator on one
    // line.
    if (!inst.empty()) sep(), line.text(inst);
    if (contract > 0) sep(), line.text("contratado ").money(contract);
    if (json::getNumber(d, "totalInstallments") > 0)
      sep(), line.text(std::to_string(static_cast<int>(json::getNumber(d, "totalInstallments"))) + " parcelas");

    int paid = 0;
    json::array segments, scheduleRows;
    std::string lastDue;
    // One pass over the schedule counts the paid entries, records a paid/unpaid flag per entry for
    // the progress bar and leaves lastDue at the final entry's due date.
    for (const json::value& e : schedule) {
      bool isPaid = json::getText(e, "status") == "paid";
      paid += isPaid;
      segments.push_back(isPaid);
      std::string due(json::getText(e, "due"));
      lastDue = due;
      std::string status = json::getText(e, "status") == "next" ? "Próxima" : "A pagar";
      if (isPaid) {
        std::string_view at = json::getText(e, "paidAt");
        // A paid entry with a valid paidAt shows its day and month name, for example "Paga em 5 de
        // março". Without a valid paidAt it shows just "Paga".
        status =
            isDateText(at) ? "Paga em " + std::to_string(dayNumber(at)) + " de " + monthName(at.substr(0, 7)) : "Paga";
      }
      // A linked loan shows what its bill asks for that due month (the YYYY-MM prefix). An
      // unlinked one repeats minPayment for every row.
      double amount = featured->link.linked && featured->link.bill
                          ? billAmountFor(*featured->link.bill, due.substr(0, 7))
                          : payment;
      scheduleRows.push_back(json::object{{"n", json::getNumber(e, "n")},
                                          {"due", shortDate(due)},
                                          {"status", status},
                                          {"kind", json::getText(e, "status")},
                                          {"amount", roundCents(amount)}});
    }
    Segments progressLine;
    // With a schedule, the line reads like "3 de 12 parcelas pagas · termina em …". Without one,
    // it shows the monthly payment and how many are left, taken from loanProgress when it has a
    // count, or else from the stored installmentsLeft when that is positive.
    if (!schedule.empty()) {
      progressLine.text(std::to_string(paid) + " de " + std::to_string(schedule.size()) + " " +
                        (paid == 1 ? "parcela paga" : "parcelas pagas") + " · termina em " +
                        monthLabel(lastDue.substr(0, 7)));
    } else {
      progressLine.text("Parcela de ").money(payment).text(" por mês");
      if (progress && progress->left) progressLine.text(" · faltam " + std::to_string(*progress->left));
      else if (json::getNumber(d, "installmentsLeft") > 0)
        progressLine.text(" · faltam " + std::to_string(static_cast<int>(json::getNumber(d, "installmentsLeft"))));
    }
    if (featured->overdue) progressLine.text(" · parcela atrasada");

    json::value contractBlock = nullptr;
    json::value totals = loanTotals(d);
    // The contract block appears only when loanTotals gives a total. Otherwise "contract" stays
    // null.
    if (!totals.at("total").is_null()) {
      double rate = json::getNumber(d, "monthlyRate");
      int total = static_cast<int>(json::getNumber(d, "totalInstallments"));
      json::value yearlyNote = nullptr;
      // The yearly note appears only when loanTotals also gives a yearly rate. It shows that rate
      // with no decimals beside the monthly rate with two.
      if (!totals.at("yearlyRate").is_null())
        yearlyNote = "Equivale a cerca de " + formatPercent(totals.at("yearlyRate").as_double(), 0) +
                     " ao ano (cálculo da taxa de " + formatPercent(rate, 2) + " ao mês).";
      contractBlock = json::object{
          {"contract", contract > 0 ? json::value(roundCents(contract)) : json::value(nullptr)},
          {"totalLabel", "Total das " + std::to_string(total) + " parcelas"},
          {"total", totals.at("total")},
          {"interest", totals.at("interest")},
          {"rate", rate > 0 ? percentTwoDecimals(rate) + " ao mês" : "sem juros"},
          {"dueDay", "Todo dia " + std::to_string(static_cast<int>(
                                       json::getNumber(d, "dueDay") > 0 ? json::getNumber(d, "dueDay") : 10))},
          {"yearlyNote", yearlyNote}};
    }
    // An externalId marks the balance as reported by the institution, named when known and "banco"
    // otherwise, instead of typed by the user.
    bool external = json::hasText(d, "externalId");
    page["featured"] = json::object{
        {"id", json::getText(d, "id")},
        {"name", json::getText(d, "name")},
        {"mark", markOf(document, json::getText(d, "institutionId"), "c-emprestimo", "landmark", "")},
        {"line", line.take()},
        {"balanceLabel", "Falta pagar (" +
                             (external ? "saldo informado pelo " + (inst.empty() ? std::string("banco") : inst)
                                       : std::string("saldo que você informou")) +
                             ")"},
        {"balance", roundCents(json::getNumber(d, "balance"))},
        {"overdue", featured->overdue},
        {"segments", std::move(segments)},
        {"progressLine", progressLine.take()},
        {"scheduleTitle", Segments().text("Parcelas de ").money(payment).take()},
        {"schedule", std::move(scheduleRows)},
        {"contract", contractBlock},
    };
  } else {
    page["featured"] = nullptr;
  }

  json::array others;
  std::vector<std::string> totalNames;
  // The total label lists the featured debt's name in lower case first, followed by each other
  // owing debt's shown name.
  if (featured) totalNames.push_back(lowerCase(json::getText(*featured->debt, "name")));
  for (const Row& r : rows) {
    // The featured debt and debts with nothing owed are left out of "others" and out of the total
    // label.
    if (&r == featured || json::getNumber(*r.debt, "balance") <= 0) continue;
    others.push_back(json::object{{"id", json::getText(*r.debt, "id")},
                                  {"name", r.shown},
                                  {"overdue", r.overdue},
                                  {"balance", roundCents(json::getNumber(*r.debt, "balance"))}});
    totalNames.push_back(r.shown);
  }
  page["othersTitle"] = featured ? "Outras dívidas · quanto você deve" : "Suas dívidas";
  page["others"] = std::move(others);
  std::string joined;
  for (size_t i = 0; i < totalNames.size(); ++i) joined += (i ? " + " : "") + totalNames[i];
  // With no names the label is just "Total de dívidas". Otherwise the names are joined with " + ",
  // as in "Total de dívidas (empréstimo + Ana)".
  page["totalLabel"] = totalNames.empty() ? std::string("Total de dívidas") : "Total de dívidas (" + joined + ")";

  // Debts whose monthly interest (balance × rate ÷ 100, the rate being a percentage) reaches the payment.
  std::vector<std::string> growing;
  for (const Row& r : rows) {
    const json::value& d = *r.debt;
    double balance = json::getNumber(d, "balance"), rate = json::getNumber(d, "monthlyRate");
    double payment = json::getNumber(d, "minPayment");
    // Debts with no balance or no rate are skipped, as are those for which installmentPlanRate
    // gives a plan.
    if (balance <= 0 || rate <= 0 || installmentPlanRate(d)) continue;
    // Example: balance 10000 at 2 gives 200 of interest a month. A payment of 150 is below that,
    // so the debt is listed; a payment of 250 is not.
    if (balance * rate / 100 < payment) continue;
    std::string name(json::getText(d, "name"));
    // With no monthly payment at all, the sentence says the debt has interest and no payment
    // instead.
    growing.push_back(payment > 0 ? "a parcela mínima de " + name + " não cobre nem os juros do mês"
                                  : name + " tem juros e nenhum pagamento por mês");
  }
  if (!growing.empty()) {
    std::string text = "Atenção: ";
    for (size_t i = 0; i < growing.size(); ++i) text += (i ? "; " : "") + growing[i];
    page["warning"] = text + ". A dívida só cresce: priorize essa.";
  } else {
    page["warning"] = nullptr;
  }

  json::array list;
  for (const Row& r : rows) {
    const json::value* stored = nullptr;
    // Looks up the stored record with the same id in the document's debts, so the editor gets the
    // record as saved. The last match wins, and the list's own entry is used when none matches.
    for (const json::value& s : json::getArray(document, "debts"))
      if (json::getText(s, "id") == json::getText(*r.debt, "id")) stored = &s;
    list.push_back(json::object{
        {"record", stored ? *stored : *r.debt},
        {"linked", r.link.linked},
        {"billName", r.link.bill ? json::value(json::getText(*r.link.bill, "name")) : json::value(nullptr)}});
  }
  page["debts"] = std::move(list);
  json::array institutions;
  // Only object institutions with an id are offered, as id/name pairs.
  for (const json::value& inst : json::getArray(document, "institutions"))
    if (inst.is_object() && json::hasText(inst, "id"))
      institutions.push_back(json::object{{"id", json::getText(inst, "id")}, {"name", json::getText(inst, "name")}});
  page["institutions"] = std::move(institutions);
  return page;
}

// Runs three simulations: avalanche and snowball with the extra amount and the last flag on, and a
// minimum-only avalanche with no extra and the flag off. The cards, the notes and the chart all
// read from these three results.
json::value payoffView(const json::array& debts, double extra) {
  PayoffResult plans[] = {payoffPlan(debts, PayoffStrategy::avalanche, extra, true),
                          payoffPlan(debts, PayoffStrategy::snowball, extra, true)};
  PayoffResult minimum = payoffPlan(debts, PayoffStrategy::avalanche, 0, false);
  int best = 0;
  // When both strategies are feasible, or both are not, the lower total interest wins and a tie
  // keeps avalanche. Otherwise the feasible one wins.
  if (plans[0].feasible == plans[1].feasible) best = plans[1].totalInterest < plans[0].totalInterest ? 1 : 0;
  else best = plans[0].feasible ? 0 : 1;
  // The "Menos juros" chip appears only when the winner is feasible and the two interests differ
  // by at least one cent.
  bool chip = plans[best].feasible && std::abs(plans[0].totalInterest - plans[1].totalInterest) >= 0.01;

  static const char* kTitles[] = {"Avalanche", "Bola de neve"};
  static const char* kTexts[] = {"Paga primeiro a de maior juros. Economiza mais dinheiro.",
                                 "Paga primeiro a de menor saldo. Vitórias rápidas motivam."};
  static const char* kKeys[] = {"avalanche", "snowball"};
  json::array cards;
  for (int i = 0; i < 2; ++i) {
    const PayoffResult& r = plans[i];
    json::array order;
    int pos = 1;
    // Payoff positions are numbered from 1 in the order the plan reports, as in "1. Cartão" with
    // "mês 4".
    for (const PaidOff& o : r.payoffOrder)
      order.push_back(
          json::object{{"text", std::to_string(pos++) + ". " + o.name}, {"month", "mês " + std::to_string(o.month)}});
    cards.push_back(json::object{{"key", kKeys[i]},
                                 {"title", kTitles[i]},
                                 {"text", kTexts[i]},
                                 {"payoff", r.feasible ? monthsText(r.months) : "Não quita"},
                                 {"interest", r.feasible ? json::value(r.totalInterest) : json::value(nullptr)},
                                 {"order", std::move(order)},
                                 {"recommended", i == best},
                                 {"chip", i == best && chip ? json::value("Menos juros") : json::value(nullptr)}});
  }

  std::vector<std::string> inside;
  for (const json::value& d : debts) {
    if (json::getNumber(d, "balance") <= 0) continue;
    std::optional<ImpliedPlan> plan = installmentPlanRate(d);
    // Collects debts still owing whose implied installment plan already includes interest. Their
    // interest is not counted as paid, and the note names them.
    if (plan && plan->includesInterest) inside.emplace_back(json::getText(d, "name"));
  }
  json::value insideNote = nullptr;
  if (!inside.empty())
    insideNote =
        "O saldo de " + joinNames(inside, " e ") +
        " já é a soma das parcelas que faltam, com os juros dentro. Esses juros não entram em \"Juros pagos\" e a "
        "dívida termina na última parcela.";
  json::value minimumNote = nullptr;
  const PayoffResult& chosen = plans[best];
  // The note appears only when paying the minimum is feasible and costs at least a cent more
  // interest than the chosen plan. The 1e-9 keeps an exact one-cent gap from failing on
  // floating-point error.
  if (minimum.feasible && minimum.totalInterest - chosen.totalInterest >= 0.01 - 1e-9) {
    Segments s;
    s.text("Pagando só o mínimo: " + monthsText(minimum.months) + " e ")
        .money(minimum.totalInterest)
        .text(" em juros. ");
    if (extra > 0)
      s.text("Com ").money(extra).text(" extra e as parcelas das dívidas quitadas indo para as outras, você economiza");
    else s.text("Passando as parcelas das dívidas quitadas para as outras, você economiza");
    s.text(" ").money(minimum.totalInterest - chosen.totalInterest).text(".");
    minimumNote = s.take();
  }

  const PayoffResult* all[] = {&plans[0], &plans[1], &minimum};
  size_t length = 0;
  // The chart is as long as the longest of the three series, with labels "0m", "1m" and so on.
  for (const PayoffResult* r : all) length = std::max(length, r->series.size());
  json::array labels;
  for (size_t m = 0; m < length; ++m) labels.push_back(json::string(std::to_string(m) + "m"));
  json::array series;
  static const char* kNames[] = {"Avalanche", "Bola de neve", "Só o mínimo"};
  for (int i = 0; i < 3; ++i) {
    json::array values;
    const PayoffResult& r = *all[i];
    // A shorter series is padded with 0 when its plan is feasible (the debt is paid off) and with
    // null when it is not, so no line is drawn there.
    for (size_t m = 0; m < length; ++m) {
      if (m < r.series.size()) values.push_back(r.series[m].balance);
      else values.push_back(r.feasible ? json::value(0) : json::value(nullptr));
    }
    series.push_back(json::object{{"label", kNames[i]}, {"values", std::move(values)}});
  }
  return json::object{{"extra", roundCents(extra)},
                      {"cards", std::move(cards)},
                      {"insideNote", insideNote},
                      {"minimumNote", minimumNote},
                      {"chart", json::object{{"labels", std::move(labels)}, {"series", std::move(series)}}}};
}

}  // namespace lorva::views
