// Brazilian national holidays and business days, used for pay days ("5º dia útil"). Pure; safe from
// any thread. Years run from 1 to 9999; other years throw UserError.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lorva {

// Easter Sunday of the year by the anonymous Gregorian computus (Meeus/Jones/Butcher), "YYYY-MM-DD".
std::string easterDate(int year);

// The national holidays of the year in date order: 01-01, Good Friday (Easter − 2), 04-21, 05-01,
// 09-07, 10-12, 11-02, 11-15, 11-20 (from 2024 on) and 12-25.
std::vector<std::string> nationalHolidays(int year);

// The national holidays plus Carnival Monday and Tuesday (Easter − 48, − 47) and Corpus Christi
// (Easter + 60), in date order. Never used for pay days.
std::vector<std::string> holidaysWithOptional(int year);

// The n-th business day of the month ("YYYY-MM"): Sundays, national holidays and, unless
// countSaturday, Saturdays do not count; n below 1 counts as 1. When the month runs out first, its
// last day, whatever the weekday. Throws UserError for a malformed month.
std::string nthBusinessDay(std::string_view month, int n, bool countSaturday = true);

}  // namespace lorva
