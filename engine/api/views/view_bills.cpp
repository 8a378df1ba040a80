/*
 * Builds the bills page, one bill's status badge and one bill's detail sheet from the document's
 * "bills". billsView places each bill by kind into a monthly, once or ended list, totals each
 * kind's expected amount for the month, then filters and sorts the lists and turns each entry into
 * a row through billRow. billStatus and billDetailView ask billPayables for the month's payables
 * and word their state. billDetailView also reuses payableView for the payment action and
 * billStatus for its badge. Placed keeps pointers into the plan's document, so the document must
 * stay unchanged during a call.
 */
#include "engine/api/views/view_bills.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/api/views/payable_view.h"
#include "engine/api/views/texts.h"
#include "engine/capture/bill_history.h"
#include "engine/core/catalogue.h"
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/bill_amounts.h"
#include "engine/plan/counting.h"
#include "engine/plan/month_payables.h"

namespace lorva::views {
namespace {

// A bill is single-month only when recurrence is "once"; any other value, a missing one included,
// is treated as monthly.
bool isOnce(const json::value& bill) { return json::getText(bill, "recurrence") == "once"; }

bool activeIn(const json::value& bill, std::string_view month) {
  std::string_view start = json::getText(bill, "start");
  // A once bill runs from start to start, so it is active only in its start month; a monthly bill
  // uses its end.
  return inMonthRange(month, start, isOnce(bill) ? start : json::getText(bill, "end"));
}

// As the plan reads it: without `noDueDay` a bill falls on its due day (the 1st when it has none).
bool hasDueDay(const json::value& bill) { return !json::isTrue(bill, "noDueDay"); }

int dueDayOf(const json::value& bill) {
  // A missing dueDay reads as 1. The value goes through mathRound and is then held within 1..31,
  // so 0 becomes 1 and 40 becomes 31.
  return static_cast<int>(std::clamp(mathRound(json::getNumber(bill, "dueDay", 1)), 1.0, 31.0));
}

const json::value* findById(const json::array& list, std::string_view id) {
  // An empty id finds nothing, so an empty filter or category id simply matches no record.
  if (id.empty()) return nullptr;
  for (const json::value& v : list)
    if (json::getText(v, "id") == id) return &v;
  return nullptr;
}

const json::object& kindRow(std::string_view key) {
  for (const json::value& k : expenseKinds())
    if (json::getText(k, "key") == key) return k.get_object();
  // An unknown key falls back to the first expense kind instead of failing.
  return expenseKinds().front().get_object();
}

std::string methodText(const json::value& doc, const json::value& bill) {
  const json::value* inst = findById(json::getArray(doc, "institutions"), json::getText(bill, "institutionId"));
  return methodLabel(json::getText(bill, "method"), inst, json::getText(bill, "payer"));
}

std::string paidDateOf(const json::value& bill, std::string_view month) {
  // The month's entry in the bill's "paid" map counts when it is a date text, or a longer text
  // whose first ten characters form one. Anything else gives "".
  const json::value* mark = json::field(json::getObject(bill, "paid"), month);
  if (mark && mark->is_string() && isDateText(mark->get_string())) return std::string(mark->get_string());
  if (mark && mark->is_string() && mark->get_string().size() >= 10 && isDateText(mark->get_string().subview(0, 10)))
    return std::string(mark->get_string().subview(0, 10));
  return "";
}

json::value loyaltyFact(const json::value& bill, std::string_view currentMonth) {
  // Once bills get no loyalty line. Monthly ones get one only when loyaltyStatus reports a status,
  // and it warns until the loyalty period is done.
  if (isOnce(bill)) return nullptr;
  std::optional<LoyaltyStatus> s = loyaltyStatus(bill, currentMonth);
  if (!s) return nullptr;
  return json::object{{"text", s->done ? "fidelidade cumprida" : "fidelidade até " + monthLabel(s->last)},
                      {"warn", !s->done}};
}

// A bill as the page places it: a pointer into the document's bills array, its expense kind, its
// list, and whether the plan finds a card for it (reminder).
struct Placed {
  const json::value* bill;
  std::string kind;
  std::string list;  // "monthly", "once", "ended"
  bool reminder;
};

// Builds one list row. `month` decides the amount and the note, while the loyalty line always uses
// the current month taken from today.
json::object billRow(MonthPlan& plan, const Placed& p, const std::string& month,
                     const std::map<std::string, int>& attachments) {
  const json::value& doc = plan.document();
  const json::value& bill = *p.bill;
  std::string id = json::getString(bill, "id");
  std::string name = json::getString(bill, "name");
  bool once = isOnce(bill);
  std::string start = json::getString(bill, "start");
  std::string facts;
  if (once) {
    facts = isMonthText(start) ? monthLabel(start) : "";
    if (hasDueDay(bill)) facts += " · dia " + std::to_string(dueDayOf(bill));
  } else {
    facts = hasDueDay(bill) ? "Todo dia " + std::to_string(dueDayOf(bill)) : "Todo mês, sem dia fixo";
    if (isMonthText(start)) facts += " · desde " + monthLabel(start);
    if (isMonthText(json::getText(bill, "end"))) facts += " até " + monthLabel(json::getText(bill, "end"));
  }
  json::value chip = nullptr;
  if (const json::value* cat = findById(json::getArray(doc, "categories"), json::getText(bill, "categoryId")))
    chip = json::object{{"name", json::getText(*cat, "name")}, {"color", json::getText(*cat, "color")}};
  std::string method =
      json::hasText(bill, "method") || json::hasText(bill, "institutionId") ? methodText(doc, bill) : "";
  // Attachments were counted per owner key, and a bill's owner key is "bill:" followed by its id.
  auto count = attachments.find("bill:" + id);
  // A once bill shows its stored amount; a monthly one shows what billAmountFor gives for this
  // month.
  double amount = once ? json::getNumber(bill, "amount") : billAmountFor(bill, month);
  std::vector<PriceEntry> history = priceEntries(bill);
  json::value note = nullptr;
  const json::value* override = json::field(json::getObject(bill, "overrides"), month);
  // Note precedence: a numeric override for this month first. Then a price history with more than
  // one entry, labelled with its latest "from" (the largest as text). Then "previsto" for monthly
  // bills outside the fixed kind.
  if (override && json::isNumber(*override)) {
    note = "só neste mês";
  } else if (history.size() > 1) {
    std::string latest;
    for (const PriceEntry& e : history) latest = std::max(latest, e.from);
    note = "reajuste " + monthLabel(latest);
  } else if (!once && p.kind != "fixed") {
    note = "previsto";
  }
  return json::object{
      {"id", id},
      {"name", name},
      {"mark", markOf(doc, json::getText(bill, "institutionId"), json::getText(bill, "categoryId"),
                      json::getText(bill, "icon"), json::getText(bill, "color"))},
      {"facts", facts},
      {"chip", chip},
      {"method", method.empty() ? json::value(nullptr) : json::value(method)},
      {"loyalty", loyaltyFact(bill, monthOf(plan.today()))},
      {"attachments", count == attachments.end() ? 0 : count->second},
      {"reminder", p.reminder},
      {"reminderText", p.reminder ? json::value("lembrete · compras do cartão já contam") : json::value(nullptr)},
      {"amount", roundCents(amount)},
      {"note", note},
      {"editLabel", "Editar " + name},
      {"deleteLabel", "Excluir " + name}};
}

// search matches the folded name as a substring. Category "none" keeps only bills without a
// category id; any other category must match exactly. Empty filters let every bill pass.
bool passes(const json::value& bill, const BillFilters& f, const std::string& foldedSearch) {
  if (!foldedSearch.empty() && foldText(json::getText(bill, "name")).find(foldedSearch) == std::string::npos)
    return false;
  if (f.category == "none" && json::hasText(bill, "categoryId")) return false;
  if (!f.category.empty() && f.category != "none" && json::getText(bill, "categoryId") != f.category) return false;
  if (!f.institution.empty() && json::getText(bill, "institutionId") != f.institution) return false;
  if (!f.method.empty() && json::getText(bill, "method") != f.method) return false;
  return true;
}

}  // namespace

json::value billsView(MonthPlan& plan, const std::string& month, const std::string& kindAsked,
                      const BillFilters& filters) {
  const json::value& doc = plan.document();
  const json::array& categories = json::getArray(doc, "categories");
  // An unknown kind falls back to "fixed".
  std::string kind = isExpenseKind(kindAsked) ? kindAsked : "fixed";

  std::map<std::string, int> attachments;
  // Counting by owner once here lets each row look up its count instead of scanning the
  // attachments again.
  for (const json::value& a : json::getArray(doc, "attachments")) ++attachments[json::getString(a, "owner")];

  std::vector<Placed> placed;
  std::map<std::string, double> expected;
  std::map<std::string, int> counts;
  for (const json::value& bill : json::getArray(doc, "bills")) {
    if (!bill.is_object()) continue;
    // reminder is true when the plan finds a card for the bill; such bills are listed but kept out
    // of the expected totals.
    Placed p{&bill, billKind(bill, categories), "monthly", plan.cardForBill(bill.get_object()) != nullptr};
    if (isOnce(bill)) p.list = "once";
    else if (json::hasText(bill, "end") && json::getText(bill, "end") < month) p.list = "ended";
    // counts take every non-ended bill of a kind, even one that is not active this month. expected
    // takes only non-reminder bills that are active in the month.
    if (p.list != "ended") ++counts[p.kind];
    if (p.list != "ended" && !p.reminder && activeIn(bill, month)) expected[p.kind] += billAmountFor(bill, month);
    placed.push_back(p);
  }
  double total = 0;
  // Each kind's sum is rounded in place, and the total adds the rounded values, so the bar shares
  // and the kind rows agree. Example: fixed 300 and essential 100 give total 400, with shares 0.75
  // and 0.25.
  for (auto& [k, v] : expected) total += v = roundCents(v);
  total = roundCents(total);

  json::array kinds, bar;
  for (const json::value& k : expenseKinds()) {
    std::string key = json::getString(k, "key");
    // A kind with no bills still gets a row, with 0 expected and 0 count; only kinds with a
    // positive value enter the bar.
    double value = expected.count(key) ? expected[key] : 0;
    json::object row = k.get_object();
    row["expected"] = value;
    row["count"] = counts.count(key) ? counts[key] : 0;
    row["option"] = json::getString(k, "short") + " · " + std::to_string(counts.count(key) ? counts[key] : 0);
    kinds.push_back(std::move(row));
    if (value > 0)
      bar.push_back(
          json::object{{"key", key}, {"color", json::getText(k, "color")}, {"share", total > 0 ? value / total : 0}});
  }

  // The search is trimmed and folded once here and reused for every bill.
  std::string folded = foldText(trimText(filters.search));
  std::vector<const Placed*> monthly, once, ended;
  for (const Placed& p : placed) {
    // Only bills of the shown kind that pass the filters reach the lists; the totals above stay
    // unfiltered.
    if (p.kind != kind || !passes(*p.bill, filters, folded)) continue;
    (p.list == "once" ? once : p.list == "ended" ? ended : monthly).push_back(&p);
  }
  // Bills with a due day come before those without, then by day, then by folded name; stable_sort
  // keeps document order for full ties.
  auto byDay = [](const Placed* a, const Placed* b) {
    bool ad = hasDueDay(*a->bill), bd = hasDueDay(*b->bill);
    if (ad != bd) return ad;
    if (ad && dueDayOf(*a->bill) != dueDayOf(*b->bill)) return dueDayOf(*a->bill) < dueDayOf(*b->bill);
    return foldText(json::getText(*a->bill, "name")) < foldText(json::getText(*b->bill, "name"));
  };
  std::stable_sort(monthly.begin(), monthly.end(), byDay);
  std::stable_sort(ended.begin(), ended.end(), byDay);
  // Once bills show the latest start month first. Within one month they go by due day, and a bill
  // without a day sorts as 32, after day 31.
  std::stable_sort(once.begin(), once.end(), [](const Placed* a, const Placed* b) {
    std::string_view as = json::getText(*a->bill, "start"), bs = json::getText(*b->bill, "start");
    if (as != bs) return as > bs;
    int ad = hasDueDay(*a->bill) ? dueDayOf(*a->bill) : 32, bd = hasDueDay(*b->bill) ? dueDayOf(*b->bill) : 32;
    return ad < bd;
  });
  auto rows = [&](const std::vector<const Placed*>& list) {
    json::array out;
    for (const Placed* p : list) out.push_back(billRow(plan, *p, month, attachments));
    return out;
  };

  // Active filters, as the bar lists them.
  json::array active;
  // The search chip shows the trimmed text in curly quotes. An id that matches no category or
  // institution adds no chip.
  if (!folded.empty()) active.push_back(json::value("“" + trimText(filters.search) + "”"));
  if (filters.category == "none") active.push_back(json::value("Sem categoria"));
  else if (const json::value* c = findById(categories, filters.category))
    active.push_back(json::value(json::getText(*c, "name")));
  if (const json::value* i = findById(json::getArray(doc, "institutions"), filters.institution))
    active.push_back(json::value(json::getText(*i, "name")));
  if (!filters.method.empty()) {
    const json::object* m = paymentMethod(filters.method);
    // A method key that paymentMethod does not know is shown as the raw key.
    active.push_back(m ? json::value(json::getText(*m, "label")) : json::value(filters.method));
  }
  bool filtered = !active.empty();

  json::value empty = nullptr;
  // The empty card looks only at the monthly and once lists, so a kind whose bills are all ended
  // still gets it. Its wording depends on whether filters are on and on the kind.
  if (monthly.empty() && once.empty()) {
    std::string text = filtered                 ? "Mude ou limpe os filtros para ver as outras despesas."
                       : kind == "essential"    ? "Cadastre a previsão de mercado, transporte, farmácia, higiene…"
                       : kind == "nonessential" ? "Cadastre a previsão de cabelo, delivery, jogos, roupas, passeios…"
                                                : "Cadastre aluguel, condomínio, internet, faculdade, assinaturas…";
    empty = json::object{{"title", filtered ? "Nada com esses filtros" : "Nada por aqui"},
                         {"text", text},
                         {"action", filtered ? "Limpar filtros" : "Nova despesa"},
                         {"clears", filtered}};
  }

  json::value spent = nullptr;
  // Fixed bills get no spent line. For other kinds, the month's transactions that count as
  // expenses and are not transfers are summed when their item kind equals the shown kind.
  if (kind != "fixed") {
    double sum = 0;
    const LiveLinks& live = plan.liveLinks();
    for (const TxFacts* tx : plan.transactions().inMonth(month)) {
      if (tx->has(TxFlag::transfer) || !countsAsExpense(*tx, live, plan.today())) continue;
      if (itemKind(*tx->record, categories).value_or("") == kind) sum += tx->amount;
    }
    sum = roundCents(sum);
    double planned = expected.count(kind) ? expected[kind] : 0;
    Segments line;
    line.text("Lançamentos de " + monthLabel(month) + ": ").money(sum);
    // Example: with 80 spent and 200 planned, the segments read "Lançamentos de <month>: " 80 " de
    // " 200 " previstos". With nothing planned, the sentence stops after the spent amount.
    if (planned > 0) line.text(" de ").money(planned).text(" previstos");
    spent = json::object{
        {"href", "/lancamentos?tipo=" + kind}, {"spent", sum}, {"expected", planned}, {"text", line.take()}};
  }

  // Filter options.
  json::array categoryOptions{json::object{{"value", ""}, {"label", "Todas as categorias"}},
                              json::object{{"value", "none"}, {"label", "Sem categoria"}}};
  // Categories without an id, and those in the "futuro" group, are left out of the options.
  for (const json::value& c : categories)
    if (json::hasText(c, "id") && json::getText(c, "group") != "futuro")
      categoryOptions.push_back(json::object{{"value", json::getText(c, "id")}, {"label", json::getText(c, "name")}});
  json::array institutionOptions{json::object{{"value", ""}, {"label", "Todas as contas e cartões"}}};
  for (const json::value& i : json::getArray(doc, "institutions"))
    if (json::hasText(i, "id"))
      institutionOptions.push_back(
          json::object{{"value", json::getText(i, "id")}, {"label", json::getText(i, "name")}});
  json::array methodOptions{json::object{{"value", ""}, {"label", "Qualquer forma de pagamento"}}};
  // Only the methods that methodsByUse lists for bills, and that paymentMethod knows, become
  // options.
  for (const std::string& key : methodsByUse("bill"))
    if (const json::object* m = paymentMethod(key))
      methodOptions.push_back(json::object{{"value", key}, {"label", json::getText(*m, "label")}});

  const json::object& shown = kindRow(kind);
  return json::object{{"month", month},
                      {"monthLabel", monthLabel(month)},
                      {"kind", kind},
                      {"summaryTitle", "Previsto em " + monthLabel(month)},
                      {"total", total},
                      {"kinds", std::move(kinds)},
                      {"bar", std::move(bar)},
                      {"section", json::object{{"title", json::getText(shown, "plural")},
                                               {"subtitle", json::getText(shown, "examples")}}},
                      {"filters", json::object{{"active", std::move(active)},
                                               {"categories", std::move(categoryOptions)},
                                               {"institutions", std::move(institutionOptions)},
                                               {"methods", std::move(methodOptions)}}},
                      {"monthly", rows(monthly)},
                      {"once", rows(once)},
                      {"ended", rows(ended)},
                      {"endedTitle", "Encerradas · " + std::to_string(ended.size())},
                      {"empty", std::move(empty)},
                      {"spent", std::move(spent)}};
}

// Returns {label, tone, hint} for the bill in `month`. The checks run in order, and the first
// match wins.
json::object billStatus(MonthPlan& plan, const json::value& bill, const std::string& month) {
  // An empty hint is none.
  auto status = [](std::string_view label, std::string_view tone, const std::string& hint) {
    return json::object{
        {"label", label}, {"tone", tone}, {"hint", hint.empty() ? json::value(nullptr) : json::value(hint)}};
  };
  std::string start = json::getString(bill, "start");
  // A monthly bill that starts after the month reads "Futuro"; the months are compared as text.
  if (!isOnce(bill) && start > month) return status("Futuro", "info", "Começa em " + monthLabel(start));
  if (!activeIn(bill, month)) return status("Encerrada", "muted", "");
  std::vector<Payable> payables = billPayables(plan, bill, month);
  // Paid needs at least one payable, with all of them paid. The hint adds the paid date when
  // paidDateOf finds one.
  bool paid =
      !payables.empty() && std::all_of(payables.begin(), payables.end(), [](const Payable& p) { return p.paid; });
  if (paid) {
    std::string date = paidDateOf(bill, month);
    return status("Paga", "good", date.empty() ? "" : "em " + formatDate(date));
  }
  if (!payables.empty() && payables.front().reminder) return status("Lembrete", "info", "Compras do cartão já contam");
  const std::string& today = plan.today();
  // due is the bill's dueDay field placed in the month by dateInMonth, or "" for a bill without a
  // due day. It is compared with today as date text.
  std::string due = hasDueDay(bill) ? dateInMonth(month, json::field(bill, "dueDay")) : "";
  // An automatic charge never reads as late: a past date asks the person to check the statement
  // instead.
  if (isAutoMethod(json::getText(bill, "method"))) {
    if (due.empty()) return status("Cobrança automática", "info", monthLabel(month));
    if (due < today) return status("Confira o extrato", "warn", "Cobrança era em " + formatDate(due));
    if (due == today) return status("Cobrança automática", "warn", "Cobra hoje");
    return status("Cobrança automática", "info", "Cobra em " + formatDate(due));
  }
  // A manual bill with a past date is "Atrasada" with tone "bad". Today gives "Vence hoje", and a
  // bill without a due day shows the month label.
  if (!due.empty() && due < today) return status("Atrasada", "bad", "Venceu em " + formatDate(due));
  if (due.empty()) return status("Em aberto", "info", monthLabel(month));
  if (due == today) return status("Em aberto", "warn", "Vence hoje");
  return status("Em aberto", "info", "Vence em " + formatDate(due));
}

json::value billDetailView(MonthPlan& plan, const std::string& id, const std::string& monthAsked) {
  const json::value& doc = plan.document();
  const json::value* found = findById(json::getArray(doc, "bills"), id);
  // Throws UserError when no bill has the id, or when the entry found is not an object.
  if (!found || !found->is_object()) throw UserError("Despesa não encontrada.", "id");
  const json::value& bill = *found;
  bool once = isOnce(bill);
  std::string start = json::getString(bill, "start");
  // A once bill always shows its own start month, whatever month was asked.
  std::string month = once && isMonthText(start) ? start : monthAsked;
  const json::array& categories = json::getArray(doc, "categories");
  std::string kind = billKind(bill, categories);
  bool autoMethod = isAutoMethod(json::getText(bill, "method"));

  json::array rows;
  // Rows with an empty value are dropped, so optional fields need no checks before they are added.
  auto row = [&](std::string label, std::string value) {
    if (!value.empty()) rows.push_back(json::object{{"label", std::move(label)}, {"value", std::move(value)}});
  };
  const json::value* override = json::field(json::getObject(bill, "overrides"), month);
  bool hasOverride = override && json::isNumber(*override);
  // With an override, a "Valor normal" row carries priceFor under "money" instead of "value", so
  // the face formats it as an amount.
  if (hasOverride)
    rows.push_back(json::object{{"label", "Valor normal"}, {"money", roundCents(priceFor(bill, month))}});
  row("Recorrência", once ? "Só em " + (isMonthText(start) ? monthLabel(start) : start) : "Todo mês");
  row(autoMethod ? "Cobrança" : "Vencimento",
      hasDueDay(bill) ? "Dia " + std::to_string(dueDayOf(bill)) : "Sem dia fixo");
  row("Tipo", json::getString(kindRow(kind), "label"));
  if (const json::value* c = findById(categories, json::getText(bill, "categoryId")))
    row("Categoria", json::getString(*c, "name"));
  if (json::hasText(bill, "method") || json::hasText(bill, "institutionId")) row("Pagamento", methodText(doc, bill));
  if (!once) {
    if (isMonthText(start)) row("Início", monthLabel(start));
    if (isMonthText(json::getText(bill, "end"))) row("Fim", monthLabel(json::getText(bill, "end")));
    // Example: with 3 months left the row reads "Até <month> · faltam 3 meses"; with 1 left it
    // reads "1 mês".
    if (std::optional<LoyaltyStatus> s = loyaltyStatus(bill, monthOf(plan.today())))
      row("Fidelidade", s->done ? "Cumprida"
                                : "Até " + monthLabel(s->last) + " · faltam " + std::to_string(s->left) +
                                      (s->left == 1 ? " mês" : " meses"));
  }
  row("Observação", json::getString(bill, "note"));

  // The month's payable: its amount, its payment action or note.
  std::vector<Payable> payables = activeIn(bill, month) ? billPayables(plan, bill, month) : std::vector<Payable>{};
  double amount = billAmountFor(bill, month);
  json::value payment = nullptr;
  json::value monthValue = nullptr;
  if (!payables.empty()) {
    // The first unpaid payable is the one acted on; when all are paid, the first one is.
    const Payable* p = &payables.front();
    for (const Payable& q : payables)
      if (!q.paid) {
        p = &q;
        break;
      }
    json::object pv = payableView(plan, *p);
    std::string note;
    std::string_view hint = json::getText(pv, "hint");
    std::string_view paidBy = json::getText(pv, "paidBy");
    // The note follows the first case that applies: a future month, an automatic charge, a payment
    // from the reserve, then a payment checked by the bank.
    if (hint == "future") note = "mês futuro";
    else if (hint == "auto") note = "cobrança automática";
    else if (paidBy == "reserve") note = "pago pela reserva";
    else if (paidBy == "bank" || p->fromBank) note = "conferido pelo banco";
    int times = static_cast<int>(payables.size());
    std::string title = json::getString(bill, "name") + " — " + monthLabel(month);
    // With several payables, the title names how many there are and the value is the month's total
    // from billAmountFor. A single payable shows its own amount.
    if (times > 1) title += " (total das " + std::to_string(times) + " vezes)";
    payment = json::object{
        {"key", p->key},
        {"paid", p->paid},
        {"note", note.empty() ? json::value(nullptr)
                              : json::value(std::string(p->paid ? "Pago" : "A pagar") + ", " + note + ".")},
        {"button", p->paid ? "Desmarcar pagamento" : "Marcar como paga"}};
    monthValue = json::object{{"title", title},
                              {"value", roundCents(times > 1 ? amount : p->amount)},
                              {"base", roundCents(priceFor(bill, month))},
                              {"month", month},
                              {"canReset", hasOverride}};
  }

  json::array history;
  // Price periods are listed only for monthly bills; a once bill keeps an empty history.
  if (!once) history = pricePeriods(bill);
  int attachmentCount = 0;
  // This recounts attachments with the same "bill:" owner key that billsView uses for its rows.
  for (const json::value& a : json::getArray(doc, "attachments"))
    if (json::getText(a, "owner") == "bill:" + id) ++attachmentCount;
  return json::object{{"id", id},
                      {"title", "Despesa"},
                      {"name", json::getString(bill, "name")},
                      {"month", month},
                      {"mark", markOf(doc, json::getText(bill, "institutionId"), json::getText(bill, "categoryId"),
                                      json::getText(bill, "icon"), json::getText(bill, "color"))},
                      {"amount", roundCents(amount)},
                      {"status", billStatus(plan, bill, month)},
                      {"rows", std::move(rows)},
                      {"history", std::move(history)},
                      {"payment", std::move(payment)},
                      {"monthValue", std::move(monthValue)},
                      {"owner", "bill:" + id},
                      {"attachments", attachmentCount},
                      {"deleteLabel", "Excluir " + json::getString(bill, "name")}};
}

}  // namespace lorva::views
