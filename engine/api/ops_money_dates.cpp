// Operations over money, dates, holidays and text: thin wrappers that check the arguments and call
// the pure functions of engine/core.
#include <cmath>

#include "engine/api/args.h"
#include "engine/api/integer_args.h"
#include "engine/api/op_groups.h"
#include "engine/core/dates.h"
#include "engine/core/holidays.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/runtime/engine.h"

namespace lorva::api {
namespace {

// Bound for the month offset `n` of addMonths and addMonthsToDate: 12 × 10000 = 120000 months
// either way, checked by argInteger before the core function sees it.
constexpr int kMaxMonthOffset = 12 * 10000;
// Bound for the day offset `n` of addDays: 366 × 10000 = 3660000 days either way. Using 366 lets
// the bound cover ten thousand years even if every year were a leap year.
constexpr int kMaxDayOffset = 366 * 10000;
// Bound, in both signs, for the `n` of nthBusinessDay.
constexpr int kMaxCount = 1000000;

// A number to display: JSON has no NaN or infinity (JavaScript writes them as null), so null is
// shown as the formatters show a non-finite value.
double shownNumber(const json::object& args, std::string_view name) {
  // The null case is handled before argNumber, so a JSON null reaches the formatter as NaN instead
  // of going through argNumber's own checks.
  if (argValue(args, name).is_null()) return NAN;
  return argNumber(args, name);
}

// Wraps a string in a JSON string value. Every text answer in this file goes through it.
json::value text(std::string_view s) { return json::value(s); }

// Builds a JSON array of strings in the input order; an empty list gives an empty array.
json::value texts(const std::vector<std::string>& items) {
  json::array out;
  for (const std::string& item : items) out.emplace_back(item);
  return out;
}

// Optional month: an absent or empty text gives "", and any other text is checked as a month by
// argMonth on the same argument.
std::string optMonth(const json::object& args, std::string_view name) {
  std::optional<std::string> text = optText(args, name);
  if (!text || text->empty()) return "";
  return argMonth(args, name);
}

// Year argument of the holiday operations, limited to 1..9999.
int argYear(const json::object& args) { return argInteger(args, "year", 1, 9999); }

void registerMoneyOps(Registry& r) {
  // Uses argNumber, not shownNumber, so only the formatters below accept a null `x`.
  r.addPure("roundCents", {"x"},
            [](Engine&, const json::object& a) -> json::value { return roundCents(argNumber(a, "x")); });
  r.addPure("formatMoney", {"x"},
            [](Engine&, const json::object& a) -> json::value { return text(formatMoney(shownNumber(a, "x"))); });
  r.addPure("formatMoneyCompact", {"x"}, [](Engine&, const json::object& a) -> json::value {
    return text(formatMoneyCompact(shownNumber(a, "x")));
  });
  // `digits` may be absent, which gives 1 digit; when given it must be an integer in 0..20.
  r.addPure("formatPercent", {"x", "digits"}, [](Engine&, const json::object& a) -> json::value {
    return text(formatPercent(shownNumber(a, "x"), optInteger(a, "digits", 0, 20).value_or(1)));
  });
  r.addPure("parseMoney", {"text"},
            [](Engine&, const json::object& a) -> json::value { return parseMoney(argText(a, "text")); });
  r.addPure("newId", {}, [](Engine&, const json::object&) -> json::value { return text(newId()); });
}

void registerDateOps(Registry& r) {
  // The engine's clock supplies today and the current month; no argument is read.
  r.addPure("todayIso", {}, [](Engine& e, const json::object&) -> json::value { return text(e.clock().todayIso()); });
  r.addPure("currentMonth", {},
            [](Engine& e, const json::object&) -> json::value { return text(e.clock().currentMonth()); });
  r.addPure("monthOf", {"date"},
            [](Engine&, const json::object& a) -> json::value { return text(monthOf(argText(a, "date"))); });
  // `n` is limited to ±kMaxMonthOffset, so for example n = 120001 is refused before addMonths
  // runs.
  r.addPure("addMonths", {"month", "n"}, [](Engine&, const json::object& a) -> json::value {
    return text(addMonths(argMonth(a, "month"), argInteger(a, "n", -kMaxMonthOffset, kMaxMonthOffset)));
  });
  r.addPure("monthsBetween", {"a", "b"}, [](Engine&, const json::object& a) -> json::value {
    return monthsBetween(argMonth(a, "a"), argMonth(a, "b"));
  });
  r.addPure("daysInMonth", {"month"},
            [](Engine&, const json::object& a) -> json::value { return daysInMonth(argMonth(a, "month")); });
  r.addPure("dateInMonth", {"month", "day"}, [](Engine&, const json::object& a) -> json::value {
    // The raw "day" value goes to dateInMonth as a pointer, which is null when the argument is
    // absent; it is not checked here.
    return text(dateInMonth(argMonth(a, "month"), a.if_contains("day")));
  });
  r.addPure("addMonthsToDate", {"date", "n"}, [](Engine&, const json::object& a) -> json::value {
    return text(addMonthsToDate(argDate(a, "date"), argInteger(a, "n", -kMaxMonthOffset, kMaxMonthOffset)));
  });
  r.addPure("addDays", {"date", "n"}, [](Engine&, const json::object& a) -> json::value {
    return text(addDays(argDate(a, "date"), argInteger(a, "n", -kMaxDayOffset, kMaxDayOffset)));
  });
  r.addPure("daysBetween", {"a", "b"}, [](Engine&, const json::object& a) -> json::value {
    return daysBetween(argDate(a, "a"), argDate(a, "b"));
  });
  r.addPure("weekdayOf", {"date"},
            [](Engine&, const json::object& a) -> json::value { return weekdayOf(argDate(a, "date")); });
  r.addPure("monthLabel", {"month"},
            [](Engine&, const json::object& a) -> json::value { return text(monthLabel(argMonth(a, "month"))); });
  r.addPure("monthTitle", {"month"},
            [](Engine&, const json::object& a) -> json::value { return text(monthTitle(argMonth(a, "month"))); });
  r.addPure("monthShort", {"month"},
            [](Engine&, const json::object& a) -> json::value { return text(monthShort(argMonth(a, "month"))); });
  r.addPure("formatDate", {"date"},
            [](Engine&, const json::object& a) -> json::value { return text(formatDate(argDate(a, "date"))); });
  r.addPure("formatDayMonth", {"date"},
            [](Engine&, const json::object& a) -> json::value { return text(formatDayMonth(argDate(a, "date"))); });
  r.addPure("inMonthRange", {"month", "start", "end"}, [](Engine&, const json::object& a) -> json::value {
    // `end` goes through optMonth, so an absent or empty end reaches inMonthRange as "".
    return inMonthRange(argMonth(a, "month"), argMonth(a, "start"), optMonth(a, "end"));
  });
  r.addPure("isFarAhead", {"date", "today"}, [](Engine& e, const json::object& a) -> json::value {
    // `today` is used only when optText finds text there, and that text must then pass as a date;
    // otherwise the engine's clock gives today.
    std::string today = optText(a, "today") ? argDate(a, "today") : e.clock().todayIso();
    return isFarAhead(argDate(a, "date"), today);
  });
}

void registerHolidayOps(Registry& r) {
  r.addPure("easterDate", {"year"},
            [](Engine&, const json::object& a) -> json::value { return text(easterDate(argYear(a))); });
  r.addPure("nationalHolidays", {"year"},
            [](Engine&, const json::object& a) -> json::value { return texts(nationalHolidays(argYear(a))); });
  r.addPure("holidaysWithOptional", {"year"},
            [](Engine&, const json::object& a) -> json::value { return texts(holidaysWithOptional(argYear(a))); });
  // `n` may be negative, within ±kMaxCount. `countSaturday` defaults to true when absent.
  r.addPure("nthBusinessDay", {"month", "n", "countSaturday"}, [](Engine&, const json::object& a) -> json::value {
    return text(nthBusinessDay(argMonth(a, "month"), argInteger(a, "n", -kMaxCount, kMaxCount),
                               optBool(a, "countSaturday", true)));
  });
}

}  // namespace

// Registers the money, date and holiday groups on the one registry, in that order. foldText is
// registered here directly rather than in a group.
void registerMoneyDateOps(Registry& r) {
  registerMoneyOps(r);
  registerDateOps(r);
  registerHolidayOps(r);
  r.addPure("foldText", {"text"},
            [](Engine&, const json::object& a) -> json::value { return text(foldText(argText(a, "text"))); });
}

}  // namespace lorva::api
