// The month page's view model: the overview, the bills lists and the calendar block.
#include <algorithm>
#include <cmath>
#include <set>

#include "engine/api/views/payable_view.h"
#include "engine/api/views/texts.h"
#include "engine/api/views/views.h"
#include "engine/core/catalogue.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/plan/counting.h"
#include "engine/plan/incomes.h"
#include "engine/plan/month_status.h"
#include "engine/plan/month_summary.h"

namespace lorva::views {
namespace {

// Open and paid lists: without a fixed day (or envelopes) last, then by due date.
std::vector<const Payable*> ordered(const std::vector<Payable>& list, bool (*keep)(const Payable&)) {
  // The returned pointers point into list, so the caller must keep that vector alive and unchanged
  // while it uses them; keep decides which payables enter.
  std::vector<const Payable*> out;
  for (const Payable& p : list)
    if (keep(p)) out.push_back(&p);
  // A payable counts as undated when it has no fixed day or is an envelope. Dated ones come first,
  // and within each side the earlier dueDate wins; the sort is stable, so equal keys keep the
  // order of list.
  std::stable_sort(out.begin(), out.end(), [](const Payable* a, const Payable* b) {
    bool an = !a->hasFixedDay() || a->envelope, bn = !b->hasFixedDay() || b->envelope;
    // When only one side is undated, a goes first exactly when a is the dated one, so a dated bill
    // comes before an envelope even if the envelope's date is earlier.
    if (an != bn) return !an;
    return a->dueDate < b->dueDate;
  });
  return out;
}

// Any group other than "lazer" or "futuro", the empty one included, is shown as "Essencial".
std::string groupLabel(std::string_view group) {
  return group == "lazer" ? "Lazer e desejos" : group == "futuro" ? "Futuro" : "Essencial";
}

// Rows under date headings: a heading is printed where it differs from the previous row's.
json::array withHeadings(MonthPlan& plan, const std::vector<const Payable*>& list) {
  json::array out;
  std::string last;
  for (const Payable* p : list) {
    json::object row = payableView(plan, *p);
    std::string heading(row["dueDayText"].as_string());
    // A heading is printed only where the text changes from the row just before, so equal dates
    // must sit next to each other, which the sort in ordered gives. Since last starts empty, the
    // first row gets a heading unless its dueDayText is empty.
    row["heading"] = heading != last ? json::value(heading) : json::value(nullptr);
    last = heading;
    out.push_back(std::move(row));
  }
  return out;
}

// The month's day-to-day spending per category: the transactions that make the summary's `spent`
// (counted as spending, no transfer, outside the categories with an envelope this month), largest first.
std::vector<std::pair<std::string, double>> spendingByCategory(MonthPlan& plan, const std::string& month) {
  // Categories of this month's non-reminder envelopes; their transactions are left out below. The
  // transparent comparator lets count look up categoryId without building a std::string first.
  std::set<std::string, std::less<>> envelopes;
  for (const Payable& p : plan.payables(month))
    if (p.envelope && !p.reminder) envelopes.insert(p.categoryId);
  std::vector<std::pair<std::string, double>> buckets;
  for (const TxFacts* tx : plan.transactions().inMonth(month)) {
    // Transfers, transactions that countsAsExpense rejects for today's live links, and
    // transactions in envelope categories are all skipped.
    if (tx->has(TxFlag::transfer) || !countsAsExpense(*tx, plan.liveLinks(), plan.today()) ||
        envelopes.count(tx->categoryId))
      continue;
    // Linear search keeps buckets in first-seen order. An empty categoryId forms its own bucket,
    // which categoryRows later shows as "Sem categoria".
    auto it = std::find_if(buckets.begin(), buckets.end(), [&](const auto& b) { return b.first == tx->categoryId; });
    if (it == buckets.end()) buckets.emplace_back(std::string(tx->categoryId), tx->amount);
    else it->second += tx->amount;
  }
  // Rounding is applied to each summed bucket, not to each transaction.
  for (auto& b : buckets) b.second = roundCents(b.second);
  // Largest first; equal totals keep first-seen order because the sort is stable.
  std::stable_sort(buckets.begin(), buckets.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return buckets;
}

}  // namespace

json::object categoryRows(MonthPlan& plan, const std::string& month) {
  // Seven colours given by rank. The index is clamped at 6, so the seventh row and every row after
  // it get "c6".
  static const char* const kColours[] = {"primary", "c2", "c3", "c4", "c5", "text-2", "c6"};
  const std::vector<std::pair<std::string, double>> spending = spendingByCategory(plan, month);
  double total = 0;
  for (const auto& [id, value] : spending) total += value;
  // The total is the sum of the already rounded buckets, rounded again, so share and pct divide by
  // the same figure sent as "total".
  total = roundCents(total);
  // After the descending sort the first bucket is the largest, so the first row's ofLargest is 1.
  double largest = spending.empty() ? 0 : spending.front().second;
  json::array rows;
  size_t i = 0;
  for (const auto& [id, value] : spending) {
    // The empty id is never looked up. An id missing from categories also falls back to "Sem
    // categoria" and the "receipt" icon.
    const json::value* c = id.empty() ? nullptr : findCategory(json::getArray(plan.document(), "categories"), id);
    std::string name = c ? std::string(json::getText(*c, "name")) : "Sem categoria";
    // Example: value 30 of a total of 120 gives share 0.25 and pct 25. pct is rounded per row, so
    // the rows need not add up to 100; with a total of 0, share and pct are both 0.
    rows.push_back(json::object{
        {"id", id},
        {"name", name},
        {"icon", c ? json::getText(*c, "icon") : "receipt"},
        {"colour", kColours[std::min<size_t>(i, 6)]},
        {"group", groupLabel(plan.categoryGroup(id))},
        {"value", roundCents(value)},
        {"share", total > 0 ? value / total : 0},
        {"pct", total > 0 ? static_cast<int>(mathRound(value / total * 100)) : 0},
        {"ofLargest", largest > 0 ? value / largest : 0},
    });
    ++i;
  }
  return json::object{{"rows", std::move(rows)}, {"total", total}};
}

json::value monthView(MonthPlan& plan, const std::string& month, const std::optional<std::string>& day, bool paidRows) {
  const json::value& doc = plan.document();
  const std::string& today = plan.today();
  const std::string current = monthOf(today);
  const MonthSummary& summary = plan.summary(month);
  const std::vector<Payable>& grouped = plan.grouped(month);
  double left = leftToPay(plan, month);
  // Floored, so 199.5 paid of 200 gives 99, and 100 shows only when everything is paid; zero
  // payables give 0.
  int pct = summary.payables > 0 ? static_cast<int>(std::floor(summary.paid / summary.payables * 100)) : 0;
  std::string last = dateInMonth(month, 31.0);
  int days = daysInMonth(month);

  // The current month reads today's day out of the month's days, e.g. "Dia 12 de 30". Months
  // before it by text order read as closed, and later ones as not yet started.
  std::string dayText = month == current  ? "Dia " + std::to_string(dayNumber(today)) + " de " + std::to_string(days)
                        : month < current ? "Mês fechado, " + std::to_string(days) + " dias"
                                          : "Mês que ainda não começou";

  // open and paid both leave reminders out. coming is open without envelopes, so it is a subset of
  // open.
  auto open = ordered(grouped, [](const Payable& p) { return !p.paid && !p.reminder; });
  auto paid = ordered(grouped, [](const Payable& p) { return p.paid && !p.reminder; });
  auto coming = ordered(grouped, [](const Payable& p) { return !p.reminder && !p.paid && !p.envelope; });
  std::vector<std::string> reminders;
  // Unpaid reminders are only named in reminderNote and are never listed as bills.
  for (const Payable& p : grouped)
    if (p.reminder && !p.paid) reminders.push_back(p.name);

  // The coming ones are open ones: listed by key, so each payable travels once (in bills.open).
  json::array comingKeys;
  for (const Payable* p : coming) comingKeys.emplace_back(p->key);

  ReceivedTotal received =
      receivedInMonth(doc, extraIncomeTransactions(plan.transactions(), plan.liveLinks(), month, today), month);
  // Only the current month can flag missing income.
  bool missingIncome = month == current && !incomesDueBy(doc, month, today).empty();

  std::string reminderNote;
  if (!reminders.empty()) {
    // Example: two names give "A, B são lembretes de fatura: …", and one name gives "A é lembrete
    // de fatura: …".
    for (size_t i = 0; i < reminders.size(); ++i) reminderNote += (i ? ", " : "") + reminders[i];
    reminderNote += reminders.size() == 1 ? " é lembrete" : " são lembretes";
    reminderNote += " de fatura: as compras do cartão já contam nos gastos.";
  }
  // The overview's count comes from coming, so envelopes are left out of it, while bills.openLine
  // counts open, envelopes included.
  long openCount = static_cast<long>(coming.size());
  std::string name = monthName(month);
  std::string selected = selectedDay(plan, month, day);

  // received is null when no entry was received in the month, while receivedCount still carries 0.
  json::object overview{
      {"title", monthTitle(month)},
      {"spent", roundCents(summary.spent)},
      {"dayText", dayText},
      {"received", received.count > 0 ? json::value(received.value) : json::value(nullptr)},
      {"receivedCount", received.count},
      {"receivedLine", received.count == 0   ? std::string("Nenhuma entrada lançada")
                       : received.count == 1 ? std::string("1 entrada no mês")
                                             : std::to_string(received.count) + " entradas no mês"},
      {"paid", roundCents(summary.paid)},
      {"left", left},
      {"openLine",
       (openCount == 1 ? std::string("1 conta em aberto") : std::to_string(openCount) + " contas em aberto") + " até " +
           dayMonth(last)},
      {"missingIncome", missingIncome},
      {"categories", categoryRows(plan, month)},
      {"coming", std::move(comingKeys)},
  };
  json::object bills{
      {"title", "Contas de " + name},
      {"short", monthShort(month)},
      {"left", left},
      {"paid", roundCents(summary.paid)},
      {"pct", pct},
      {"openLine", (open.size() == 1 ? std::string("A conta em aberto")
                                     : "As " + std::to_string(open.size()) + " contas em aberto") +
                       " até " + dayMonth(last)},
      {"paidLine",
       paid.size() == 1 ? std::string("1 conta paga no mês") : std::to_string(paid.size()) + " contas pagas no mês"},
      {"reminderNote", reminderNote.empty() ? json::value(nullptr) : json::value(reminderNote)},
      {"open", withHeadings(plan, open)},
      {"paidCount", static_cast<std::int64_t>(paid.size())},
  };
  // The paid rows are built only on request; paidCount is always sent.
  if (paidRows) bills["paidList"] = withHeadings(plan, paid);
  // selected comes from selectedDay and is shared by the grid and the day list, so both show the
  // same day.
  return json::object{{"month", month},
                      {"current", month == current},
                      {"name", name},
                      {"overview", std::move(overview)},
                      {"bills", std::move(bills)},
                      {"calendarTitle", "Calendário de " + name},
                      {"grid", monthGrid(plan, month, selected)},
                      {"day", dayList(plan, month, selected)}};
}

}  // namespace lorva::views
