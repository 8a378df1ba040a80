// Small texts the view models share: day and date wordings in pt-BR, plural forms, and sentences that
// carry amounts as segments ([{"t": "Pago "}, {"m": 120.5}]) so the face formats and masks the money.
// Pure; safe from any thread. Dates are "YYYY-MM-DD" (malformed ones throw UserError).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/json.h"

namespace lorva::views {

// "Segunda-feira, 5 de janeiro".
std::string longDate(std::string_view date);
// "segunda-feira".
std::string weekdayName(std::string_view date);
// "seg".
std::string weekdayShort(std::string_view date);
// "5/1" (no leading zeros).
std::string dayMonth(std::string_view date);
// "05/01".
std::string ddmm(std::string_view date);
// The day of month as a number.
int dayNumber(std::string_view date);
// `one` when n is 1, else `many`.
std::string_view plural(long n, std::string_view one, std::string_view many);
// The first word of monthLabel: "janeiro".
std::string monthName(std::string_view month);

// A sentence built from text and amount segments.
class Segments {
 public:
  Segments& text(std::string_view t);
  Segments& money(double amount);  // rounded to cents
  json::array take() { return std::move(parts_); }

 private:
  json::array parts_;
};

}  // namespace lorva::views
