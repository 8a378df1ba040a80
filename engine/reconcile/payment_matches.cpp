/*
 * Answers each call through a fresh PaymentMatcher's first matches(), sharing no transaction
 * reading; suggestions keep only the maybe list.
 */
#include "engine/reconcile/payment_matches.h"

#include "engine/reconcile/payment_matcher.h"

namespace lorva {

PaymentMatches paymentMatches(const json::value& document, std::string_view today) {
  return PaymentMatcher(document, today).matches();
}

std::vector<Match> reconcileSuggestions(const json::value& document, std::string_view today) {
  return paymentMatches(document, today).maybe;
}

}  // namespace lorva
