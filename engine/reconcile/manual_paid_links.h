// Bills the person marked paid by hand while the payment sits unlinked in the statement: the payment of
// that occurrence is found (amount within max(R$ 0,05, 2%), within 3 days of the paid date and 15 of
// the due date) and linked, so the debit stops counting as spending. Pure over the document given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"
#include "engine/plan/payable.h"

namespace lorva {

struct PaidLink {
  std::string txId;
  Payable payable;
  bool writeAmount = false;  // the month takes the real amount
};

// One link per hand-paid bill occurrence (a bill paid several times a month is matched occurrence by
// occurrence) of the last 12 months up to next month, only when one payment is clearly it. `today` is
// "YYYY-MM-DD".
std::vector<PaidLink> manualPaidLinks(const json::value& document, std::string_view today);

}  // namespace lorva
