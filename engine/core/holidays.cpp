/*
 * Computes Brazilian holiday dates as "YYYY-MM-DD" strings from fixed month/day pairs and
 * easterDate, and walks a month's days to find a business day; every list is returned sorted so
 * lookups can binary-search it.
 */
#include "engine/core/holidays.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/dates.h"
#include "engine/core/errors.h"

namespace lorva {
namespace {

std::string dateOf(int year, int month, int day) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

std::vector<std::string> sorted(std::vector<std::string> dates) {
  std::sort(dates.begin(), dates.end());
  return dates;
}

}  // namespace

// Worked for 2024: a=10, b=20, c=24, h=4, l=5, m=0, so month=123/31=3 and day=123%31+1=31, giving
// 2024-03-31.
std::string easterDate(int year) {
  checkYear(year);
  int a = year % 19;
  int b = year / 100;
  int c = year % 100;
  int d = b / 4;
  int e = b % 4;
  int f = (b + 8) / 25;
  int g = (b - f + 1) / 3;
  int h = (19 * a + b - d - g + 15) % 30;
  int i = c / 4;
  int k = c % 4;
  int l = (32 + 2 * e + 2 * i - h - k) % 7;
  int m = (a + 11 * h + 22 * l) / 451;
  int month = (h + l - 7 * m + 114) / 31;
  int day = (h + l - 7 * m + 114) % 31 + 1;
  return dateOf(year, month, day);
}

std::vector<std::string> nationalHolidays(int year) {
  checkYear(year);
  std::vector<std::string> dates;
  static constexpr int fixed[][2] = {{1, 1}, {4, 21}, {5, 1}, {9, 7}, {10, 12}, {11, 2}, {11, 15}, {12, 25}};
  for (const auto& [month, day] : fixed) dates.push_back(dateOf(year, month, day));
  if (year >= 2024) dates.push_back(dateOf(year, 11, 20));  // Consciência Negra became national in 2024
  // Good Friday lands after the fixed dates in the vector, so the list only reaches date order
  // through the sort below.
  dates.push_back(addDays(easterDate(year), -2));
  return sorted(std::move(dates));
}

std::vector<std::string> holidaysWithOptional(int year) {
  std::vector<std::string> dates = nationalHolidays(year);
  std::string easter = easterDate(year);
  dates.push_back(addDays(easter, -48));
  dates.push_back(addDays(easter, -47));
  dates.push_back(addDays(easter, 60));
  return sorted(std::move(dates));
}

// Example: month 2024-05, n 5, Saturdays counted: the 1st is a holiday, then the 2nd, 3rd, 4th,
// 6th and 7th count, giving 2024-05-07; the year comes from the month's first four characters.
std::string nthBusinessDay(std::string_view month, int n, bool countSaturday) {
  int last = daysInMonth(month);
  std::vector<std::string> holidays = nationalHolidays(std::stoi(std::string(month.substr(0, 4))));
  int wanted = std::max(n, 1);
  int counted = 0;
  for (int day = 1; day <= last; ++day) {
    std::string date = dateInMonth(month, static_cast<double>(day));
    int weekday = weekdayOf(date);
    if (weekday == 0 || (weekday == 6 && !countSaturday)) continue;
    // binary_search relies on nationalHolidays returning its list sorted.
    if (std::binary_search(holidays.begin(), holidays.end(), date)) continue;
    if (++counted == wanted) return date;
  }
  return dateInMonth(month, static_cast<double>(last));
}

}  // namespace lorva
