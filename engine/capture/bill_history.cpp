/*
 * Keeps a bill's price history as {from, amount} entries and funnels every change through
 * setHistory. setHistory sorts the entries and collapses runs of equal amounts. It then writes
 * either a priceHistory of two or more entries, with the bill's amount equal to the newest, or no
 * priceHistory at all. Readers take the stored list or, without one, a single entry built from
 * start and amount. The hand edits read through a json::value built from the bill and write into
 * the bill object.
 */
#include "engine/capture/bill_history.h"

#include <algorithm>
#include <cmath>

#include "engine/core/dates.h"
#include "engine/core/money.h"

namespace lorva {
namespace {

// Amounts within 0.004 count as equal. That is under half a cent, so amounts a whole cent apart
// never merge.
constexpr double kSameAmount = 0.004;

bool sameAmount(double a, double b) { return std::abs(a - b) <= kSameAmount; }

// Months are "YYYY-MM" text, so text order is month order; the stable sort keeps entries of the
// same month in their given order.
void sortByFrom(std::vector<PriceEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const PriceEntry& a, const PriceEntry& b) { return a.from < b.from; });
}

}  // namespace

std::vector<PriceEntry> priceEntries(const json::value& bill) {
  std::vector<PriceEntry> out;
  for (const json::value& entry : json::getArray(bill, "priceHistory")) {
    std::string from = json::getString(entry, "from");
    const json::value* amount = json::field(entry, "amount");
    if (!isMonthText(from) || !amount || !json::isNumber(*amount)) continue;
    double value = json::toNumber(*amount);
    // Entries without a month, or with a non-number or non-finite amount, are skipped.
    if (std::isfinite(value)) out.push_back({std::move(from), value});
  }
  return out;
}

std::vector<PriceEntry> historyOrSingle(const json::value& bill) {
  std::vector<PriceEntry> entries = priceEntries(bill);
  if (entries.empty()) entries.push_back({json::getString(bill, "start"), json::getNumber(bill, "amount")});
  return entries;
}

void setHistory(json::object& bill, std::vector<PriceEntry> entries, std::optional<double> newestAmount) {
  // Example: A 100, B 100.003, C 120 keep A 100 and C 120, the first of each run surviving, and
  // amount becomes 120. Equal entries collapse to one: priceHistory goes and amount takes that
  // value. An empty list only removes priceHistory.
  sortByFrom(entries);
  if (!entries.empty() && newestAmount && *newestAmount > 0) entries.back().amount = *newestAmount;
  std::vector<PriceEntry> kept;
  for (PriceEntry& e : entries)
    if (kept.empty() || !sameAmount(kept.back().amount, e.amount)) kept.push_back(std::move(e));
  if (kept.size() > 1) {
    json::array list;
    for (const PriceEntry& e : kept) list.push_back(json::object{{"from", e.from}, {"amount", roundCents(e.amount)}});
    bill["priceHistory"] = std::move(list);
    bill["amount"] = roundCents(kept.back().amount);
    return;
  }
  json::removeMember(bill, "priceHistory");
  if (kept.size() == 1) bill["amount"] = roundCents(kept.front().amount);
}

bool priceChangePending(const json::value& working, const json::value* stored, bool amountEdited,
                        double amountAtOpening, std::string_view currentMonth) {
  // It is no change for a new bill, an unedited amount, a one-month bill, or an amount back within
  // 0.004 of the opening. Only a bill whose stored start is before this month can have one.
  if (!stored || !amountEdited) return false;
  if (json::getText(working, "recurrence") == "once") return false;
  if (std::abs(json::getNumber(working, "amount") - amountAtOpening) <= kSameAmount) return false;
  return json::getText(*stored, "start") < currentMonth;
}

void applyPriceChange(json::object& bill, const json::value& stored, double amountAtOpening, PriceChange mode,
                      std::string_view from) {
  double amount = json::getNumber(bill, "amount");
  std::vector<PriceEntry> entries = priceEntries(stored);
  if (entries.empty()) entries.push_back({json::getString(stored, "start"), amountAtOpening});
  sortByFrom(entries);
  std::string start = json::getString(bill, "start");
  // Example: stored S 100, M 110 and new amount 130. Correção gives S 100, M 130. Reajuste from F
  // after M gives S 100, M 110, F 130; from M itself M gives way, leaving S 100, M 130.
  if (mode == PriceChange::Correcao) {
    if (entries.size() == 1) {
      json::removeMember(bill, "priceHistory");
      return;
    }
    entries.back().amount = amount;
    setHistory(bill, std::move(entries));
    return;
  }
  if (from <= start) {
    json::removeMember(bill, "priceHistory");
    return;
  }
  std::erase_if(entries, [&](const PriceEntry& e) { return e.from >= from; });
  entries.push_back({std::string(from), amount});
  setHistory(bill, std::move(entries));
}

std::string defaultChangeFrom(const json::value& bill, std::string_view currentMonth) {
  const json::value* mark = json::field(json::getObject(bill, "paid"), currentMonth);
  // A mark counts as paid unless it is null or false; a paid current month pushes the default to
  // the next month.
  bool paid = mark && !mark->is_null() && !(mark->is_bool() && !mark->get_bool());
  return paid ? addMonths(currentMonth, 1) : std::string(currentMonth);
}

void addPriceEntry(json::object& bill, std::string_view from, double amount) {
  json::value view(bill);
  std::vector<PriceEntry> entries = historyOrSingle(view);
  // The same month is replaced, not duplicated, and an earlier month also becomes the start;
  // setHistory may then drop the new entry if it equals the one before it.
  std::erase_if(entries, [&](const PriceEntry& e) { return e.from == from; });
  entries.push_back({std::string(from), amount});
  if (from < json::getText(view, "start")) bill["start"] = from;
  setHistory(bill, std::move(entries));
}

bool removePricePeriod(json::object& bill, std::string_view from) {
  json::value view(bill);
  std::vector<PriceEntry> entries = historyOrSingle(view);
  sortByFrom(entries);
  // Fewer than two periods, or no period at `from`, returns false with the bill untouched.
  if (entries.size() < 2) return false;
  auto at = std::find_if(entries.begin(), entries.end(), [&](const PriceEntry& e) { return e.from == from; });
  if (at == entries.end()) return false;
  bool first = at == entries.begin();
  entries.erase(at);
  if (first) bill["start"] = entries.front().from;
  setHistory(bill, std::move(entries));
  return true;
}

void moveBillStart(json::object& bill, std::string_view start) {
  json::value view(bill);
  std::vector<PriceEntry> entries = priceEntries(view);
  bill["start"] = start;
  if (entries.empty()) return;
  sortByFrom(entries);
  // The entry in force at the new start: the latest not after it, else the earliest.
  size_t inForce = 0;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].from <= start) inForce = i;
  // Example: entries A 100, C 120, E 150. A new start D between C and E keeps D 120, E 150. A
  // start before A gives start 100, C 120, E 150. A start after E leaves only 150, so priceHistory
  // goes.
  std::vector<PriceEntry> kept{{std::string(start), entries[inForce].amount}};
  for (size_t i = inForce + 1; i < entries.size(); ++i)
    if (entries[i].from > start) kept.push_back(entries[i]);
  setHistory(bill, std::move(kept));
}

json::array pricePeriods(const json::value& bill) {
  std::vector<PriceEntry> entries = historyOrSingle(bill);
  sortByFrom(entries);
  std::string end = json::getString(bill, "end");
  if (json::getText(bill, "recurrence") == "once") end = json::getString(bill, "start");
  json::array out;
  // Walks from the newest entry down. The newest period ends at the bill's end, or at the start
  // for a one-month bill. An entry whose month is not valid, which can happen with the single
  // entry built from a bad start, is left out.
  for (size_t i = entries.size(); i-- > 0;) {
    const PriceEntry& e = entries[i];
    std::string to = i + 1 < entries.size() ? addMonths(entries[i + 1].from, -1) : end;
    if (!isMonthText(e.from)) continue;
    std::string label = to.empty()     ? "Desde " + monthShort(e.from)
                        : to == e.from ? "Só " + monthShort(e.from)
                                       : monthShort(e.from) + " a " + monthShort(to);
    out.push_back(json::object{{"from", e.from},
                               {"to", to.empty() ? json::value(nullptr) : json::value(to)},
                               {"label", label},
                               {"amount", roundCents(e.amount)}});
  }
  return out;
}

}  // namespace lorva
