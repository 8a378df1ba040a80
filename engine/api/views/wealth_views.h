// The view models of the investments and debts pages. Pure functions of the document, today and their
// parameters; the operations cache them per store revision (view_cache.h). Amounts are rounded to cents;
// sentences with amounts are segment lists (texts.h). Store thread only (they read the engine's data).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/json.h"
#include "engine/plan/compound.h"

namespace lorva::views {

// The kinds of investment in order, each {key, label}.
const json::array& investmentKinds();
// The label of a kind; "Outro" for an unknown key.
std::string_view investmentKindLabel(std::string_view key);

// The portfolio: figures {total, planned, averageRate, contributed}, rows (name, kind line, balance,
// share, mark, last six contributions), byKind {labels, values} in order of first appearance, the
// kinds, the institutions for the picker and the simulator's defaults.
json::value investmentsView(const json::value& document);

// The simulator's answer: the inputs as used (years clamped to 1–60, rates above −100 %, with notes
// when a value was changed), the four figures of the last month with their hints, the yearly chart
// (labels "Ano n", invested, interest, real) and the "Quanto tempo até juntar" sentence.
json::value simulatorView(CompoundInput input, double target);

// The debts page for today: header (featured debt or the total), schedule, contract, the other debts,
// the warnings about debts that only grow, and the debts' editor data.
json::value debtsView(const json::value& document, const json::array& debts, const std::string& today);

// The payoff simulator for an extra a month: avalanche and snowball cards, the recommended one, the
// notes, and the chart of the total balance per month (avalanche, snowball, minimums only).
json::value payoffView(const json::array& debts, double extra);

}  // namespace lorva::views
