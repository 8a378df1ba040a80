// The calendar page's view model.
#include <algorithm>

#include "engine/api/views/texts.h"
#include "engine/api/views/views.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/plan/month_status.h"

namespace lorva::views {

// Reminders are skipped throughout. Payables without a fixed day, and envelopes, are not placed on
// the grid, so they are named in the legend instead.
json::value calendarView(MonthPlan& plan, const std::string& month, const std::optional<std::string>& day) {
  const std::vector<Payable>& grouped = plan.grouped(month);
  int counted = 0;
  std::vector<std::string> noDay;
  for (const Payable& p : grouped) {
    if (p.reminder) continue;
    ++counted;
    if (!p.hasFixedDay() || p.envelope) {
      // Each name appears once in the legend, even when several payables share it.
      if (std::find(noDay.begin(), noDay.end(), p.name) == noDay.end()) noDay.push_back(p.name);
    }
  }
  // Counts every such payable, duplicates included, so "sem dia" can exceed the number of names in
  // the legend. Example: 10 counted with 2 without a day reads "10 (2 sem dia)".
  int withoutDay = 0;
  for (const Payable& p : grouped)
    if (!p.reminder && (!p.hasFixedDay() || p.envelope)) ++withoutDay;
  std::string countText = std::to_string(counted);
  if (withoutDay > 0) countText += " (" + std::to_string(withoutDay) + " sem dia)";
  std::string legend;
  if (!noDay.empty()) {
    for (size_t i = 0; i < noDay.size(); ++i) legend += (i ? ", " : "") + noDay[i];
    bool one = noDay.size() == 1;
    legend += std::string(" ") + (one ? "não tem" : "não têm") + " dia fixo e não " + (one ? "aparece" : "aparecem") +
              " aqui.";
  }
  // The grid and the day list both use this one resolved day, so the highlighted cell matches the
  // list shown.
  std::string selected = selectedDay(plan, month, day);
  return json::object{{"month", month},
                      {"title", monthTitle(month)},
                      {"countText", countText},
                      {"paid", roundCents(plan.summary(month).paid)},
                      {"left", leftToPay(plan, month)},
                      {"noDayLegend", legend.empty() ? json::value(nullptr) : json::value(legend)},
                      {"grid", monthGrid(plan, month, selected)},
                      {"day", dayList(plan, month, selected)}};
}

}  // namespace lorva::views
