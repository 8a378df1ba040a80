// The matcher keeps its scores between rounds and scores again only what a link can change: after
// every round of links its answer must be, match for match, what a fresh matching of the document gives.
// The same holds for the bills paid by hand. Run over seeded households, linking the way the pass does
// (sure matches, then bills paid by hand).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/capture/edit_log.h"
#include "engine/capture/payment_links.h"
#include "engine/reconcile/manual_paid_links.h"
#include "engine/reconcile/payment_matcher.h"
#include "engine/reconcile/payment_matches.h"
#include "tests/engine/reconcile_households.h"

namespace lorva {
namespace {

constexpr const char* kToday = "2026-06-30";

std::vector<std::string> described(const std::vector<Match>& matches) {
  std::vector<std::string> out;
  for (const Match& m : matches)
    out.push_back(m.txId + " → " + m.payable.key + " " + std::to_string(m.payable.amount) + " score " +
                  std::to_string(m.score) + " (" + m.reason + ")");
  return out;
}

std::vector<std::string> described(const std::vector<PaidLink>& links) {
  std::vector<std::string> out;
  for (const PaidLink& l : links)
    out.push_back(l.txId + " → " + l.payable.key + " " + std::to_string(l.payable.amount) +
                  (l.writeAmount ? " writes" : ""));
  return out;
}

// Links every round's matches as the pass does; the number of rounds that linked something.
int roundsComparedToFresh(json::value& doc, uint64_t seed, int& handPaidLinks) {
  EditLog log(doc.get_object());
  PaymentMatcher matcher(doc, kToday);
  ManualPaidFinder handPaid(doc, kToday, matcher);
  int linkingRounds = 0;
  for (int round = 0; round < 20; ++round) {
    PaymentMatches kept = matcher.matches(), fresh = paymentMatches(doc, kToday);
    EXPECT_EQ(described(kept.sure), described(fresh.sure)) << "seed " << seed << ", round " << round;
    EXPECT_EQ(described(kept.maybe), described(fresh.maybe)) << "seed " << seed << ", round " << round;
    bool any = false;
    for (const Match& m : kept.sure) {
      linkPayment(log, m.txId, m.payable);
      matcher.linked(m.txId, m.payable);
      handPaid.linked(m.txId, m.payable);
      any = true;
    }
    std::vector<PaidLink> keptPaid = handPaid.links();
    EXPECT_EQ(described(keptPaid), described(manualPaidLinks(doc, kToday))) << "seed " << seed << ", round " << round;
    handPaidLinks += static_cast<int>(keptPaid.size());
    for (const PaidLink& l : keptPaid) {
      linkPayment(log, l.txId, l.payable, l.writeAmount);
      matcher.linked(l.txId, l.payable);
      handPaid.linked(l.txId, l.payable);
      any = true;
    }
    if (!any) break;
    ++linkingRounds;
  }
  return linkingRounds;
}

TEST(PaymentMatcher, EveryRoundAnswersAsAFreshMatching) {
  int laterRounds = 0, handPaidLinks = 0;
  for (uint64_t seed = 1; seed <= 150; ++seed) {
    json::value doc = testing::reconcileHousehold(seed);
    laterRounds += roundsComparedToFresh(doc, seed, handPaidLinks) > 1 ? 1 : 0;
    if (::testing::Test::HasFailure()) return;
  }
  // Households where a second round had links to make: the kept scores were really put to use; and
  // bills paid by hand were linked, so the kept hand-mark reading was put to use too.
  EXPECT_GT(laterRounds, 0);
  EXPECT_GT(handPaidLinks, 0);
}

// A bill the person says a payment does not pay stays refused when the bill is scored again.
TEST(PaymentMatcher, RefusedBillStaysRefusedAfterItsOtherMonthIsLinked) {
  json::value doc = json::parse(R"({
    "institutions": [{"id": "itau", "name": "Itaú", "kind": "bank", "brand": "itau"}],
    "bills": [{"id": "luz", "name": "Energia Enel", "amount": 187.43, "dueDay": 25, "recurrence": "monthly",
               "start": "2026-01", "categoryId": "c-casa", "institutionId": "itau"}],
    "transactions": [
      {"id": "t1", "date": "2026-04-25", "description": "Pix enviado ENEL DISTRIBUICAO", "amount": 187.43,
       "type": "expense", "institutionId": "itau", "categoryId": "c-casa"},
      {"id": "t2", "date": "2026-05-25", "description": "Pix enviado ENEL DISTRIBUICAO", "amount": 187.43,
       "type": "expense", "institutionId": "itau", "categoryId": "c-casa", "notSettles": ["bill:luz:2026-05"]}]})");
  EditLog log(doc.get_object());
  PaymentMatcher matcher(doc, kToday);
  for (const Match& m : matcher.matches().sure) {
    linkPayment(log, m.txId, m.payable);
    matcher.linked(m.txId, m.payable);
  }
  ASSERT_EQ(json::getString(*recordIn(doc.get_object(), "transactions", "t1"), "settles"), "bill:luz:2026-04");
  std::vector<std::string> after = described(matcher.matches().sure);
  EXPECT_EQ(after, described(paymentMatches(doc, kToday).sure));
  for (const std::string& m : after) EXPECT_EQ(m.find("t2 → bill:luz"), std::string::npos) << m;
}

}  // namespace
}  // namespace lorva
