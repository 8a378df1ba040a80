// The view models: one per screen, computed from the plan for (document revision, viewed month, today,
// parameters). The face renders them as they are and holds no rule of the plan. Amounts are numbers
// rounded to cents; sentences with amounts are segment lists (see texts.h). Store thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/payable.h"

namespace lorva {
class Engine;
}

namespace lorva::views {

// The frame: viewed and current month, urgent alert count, overdue flag, PIN set, privacy, assistant,
// profile, the phone tab slot, the settings the shell applies (theme, palette, font, motion, legal
// acceptance, keep in tray) and whether onboarding is done.
json::value navView(Engine& engine, MonthPlan& plan);
// The routes a person may put in the phone tab bar's own slot: [{route, label}], "/lancamentos" first.
json::array tabSlotChoices();
// The "more" page's live subtitles.
json::value moreView(Engine& engine, MonthPlan& plan);
// The home dashboard for the month: figures, lists, the three headline figures, categories, goals.
json::value homeView(Engine& engine, MonthPlan& plan, const std::string& month);
// The month page: overview, bills lists and the calendar block (grid and the selected day's list). The
// overview's `coming` holds the keys of the open payables it lists, whose rows are in `bills.open`.
// `day` is the day picked in this month, if any.
// `paidRows`: the bills view lists the paid payables; the overview needs only their count
// (`bills.paidCount`), which keeps its answer small on a household with hundreds of paid items.
json::value monthView(MonthPlan& plan, const std::string& month, const std::optional<std::string>& day, bool paidRows);
// The calendar page: figures, grid, legend of payables without a day and the selected day's list.
json::value calendarView(MonthPlan& plan, const std::string& month, const std::optional<std::string>& day);

// Shared by the month page and the calendar.
// The grid: {weekdays, lead, days: [{date, day, past, today, selected, label, count, marks}]}; marks are
// the day's fixed-day payables (not reminders, not envelopes) then its incomes, at most three.
json::object monthGrid(MonthPlan& plan, const std::string& month, const std::string& selected);
// The selected day: {date, heading, countText, incomes, payables, empty, next}.
json::object dayList(MonthPlan& plan, const std::string& month, const std::string& date);
// The month's day-to-day spending by category (the set that makes the summary's `spent`), largest
// first: {rows: [{id, name, icon, colour (theme colour name), group, value, share, pct, ofLargest}], total}.
json::object categoryRows(MonthPlan& plan, const std::string& month);
// The day first selected: the picked one when it lies in the month, else today when it does, else the
// first open fixed-day payable's due date, else the 1st.
std::string selectedDay(MonthPlan& plan, const std::string& month, const std::optional<std::string>& picked);

}  // namespace lorva::views
