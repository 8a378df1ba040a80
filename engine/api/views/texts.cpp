/*
 * Formats "YYYY-MM-DD" dates into pt-BR words and builds sentences with amount segments. Each date
 * helper first validates through dayNumber or weekdayOf, then slices fixed positions of the text.
 */
#include "engine/api/views/texts.h"

#include <array>

#include "engine/core/dates.h"
#include "engine/core/money.h"

namespace lorva::views {
namespace {

// Indexed by weekdayOf, so index 0 is Sunday ("domingo").
constexpr std::array<std::string_view, 7> kWeekdays = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                                       "quinta-feira", "sexta-feira",   "sábado"};

std::string capitalised(std::string s) {
  // Only an ASCII a–z first byte is changed; every weekday name starts with one.
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

}  // namespace

int dayNumber(std::string_view date) {
  addDays(date, 0);  // refuses malformed text
  // Characters 8 and 9 are the day; stoi turns "05" into 5.
  return std::stoi(std::string(date.substr(8, 2)));
}

std::string weekdayName(std::string_view date) { return std::string(kWeekdays[static_cast<size_t>(weekdayOf(date))]); }

std::string weekdayShort(std::string_view date) {
  std::string_view w = kWeekdays[static_cast<size_t>(weekdayOf(date))];
  // "á" takes two bytes, so the first three bytes of "sábado" would stop mid-word; it is spelled
  // out instead. The other names are ASCII in their first three bytes.
  return w == "sábado" ? "sáb" : std::string(w.substr(0, 3));
}

std::string monthName(std::string_view month) {
  std::string label = monthLabel(month);
  // A label without a space leaves find at npos, and the whole label is returned.
  return label.substr(0, label.find(' '));
}

std::string longDate(std::string_view date) {
  return capitalised(weekdayName(date)) + ", " + std::to_string(dayNumber(date)) + " de " +
         monthName(date.substr(0, 7));
}

std::string dayMonth(std::string_view date) {
  // stoi drops the leading zeros, so month 01 and day 05 give "5/1", while ddmm below keeps them
  // as "05/01".
  return std::to_string(dayNumber(date)) + "/" + std::to_string(std::stoi(std::string(date.substr(5, 2))));
}

std::string ddmm(std::string_view date) {
  dayNumber(date);
  return std::string(date.substr(8, 2)) + "/" + std::string(date.substr(5, 2));
}

std::string_view plural(long n, std::string_view one, std::string_view many) { return n == 1 ? one : many; }

Segments& Segments::text(std::string_view t) {
  // Empty text adds no segment, so callers can pass optional wording without checking it.
  if (!t.empty()) parts_.push_back(json::object{{"t", t}});
  return *this;
}

Segments& Segments::money(double amount) {
  parts_.push_back(json::object{{"m", roundCents(amount)}});
  return *this;
}

}  // namespace lorva::views
