// Operations over money, dates, holidays and text: thin wrappers that check the arguments and call
// the pure functions of engine/core.
#include <cmath>

#include "engine/api/args.h"
#include "engine/runtime/engine.h"
#include "engine/api/integer_args.h"
#include "engine/api/op_groups.h"
#include "engine/core/dates.h"
#include "engine/core/holidays.h"
#include "engine/core/money.h"
#include "engine/core/text.h"

namespace lorva::api {
namespace {

constexpr int kMaxMonthOffset = 12 * 10000;
constexpr int kMaxDayOffset = 366 * 10000;
constexpr int kMaxCount = 1000000;

// A number to display: JSON has no NaN or infinity (JavaScript writes them as null), so null is
// shown as the formatters show a non-finite value.
double shownNumber(const json::object& args, std::string_view name) {
  if (argValue(args, name).is_null()) return NAN;
  return argNumber(args, name);
}

json::value text(std::string_view s) { return json::value(s); }

json::value texts(const std::vector<std::string>& items) {
  json::array out;
  for (const std::string& item : items) out.emplace_back(item);
  return out;
}

std::string optMonth(const json::object& args, std::string_view name) {
  std::optional<std::string> text = optText(args, name);
  if (!text || text->empty()) return "";
  return argMonth(args, name);
}

int argYear(const json::object& args) { return argInteger(args, "year", 1, 9999); }

void registerMoneyOps(Registry& r) {
  r.add("roundCents", {"x"},
        [](Engine&, const json::object& a) -> json::value { return roundCents(argNumber(a, "x")); });
  r.add("formatMoney", {"x"},
        [](Engine&, const json::object& a) -> json::value { return text(formatMoney(shownNumber(a, "x"))); });
  r.add("formatMoneyCompact", {"x"}, [](Engine&, const json::object& a) -> json::value {
    return text(formatMoneyCompact(shownNumber(a, "x")));
  });
  r.add("formatPercent", {"x", "digits"}, [](Engine&, const json::object& a) -> json::value {
    return text(formatPercent(shownNumber(a, "x"), optInteger(a, "digits", 0, 20).value_or(1)));
  });
  r.add("parseMoney", {"text"},
        [](Engine&, const json::object& a) -> json::value { return parseMoney(argText(a, "text")); });
  r.add("newId", {}, [](Engine&, const json::object&) -> json::value { return text(newId()); });
}

void registerDateOps(Registry& r) {
  r.add("todayIso", {},
        [](Engine& e, const json::object&) -> json::value { return text(e.clock().todayIso()); });
  r.add("currentMonth", {},
        [](Engine& e, const json::object&) -> json::value { return text(e.clock().currentMonth()); });
  r.add("monthOf", {"date"},
        [](Engine&, const json::object& a) -> json::value { return text(monthOf(argText(a, "date"))); });
  r.add("addMonths", {"month", "n"}, [](Engine&, const json::object& a) -> json::value {
    return text(addMonths(argMonth(a, "month"), argInteger(a, "n", -kMaxMonthOffset, kMaxMonthOffset)));
  });
  r.add("monthsBetween", {"a", "b"}, [](Engine&, const json::object& a) -> json::value {
    return monthsBetween(argMonth(a, "a"), argMonth(a, "b"));
  });
  r.add("daysInMonth", {"month"},
        [](Engine&, const json::object& a) -> json::value { return daysInMonth(argMonth(a, "month")); });
  r.add("dateInMonth", {"month", "day"}, [](Engine&, const json::object& a) -> json::value {
    return text(dateInMonth(argMonth(a, "month"), a.if_contains("day")));
  });
  r.add("addMonthsToDate", {"date", "n"}, [](Engine&, const json::object& a) -> json::value {
    return text(addMonthsToDate(argDate(a, "date"), argInteger(a, "n", -kMaxMonthOffset, kMaxMonthOffset)));
  });
  r.add("addDays", {"date", "n"}, [](Engine&, const json::object& a) -> json::value {
    return text(addDays(argDate(a, "date"), argInteger(a, "n", -kMaxDayOffset, kMaxDayOffset)));
  });
  r.add("daysBetween", {"a", "b"}, [](Engine&, const json::object& a) -> json::value {
    return daysBetween(argDate(a, "a"), argDate(a, "b"));
  });
  r.add("weekdayOf", {"date"},
        [](Engine&, const json::object& a) -> json::value { return weekdayOf(argDate(a, "date")); });
  r.add("monthLabel", {"month"},
        [](Engine&, const json::object& a) -> json::value { return text(monthLabel(argMonth(a, "month"))); });
  r.add("monthTitle", {"month"},
        [](Engine&, const json::object& a) -> json::value { return text(monthTitle(argMonth(a, "month"))); });
  r.add("monthShort", {"month"},
        [](Engine&, const json::object& a) -> json::value { return text(monthShort(argMonth(a, "month"))); });
  r.add("formatDate", {"date"},
        [](Engine&, const json::object& a) -> json::value { return text(formatDate(argDate(a, "date"))); });
  r.add("formatDayMonth", {"date"}, [](Engine&, const json::object& a) -> json::value {
    return text(formatDayMonth(argDate(a, "date")));
  });
  r.add("inMonthRange", {"month", "start", "end"}, [](Engine&, const json::object& a) -> json::value {
    return inMonthRange(argMonth(a, "month"), argMonth(a, "start"), optMonth(a, "end"));
  });
  r.add("isFarAhead", {"date", "today"}, [](Engine& e, const json::object& a) -> json::value {
    std::string today = optText(a, "today") ? argDate(a, "today") : e.clock().todayIso();
    return isFarAhead(argDate(a, "date"), today);
  });
}

void registerHolidayOps(Registry& r) {
  r.add("easterDate", {"year"},
        [](Engine&, const json::object& a) -> json::value { return text(easterDate(argYear(a))); });
  r.add("nationalHolidays", {"year"},
        [](Engine&, const json::object& a) -> json::value { return texts(nationalHolidays(argYear(a))); });
  r.add("holidaysWithOptional", {"year"}, [](Engine&, const json::object& a) -> json::value {
    return texts(holidaysWithOptional(argYear(a)));
  });
  r.add("nthBusinessDay", {"month", "n", "countSaturday"}, [](Engine&, const json::object& a) -> json::value {
    return text(nthBusinessDay(argMonth(a, "month"), argInteger(a, "n", -kMaxCount, kMaxCount),
                               optBool(a, "countSaturday", true)));
  });
}

}  // namespace

void registerMoneyDateOps(Registry& r) {
  registerMoneyOps(r);
  registerDateOps(r);
  registerHolidayOps(r);
  r.add("foldText", {"text"},
        [](Engine&, const json::object& a) -> json::value { return text(foldText(argText(a, "text"))); });
}

}  // namespace lorva::api
