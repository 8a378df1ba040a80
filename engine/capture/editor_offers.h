// What the transaction editor offers around the working copy: the payables it may link to (and the one
// it suggests), the registered incomes it may be the deposit of, which role switches show, and the box
// that says what the current link does. Pure functions of (plan, working copy, initial copy). Not
// thread-safe: uses the plan's caches (the plan's thread only).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/payable.h"

namespace lorva {

// Card-invoice mode: a card payment, or a description that reads as paying a card invoice.
bool invoiceMode(const json::object& working);

// The payables offered in the link select: those of the date's month −1 to +2 that the working copy may
// settle, nearest charge (or due) date first, at most 40. Empty when no link is offered (an income, a
// neutral transaction other than a card payment, no date, or a valid link the dialog did not change).
std::vector<Payable> payablesOffered(MonthPlan& plan, const json::object& working, const json::object& initial);

// The suggestion among the offered payables: the first whose name and description contain one another
// (both keys of 4 characters or more); else the closest amount within 10% among those due within 10 days
// with a compatible category. Nothing for a linked transaction, a card payment or a changed link.
std::optional<Payable> suggestedPayable(const std::vector<Payable>& offered, const json::object& working,
                                        const json::object& initial);

// The payable a key names among the date's month −1 to +2, or nothing.
std::optional<Payable> payableForKey(MonthPlan& plan, std::string_view key, std::string_view date);

// The editor's view of the working copy: {linkBox, candidates, suggestion, incomes, roles, optionsSubtitle,
// linkLabel, linkSelectLabel, linkHint, noLinkLabel, invoiceMode}; payables as {key, label, name, due,
// amount}. Texts are final.
json::object editorOffers(MonthPlan& plan, const json::object& working, const json::object& initial);

}  // namespace lorva
