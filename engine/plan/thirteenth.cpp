/*
 * Computes the 13th salary of an income and keeps the document's 13th-salary income records in
 * step with it. thirteenthShares counts earned twelfths, and thirteenthSchedule turns them into a
 * total split into two parts, with the estimated deductions on the second. syncThirteenth calls
 * desiredFor for every regular income over this year and the next, then merges the wanted records
 * into the incomes list by id. Month keys are zero-padded "YYYY-MM" texts, so comparing them as
 * strings orders them by month.
 */
#include "engine/plan/thirteenth.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/js_regex.h"
#include "engine/core/money.h"
#include "engine/plan/incomes.h"

namespace lorva {
namespace {

// One slice of the progressive table: its rate applies to the part of the amount between the
// previous slice's ceiling and this one's.
struct Bracket {
  double ceiling;
  double rate;  // percent
};
// Must stay in ascending order, because inssFor takes each ceiling as the start of the next slice.
constexpr Bracket kInssBrackets[] = {{1518.00, 7.5}, {2793.88, 9}, {4190.83, 12}, {8157.41, 14}};

std::string monthKey(int year, int month) {
  char buf[16];
  // Zero-padded so keys compare as text in month order; callers keep the year to four digits
  // (checkYear, and the y > 9999 skip in syncThirteenth).
  std::snprintf(buf, sizeof buf, "%04d-%02d", year, month);
  return buf;
}

// The share of December's gross that the deductions whose names match pattern take; 0 without gross.
double deductionShare(const json::value& income, std::string_view december, const JsRegex& pattern) {
  double gross = grossFor(income, december);
  // The negated test also returns 0 for a NaN gross, so the division below never runs on zero or
  // NaN. For example, a December gross of 5,000.00 with matching deductions of 400 and 100 gives
  // 0.1.
  if (!(gross > 0)) return 0;
  double sum = 0;
  for (const json::value& d : json::getArray(income, "deductions")) {
    if (pattern.test(json::getText(d, "name"))) sum += deductionValue(income, december, d);
  }
  return sum / gross;
}

// A fixed-mode deduction in the same shape as an income's own deductions, with the given id, name
// and value.
json::object fixedDeduction(const std::string& id, const char* name, double value) {
  return json::object{{"id", id}, {"name", name}, {"mode", "fixed"}, {"value", value}};
}

// One entry of the schedule's parts list; its date is derived from the month key and the day by
// dateInMonth.
json::object part(int number, int year, int month, int day, double gross, json::array deductions) {
  std::string key = monthKey(year, month);
  json::object o;
  o["part"] = number;
  o["month"] = key;
  o["day"] = day;
  o["date"] = dateInMonth(key, static_cast<double>(day));
  o["gross"] = gross;
  o["deductions"] = std::move(deductions);
  return o;
}

// Generated 13th records carry a `thirteenth` object ({of, year, part}); its presence is all that
// separates them from regular incomes.
bool isThirteenthRecord(const json::value& income) { return json::field(income, "thirteenth") != nullptr; }

// Reads year or part from that object; -1 when missing, which never equals a real year or part
// number.
double thirteenthNumber(const json::value& income, std::string_view name) {
  return json::getNumber(json::getObject(income, "thirteenth"), name, -1);
}

// A record counts as received once its `received` object has any entry; syncThirteenth keeps such
// records as they are.
bool hasReceivedEntry(const json::value& income) { return !json::getObject(income, "received").empty(); }

bool activeIn(const json::value& income, std::string_view month) {
  return inMonthRange(month, json::getText(income, "start"), json::getText(income, "end"));
}

// What a received part 1 paid: its net override for its month, else its gross.
double recordedAmount(const json::value& record) {
  // The override is looked up under the record's own start month, since generated records span a
  // single month (start equals end).
  const json::value* net = json::field(json::getObject(record, "netOverrides"), json::getText(record, "start"));
  if (net && json::isNumber(*net)) return json::toNumber(*net);
  return json::getNumber(record, "gross");
}

// A wanted 13th record keyed by its generated id, so syncThirteenth can match it against the
// records already in the document.
struct Desired {
  std::string id;
  json::object record;
};

// The 13th records one income wants for one year (see syncThirteenth).
void desiredFor(const json::array& incomes, const json::value& income, int year, std::string_view currentMonth,
                std::vector<Desired>& out) {
  std::string december = monthKey(year, 12);
  std::string_view id = json::getText(income, "id");
  // Siblings are regular incomes with the same employment and hiredAt, the income itself included,
  // so a size above 1 means another income shares the admission.
  std::vector<const json::value*> siblings;
  for (const json::value& other : incomes) {
    if (other.is_object() && !isThirteenthRecord(other) &&
        json::getText(other, "employment") == json::getText(income, "employment") &&
        json::getText(other, "hiredAt") == json::getText(income, "hiredAt"))
      siblings.push_back(&other);
  }
  // A raise is recorded as a new income with the same admission: only the one still active in
  // December pays that year's 13th.
  if (siblings.size() > 1 && !activeIn(income, december)) return;

  // Looks for a received part 1 of this year: either the income's own, or one owned by a sibling
  // that stops before December. In the second case its amount still shapes this income's part 2,
  // but part 1 is not generated again here.
  const json::value* receivedFirst = nullptr;
  bool receivedByOther = false;
  for (const json::value& r : incomes) {
    if (!isThirteenthRecord(r) || thirteenthNumber(r, "year") != year || thirteenthNumber(r, "part") != 1 ||
        !hasReceivedEntry(r))
      continue;
    std::string_view of = json::getText(json::getObject(r, "thirteenth"), "of");
    if (of == id) {
      receivedFirst = &r;
      break;
    }
    auto sibling = std::find_if(siblings.begin(), siblings.end(),
                                [&](const json::value* s) { return json::getText(*s, "id") == of; });
    if (sibling != siblings.end() && !activeIn(**sibling, december)) {
      receivedFirst = &r;
      receivedByOther = true;
      break;
    }
  }
  std::optional<double> firstAmount;
  if (receivedFirst) firstAmount = recordedAmount(*receivedFirst);
  // Passing the received amount makes part 2 the total minus what was actually paid, not minus the
  // estimate.
  std::optional<json::object> schedule = thirteenthSchedule(income, year, firstAmount);
  if (!schedule) return;

  for (const json::value& p : json::getArray(*schedule, "parts")) {
    int number = static_cast<int>(json::getNumber(p, "part"));
    if (number == 1 && receivedByOther) continue;
    // For example, id "a" and part 2 give "13-a-{year}-2"; this id alone decides whether an
    // existing record is updated or a new one is added.
    std::string recordId = "13-" + std::string(id) + "-" + std::to_string(year) + "-" + std::to_string(number);
    std::string month(json::getText(p, "month"));
    // A part whose month has passed is kept only if a record with its id already exists, so
    // syncThirteenth updates it but never back-fills a past payment.
    if (month < currentMonth) {
      bool exists = std::any_of(incomes.begin(), incomes.end(),
                                [&](const json::value& r) { return json::getText(r, "id") == recordId; });
      if (!exists) continue;
    }
    // Incomes that share an id (a damaged document) must not yield the same record twice.
    if (std::any_of(out.begin(), out.end(), [&](const Desired& d) { return d.id == recordId; })) continue;
    // syncThirteenth copies only some of these fields onto existing records; overrides, received
    // and thirteenth take these values only on newly added records.
    json::object record;
    record["id"] = recordId;
    record["name"] = "13º salário " + std::to_string(year) + " · " + std::to_string(number) + "ª parcela";
    record["institutionId"] = json::getString(income, "institutionId");
    record["gross"] = json::getNumber(p, "gross");
    record["overrides"] = json::object();
    record["deductions"] = json::getArray(p, "deductions");
    record["payRule"] = "fixed";
    record["day"] = json::getNumber(p, "day");
    record["start"] = month;
    record["end"] = month;
    record["received"] = json::object();
    // of, year and part are what thirteenthNumber, the received-part search above and
    // syncThirteenth's year filter read back.
    record["thirteenth"] = json::object{{"of", id}, {"year", year}, {"part", number}};
    out.push_back({recordId, std::move(record)});
  }
}

}  // namespace

// Each slice charges its rate on the amount between the previous ceiling and min(amount, ceiling).
// For example, 2,000.00 gives 1,518.00 × 7.5% = 113.85 plus 482.00 × 9% = 43.38, for 157.23.
double inssFor(double amount) {
  double total = 0;
  double previous = 0;
  for (const Bracket& b : kInssBrackets) {
    // The negated comparison also stops at once for zero, negative or NaN amounts, which then give
    // 0.
    if (!(amount > previous)) break;
    total += (std::min(amount, b.ceiling) - previous) * b.rate / 100;
    previous = b.ceiling;
  }
  return roundCents(total);
}

bool hasThirteenth(const json::value& income) {
  std::string_view e = json::getText(income, "employment");
  return e == "clt" || e == "servidor" || e == "aposentado";
}

std::array<int, 2> thirteenthPayMonths(const json::value& income) {
  std::string_view employment = json::getText(income, "employment");
  const json::array& own = json::getArray(income, "thirteenthMonths");
  if (employment != "clt" && own.size() == 2) {
    std::array<int, 2> months{};
    bool valid = true;
    // Each entry must be a whole number from 1 to 12; once one fails, valid stays false and the
    // defaults below apply.
    for (size_t i = 0; i < 2; ++i) {
      double m = json::isNumber(own[i]) ? json::toNumber(own[i]) : 0;
      valid = valid && m >= 1 && m <= 12 && m == static_cast<int>(m);
      months[i] = valid ? static_cast<int>(m) : 0;
    }
    if (valid) {
      // Sorted so the earlier month is part 1, e.g. [12, 6] becomes [6, 12]. Two equal months
      // pass, and thirteenthSchedule then pays a single part unless a part 1 amount is given.
      std::sort(months.begin(), months.end());
      return months;
    }
  }
  if (employment == "aposentado") return {4, 5};
  return {11, 12};
}

int thirteenthShares(const json::value& income, int year, int upToMonth) {
  checkYear(year);
  std::string_view hiredAt = json::getText(income, "hiredAt");
  if (!hasThirteenth(income) || !isDateText(hiredAt)) return 0;
  // Text comparison against the last day of December: a hire after the year earns nothing.
  if (hiredAt > monthKey(year, 12) + "-31") return 0;
  std::string_view end = json::getText(income, "end");
  int last = std::clamp(upToMonth, 1, 12);
  int shares = 0;
  for (int m = 1; m <= last; ++m) {
    std::string month = monthKey(year, m);
    // end is a month key; the first month after it stops the count.
    if (!end.empty() && month > end) break;
    int days = daysInMonth(month);
    std::string lastDay = month + "-" + std::to_string(days);
    // Months that end before the hire day earn nothing.
    if (lastDay < hiredAt) continue;
    // In the hire month only the days from hiredAt on count. Hired on day 17 of a 31-day month
    // gives 31 − 17 + 1 = 15 days, a share; day 18 gives 14, no share.
    int worked = monthOf(hiredAt) == month ? days - std::stoi(std::string(hiredAt.substr(8, 2))) + 1 : days;
    if (worked >= 15) ++shares;
  }
  return shares;
}

std::optional<json::object> thirteenthSchedule(const json::value& income, int year,
                                               std::optional<double> firstPartAmount) {
  checkYear(year);
  std::string december = monthKey(year, 12);
  std::string_view end = json::getText(income, "end");
  if (!end.empty() && end < december) return std::nullopt;
  int shares = thirteenthShares(income, year);
  if (shares == 0) return std::nullopt;

  // For example, a December gross of 6,000.00 with 9 shares gives 6,000 × 9 / 12 = 4,500.00; every
  // later figure works from this total.
  double total = roundCents(grossFor(income, december) * shares / 12);

  // Static, so each pattern is built once across calls.
  static const JsRegex inssName(R"(\binss\b)", true);
  static const JsRegex pensionName(R"(rpps|\bpss\b|previd)", true);
  static const JsRegex taxName(R"(\birrf?\b|imposto de renda)", true);
  std::string idBase = "13-" + std::string(json::getText(income, "id")) + "-" + std::to_string(year);
  json::array deductions;
  double inss = 0;
  const json::array& own = json::getArray(income, "deductions");
  // INSS is recomputed on the 13th total with the progressive table, not scaled, and only when the
  // income already has a deduction whose name matches INSS.
  if (std::any_of(own.begin(), own.end(),
                  [](const json::value& d) { return inssName.test(json::getText(d, "name")); })) {
    inss = inssFor(total);
    deductions.push_back(fixedDeduction(idBase + "-inss", "INSS do 13º (estimado)", inss));
  }
  // Pension and income tax take the same share of the 13th that they take of December's gross. Tax
  // is applied after the 13th's INSS: a total of 4,500.00 gives INSS 439.60, and with a 0.1 share
  // the tax is (4,500.00 − 439.60) × 0.1 = 406.04.
  if (double share = deductionShare(income, december, pensionName); share > 0)
    deductions.push_back(fixedDeduction(idBase + "-prev", "Previdência do 13º (estimada)", roundCents(total * share)));
  if (double share = deductionShare(income, december, taxName); share > 0)
    deductions.push_back(fixedDeduction(idBase + "-ir", "IR do 13º (estimado)", roundCents((total - inss) * share)));

  auto [first, second] = thirteenthPayMonths(income);
  double firstGross = 0;
  if (firstPartAmount) {
    firstGross = *firstPartAmount;
  } else if (first != second) {
    // Part 1 is half of the twelfths earned by then; someone hired before the year has earned them all.
    bool hiredBefore = json::getText(income, "hiredAt") < monthKey(year, 1) + "-01";
    int earned = hiredBefore ? 12 : thirteenthShares(income, year, first);
    // Part 1 is the gross of the month before its own (never before January) times the earned
    // twelfths over 24. With 12 earned and a gross of 6,000.00, that is 6,000 × 12 / 24 =
    // 3,000.00.
    if (earned > 0) firstGross = roundCents(grossFor(income, monthKey(year, std::max(first - 1, 1))) * earned / 24);
  }

  json::array parts;
  // A zero part 1 (equal months, or nothing earned by then) is left out, and part 2 carries the
  // whole total. Part 1 falls on day 30 in November and on day 20 in any other month.
  if (firstGross > 0) parts.push_back(part(1, year, first, first == 11 ? 30 : 20, firstGross, {}));
  // Clamped at 0 when a received part 1 exceeded the total; all deductions ride on part 2.
  parts.push_back(part(2, year, second, 20, std::max(roundCents(total - firstGross), 0.0), std::move(deductions)));

  json::object out;
  out["year"] = year;
  out["shares"] = shares;
  out["total"] = total;
  out["parts"] = std::move(parts);
  return out;
}

std::optional<json::array> syncThirteenth(const json::value& document, std::string_view today) {
  std::string currentMonth = monthOf(today);
  // Only records of today's year and the next are managed; every other record is passed through
  // untouched.
  int year = std::stoi(currentMonth.substr(0, 4));
  const json::array& incomes = json::getArray(document, "incomes");

  std::vector<Desired> desired;
  for (int y : {year, year + 1}) {
    // Skipped so thirteenthSchedule's checkYear is never reached with a five-digit year.
    if (y > 9999) continue;
    for (const json::value& income : incomes) {
      if (income.is_object() && !isThirteenthRecord(income)) desiredFor(incomes, income, y, currentMonth, desired);
    }
  }
  auto findDesired = [&](std::string_view id) -> Desired* {
    for (Desired& d : desired) {
      if (d.id == id) return &d;
    }
    return nullptr;
  };

  bool changed = false;
  std::vector<bool> used(desired.size(), false);
  json::array out;
  for (const json::value& record : incomes) {
    double y = thirteenthNumber(record, "year");
    // Regular incomes, and 13th records of other years, are copied through as they are.
    if (!isThirteenthRecord(record) || (y != year && y != year + 1)) {
      out.push_back(record);
      continue;
    }
    Desired* want = findDesired(json::getText(record, "id"));
    if (!want) {
      // A 13th nobody owes any more goes, unless money was already marked as received on it.
      if (hasReceivedEntry(record)) out.push_back(record);
      else changed = true;
      continue;
    }
    // The pointer difference gives the index in desired, so the matched wanted record is not
    // appended again below.
    used[want - desired.data()] = true;
    // Received records are never edited, even when the wanted figures differ.
    if (hasReceivedEntry(record) || !record.is_object()) {
      out.push_back(record);
      continue;
    }
    json::object updated = record.get_object();
    // Only these fields are synced. Comparing their JSON text keeps an unchanged list from being
    // flagged, which is what lets the function return nothing.
    for (const char* name : {"name", "gross", "day", "payRule", "deductions", "start", "end", "institutionId"}) {
      const json::value& value = want->record.at(name);
      const json::value* current = updated.if_contains(name);
      if (!current || json::stringify(*current) != json::stringify(value)) {
        updated[name] = value;
        changed = true;
      }
    }
    out.push_back(std::move(updated));
  }
  // Wanted records with no match are appended after the existing list.
  for (size_t i = 0; i < desired.size(); ++i) {
    if (used[i]) continue;
    out.push_back(desired[i].record);
    changed = true;
  }
  if (!changed) return std::nullopt;
  return out;
}

}  // namespace lorva
