// Calendar dates "YYYY-MM-DD" and month keys "YYYY-MM", held as text in the person's local calendar
// (no time, no zone): they sort and compare correctly as text. Arithmetic runs on civil days, so no
// time zone or daylight-saving change can shift a result. Today comes from lorva::Clock, not from here.
// Functions that read a date or month throw UserError on malformed text (or a result past year 9999)
// and otherwise never fail. All are pure and safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/json.h"

namespace lorva {

// Whether text is a real calendar date "YYYY-MM-DD" (the day exists in its month) / a month key
// "YYYY-MM". Neither throws.
bool isDateText(std::string_view text);
bool isMonthText(std::string_view text);
// The same as a precondition: UserError with this module's message ("Data inválida: …", "Mês
// inválido: …") when the text is not one.
void requireDate(std::string_view text);
void requireMonth(std::string_view text);
// A year asked for by the person (holidays, the 13th salary): UserError "O ano deve estar entre 1 e
// 9999." (field "year") outside 1..9999.
void checkYear(int year);

// The month key of a date (its first 7 characters), without checking it.
std::string monthOf(std::string_view date);
// The month key n months later (n < 0: earlier), carrying the year: ("2025-12", 1) → "2026-01".
std::string addMonths(std::string_view month, int n);
// (year(b) − year(a)) × 12 + month(b) − month(a); negative when b is earlier.
int monthsBetween(std::string_view a, std::string_view b);
// 28 to 31, leap years by the Gregorian rule.
int daysInMonth(std::string_view month);

// The date of `day` in the month: day rounded as Math.round does, then clamped to 1..daysInMonth
// (31 in April → the 30th; 0 → the 1st); NaN gives the 1st. Every "due on day N" rule uses this.
std::string dateInMonth(std::string_view month, double day);
// Same, for a day read from a record: absent (nullptr) or not a number gives the 1st. (A literal day
// must be written as a double, dateInMonth(m, 0.0): a plain 0 would also name this overload.)
std::string dateInMonth(std::string_view month, const json::value* day);

// The date's own day in the month n months away, clamped, never carried over:
// ("2025-01-31", 1) → "2025-02-28"; ("2025-01-31", 2) → "2025-03-31".
std::string addMonthsToDate(std::string_view date, int n);
// The date n calendar days later (n < 0: earlier).
std::string addDays(std::string_view date, int n);
// Whole days from a to b; positive when b is later.
int daysBetween(std::string_view a, std::string_view b);
// 0 (Sunday) to 6 (Saturday).
int weekdayOf(std::string_view date);

// "janeiro de 2026".
std::string monthLabel(std::string_view month);
// "Janeiro de 2026".
std::string monthTitle(std::string_view month);
// "jan/26".
std::string monthShort(std::string_view month);
// "05/01/2026".
std::string formatDate(std::string_view date);
// "05 jan".
std::string formatDayMonth(std::string_view date);

// start ≤ month and (end empty or month ≤ end), as text: whether a bill, income or link is active.
bool inMonthRange(std::string_view month, std::string_view start, std::string_view end);
// Whether the date's month is after today's month and the date is more than 10 days after today.
bool isFarAhead(std::string_view date, std::string_view today);

}  // namespace lorva
