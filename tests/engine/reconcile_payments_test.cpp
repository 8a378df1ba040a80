// Payments of planned bills found in the statement: a payment that surely pays a bill month is linked
// by the pass (the month becomes paid, the debit no longer counts), one that only may pay it is offered
// for review with its reason, and what the person refused or what belongs to another service is never
// matched. A second pass writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/reconcile/payment_matches.h"
#include "engine/reconcile/reconcile.h"

namespace lorva {
namespace {

json::value household(const std::string& transactions) {
  return json::parse(R"({
    "institutions": [{"id": "itau", "name": "Itaú", "kind": "bank", "brand": "itau"}],
    "categories": [{"id": "c-energia", "name": "Energia", "group": "essenciais"},
                   {"id": "c-transporte", "name": "Transporte", "group": "essenciais"}],
    "bills": [{"id": "luz", "name": "Energia Enel", "amount": 187.43, "dueDay": 25, "recurrence": "monthly",
               "start": "2026-01", "end": "2026-03", "categoryId": "c-energia", "paid": {}, "overrides": {}},
              {"id": "uberone", "name": "Uber One", "amount": 25.90, "dueDay": 10, "recurrence": "monthly",
               "start": "2026-01", "categoryId": "c-transporte", "paid": {}, "overrides": {}}],
    "transactions": )" +
                     transactions + "}");
}

struct Case {
  const char* name;
  std::string transactions;
  std::string linkedTo;  // the key the pass links "t" to ("" for none)
  std::string offered;   // the key offered for review ("" for none)
};

TEST(ReconcilePayments, LinksSureOffersMaybeRespectsRefusals) {
  std::vector<Case> cases = {
      {"Pix of the exact amount two days before the due day, naming the provider",
       R"([{"id": "t", "date": "2026-03-23", "description": "Pix enviado Enel Distribuicao", "amount": 187.43, "type": "expense", "institutionId": "itau"}])",
       "bill:luz:2026-03", ""},
      {"the same payment 8 days late, in the next month, is only offered",
       R"([{"id": "t", "date": "2026-04-02", "description": "Pix enviado Enel Distribuicao", "amount": 187.43, "type": "expense", "institutionId": "itau"}])",
       "", "bill:luz:2026-03"},
      {"a bill refused once is never matched in any month",
       R"([{"id": "t", "date": "2026-04-02", "description": "Pix enviado Enel Distribuicao", "amount": 187.43, "type": "expense", "institutionId": "itau",
            "notSettles": ["bill:luz:2026-01"]}])",
       "", ""},
      {"an Uber ride is not the Uber One subscription",
       R"([{"id": "t", "date": "2026-03-10", "description": "UBER *TRIP HELP.UBER.COM", "amount": 25.50, "type": "expense", "institutionId": "itau"}])",
       "", ""},
      {"a transfer between own accounts pays no bill",
       R"([{"id": "t", "date": "2026-04-02", "description": "Pix enviado Enel Distribuicao", "amount": 187.43, "type": "expense", "institutionId": "itau", "transfer": "p"},
           {"id": "u", "date": "2026-03-23", "description": "x", "amount": 187.43, "type": "income", "institutionId": "itau", "transfer": "p"}])",
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::value doc = household(c.transactions);
    std::vector<Match> maybe = reconcileSuggestions(doc, "2026-04-30");
    ReconcileCounts counts = reconcileDocument(doc, "2026-04-30");
    const json::object& tx = json::getArray(doc, "transactions")[0].get_object();
    EXPECT_EQ(json::getString(tx, "settles"), c.linkedTo);
    EXPECT_EQ(counts.linked, c.linkedTo.empty() ? 0 : 1);
    std::string offered;
    for (const Match& m : maybe)
      if (m.txId == "t") offered = m.payable.key;
    EXPECT_EQ(offered, c.offered);
    if (!c.linkedTo.empty()) {
      const json::value& bill = json::getArray(doc, "bills")[0];
      EXPECT_EQ(json::getString(json::getObject(bill, "paid"), c.linkedTo.substr(9)), json::getString(tx, "date"));
      EXPECT_TRUE(json::isTrue(tx, "settlesPaid"));
      EXPECT_EQ(reconcileNotices(counts),
                std::vector<std::string>{"Um pagamento do extrato foi ligado a uma conta ou parcela."});
    }
    json::value again = doc;
    EXPECT_FALSE(reconcileDocument(again, "2026-04-30").changed);
  }
}

TEST(ReconcilePayments, ReasonsSayWhy) {
  json::value doc = household(
      R"([{"id": "t", "date": "2026-04-02", "description": "Pix enviado Enel Distribuicao", "amount": 187.43, "type": "expense", "institutionId": "itau"}])");
  std::vector<Match> maybe = reconcileSuggestions(doc, "2026-04-30");
  ASSERT_EQ(maybe.size(), 1u);
  EXPECT_FALSE(maybe[0].sure);
  EXPECT_EQ(maybe[0].reason, "mesmo valor · mesmo serviço · nome parecido");
}

// Two bills of one value: the one whose name the statement names wins, the other stays free.
TEST(ReconcilePayments, OneTransactionPaysOnePayable) {
  json::value doc = household(R"([
    {"id": "t", "date": "2026-03-24", "description": "Pagto Enel energia", "amount": 187.43, "type": "expense", "institutionId": "itau"},
    {"id": "t2", "date": "2026-03-24", "description": "Pagto Enel energia", "amount": 187.43, "type": "expense", "institutionId": "itau"}])");
  ReconcileCounts counts = reconcileDocument(doc, "2026-03-20");
  EXPECT_EQ(counts.linked, 1);
  int settling = 0;
  for (const json::value& tx : json::getArray(doc, "transactions")) settling += json::hasText(tx, "settles") ? 1 : 0;
  EXPECT_EQ(settling, 1);
}

}  // namespace
}  // namespace lorva
