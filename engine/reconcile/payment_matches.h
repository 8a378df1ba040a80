// Which expenses pay which payables: every unlinked expense of the look-back window is scored against
// the free payables of its month −1 to +2 (those it did not refuse), and the best fits are kept one to
// one (sure ones first, then by score). Sure matches are linked by the pass; the others are offered in
// "Revisar extrato". Pure over the document given; not thread-safe only in that it builds its own plan.
#pragma once

#include <vector>

#include "engine/core/json.h"
#include "engine/reconcile/match_score.h"

namespace lorva {

struct PaymentMatches {
  std::vector<Match> sure, maybe;
};

// `today` is "YYYY-MM-DD".
PaymentMatches paymentMatches(const json::value& document, std::string_view today);
// The not-sure matches (what the review dialog asks about).
std::vector<Match> reconcileSuggestions(const json::value& document, std::string_view today);

}  // namespace lorva
