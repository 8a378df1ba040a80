/*
 * Parses, checks, shifts and formats date and month text. Each public function that reads its
 * input parses it with readDate or readMonth, throwing UserError through badDate or badMonth. It
 * then works on integer fields, or on a day count since 1970-01-01 for day arithmetic, and writes
 * results through monthKey or dateText, which refuse years outside 0..9999.
 */
#include "engine/core/dates.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "engine/core/errors.h"
#include "engine/core/money.h"

namespace lorva {
namespace {

struct YearMonth {
  int year;
  int month;  // 1..12
};

struct CivilDate {
  int year;
  int month;
  int day;
};

constexpr std::array<std::string_view, 12> kMonthNames = {"janeiro",  "fevereiro", "março",    "abril",
                                                          "maio",     "junho",     "julho",    "agosto",
                                                          "setembro", "outubro",   "novembro", "dezembro"};
constexpr std::array<std::string_view, 12> kMonthAbbreviations = {"jan", "fev", "mar", "abr", "mai", "jun",
                                                                  "jul", "ago", "set", "out", "nov", "dez"};

// Reads exactly count decimal digits starting at from; a sign, a space or text that ends early
// fails, so "2025-1" is rejected.
bool readDigits(std::string_view s, size_t from, size_t count, int& out) {
  out = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int monthLength(int year, int month) {
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : lengths[month - 1];
}

bool readMonth(std::string_view text, YearMonth& ym) {
  return text.size() == 7 && text[4] == '-' && readDigits(text, 0, 4, ym.year) && readDigits(text, 5, 2, ym.month) &&
         ym.month >= 1 && ym.month <= 12;
}

// The day must exist in its month: "2024-02-29" passes and "2025-02-29" fails.
bool readDate(std::string_view text, CivilDate& d) {
  return text.size() == 10 && text[4] == '-' && text[7] == '-' && readDigits(text, 0, 4, d.year) &&
         readDigits(text, 5, 2, d.month) && readDigits(text, 8, 2, d.day) && d.month >= 1 && d.month <= 12 &&
         d.day >= 1 && d.day <= monthLength(d.year, d.month);
}

[[noreturn]] void badMonth(std::string_view text) {
  throw UserError("Mês inválido: \"" + std::string(text) + "\". Use o formato AAAA-MM.");
}

[[noreturn]] void badDate(std::string_view text) {
  throw UserError("Data inválida: \"" + std::string(text) + "\". Use o formato AAAA-MM-DD.");
}

YearMonth parseMonth(std::string_view text) {
  YearMonth ym{};
  if (!readMonth(text, ym)) badMonth(text);
  return ym;
}

CivilDate parseDate(std::string_view text) {
  CivilDate d{};
  if (!readDate(text, d)) badDate(text);
  return d;
}

// A computed date must stay a four-digit year.
void checkComputedYear(long long year) {
  if (year < 0 || year > 9999) throw UserError("A data calculada passa do ano 9999.");
}

// Written by hand: these run for every payable and installment of every month a page shows, and
// snprintf was a visible share of that time. Years are 0..9999 (checkComputedYear), months and days 1..31.
void putDigits(char* p, int value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

std::string monthKey(int year, int month) {
  checkComputedYear(year);
  // The string starts as all dashes, so the separator at index 4 (and at 7 in dateText) is already
  // in place.
  std::string out(7, '-');
  putDigits(out.data(), year, 4);
  putDigits(out.data() + 5, month, 2);
  return out;
}

std::string dateText(const CivilDate& d) {
  checkComputedYear(d.year);
  std::string out(10, '-');
  putDigits(out.data(), d.year, 4);
  putDigits(out.data() + 5, d.month, 2);
  putDigits(out.data() + 8, d.day, 2);
  return out;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
long long daysFromCivil(const CivilDate& date) {
  // Years are counted from March so that the leap day is the last day of the year; an era is 400
  // years of 146097 days, and the final offset makes 1970-01-01 day 0.
  long long y = date.year - (date.month <= 2 ? 1 : 0);
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long mp = (date.month + 9) % 12;
  long long doy = (153 * mp + 2) / 5 + date.day - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(long long z) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long day = doy - (153 * mp + 2) / 5 + 1;
  long long month = mp < 10 ? mp + 3 : mp - 9;
  long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  // Day counts far from 1970 can land outside four-digit years; checkComputedYear throws before
  // the date is built.
  checkComputedYear(year);
  return CivilDate{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

std::string twoDigits(int n) {
  char buf[8];
  // Keeps only the last two digits: 2026 gives "26".
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}

}  // namespace

bool isDateText(std::string_view text) {
  CivilDate d{};
  return readDate(text, d);
}

bool isMonthText(std::string_view text) {
  YearMonth ym{};
  return readMonth(text, ym);
}

void requireDate(std::string_view text) {
  if (!isDateText(text)) badDate(text);
}

void requireMonth(std::string_view text) {
  if (!isMonthText(text)) badMonth(text);
}

void checkYear(int year) {
  if (year < 1 || year > 9999) throw UserError("O ano deve estar entre 1 e 9999.", "year");
}

std::string monthOf(std::string_view date) { return std::string(date.substr(0, 7)); }

std::string addMonths(std::string_view month, int n) {
  YearMonth ym = parseMonth(month);
  // Months are counted from year 0 and split with floor division, so a negative index gives a
  // negative year and the check throws: ("0000-01", -1) gives index −1 and year −1.
  long long index = static_cast<long long>(ym.year) * 12 + (ym.month - 1) + n;
  long long year = index >= 0 ? index / 12 : (index - 11) / 12;
  checkComputedYear(year);
  return monthKey(static_cast<int>(year), static_cast<int>(index - year * 12) + 1);
}

int monthsBetween(std::string_view a, std::string_view b) {
  YearMonth from = parseMonth(a);
  YearMonth to = parseMonth(b);
  // ("2025-11", "2026-02") gives 1 × 12 + (2 − 11) = 3.
  return (to.year - from.year) * 12 + (to.month - from.month);
}

int daysInMonth(std::string_view month) {
  YearMonth ym = parseMonth(month);
  return monthLength(ym.year, ym.month);
}

std::string dateInMonth(std::string_view month, double day) {
  YearMonth ym = parseMonth(month);
  int last = monthLength(ym.year, ym.month);
  // Rounding comes before clamping: day 0.4 rounds to 0 and clamps to the 1st; 31 in "2025-04"
  // clamps to the 30th.
  double rounded = std::isnan(day) ? 1 : mathRound(day);
  int clamped = rounded < 1 ? 1 : rounded > last ? last : static_cast<int>(rounded);
  return dateText(CivilDate{ym.year, ym.month, clamped});
}

std::string dateInMonth(std::string_view month, const json::value* day) {
  return dateInMonth(month, day && json::isNumber(*day) ? json::toNumber(*day) : 1.0);
}

std::string addMonthsToDate(std::string_view date, int n) {
  CivilDate d = parseDate(date);
  // The original day is reused in the target month, so each step from the 31st goes back to the
  // 31st wherever that day exists.
  return dateInMonth(addMonths(monthOf(date), n), static_cast<double>(d.day));
}

std::string addDays(std::string_view date, int n) {
  return dateText(civilFromDays(daysFromCivil(parseDate(date)) + n));
}

int daysBetween(std::string_view a, std::string_view b) {
  return static_cast<int>(daysFromCivil(parseDate(b)) - daysFromCivil(parseDate(a)));
}

int weekdayOf(std::string_view date) {
  long long days = daysFromCivil(parseDate(date));  // 1970-01-01 was a Thursday
  // 1970-01-01 is day 0 and a Thursday (4); adding 7 lifts negative remainders, so day −1 gives
  // (−1 + 7 + 4) % 7 = 3, Wednesday.
  return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

std::string monthLabel(std::string_view month) {
  YearMonth ym = parseMonth(month);
  char year[8];
  std::snprintf(year, sizeof year, "%04d", ym.year);
  return std::string(kMonthNames[ym.month - 1]) + " de " + year;
}

std::string monthTitle(std::string_view month) {
  std::string label = monthLabel(month);
  label[0] = static_cast<char>(label[0] - 'a' + 'A');  // every month name starts with an ASCII letter
  return label;
}

std::string monthShort(std::string_view month) {
  YearMonth ym = parseMonth(month);
  return std::string(kMonthAbbreviations[ym.month - 1]) + "/" + twoDigits(ym.year);
}

std::string formatDate(std::string_view date) {
  CivilDate d = parseDate(date);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
  return buf;
}

std::string formatDayMonth(std::string_view date) {
  CivilDate d = parseDate(date);
  return twoDigits(d.day) + " " + std::string(kMonthAbbreviations[d.month - 1]);
}

bool inMonthRange(std::string_view month, std::string_view start, std::string_view end) {
  // Plain text comparison is enough because month keys are fixed-width and zero-padded; an empty
  // end leaves the range open.
  return start <= month && (end.empty() || month <= end);
}

bool isFarAhead(std::string_view date, std::string_view today) {
  // Both dates are parsed only to reject malformed text; the test itself compares months and days.
  // With today "2025-01-25" and date "2025-02-03", the months differ but the dates are 9 days
  // apart, so the result is false.
  parseDate(date);
  parseDate(today);
  return monthOf(date) > monthOf(today) && daysBetween(today, date) > 10;
}

}  // namespace lorva
