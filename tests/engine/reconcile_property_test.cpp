// The pass on many generated households (bills, a bill paid in shares, a card invoice paid whole or in
// parts, a card connected to its bank paid by Pix, purchases on a card, a salary, transfers, reversals,
// savings moves and noise in dates, amounts and descriptions). Whatever it links, it must link once and
// count once: a second pass writes nothing; no payable but an invoice paid in parts is settled by two
// transactions, and no payable's paid mark is claimed twice; no neutral transaction but an invoice
// payment keeps a payment link; and the month summary counts each expense either as spending or through
// the paid payable, never both.
// LORVA_RECONCILE_DOCS sets how many documents (default 300); the seed of a failing one is printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/dates.h"
#include "engine/core/json.h"
#include "engine/core/money.h"
#include "engine/plan/counting.h"
#include "engine/plan/month_payables.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/month_summary.h"
#include "engine/plan/plan_book.h"
#include "engine/reconcile/reconcile.h"
#include "tests/engine/reconcile_households.h"

namespace lorva {
namespace {

constexpr const char* kToday = "2026-06-30";
const std::vector<std::string> kMonths = {"2026-01", "2026-02", "2026-03", "2026-04", "2026-05", "2026-06"};

// What must hold of a reconciled document; the first broken rule, or "".
std::string brokenRule(const json::value& doc) {
  LiveLinks live(doc);
  std::map<std::string, int> holders, markers;
  std::map<std::string, double> invoicePaid;  // an invoice may be paid in parts
  for (const json::value& t : json::getArray(doc, "transactions")) {
    std::string key = json::getString(t, "settles");
    if (key.empty() || !live(key)) continue;
    bool invoice = key.starts_with("bill:fatrenner:") || key.starts_with("bill:fatinter:");
    if (invoice) invoicePaid[key] += json::getNumber(t, "amount");
    if (isNeutral(t) && !invoice) return json::getString(t, "id") + " is neutral and still settles " + key;
    if (++holders[key] > 1 && !invoice) return "two transactions settle " + key;
    if (json::isTrue(t, "settlesPaid") && ++markers[key] > 1) return "two paid marks claimed on " + key;
  }
  PlanBook book(doc, kToday);
  MonthPlan plan(book);
  for (const std::string& m : kMonths) {
    std::vector<Payable> payables = monthPayables(plan, m);
    std::set<std::string> keys;
    for (const Payable& p : payables) {
      keys.insert(p.key);
      bool partial = invoicePaid.count(p.key) && invoicePaid[p.key] < 0.85 * p.amount;
      if (holders.count(p.key) && !p.paid && !partial) return p.key + " is linked but not paid";
    }
    // The hand count: expenses of the month that neither are neutral nor pay a payable of the plan.
    double spending = 0;
    for (const json::value& t : json::getArray(doc, "transactions")) {
      if (monthOf(json::getText(t, "date")) != m || json::getText(t, "type") != "expense" || isNeutral(t)) continue;
      std::string key = json::getString(t, "settles");
      bool paysPlanned = false;
      for (const std::string& other : kMonths)
        paysPlanned = paysPlanned || (live(key) && key.find(":" + other) != std::string::npos);
      if (!(paysPlanned || (key.starts_with("inst:") && live(key)))) spending += json::getNumber(t, "amount");
    }
    MonthSummary s = monthSummary(plan, m, payables);
    if (std::fabs(s.spent - roundCents(spending)) > 0.005)
      return m + ": spent " + std::to_string(s.spent) + ", hand count " + std::to_string(spending);
  }
  return "";
}

TEST(ReconcileProperty, LinksOnceCountsOnceAndSettles) {
  int documents = 300;
  if (const char* n = std::getenv("LORVA_RECONCILE_DOCS")) documents = std::max(1, std::atoi(n));
  int linked = 0, cardPayments = 0;
  for (int seed = 1; seed <= documents; ++seed) {
    json::value doc = testing::reconcileHousehold(static_cast<uint64_t>(seed));
    ReconcileCounts first = reconcileDocument(doc, kToday);
    linked += first.linked;
    cardPayments += first.cardPayments;
    std::string broken = brokenRule(doc);
    ASSERT_EQ(broken, "") << "seed " << seed;
    json::value again = doc;
    ReconcileCounts second = reconcileDocument(again, kToday);
    ASSERT_FALSE(second.changed) << "seed " << seed << ": the second pass changed "
                                 << (second.members.empty() ? "" : second.members.front());
  }
  // The generator must give the pass links to make, or the rules above hold vacuously.
  EXPECT_GT(linked, 0);
  EXPECT_GT(cardPayments, 0);
}

}  // namespace
}  // namespace lorva
