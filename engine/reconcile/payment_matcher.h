// Payment matching kept for the rounds of one pass. A link changes only what its own bill or purchase
// and its own payment reach: the payment leaves the candidates, the payable leaves the free ones, and
// the payee history of that bill or purchase grows. So a round after links scores again only the pairs
// of the bills that were linked (against every expense) and keeps every other score; a link to an
// installment (whose purchase may then date its other installments anew) scores everything again. The
// answers are those paymentMatches gives on the document as it is then.
// Holds views into the document: keep it alive, and between rounds change it only through the links
// reported to linked(). Not thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/core/json.h"
#include "engine/plan/payable.h"
#include "engine/reconcile/payment_matches.h"

namespace lorva {

class MonthPlan;
class PassTransactions;

class PaymentMatcher {
 public:
  // `today` is "YYYY-MM-DD". Reads nothing until the first matches(); then reads the transactions
  // through `reading` when given (a pass's reading, in step with the document at that time).
  PaymentMatcher(const json::value& document, std::string_view today, PassTransactions* reading = nullptr);
  ~PaymentMatcher();
  PaymentMatcher(const PaymentMatcher&) = delete;
  PaymentMatcher& operator=(const PaymentMatcher&) = delete;

  // The matches of the document as it is now (sure ones first, then by score; one to one).
  PaymentMatches matches();
  // Notes that the transaction `txId` was linked to `p` since the last matches().
  void linked(std::string_view txId, const Payable& p);

  // What the first matches() read, for other steps of the pass to use rather than read it again
  // (only after a matches()): every expense of the look-back window that was unlinked then, in the
  // document's order; the payable keys paid through a live link (those reported since included); the
  // plan of the document (made anew after a link to an installment).
  void forEachExpense(const std::function<void(const MatchTx&)>& fn) const;
  const std::unordered_set<std::string>& settledKeys() const;
  MonthPlan& plan();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lorva
