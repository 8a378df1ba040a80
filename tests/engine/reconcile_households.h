// Seeded households for the reconciliation tests: bills (one paid in shares), card invoices paid whole
// or in parts, purchases on a card, a salary, transfers, reversals, savings moves and noise in dates,
// amounts and descriptions, over the first half of 2026. The generator is its own, so a seed means the
// same document on every standard library.
#pragma once

#include <cstdint>

#include "engine/core/json.h"

namespace lorva::testing {

json::value reconcileHousehold(uint64_t seed);

}  // namespace lorva::testing
