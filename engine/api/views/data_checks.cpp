/*
 * Builds the data-check page from three independent checks that append to one array. The first
 * compares, for each card institution, its latest already-closed bill with the app's invoice
 * figure. The second compares the remaining value of all installment purchases with the "parts"
 * figure the home view shows for the current month. The third flags transactions of the last 90
 * days that share date, type, amount, institution and folded description. Each check pushes
 * objects built by result, and dataCheckView counts the ones that are not ok for its summary.
 */
#include "engine/api/views/data_checks.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "engine/api/views/texts.h"
#include "engine/api/views/views.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/installments.h"
#include "engine/plan/invoices.h"

namespace lorva::views {
namespace {

const char* labelOf(std::string_view status) {
  if (status == "ok") return "Confere";
  if (status == "diff") return "Não bate";
  // Any other status, such as "warn", gets this label.
  return "Confira";
}

json::object result(const char* key, const char* status, std::string title, json::array text, const char* route) {
  json::object out{{"key", key},
                   {"status", status},
                   {"label", labelOf(status)},
                   {"title", std::move(title)},
                   {"text", std::move(text)}};
  // A null route leaves the key out.
  if (route) out["route"] = route;
  return out;
}

// Both sides are rounded to cents, then allowed one cent of gap plus a tiny epsilon for floating
// error: 10.00 and 10.01 match, 10.00 and 10.02 do not.
bool sameCents(double a, double b) { return std::fabs(roundCents(a) - roundCents(b)) <= 0.01 + 1e-9; }

// The name up to its first "·", trimmed.
std::string beforeDot(std::string_view name) {
  // The multi-byte "·" is found as its byte sequence; with no dot, the whole name is kept.
  size_t dot = name.find("·");
  return trimText(dot == std::string_view::npos ? name : name.substr(0, dot));
}

void cardInvoices(MonthPlan& plan, json::array& out) {
  const json::value& doc = plan.document();
  const std::string& today = plan.today();
  for (const json::value& inst : json::getArray(doc, "institutions")) {
    if (!inst.is_object() || json::getText(inst, "kind") != "card") continue;
    const json::array& bills = json::getArray(inst, "bills");
    const json::object* latest = nullptr;
    for (const json::value& b : bills) {
      std::string due(json::getText(b, "dueDate"));
      if (!b.is_object() || !isDateText(due)) continue;
      std::string close(json::getText(b, "closeDate"));
      // Without a valid close date, the bill counts as closed seven days before it is due.
      std::string closedOn = isDateText(close) ? close : addDays(due, -7);
      // Bills not yet closed by today are skipped, as are bills more than 40 days past their due
      // date by daysBetween.
      if (closedOn > today || daysBetween(due, today) > 40) continue;
      // Of the remaining bills, the one with the greatest due date wins; due dates are compared as
      // text.
      if (!latest || due > json::getText(*latest, "dueDate")) latest = &b.get_object();
    }
    if (!latest) continue;
    std::string due(json::getText(*latest, "dueDate"));
    const InvoiceFigures* f = plan.book().figures(inst.get_object(), due);
    // With no invoice figures for that due date, the card yields no result.
    if (!f) continue;
    // "total" is the figure the bank reported; f->raw is the app's own sum.
    double bank = roundCents(json::getNumber(*latest, "total")), app = roundCents(f->raw);
    std::string title = "Fatura " + beforeDot(json::getText(inst, "name")) + " de " + ddmm(due);
    Segments s;
    if (sameCents(bank, app)) {
      s.text("O banco e o app somam ").money(bank).text(".");
      out.push_back(result("invoice", "ok", std::move(title), s.take(), "/cartoes"));
    } else {
      s.text("O banco diz ").money(bank).text(" e o app soma ").money(app).text(". Diferença de ");
      s.money(std::fabs(bank - app)).text(".");
      out.push_back(result("invoice", "diff", std::move(title), s.take(), "/cartoes"));
    }
  }
}

void installmentTotal(Engine& engine, MonthPlan& plan, json::array& out) {
  const json::array& purchases = json::getArray(plan.document(), "purchases");
  // Without purchases, this check adds no result at all.
  if (purchases.empty()) return;
  double list = 0;
  for (const json::value& v : purchases)
    if (v.is_object()) list += purchaseProgress(v.get_object(), &plan.book()).remainingValue;
  list = roundCents(list);
  // The whole home view for today's month is built only to read its "parts" figure.
  json::value home = homeView(engine, plan, monthOf(plan.today()));
  double shown = roundCents(json::getNumber(home, "parts"));
  Segments s;
  if (sameCents(shown, list)) {
    s.text("O Início e a lista de compras mostram ").money(list).text(".");
    out.push_back(result("installments", "ok", "Total parcelado", s.take(), "/parcelas"));
  } else {
    s.text("O Início mostra ").money(shown).text(" e a lista de compras soma ").money(list).text(". Diferença de ");
    s.money(std::fabs(shown - list)).text(".");
    out.push_back(result("installments", "diff", "Total parcelado", s.take(), "/parcelas"));
  }
}

// Description folded, with runs of spaces made one.
std::string foldedDescription(std::string_view description) {
  std::string folded = foldText(description), out;
  for (char c : folded) {
    // Leading spaces and repeated spaces are dropped; the trailing space is trimmed after the
    // loop.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void repeats(MonthPlan& plan, json::array& out) {
  const std::string& today = plan.today();
  // Going back 89 days and including today covers 90 days.
  const std::string from = addDays(today, -89);
  struct Group {
    const json::object* first = nullptr;
    int count = 0;
  };
  std::map<std::string, size_t> index;
  std::vector<Group> groups;
  for (const json::value& v : json::getArray(plan.document(), "transactions")) {
    if (!v.is_object()) continue;
    const json::object& t = v.get_object();
    std::string date(json::getText(t, "date"));
    if (!isDateText(date) || date < from || date > today) continue;
    // Transactions marked gone, or carrying a reversal, never count as repeats.
    if (json::isTrue(t, "gone") || json::hasText(t, "reversal")) continue;
    char amount[32];
    // The amount is rounded and printed with two decimals, so 12.5 and 12.50 both give the key
    // part "12.50".
    std::snprintf(amount, sizeof amount, "%.2f", roundCents(json::getNumber(t, "amount")));
    std::string key = date + "|" + std::string(json::getText(t, "type")) + "|" + amount + "|" +
                      std::string(json::getText(t, "institutionId")) + "|" +
                      foldedDescription(json::getText(t, "description"));
    // index maps each key to its slot in groups, which keeps the groups in order of first
    // appearance; first points into the document.
    auto [it, fresh] = index.emplace(key, groups.size());
    if (fresh) groups.push_back({&t, 0});
    ++groups[it->second].count;
  }
  std::vector<const Group*> repeated;
  for (const Group& g : groups)
    if (g.count >= 2) repeated.push_back(&g);
  Segments s;
  if (repeated.empty()) {
    s.text("Nenhum lançamento igual no mesmo dia nos últimos 90 dias.");
    out.push_back(result("repeats", "ok", "Lançamentos repetidos", s.take(), "/lancamentos"));
    return;
  }
  // Only the first repeated group in transaction order is described, and the rest are just
  // counted: three groups give "e mais 2".
  const Group& g = *repeated.front();
  s.text("\"" + std::string(json::getText(*g.first, "description")) + "\" de ")
      .money(json::getNumber(*g.first, "amount"));
  s.text(" aparece " + std::to_string(g.count) + " vezes em " + ddmm(json::getText(*g.first, "date")));
  if (repeated.size() > 1) s.text(" e mais " + std::to_string(repeated.size() - 1));
  s.text(". Pode ser compra repetida de verdade; confira.");
  out.push_back(result("repeats", "warn", "Lançamentos repetidos", s.take(), "/lancamentos"));
}

}  // namespace

json::array dataChecks(Engine& engine, MonthPlan& plan) {
  json::array out;
  cardInvoices(plan, out);
  installmentTotal(engine, plan, out);
  repeats(plan, out);
  return out;
}

json::value dataCheckView(Engine& engine, MonthPlan& plan) {
  json::array checks = dataChecks(engine, plan);
  long toCheck = 0;
  // "diff" and "warn" both count toward toCheck.
  for (const json::value& c : checks)
    if (json::getText(c, "status") != "ok") ++toCheck;
  std::string summary = toCheck == 0   ? "Tudo confere nos seus dados."
                        : toCheck == 1 ? "1 ponto para conferir."
                                       : std::to_string(toCheck) + " pontos para conferir.";
  return json::object{{"checks", std::move(checks)}, {"summary", summary}, {"toCheck", toCheck}};
}

}  // namespace lorva::views
