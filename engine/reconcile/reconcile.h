// The automatic reconciliation pass: after every change to transactions, bills, purchases or incomes it
// recognises what must not count twice (transfers between the person's own accounts, reversed debits,
// savings moves, payments of what is already planned) and links or flags it. It works on a copy and
// tells whether anything changed, so the caller writes once, or not at all. Pure over the values given;
// safe from any thread on a document the caller owns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

struct ReconcileCounts {
  int linked = 0, cardPayments = 0, reserves = 0, incomes = 0, reversals = 0;
  int transfers = 0;                 // new transfer pairs
  bool changed = false;              // the document differs from what was given
  std::vector<std::string> members;  // top-level members changed (for the store's change)
};

// Runs the pass over `document` in place (`today` as "YYYY-MM-DD"); a second run over its own output
// changes nothing. Throws only for a document that is not an object.
ReconcileCounts reconcileDocument(json::value& document, std::string_view today);

// The Portuguese notices of a pass, one per non-zero count, in the order the person reads them.
std::vector<std::string> reconcileNotices(const ReconcileCounts& counts);

}  // namespace lorva
