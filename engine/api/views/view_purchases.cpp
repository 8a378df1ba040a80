/*
 * Builds the installment-purchases page and a single purchase's detail page from the stored
 * "purchases" records. readPlan turns one record into a Plan: a due date per installment, a paid
 * state that prefers the bank's verdict over the user's marks, progress figures, and the first
 * installment falling in the viewed month. readPlans gathers and sorts the Plans, and
 * purchasesView then totals the month tiles and splits the plans into tabs by card owner, building
 * an openCard or a finishedRow for each. purchaseDetailView reads one plan and lays out its facts
 * rows and installment grid.
 */
#include "engine/api/views/view_purchases.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "engine/api/views/payable_view.h"
#include "engine/api/views/texts.h"
#include "engine/capture/picker_options.h"
#include "engine/core/catalogue.h"
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/plan/installments.h"
#include "engine/plan/purchase_editor.h"

namespace lorva::views {
namespace {

json::object text(std::string t) { return json::object{{"t", std::move(t)}}; }
json::object money(double m) { return json::object{{"m", m}}; }

// Returns an empty string when s is empty or all whitespace; otherwise b is always found when a
// is.
std::string trimmed(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\n\r"), b = s.find_last_not_of(" \t\n\r");
  return a == std::string_view::npos ? "" : std::string(s.substr(a, b - a + 1));
}

// Whose card carried the plan: "" for the user's own, else the person named (or "Outra pessoa").
std::string ownerOf(const json::object& p) {
  // Only the method "terceiro" has an owner; a blank payer becomes "Outra pessoa".
  if (json::getText(p, "method") != "terceiro") return "";
  std::string payer = trimmed(json::getText(p, "payer"));
  return payer.empty() ? "Outra pessoa" : payer;
}

// One plan as the page reads it: its due dates, paid by the bank's word or its own marks, and progress.
struct Plan {
  // Points into the book's document, which must outlive the Plan.
  const json::object* record = nullptr;
  std::string owner;
  std::vector<std::string> dues;
  // One entry per installment: set when the bank settled its paid state, and empty when the user's
  // marks decide.
  std::vector<std::optional<bool>> bank;
  std::vector<bool> paid;
  PurchaseProgress progress;
  std::optional<int> inMonth;  // the first installment due in the month
  // The index shown on the card: the installment in the month, else the next unpaid one, else 0.
  int current = 0;
};

std::optional<Plan> readPlan(PlanBook& book, const json::object& p, const std::string& month) {
  if (!isDateText(json::getText(p, "firstDue"))) return std::nullopt;  // a damaged record lists nothing
  Plan plan;
  plan.record = &p;
  plan.owner = ownerOf(p);
  int count = installmentCount(p);
  plan.bank = bankInstallmentPaid(p, book);
  std::set<long> marked;
  // Marks are installment indexes stored as numbers. lround maps values such as 2.0000001 to 2,
  // non-numbers are skipped, and duplicates count once.
  for (const json::value& v : json::getArray(p, "paid"))
    if (json::isNumber(v)) marked.insert(std::lround(json::toNumber(v)));
  for (int i = 0; i < count; ++i) {
    // bank is read by installment index, so it must hold an entry for each of the count
    // installments.
    plan.dues.push_back(installmentDueDate(p, i, book));
    const std::optional<bool>& verdict = plan.bank[static_cast<size_t>(i)];
    // The bank's verdict wins even when it is false: a manual mark on an installment the bank
    // calls unpaid is ignored.
    plan.paid.push_back(verdict ? *verdict : marked.count(i) > 0);
    // The first seven characters of the due date are compared with month, and only the earliest
    // matching installment is kept.
    if (!plan.inMonth && plan.dues.back().compare(0, 7, month) == 0) plan.inMonth = i;
  }
  plan.progress = purchaseProgressChecked(p, book);
  plan.current = plan.inMonth ? *plan.inMonth : plan.progress.nextIndex.value_or(0);
  return plan;
}

std::vector<Plan> readPlans(PlanBook& book, const std::string& month) {
  std::vector<Plan> plans;
  for (const json::value& v : json::getArray(book.document(), "purchases"))
    if (v.is_object())
      if (std::optional<Plan> plan = readPlan(book, v.get_object(), month)) plans.push_back(std::move(*plan));
  // By next due date, plans without one last; the stored order breaks ties.
  std::stable_sort(plans.begin(), plans.end(), [](const Plan& a, const Plan& b) {
    // Plans with a next due date come first, ordered by that date. If either plan lacks one, a
    // precedes b only when a has a date and b does not, so undated plans tie and keep their stored
    // order.
    if (!a.progress.nextDue || !b.progress.nextDue)
      return a.progress.nextDue.has_value() > b.progress.nextDue.has_value();
    return *a.progress.nextDue < *b.progress.nextDue;
  });
  return plans;
}

std::string name(const Plan& plan) { return json::getString(*plan.record, "name"); }

// The first letter of a name (one UTF-8 character), for the avatar of another person's card.
std::string initialOf(const std::string& name) {
  // Reads the first byte, so name must not be empty; planMark calls it only with a non-empty
  // owner. The lead byte sets the length: below 0x80 one byte, below 0xE0 two, below 0xF0 three,
  // otherwise four; substr stops at the end of a shorter name.
  unsigned char c = static_cast<unsigned char>(name[0]);
  size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return name.substr(0, length);
}

json::object planMark(PlanBook& book, const Plan& plan) {
  // Another person's card shows as the "income" kind with that person's initial, instead of the
  // card's own mark.
  if (!plan.owner.empty()) return json::object{{"kind", "income"}, {"initial", initialOf(plan.owner)}};
  const json::object& p = *plan.record;
  return markOf(book.document(), json::getText(p, "institutionId"), json::getText(p, "categoryId"),
                json::getText(p, "icon"), json::getText(p, "color"));
}

json::value openCard(PlanBook& book, const Plan& plan, const std::string& month) {
  const json::object& p = *plan.record;
  int count = installmentCount(p);
  const PurchaseProgress& g = plan.progress;
  std::vector<std::string> line;
  if (!plan.owner.empty()) {
    line.push_back("Cartão: " + plan.owner);
  } else if (const json::object* inst = book.institution(json::getText(p, "institutionId"))) {
    if (json::hasText(*inst, "name")) line.push_back(json::getString(*inst, "name"));
  }
  if (g.nextDue) line.push_back("todo dia " + std::to_string(dayNumber(*g.nextDue)));
  if (!plan.owner.empty() && g.nextDue) line.push_back("próxima em " + formatDate(*g.nextDue));
  std::string joined;
  for (const std::string& part : line) joined += (joined.empty() ? "" : " · ") + part;
  std::string where;
  // The month's installment comes first, read as paid or as falling due this month. Only without
  // one does the next due date show, and with neither, where stays empty.
  if (plan.inMonth && plan.paid[static_cast<size_t>(*plan.inMonth)])
    where = "parcela de " + monthName(month) + " já paga";
  else if (plan.inMonth) where = "parcela que cai em " + monthName(month);
  else if (g.nextDue) where = "próxima em " + formatDate(*g.nextDue);
  // value and position both use current, and position is one-based: a current of 2 out of 10 reads
  // "3 de 10".
  return json::object{
      {"id", json::getString(p, "id")},
      {"name", name(plan)},
      {"mark", planMark(book, plan)},
      {"line", joined},
      {"value", installmentValue(p, plan.current)},
      {"position", std::to_string(plan.current + 1) + " de " + std::to_string(count)},
      {"where", where},
      {"paid", g.paidCount},
      {"count", count},
      {"barLabel",
       name(plan) + ": " + std::to_string(g.paidCount) + " de " + std::to_string(count) + " parcelas pagas"},
      {"total", purchaseTotal(p)},
      {"remaining", g.remainingValue},
      {"note", json::getString(p, "note")},
  };
}

json::value finishedRow(const Plan& plan) {
  const json::object& p = *plan.record;
  int count = installmentCount(p);
  std::string latest;
  // Keeps the latest paidAt value whose first seven characters form a month, cut to ten
  // characters; the largest text wins.
  for (const auto& kv : json::getObject(p, "paidAt"))
    if (kv.value().is_string() && kv.value().as_string().size() >= 7 &&
        isMonthText(kv.value().as_string().subview(0, 7)))
      latest = std::max(latest, std::string(kv.value().as_string().subview(0, 10)));
  // Without such a date, the last due date is used, which needs at least one installment.
  if (latest.empty()) latest = plan.dues.back();
  std::string n = std::to_string(count);
  return json::object{{"id", json::getString(p, "id")},
                      {"name", name(plan)},
                      {"owner", plan.owner.empty() ? json::value(nullptr) : json::value("Cartão: " + plan.owner)},
                      {"countText", n + " de " + n + " pagas"},
                      {"paidOff", "Quitado em " + monthShort(latest.substr(0, 7))},
                      {"times", json::array{text(n + " × "), money(installmentValue(p, 0))}}};
}

// e.g. 1 gives "1 compra" and 3 give "3 compras".
std::string planCount(size_t n) { return std::to_string(n) + " " + (n == 1 ? "compra" : "compras"); }

}  // namespace

json::value purchasesView(PlanBook& book, const std::string& month) {
  std::vector<Plan> plans = readPlans(book, month);
  std::string monthText = monthName(month);

  double total = 0;
  size_t openCount = 0;
  std::vector<std::string> owners;
  int inMonth = 0, paidInMonth = 0;
  double monthTotal = 0, unpaid = 0;
  std::vector<std::string> paidNames;
  for (const Plan& plan : plans) {
    // A plan with installments left counts as open and adds its remaining value to the grand
    // total, whoever owns it.
    if (plan.progress.remaining > 0) {
      total += plan.progress.remainingValue;
      ++openCount;
    }
    // Collects each distinct third-party owner once; they are sorted below to order the tabs.
    if (!plan.owner.empty() && std::find(owners.begin(), owners.end(), plan.owner) == owners.end())
      owners.push_back(plan.owner);
    // The month tiles only look at plans with an installment due in the month.
    if (!plan.inMonth) continue;
    double value = installmentValue(*plan.record, *plan.inMonth);
    ++inMonth;
    monthTotal += value;
    if (plan.paid[static_cast<size_t>(*plan.inMonth)]) {
      ++paidInMonth;
      paidNames.push_back(name(plan));
    } else {
      unpaid += value;
    }
  }
  total = roundCents(total);
  std::sort(owners.begin(), owners.end());

  // Example: 3 installments this month with one paid read "Soma das 3 parcelas do mês, com uma já
  // paga".
  std::string monthHint =
      inMonth == 0
          ? "Nenhuma parcela neste mês"
          : "Soma " + (inMonth == 1 ? std::string("da parcela") : "das " + std::to_string(inMonth) + " parcelas") +
                " do mês" +
                (paidInMonth == 0 ? ""
                                  : ", com " + (paidInMonth == 1 ? std::string("uma já paga")
                                                                 : std::to_string(paidInMonth) + " já pagas"));
  std::string unpaidHint;
  if (inMonth == 0) {
    unpaidHint = "Nada a pagar";
  } else if (paidInMonth == 0) {
    unpaidHint = "Nenhuma parcela do mês paga ainda";
  } else {
    // Names the plans whose month installment is paid, e.g. "A, B já foram pagas".
    for (const std::string& n : paidNames) unpaidHint += (unpaidHint.empty() ? "" : ", ") + n;
    unpaidHint += paidInMonth == 1 ? " já foi paga" : " já foram pagas";
  }

  json::array tabs;
  // The user's own card (the "" owner) is always the first tab, even when it has no plans; other
  // owners follow in sorted order.
  std::vector<std::string> tabOwners{""};
  tabOwners.insert(tabOwners.end(), owners.begin(), owners.end());
  for (const std::string& owner : tabOwners) {
    json::array open, finished;
    double tabRemaining = 0;
    for (const Plan& plan : plans) {
      if (plan.owner != owner) continue;
      if (plan.progress.remaining > 0) {
        open.push_back(openCard(book, plan, month));
        tabRemaining += plan.progress.remainingValue;
      } else {
        finished.push_back(finishedRow(plan));
      }
    }
    // A tab adds up when its remaining value equals the grand total within half a cent, e.g. when
    // every open plan sits on that card; otherwise the note says the sum includes installments not
    // listed. The matching note quotes the overall openCount.
    bool addsUp = std::fabs(roundCents(tabRemaining) - total) < 0.005;
    std::string n = std::to_string(open.size());
    tabs.push_back(json::object{
        {"owner", owner},
        {"label", (owner.empty() ? std::string("Meu cartão") : "Cartão: " + owner) + " · " + n},
        {"title", owner.empty() ? std::string("Compras no seu cartão") : "Compras no cartão: " + owner},
        {"note", addsUp
                     ? "Soma das " + planCount(openCount) + " em aberto."
                     : std::string("Somado pelo app. Inclui parcelas que não aparecem nesta lista; será conferido.")},
        {"open", std::move(open)},
        {"finished", std::move(finished)},
    });
  }

  // cards lists the institution options of the "card" kind.
  return json::object{
      {"month", month},
      {"monthName", monthText},
      {"total", total},
      {"openCount", openCount},
      {"tiles",
       json::array{
           json::object{{"label", "Cai em " + monthText}, {"amount", roundCents(monthTotal)}, {"hint", monthHint}},
           json::object{
               {"label", "Falta pagar em " + monthText}, {"amount", roundCents(unpaid)}, {"hint", unpaidHint}}}},
      {"tabs", std::move(tabs)},
      {"footNote", "Falta pagar inclui a parcela de " + monthText + ", quando ela ainda não foi paga."},
      {"cards", institutionOptions(book.document(), {"card"}, {})},
  };
}

json::value purchaseDetailView(PlanBook& book, const std::string& id, const std::string& month) {
  const json::object* record = book.purchase(id);
  // An unknown id and a record whose first due date is not a date both raise a UserError tied to
  // the "id" field.
  if (!record) throw UserError("Compra não encontrada.", "id");
  std::optional<Plan> read = readPlan(book, *record, month);
  if (!read) throw UserError("A data da 1ª parcela desta compra é inválida.", "id");
  const Plan& plan = *read;
  const json::object& p = *record;
  const PurchaseProgress& g = plan.progress;
  const std::string& today = book.today();
  int count = installmentCount(p);
  std::string n = std::to_string(count);

  json::object status;
  // Fully paid wins. Otherwise a next due date before today, compared as text, marks the purchase
  // late.
  if (g.remaining == 0) status = json::object{{"label", "Quitada"}, {"tone", "good"}};
  else if (g.nextDue && *g.nextDue < today) status = json::object{{"label", "Atrasada"}, {"tone", "bad"}};
  else status = json::object{{"label", "Em aberto"}, {"tone", "info"}};

  const json::value* inst = nullptr;
  // The last institution whose id matches is used; with no match, inst stays null when passed to
  // methodLabel.
  for (const json::value& i : json::getArray(book.document(), "institutions"))
    if (json::getText(i, "id") == json::getText(p, "institutionId")) inst = &i;
  std::string category = categoryName(book.document(), json::getText(p, "categoryId"));
  auto row = [](std::string label, json::array parts) {
    return json::object{{"label", std::move(label)}, {"parts", std::move(parts)}};
  };
  json::array rows{
      row("Parcelas", json::array{text(n + "× de "), money(installmentValue(p, 0))}),
      row("Pagamento", json::array{text(methodLabel(json::getText(p, "method"), inst, json::getText(p, "payer")))}),
      row("Categoria", json::array{text(category.empty() ? "Sem categoria" : category)}),
      row("1ª parcela", json::array{text(formatDate(plan.dues.front()))}),
      row("Próxima parcela", json::array{text(g.nextDue ? formatDate(*g.nextDue) : "—")}),
      row("Última parcela", json::array{text(formatDate(g.lastDue))}),
      row("Já pago", json::array{money(g.paidValue)}),
      row("Falta pagar", json::array{money(g.remainingValue)}),
  };
  if (json::hasText(p, "note")) rows.push_back(row("Observação", json::array{text(json::getString(p, "note"))}));

  json::array grid;
  bool anyBank = false;
  for (int i = 0; i < count; ++i) {
    const std::string& due = plan.dues[static_cast<size_t>(i)];
    bool paid = plan.paid[static_cast<size_t>(i)];
    bool bank = plan.bank[static_cast<size_t>(i)].has_value();
    anyBank = anyBank || bank;
    // Paid wins over late. An unpaid installment due before today is late, and any other unpaid
    // installment is open.
    std::string state = paid ? "paid" : due < today ? "late" : "open";
    std::string number = std::to_string(i + 1) + "ª";
    double value = installmentValue(p, i);
    // key uses the zero-based index while number shows it one-based: the third installment is "3ª"
    // with a key ending in ":2". An installment settled by the bank says so in stateText, whether
    // paid or not.
    grid.push_back(json::object{
        {"i", i},
        {"number", number},
        {"due", formatDayMonth(due)},
        {"value", value},
        {"state", state},
        {"current", due.compare(0, 7, month) == 0},
        {"bank", bank},
        {"key", "inst:" + id + ":" + std::to_string(i)},
        {"month", due.substr(0, 7)},
        {"stateText", std::string(paid              ? "paga"
                                  : state == "late" ? "atrasada"
                                                    : "em aberto") +
                          (bank ? ", conferida pelo banco" : "")},
    });
  }
  // bankNote appears only when at least one installment had a bank verdict.
  return json::object{
      {"id", id},
      {"name", json::getString(p, "name")},
      {"amount", purchaseTotal(p)},
      {"status", std::move(status)},
      {"hint",
       g.remaining == 0 ? json::value(nullptr) : json::value("Faltam " + std::to_string(g.remaining) + " de " + n)},
      {"rows", std::move(rows)},
      {"barText", std::to_string(g.paidCount) + "/" + n + " pagas"},
      {"paid", g.paidCount},
      {"count", count},
      {"grid", std::move(grid)},
      {"bankNote", anyBank
                       ? json::value("Conferido pelo banco: no cartão conectado, o pago das parcelas já faturadas vem "
                                     "da fatura e não pode ser alterado aqui.")
                       : json::value(nullptr)},
      {"attachmentOwner", "purchase:" + id},
      {"form", purchaseFormOf(record, today)},
  };
}

}  // namespace lorva::views
