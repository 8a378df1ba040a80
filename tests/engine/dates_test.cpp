/*
 * Tests the date helpers in five ways: the dates.json vectors run each helper by name, malformed
 * text must raise UserError, isDateText and isMonthText must agree with their require forms on one
 * table, checkYear must hold the year bounds, and a sweep checks every Easter from 1900 to 2200.
 * The small helpers text, integer and texts turn a vector case's JSON arguments into C++ values
 * and turn string lists back into JSON, so each vector entry stays a single call.
 */
#include "engine/core/dates.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/errors.h"
#include "engine/core/holidays.h"
#include "tests/engine/vector_cases.h"

namespace lorva {
namespace {

// at throws when the case lacks the named argument, so a mistyped vector fails loudly instead of
// passing an empty string.
std::string text(const json::object& a, const char* name) { return std::string(a.at(name).get_string()); }
// toNumber gives a double and the cast truncates it, so an argument written as 3.0 or 3 reaches
// the helper as 3.
int integer(const json::object& a, const char* name) { return static_cast<int>(json::toNumber(a.at(name))); }

json::value texts(const std::vector<std::string>& items) {
  json::array out;
  for (const std::string& item : items) out.emplace_back(item);
  return out;
}

// Each entry pairs a function name used in dates.json with a lambda that reads that case's
// arguments and returns the helper's answer as JSON, to be compared with the case's expected
// value.
TEST(Dates, SharedVectors) {
  using A = const json::object&;
  testing::checkVectors(
      "dates.json",
      {
          {"monthOf", [](A a) { return json::value(monthOf(text(a, "date"))); }},
          {"addMonths", [](A a) { return json::value(addMonths(text(a, "month"), integer(a, "n"))); }},
          {"monthsBetween", [](A a) { return json::value(monthsBetween(text(a, "a"), text(a, "b"))); }},
          {"daysInMonth", [](A a) { return json::value(daysInMonth(text(a, "month"))); }},
          {"dateInMonth", [](A a) { return json::value(dateInMonth(text(a, "month"), a.if_contains("day"))); }},
          {"addMonthsToDate", [](A a) { return json::value(addMonthsToDate(text(a, "date"), integer(a, "n"))); }},
          {"addDays", [](A a) { return json::value(addDays(text(a, "date"), integer(a, "n"))); }},
          {"daysBetween", [](A a) { return json::value(daysBetween(text(a, "a"), text(a, "b"))); }},
          {"weekdayOf", [](A a) { return json::value(weekdayOf(text(a, "date"))); }},
          {"monthLabel", [](A a) { return json::value(monthLabel(text(a, "month"))); }},
          {"monthTitle", [](A a) { return json::value(monthTitle(text(a, "month"))); }},
          {"monthShort", [](A a) { return json::value(monthShort(text(a, "month"))); }},
          {"formatDate", [](A a) { return json::value(formatDate(text(a, "date"))); }},
          {"formatDayMonth", [](A a) { return json::value(formatDayMonth(text(a, "date"))); }},
          {"inMonthRange",
           [](A a) { return json::value(inMonthRange(text(a, "month"), text(a, "start"), text(a, "end"))); }},
          {"isFarAhead", [](A a) { return json::value(isFarAhead(text(a, "date"), text(a, "today"))); }},
          {"easterDate", [](A a) { return json::value(easterDate(integer(a, "year"))); }},
          {"nationalHolidays", [](A a) { return texts(nationalHolidays(integer(a, "year"))); }},
          {"holidaysWithOptional", [](A a) { return texts(holidaysWithOptional(integer(a, "year"))); }},
          {"nthBusinessDay",
           [](A a) {
             // countSaturday is optional in the vectors; when it is absent, Saturdays are counted
             // as business days, since true is passed.
             const json::value* saturday = a.if_contains("countSaturday");
             return json::value(
                 nthBusinessDay(text(a, "month"), integer(a, "n"), saturday ? saturday->as_bool() : true));
           }},
      });
}

// Each call must throw UserError: month 13 or 00, one-digit months, a month written as a word, a
// day that does not exist such as 2025-02-29 or 2025-04-31, a date with a time attached, a
// day-first date, and stepping past 9999-12 or before 0000-01-01.
TEST(Dates, MalformedTextIsRefused) {
  const std::function<void()> calls[] = {
      [] { addMonths("2025-13", 1); },
      [] { addMonths("2025-1", 1); },
      [] { monthsBetween("2025-01", "janeiro"); },
      [] { daysInMonth("2025-00"); },
      [] { dateInMonth("", 3.0); },
      [] { addDays("2025-02-29", 1); },
      [] { addDays("2025-02-28T10:00", 1); },
      [] { daysBetween("2025-04-31", "2025-05-01"); },
      [] { formatDate("05/01/2026"); },
      [] { monthLabel("2026-1x"); },
      [] { weekdayOf("2025-1-01"); },
      [] { isFarAhead("2025-06-30", "hoje"); },
      [] { addMonths("9999-12", 1); },
      [] { addDays("0000-01-01", -1); },
  };
  // EXPECT_THROW checks the exact type UserError, so a call that throws some other exception also
  // fails.
  for (const auto& call : calls) EXPECT_THROW(call(), UserError);
}

// One check of a date and a month for every module: real days only, the exact shape, no surrounding text.
TEST(Dates, DateAndMonthChecks) {
  // The rows show that a date and a month never both hold. A leap day passes in 2024 and fails in
  // 2025, year 0000 is a valid date, and fullwidth digits are refused even though they look like a
  // month.
  struct Row {
    const char* text;
    bool date, month;
  } rows[] = {
      {"2025-03-05", true, false},  {"2024-02-29", true, false},  {"2025-02-29", false, false},
      {"2025-04-31", false, false}, {"2025-3-5", false, false},   {"2025-03-05T10:00", false, false},
      {"0000-01-01", true, false},  {"2025-03", false, true},     {"2025-13", false, false},
      {"2025-00", false, false},    {"2025-3", false, false},     {"", false, false},
      {"ontem", false, false},      {"2025-03-0x", false, false}, {"２０２５-03", false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(isDateText(r.text), r.date) << r.text;
    EXPECT_EQ(isMonthText(r.text), r.month) << r.text;
    // The require forms must throw exactly when the matching check is false, so the two functions
    // cannot drift apart.
    if (r.date) EXPECT_NO_THROW(requireDate(r.text)) << r.text;
    else EXPECT_THROW(requireDate(r.text), UserError) << r.text;
    if (r.month) EXPECT_NO_THROW(requireMonth(r.text)) << r.text;
    else EXPECT_THROW(requireMonth(r.text), UserError) << r.text;
  }
  // Pins the exact wording a user sees for a badly shaped month, quoting the input and naming the
  // AAAA-MM form.
  try {
    requireMonth("2025-3");
    ADD_FAILURE();
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "Mês inválido: \"2025-3\". Use o formato AAAA-MM.");
  }
  // checkYear accepts 1 through 9999 and refuses 0, negatives and 10000, and easterDate applies
  // the same rule to year 0.
  for (int year : {0, -1, 10000}) EXPECT_THROW(checkYear(year), UserError) << year;
  for (int year : {1, 2025, 9999}) EXPECT_NO_THROW(checkYear(year)) << year;
  EXPECT_THROW(easterDate(0), UserError);
}

// Easter is a Sunday in every year and Good Friday two days before it: catches a slip in the computus.
TEST(Holidays, EasterIsASundayAndGoodFridayAFriday) {
  // For each year, weekdayOf must return 0 for Easter, and Easter must fall between March 22 and
  // April 25. Plain string comparison works because every year here has four digits. Good Friday,
  // two days earlier, must be in that year's national holidays.
  for (int year = 1900; year <= 2200; ++year) {
    std::string easter = easterDate(year);
    ASSERT_EQ(weekdayOf(easter), 0) << easter;
    ASSERT_GE(easter, std::to_string(year) + "-03-22") << easter;
    ASSERT_LE(easter, std::to_string(year) + "-04-25") << easter;
    std::vector<std::string> holidays = nationalHolidays(year);
    EXPECT_NE(std::find(holidays.begin(), holidays.end(), addDays(easter, -2)), holidays.end()) << year;
  }
}

}  // namespace
}  // namespace lorva
