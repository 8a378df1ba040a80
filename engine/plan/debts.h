// What the household owes: debts with the months their linked bill marks paid taken off, the balances
// linked cards report, and the total with the installment plans still running. Pure functions of the
// document; safe from any thread on values the caller owns, except totalDebt, which takes a PlanBook
// (only the book's thread may use it).
#pragma once

#include "engine/core/json.h"
#include "engine/plan/plan_book.h"

namespace lorva {

// The document's debts, each adjusted by its linked bill: for a debt without `externalId`, with a
// `billId` of an existing monthly bill with an end, and not `billOff`, the bill's months from start to
// end not marked paid are the installments left. None left: installmentsLeft 0 and balance 0. Fewer
// than the implied plan's `left`: installmentsLeft = those months and balance = the smaller of the
// balance and their present value at the implied rate, to the cent. Any other debt is kept as stored.
json::array debtsWithBills(const json::value& document);

// The sum over limit groups (a card without `limitGroup` is its own group) of the largest numeric
// `balance` above 0 that a linked card of the group reports; to the cent.
double linkedCardDebt(const json::value& document);

// The balances of debtsWithBills + the remaining values of installment plans not carried by a linked
// card that reports a balance + linkedCardDebt; to the cent. Never fails.
double totalDebt(PlanBook& book);

}  // namespace lorva
