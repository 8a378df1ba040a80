// Bills the person marked paid by hand while the payment sits unlinked in the statement: the payment of
// that occurrence is found (amount within max(R$ 0,05, 2%), within 3 days of the paid date and 15 of
// the due date) and linked, so the debit stops counting as spending. Pure over the document given.
#pragma once

#include <memory>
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

// The same links kept for the rounds of one pass: the statement is read, the plan made and each
// payment's words found once; a link changes only its own payment and its own bill, whose occurrences
// are read again. Each links() answers what manualPaidLinks gives on the document as it is then.
// Holds views into the document: keep it alive, and between calls change it only through the links
// reported to linked(). Not thread-safe.
class PaymentMatcher;

class ManualPaidFinder {
 public:
  ManualPaidFinder(const json::value& document, std::string_view today);
  // Reads the statement and the plan through `matcher` (same document and day; it must outlive this
  // finder and have answered a matches() before the first links()).
  ManualPaidFinder(const json::value& document, std::string_view today, PaymentMatcher& matcher);
  ~ManualPaidFinder();
  ManualPaidFinder(const ManualPaidFinder&) = delete;
  ManualPaidFinder& operator=(const ManualPaidFinder&) = delete;

  std::vector<PaidLink> links();
  // Notes that the transaction `txId` was linked to `p` since the last links().
  void linked(std::string_view txId, const Payable& p);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lorva
