// The view models of the planning pages: income ("/renda"), budget ("/orcamento") and goals ("/metas"),
// and the figures the income form shows while a draft is edited. Same conventions as views.h: amounts
// rounded to cents, sentences with amounts as segments. Store thread only (they read the plan).
#pragma once

#include <optional>
#include <string>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"

namespace lorva::views {

// The income page for the month: {month, subtitle, figures {net, gross, deductions, share}, cards: [one
// per income, 13th records only in their months], empty, draft (a new income's defaults),
// employmentTypes, deductionPresets, accounts (the institutions that are not cards: {id, name})}.
// It reads only incomes, institutions and the profile, so it needs no month plan.
json::value incomeView(const json::value& document, const std::string& month);

// What the income form shows for a draft (a record, not necessarily stored): the pay-day preview,
// each deduction's caption, the summary row, the 13th line and notes, the period's subtitle and
// whether "Encerrar a partir deste mês" applies (to the stored record of the draft's id).
json::value incomeFormFacts(const json::value& document, const json::value& draft, const std::string& month);

// The 13th summary line of the year for an income that earns a 13th, else null:
// {tone "warn"|"muted", parts (segments)}.
json::value thirteenthLine(const json::value& document, const json::value& income, int year);

// The budget page for the month: header, notice, the three groups, cushion, category limits, the
// closing note and the split presets. `today` decides the wording for the current month.
json::value budgetView(MonthPlan& plan, const std::string& month);

// The goals page as of today: totals, goal cards (the reserve last), investments and the reserve card.
json::value goalsView(MonthPlan& plan);

}  // namespace lorva::views
