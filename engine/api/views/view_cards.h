// The cards page ("/cartoes"): for the month, every card's invoices and limit, cards sharing a limit
// shown (and counted) once, each card's details (invoices with their badge and composition, the
// bank's recent invoices, the next invoices) and the installment plans on the person's own card and on
// other people's cards. Amounts are rounded to cents; sentences carrying money are segments
// ([{"t": …}, {"m": …}]) so the face formats and masks them. Store thread only (it reads the plan).
#pragma once

#include <string>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"

namespace lorva::views {

// {month, monthName, current, head {invoices, free, installments}, groups [...], sharedNote, tableNote,
// empty, newCard, own {line, rows, empty}, others [...]}. Throws UserError for a malformed month.
json::value cardsView(MonthPlan& plan, const std::string& month);

// The badge of an invoice summary (as invoiceSummary answers it) on `card` as of today:
// {parts (segments), tone "neutral"|"good"|"warn"|"bad"}.
json::object invoiceBadge(MonthPlan& plan, const json::object& card, const json::value& summary);

// The sentence of what makes up the invoice (segments), given the card's bills of the due month.
json::array compositionLine(const json::value& summary, bool linked, double cardBills);

}  // namespace lorva::views
