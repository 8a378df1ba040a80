// A large, realistic household document for benchmarks: about ten years of a family's records.
#pragma once

#include "engine/core/json.h"

namespace lorva::bench {

// Deterministic for a given seed: 60,000 transactions, 300 bills, 1,000 purchases, 20 cards with 6 bank
// invoices each plus 10 accounts, 40 incomes, 30 debts, 30 investments.
json::value householdDocument(unsigned seed = 7);

}  // namespace lorva::bench
