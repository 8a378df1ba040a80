// Installment links that cannot be right: a statement line whose tag names another count than its
// purchase gives the installment back. The tag is read tolerantly only on the purchase's own card.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/reconcile/reconcile.h"

namespace lorva {
namespace {

// Builds a household with one bank account, one card and purchase "p": 10 installments of 100 on
// the card. Installments 0, 1 and 2 are marked paid, each with a paidAt date. The given
// transaction is the only statement line.
json::value withPurchase(const std::string& transaction) {
  return json::parse(R"({"institutions": [{"id": "itau", "name": "Itaú", "kind": "bank", "brand": "itau"},
      {"id": "card", "name": "Cartão Nubank", "kind": "card", "brand": "nubank"}],
    "purchases": [{"id": "p", "name": "Geladeira", "total": 1000, "count": 10, "installmentAmount": 100,
      "firstDue": "2026-01-10", "dueDay": 10, "institutionId": "card", "method": "credito", "categoryId": "c-casa",
      "paid": [0, 1, 2], "paidAt": {"0": "2026-01-10", "1": "2026-02-10", "2": "2026-03-10"}}],
    "transactions": [)" +
                     transaction + "]}");
}

// Builds one expense of 100 on 2026-03-10 that already settles the given key with settlesPaid set.
// The text and institution decide whether its count tag is read.
std::string tx(const char* text, const char* inst, const char* key) {
  return std::string(R"({"id": "t", "date": "2026-03-10", "amount": 100, "type": "expense", "description": ")") + text +
         R"(", "institutionId": ")" + inst + R"(", "settles": ")" + key +
         R"(", "settlesPaid": true, "settlesAmount": false})";
}

TEST(ReconcileInstallmentLinks, AWrongCountGivesTheInstallmentBack) {
  struct Case {
    const char* name;
    std::string transaction;
    std::string settles;  // after the pass ("" for none)
    std::string paid;     // the purchase's paid list after the pass
  };
  // "inst:p:2" is index 2 of purchase p, its third installment. A tag 03/12 names 12 installments
  // against the purchase's 10, so the link goes and paid shrinks to [0,1]. 03/10 agrees and stays.
  // On the bank account a bare 03/12 is ignored but PARC 03/12 is read. A key for a missing
  // purchase is kept as it is.
  std::vector<Case> cases = {
      {"a bare 3/12 on the purchase's card", tx("GELADEIRA 03/12", "card", "inst:p:2"), "", "[0,1]"},
      {"the purchase's own count stays", tx("GELADEIRA 03/10", "card", "inst:p:2"), "inst:p:2", "[0,1,2]"},
      {"a bare 3/12 on an account is not read as a tag", tx("GELADEIRA 03/12", "itau", "inst:p:2"), "inst:p:2",
       "[0,1,2]"},
      {"a parc tag on an account is read", tx("GELADEIRA PARC 03/12", "itau", "inst:p:2"), "", "[0,1]"},
      {"a link to a purchase that is gone is left", tx("GELADEIRA 03/12", "card", "inst:gone:2"), "inst:gone:2",
       "[0,1,2]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::value doc = withPurchase(c.transaction);
    reconcileDocument(doc, "2026-03-16");
    const json::value& t = json::getArray(doc, "transactions")[0];
    EXPECT_EQ(json::getString(t, "settles"), c.settles);
    // settlesPaid exists exactly while the link does, so dropping the link must drop it too.
    EXPECT_EQ(t.get_object().contains("settlesPaid"), !c.settles.empty());
    const json::value& p = json::getArray(doc, "purchases")[0];
    EXPECT_EQ(json::stringify(json::getArray(p, "paid")), c.paid);
    // Giving the installment back also removes its paidAt entry; every other outcome keeps it.
    EXPECT_EQ(json::getObject(p, "paidAt").contains("2"), c.paid == "[0,1,2]");
    // A copy goes through a second pass, which must report no change: the first pass's output is
    // stable.
    json::value again = doc;
    EXPECT_FALSE(reconcileDocument(again, "2026-03-16").changed);
  }
}

}  // namespace
}  // namespace lorva
