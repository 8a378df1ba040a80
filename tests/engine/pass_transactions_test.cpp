// The pass's shared reading of the transactions: it follows the edits made through the log, so a step
// sees what the steps before it wrote, and the pass as a whole counts a reversed savings move once.
#include <gtest/gtest.h>

#include <string>

#include "engine/capture/edit_log.h"
#include "engine/core/json.h"
#include "engine/reconcile/pass_transactions.h"
#include "engine/reconcile/reconcile.h"
#include "engine/reconcile/reconcile_scope.h"

namespace lorva {
namespace {

constexpr const char* kToday = "2026-03-20";

json::value household(const std::string& transactions) {
  return json::parse(R"({"institutions": [{"id": "itau", "name": "Itaú", "kind": "bank", "brand": "itau"},
      {"id": "card", "name": "Cartão", "kind": "card", "brand": "itau"}], "transactions": )" +
                     transactions + "}");
}

TEST(PassTransactions, FollowsEditsMadeThroughTheLog) {
  json::value doc = household(R"([
    {"id": "a", "date": "2026-03-02", "description": "Compra PADARIA São João", "amount": 12.5, "type": "expense",
     "institutionId": "itau", "notReserve": true, "pending": 1},
    7,
    {"id": "b", "date": "2026-03-40", "description": "Pix", "amount": "9", "type": "income", "institutionId": "card",
     "reversal": "", "notLoan": "yes"}])");
  json::object& object = doc.get_object();
  ReconcileScope scope(object, kToday);
  PassTransactions txs(object, scope);
  ASSERT_EQ(txs.all().size(), 3u);

  PassTx& a = txs.all()[0];
  EXPECT_TRUE(a.isExpense() && a.knownInstitution && !a.onCard && a.datedOk);
  EXPECT_EQ(a.amount, 12.5);
  EXPECT_TRUE(a.is(PassFlag::notReserve) && a.is(PassFlag::pending) && !a.neutral());
  EXPECT_EQ(txs.folded(a), "compra padaria sao joao");
  EXPECT_EQ(txs.all()[1].record, nullptr);
  // Flags read as the rules read them: an empty pair id is no pair, a refusal counts only when true.
  const PassTx& b = txs.all()[2];
  EXPECT_TRUE(b.isIncome() && b.onCard && !b.datedOk);
  EXPECT_EQ(b.amount, 0);
  EXPECT_FALSE(b.is(PassFlag::reversal) || b.is(PassFlag::notLoan));

  // Code that does not know the reading edits both records; growing a record moves its members.
  EditLog log(object);
  json::object* editedA = log.edit("transactions", "a");
  (*editedA)["settles"] = "bill:rent:2026-03";
  (*editedA)["transfer"] = "pair-1";
  (*editedA)["description"] = "Pix enviado";
  json::removeMember(*editedA, "pending");
  (*log.edit("transactions", "b"))["reversal"] = "r-1";
  txs.sync(log);

  EXPECT_EQ(a.settles, "bill:rent:2026-03");
  EXPECT_TRUE(a.is(PassFlag::transfer) && a.neutral() && !a.is(PassFlag::pending));
  EXPECT_EQ(txs.folded(a), "pix enviado");
  EXPECT_EQ(b.reversal, "r-1");
  EXPECT_TRUE(b.is(PassFlag::reversal));
}

// The reversal step pairs the debit and its refund first; the reserve step after it must see that pair
// in the same pass, or the savings move it undid would also be taken out of the spending as a reserve.
TEST(PassTransactions, ALaterStepSeesTheFlagsOfAnEarlierOne) {
  json::value doc = household(R"([
    {"id": "put", "date": "2026-03-10", "description": "Aplicação CDB Liquidez", "amount": 500, "type": "expense",
     "institutionId": "itau"},
    {"id": "back", "date": "2026-03-11", "description": "Estorno aplicação CDB Liquidez", "amount": 500,
     "type": "income", "institutionId": "itau"}])");
  ReconcileCounts counts = reconcileDocument(doc, kToday);
  EXPECT_EQ(counts.reversals, 1);
  EXPECT_EQ(counts.reserves, 0);
  for (const json::value& tx : json::getArray(doc, "transactions")) {
    EXPECT_TRUE(json::hasText(tx, "reversal")) << json::getText(tx, "id");
    EXPECT_FALSE(tx.get_object().contains("reserve")) << json::getText(tx, "id");
  }
}

}  // namespace
}  // namespace lorva
