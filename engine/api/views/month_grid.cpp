// The month grid and the day list shared by the month page and the calendar.
#include <algorithm>

#include "engine/api/views/payable_view.h"
#include "engine/api/views/texts.h"
#include "engine/api/views/views.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/plan/incomes.h"

namespace lorva::views {
namespace {

// Grid marks and the default day take only payables with a fixed day that are neither envelopes
// nor reminders. dayList below also lists reminders, but still skips envelopes.
bool onGrid(const Payable& p) { return p.hasFixedDay() && !p.envelope && !p.reminder; }

std::string initialOf(std::string_view name) {
  // An empty name gives "?", so an income mark always has a character to show.
  if (name.empty()) return "?";
  // The first character, whole (UTF-8), upper-cased when it is a plain letter.
  size_t len = 1;
  unsigned char c = static_cast<unsigned char>(name[0]);
  // The lead byte gives the UTF-8 length: 0xF0 and above means four bytes, 0xE0 three, 0xC0 two,
  // anything lower one. substr stops at the end of a shorter name.
  if (c >= 0xF0) len = 4;
  else if (c >= 0xE0) len = 3;
  else if (c >= 0xC0) len = 2;
  std::string first(name.substr(0, len));
  // Only a one-byte a–z is upper-cased, so "ana" gives "A" while a two-byte letter such as "é"
  // comes back unchanged.
  if (first.size() == 1 && first[0] >= 'a' && first[0] <= 'z') first[0] = static_cast<char>(first[0] - 'a' + 'A');
  return first;
}

}  // namespace

// Picks the day the month page opens on. That is a picked date of ten characters inside the month;
// else today, when the month is the current one; else the first unpaid grid payable in the order
// plan.grouped lists them; else the 1st.
std::string selectedDay(MonthPlan& plan, const std::string& month, const std::optional<std::string>& picked) {
  if (picked && picked->size() == 10 && monthOf(*picked) == month) {
    // Called only for its check: dayNumber throws on a malformed date, so a ten-character text
    // that is not a date is refused instead of selected.
    dayNumber(*picked);
    return *picked;
  }
  if (monthOf(plan.today()) == month) return plan.today();
  for (const Payable& p : plan.grouped(month))
    if (!p.paid && onGrid(p)) return p.dueDate;
  return month + "-01";
}

json::object monthGrid(MonthPlan& plan, const std::string& month, const std::string& selected) {
  const std::string& today = plan.today();
  // Incomes (the planned ones plus the extra income transactions of the month) are worked out once
  // for the whole month and then matched to each day by exact date text.
  json::array incomes = monthIncomeEntries(
      plan.document(), extraIncomeTransactions(plan.transactions(), plan.liveLinks(), month, today), month);
  json::array days;
  int n = daysInMonth(month);
  for (int d = 1; d <= n; ++d) {
    std::string date = dateInMonth(month, static_cast<double>(d));
    json::array marks;
    int count = 0;
    for (const Payable& p : plan.grouped(month)) {
      if (!onGrid(p) || p.dueDate != date) continue;
      // count keeps rising past three, so the label and "count" report every item while marks
      // holds at most three. Payables take the slots before incomes. Example: four payables and
      // one income on one day give three payable marks and count 5.
      if (++count > 3) continue;
      json::object m = markOf(plan.document(), p.institutionId, p.categoryId, p.icon, p.color);
      m["faded"] = p.paid;
      m["name"] = p.name;
      marks.push_back(std::move(m));
    }
    for (const json::value& inc : incomes) {
      if (json::getText(inc, "date") != date) continue;
      if (++count > 3) continue;
      marks.push_back(json::object{{"kind", "income"},
                                   {"initial", initialOf(json::getText(inc, "name"))},
                                   {"faded", json::isTrue(inc, "received")},
                                   {"name", json::getText(inc, "name")}});
    }
    // The phone grid shows the first payable, else the first income; the wide one a second mark too.
    std::string label = longDate(date);
    // Example: count 2 adds ", 2 itens" and count 1 adds ", 1 item"; a day with nothing keeps the
    // bare long date.
    if (count > 0) label += ", " + std::to_string(count) + std::string(plural(count, " item", " itens"));
    if (date == today) label += ", hoje";
    days.push_back(json::object{{"date", date},
                                {"day", d},
                                {"past", date < today},
                                {"today", date == today},
                                {"selected", date == selected},
                                {"label", label},
                                {"count", count},
                                {"marks", std::move(marks)}});
  }
  // "lead" is weekdayOf of the 1st, the number of blank cells before day 1. weekdays starts on
  // Sunday to match weekdayOf, which indexes the domingo-first table in texts.cpp.
  return json::object{{"weekdays", json::array{"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SÁB"}},
                      {"lead", weekdayOf(month + "-01")},
                      {"days", std::move(days)}};
}

// The detail list for one date: its incomes with value and received state, then every payable with
// a fixed day on that date that is not an envelope, reminders included.
json::object dayList(MonthPlan& plan, const std::string& month, const std::string& date) {
  const std::string& today = plan.today();
  json::array incomes;
  for (const json::value& inc : monthIncomeEntries(
           plan.document(), extraIncomeTransactions(plan.transactions(), plan.liveLinks(), month, today), month)) {
    if (json::getText(inc, "date") != date) continue;
    bool received = json::isTrue(inc, "received");
    incomes.push_back(json::object{{"name", json::getText(inc, "name")},
                                   {"initial", initialOf(json::getText(inc, "name"))},
                                   {"value", roundCents(json::getNumber(inc, "value"))},
                                   {"received", received},
                                   {"statusText", received ? "Recebido" : "A receber"}});
  }
  json::array payables;
  int count = 0;
  for (const Payable& p : plan.grouped(month)) {
    if (!p.hasFixedDay() || p.envelope || p.dueDate != date) continue;
    json::object v = payableView(plan, p);
    std::string_view kind = v["status"].as_object()["kind"].as_string();
    // Precedence: paid first, then reminder, then the status kind "auto" from payableView, else
    // "Em aberto".
    v["dayStatus"] = p.paid ? "Paga" : p.reminder ? "Lembrete" : kind == "auto" ? "Automático" : "Em aberto";
    // Reminders are listed but not counted. A day holding only a reminder therefore reads "Nenhuma
    // conta neste dia" and is still not empty.
    if (!p.reminder) ++count;
    payables.push_back(std::move(v));
  }
  json::value next = nullptr;
  // Only a day with nothing listed looks ahead. next is the first unpaid grid payable dated after
  // `date`, in plan.grouped order, and stays null when there is none.
  if (payables.empty() && incomes.empty()) {
    for (const Payable& p : plan.grouped(month)) {
      if (p.paid || !onGrid(p) || p.dueDate <= date) continue;
      next = json::object{
          {"date", p.dueDate},
          {"label", "Próxima conta: " + p.name + ", " + weekdayName(p.dueDate) + ", " + dayMonth(p.dueDate)}};
      break;
    }
  }
  std::string heading = longDate(date);
  if (date == today) heading += " · hoje";
  std::string countText =
      count == 0 ? "Nenhuma conta neste dia"
                 : std::to_string(count) + " " + std::string(plural(count, "conta neste dia", "contas neste dia"));
  bool empty = payables.empty() && incomes.empty();
  return json::object{{"date", date},
                      {"heading", heading},
                      {"countText", countText},
                      {"incomes", std::move(incomes)},
                      {"payables", std::move(payables)},
                      {"empty", empty},
                      {"next", std::move(next)}};
}

}  // namespace lorva::views
