/*
 * Derives a card's billing cycle and maps dates to its invoices. Reported bank invoices come
 * first: the closing and due days are voted over the newest six, and the month offset is taken
 * from the latest invoice. Without them the announced statement is used, and without that the days
 * typed on a manual card. The resulting CardCycle is then queried by due date, month or charge
 * date. Bank invoices and the announced statement take precedence over the day-based reckoning
 * wherever they cover the date asked for.
 */
#include "engine/plan/card_cycle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"

namespace lorva {
namespace {

// Days of the month lie on a 31-day circle: days 30 and 1 are min(29, 2) = 2 apart.
int circularDistance(int a, int b) {
  int d = std::abs(a - b);
  return std::min(d, 31 - d);
}

int dayField(const json::object& card, std::string_view key) {
  const json::value* v = json::field(card, key);
  if (!v || !json::isNumber(*v)) return 0;
  double d = json::toNumber(*v);
  // 10.6 gives 11; 0.4 rounds to 0 and yields 0; 40 gives 31.
  if (!std::isfinite(d) || mathRound(d) < 1) return 0;
  return static_cast<int>(std::min(31.0, mathRound(d)));
}

std::vector<BankBill> bankBills(const json::object& card) {
  std::vector<BankBill> bills;
  for (const json::value& v : json::getArray(card, "bills")) {
    if (!v.is_object()) continue;
    const json::object& b = v.get_object();
    std::string_view dueDate = json::getText(b, "dueDate"), closeDate = json::getText(b, "closeDate");
    // An invoice missing either date is skipped. stable_sort keeps the stored order among equal
    // close dates.
    if (!isDateText(dueDate) || !isDateText(closeDate)) continue;
    BankBill bill;
    bill.record = b;
    bill.dueDate = dueDate;
    bill.closeDate = closeDate;
    bill.total = json::getNumber(b, "total");
    const json::value* minimum = json::field(b, "minimum");
    bill.zeroMinimum = minimum && json::isNumber(*minimum) && json::toNumber(*minimum) == 0;
    bill.paid = json::getNumber(b, "paid");
    const json::value* payments = json::field(b, "payments");
    bill.listsPayments = payments && payments->is_array();
    bills.push_back(std::move(bill));
  }
  std::stable_sort(bills.begin(), bills.end(),
                   [](const BankBill& a, const BankBill& b) { return a.closeDate < b.closeDate; });
  return bills;
}

}  // namespace

// Reads characters 8 and 9, so the text must be at least ten characters long.
int dayOf(std::string_view date) { return (date[8] - '0') * 10 + (date[9] - '0'); }

CardDays cardDays(const json::object& card) { return CardDays{dayField(card, "closingDay"), dayField(card, "dueDay")}; }

std::string cycleMonth(std::string_view date, int referenceDay) {
  requireDate(date);
  std::string month = monthOf(date);
  int d = dayOf(date);
  // Example: a date on the 28th with reference day 5 is 23 past it, so it belongs to the next
  // month. A date on the 2nd with reference day 30 is 28 before it, so it belongs to the previous
  // month.
  if (d - referenceDay > 15) return addMonths(month, 1);
  if (referenceDay - d > 15) return addMonths(month, -1);
  return month;
}

int commonDay(const std::vector<int>& days, int fallback) {
  size_t n = std::min<size_t>(days.size(), 6);
  if (n == 0) return fallback;
  int best = days[0];
  int bestSupport = -1;
  for (size_t i = 0; i < n; ++i) {
    int support = 0;
    for (size_t j = 0; j < n; ++j)
      if (circularDistance(days[i], days[j]) <= 1) ++support;
    // The strict `>` keeps the earlier day on a tie. Example: [10, 11, 12] gives support 2, 3 and
    // 2, so 11 wins.
    if (support > bestSupport) {
      bestSupport = support;
      best = days[i];
    }
  }
  return best;
}

std::optional<CardCycle> cardCycle(const json::value& card) {
  if (!card.is_object()) return std::nullopt;
  return cardCycleOf(card.get_object());
}

std::optional<CardCycle> cardCycleOf(const json::object& card) {
  if (json::getText(card, "kind") != "card") return std::nullopt;
  CardCycle cycle;
  cycle.bills = bankBills(card);
  std::string announcedClose(json::getText(card, "billCloseDate"));
  std::string announcedDue(json::getText(card, "billDueDate"));
  if (isDateText(announcedClose) && isDateText(announcedDue) && announcedDue >= announcedClose &&
      (cycle.bills.empty() || announcedClose > cycle.bills.back().closeDate)) {
    cycle.next = AnnouncedStatement{announcedClose, announcedDue};
  }
  if (!cycle.bills.empty()) {
    std::vector<int> closeDays, dueDays;
    // Days are collected newest first, so commonDay's six-day limit weighs the latest invoices.
    for (auto it = cycle.bills.rbegin(); it != cycle.bills.rend(); ++it) {
      closeDays.push_back(dayOf(it->closeDate));
      dueDays.push_back(dayOf(it->dueDate));
    }
    cycle.closeDay = commonDay(closeDays, closeDays[0]);
    cycle.dueDay = commonDay(dueDays, dueDays[0]);
    const BankBill& latest = cycle.bills.back();
    cycle.offset = std::max(
        0, monthsBetween(cycleMonth(latest.closeDate, cycle.closeDay), cycleMonth(latest.dueDate, cycle.dueDay)));
    return cycle;
  }
  if (cycle.next) {
    cycle.closeDay = dayOf(cycle.next->closeDate);
    cycle.dueDay = dayOf(cycle.next->dueDate);
    cycle.offset = std::max(0, monthsBetween(monthOf(cycle.next->closeDate), monthOf(cycle.next->dueDate)));
    return cycle;
  }
  CardDays days = cardDays(card);
  // A linked card (with `externalId`) that has no bank data has no cycle; a manual card needs at
  // least one typed day.
  if (json::hasText(card, "externalId") || (days.closing == 0 && days.due == 0)) return std::nullopt;
  cycle.dueDay = days.due ? days.due : kDefaultDueDay;
  // Example: due day 10 with no closing day gives close day 3 and offset 0. Due day 5 gives close
  // day 29 and offset 1, so the invoice is due the month after it closes.
  cycle.closeDay = days.closing ? days.closing : (cycle.dueDay > 7 ? cycle.dueDay - 7 : cycle.dueDay + 24);
  cycle.offset = cycle.dueDay > cycle.closeDay ? 0 : 1;
  return cycle;
}

json::value cycleToJson(const CardCycle& cycle) {
  json::array bills;
  for (const BankBill& b : cycle.bills) bills.emplace_back(b.record);
  json::object out{
      {"closeDay", cycle.closeDay}, {"dueDay", cycle.dueDay}, {"offset", cycle.offset}, {"bills", std::move(bills)}};
  if (cycle.next) out["next"] = json::object{{"closeDate", cycle.next->closeDate}, {"dueDate", cycle.next->dueDate}};
  return out;
}

std::string invoiceDueForMonth(const CardCycle& cycle, std::string_view month) {
  for (const BankBill& b : cycle.bills)
    if (cycleMonth(b.dueDate, cycle.dueDay) == month) return b.dueDate;
  if (cycle.next && cycleMonth(cycle.next->dueDate, cycle.dueDay) == month) return cycle.next->dueDate;
  return dateInMonth(month, static_cast<double>(cycle.dueDay));
}

CardCycle cycleFromJson(const json::object& in) {
  CardCycle cycle;
  auto day = [&](std::string_view key) {
    // The NAN default makes a missing key fail the range check.
    double d = json::getNumber(in, key, NAN);
    if (!(d >= 1 && d <= 31) || d != std::floor(d))
      throw UserError("O ciclo precisa de \"" + std::string(key) + "\" entre 1 e 31.", "cycle");
    return static_cast<int>(d);
  };
  cycle.closeDay = day("closeDay");
  cycle.dueDay = day("dueDay");
  double offset = json::getNumber(in, "offset", 0);
  if (!(offset >= 0 && offset <= 12) || offset != std::floor(offset))
    throw UserError("O ciclo precisa de \"offset\" entre 0 e 12.", "cycle");
  cycle.offset = static_cast<int>(offset);
  cycle.bills = bankBills(in);
  const json::object& next = json::getObject(in, "next");
  std::string close(json::getText(next, "closeDate")), due(json::getText(next, "dueDate"));
  // A `next` missing either date is ignored.
  if (isDateText(close) && isDateText(due)) cycle.next = AnnouncedStatement{close, due};
  return cycle;
}

const BankBill* bankInvoiceFor(const CardCycle& cycle, std::string_view due) {
  for (const BankBill& b : cycle.bills)
    if (b.dueDate == due) return &b;
  std::string month = cycleMonth(due, cycle.dueDay);
  for (const BankBill& b : cycle.bills)
    if (cycleMonth(b.dueDate, cycle.dueDay) == month) return &b;
  return nullptr;
}

std::string invoiceCloseDate(const CardCycle& cycle, std::string_view due) {
  if (const BankBill* b = bankInvoiceFor(cycle, due)) return b->closeDate;
  if (cycle.next && cycle.next->dueDate == due) return cycle.next->closeDate;
  // Fallback: the close day in the month `offset` months before the due's cycle month.
  return dateInMonth(addMonths(cycleMonth(due, cycle.dueDay), -cycle.offset), static_cast<double>(cycle.closeDay));
}

std::string invoiceDueForDate(const CardCycle& cycle, std::string_view date) {
  requireDate(date);
  for (const BankBill& b : cycle.bills) {
    // Bills are sorted, so this finds the first bill closing on or after the date. If that bill
    // closes more than 31 days later, later bills close later still, so the search stops.
    if (b.closeDate < date) continue;
    if (daysBetween(date, b.closeDate) <= 31) return b.dueDate;
    break;
  }
  if (cycle.next && date <= cycle.next->closeDate) {
    // A charge after the last reported close joins the announced statement. When there are no
    // bills, a charge in the month before the announced close joins it.
    std::string after = cycle.bills.empty() ? addMonthsToDate(cycle.next->closeDate, -1) : cycle.bills.back().closeDate;
    if (date > after) return cycle.next->dueDate;
  }
  std::string month = monthOf(date);
  // Example: with close day 3, a charge on the 5th joins the invoice closing next month, which is
  // due `offset` months after that.
  if (date > dateInMonth(month, static_cast<double>(cycle.closeDay))) month = addMonths(month, 1);
  return invoiceDueForMonth(cycle, addMonths(month, cycle.offset));
}

std::optional<std::string> invoiceDueForDate(const json::value& card, std::string_view date) {
  std::optional<CardCycle> cycle = cardCycle(card);
  if (!cycle) return std::nullopt;
  return invoiceDueForDate(*cycle, date);
}

std::vector<std::string> invoiceDuesInMonth(const CardCycle& cycle, std::string_view month) {
  std::vector<std::string> dues;
  // Neighbouring months are checked because cycleMonth can put a due date in an adjacent calendar
  // month. Only due dates that fall in `month` are kept, and duplicates are dropped.
  for (int k = -1; k <= 1; ++k) {
    std::string due = invoiceDueForMonth(cycle, addMonths(month, k));
    if (monthOf(due) == month && std::find(dues.begin(), dues.end(), due) == dues.end()) dues.push_back(due);
  }
  std::sort(dues.begin(), dues.end());
  return dues;
}

}  // namespace lorva
