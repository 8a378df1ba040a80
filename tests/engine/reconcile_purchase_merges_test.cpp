// One installment plan created twice from statements read at different times: the two purchases become
// one, the charges and attachments of the deleted one follow the kept one, and its installments count
// as paid there. Plans that only look alike stay apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/reconcile/reconcile.h"

namespace lorva {
namespace {

// Each case passes this date to the pass as its today.
const char* kToday = "2026-05-16";

// Builds a ten-installment plan at the same store and card, with total = each × 10, so the default
// each of 100 gives a total of 1000. paid is spliced in as raw JSON text, such as "[0,1,2]". The
// note defaults to the text an imported purchase carries; the last case passes "presente" and
// expects that purchase to be left alone.
std::string purchase(const char* id, const char* firstDue, const char* paid, double each = 100,
                     const char* note = "Criada a partir do extrato") {
  return std::string(R"({"id": ")") + id + R"(", "name": "Loja Ametista", "total": )" + std::to_string(each * 10) +
         R"(, "count": 10, "installmentAmount": )" + std::to_string(each) + R"(, "firstDue": ")" + firstDue +
         R"(", "dueDay": 10, "institutionId": "card", "method": "credito", "categoryId": "c-casa", "billing": "charge",
         "note": ")" +
         note + R"(", "paid": )" + paid + "}";
}

// An expense on the card already linked to key and holding that installment's paid mark
// (settlesPaid true). In "inst:a:0" the index is zero-based, so the tag 01/10 goes with index 0.
std::string charge(const char* id, const char* date, const char* text, const char* key, double amount = 100) {
  return std::string(R"({"id": ")") + id + R"(", "date": ")" + date + R"(", "description": ")" + text +
         R"(", "amount": )" + std::to_string(amount) + R"(, "type": "expense", "institutionId": "card", "settles": ")" +
         key + R"(", "settlesPaid": true, "settlesAmount": false})";
}

// Joins JSON texts inside brackets. out.size() > 1 is true only once an item follows "[", so the
// first item gets no leading comma, and an empty vector gives "[]".
std::string list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (const std::string& s : items) out += (out.size() > 1 ? "," : "") + s;
  return out + "]";
}

// The attachments are fixed: nota belongs to purchase b, foto to purchase a, and conta to bill:b.
// conta shares the id b without being a purchase, so it shows that only purchase owners follow a
// merge.
json::value household(const std::vector<std::string>& purchases, const std::vector<std::string>& transactions) {
  return json::parse(R"({"institutions": [{"id": "card", "name": "Cartão Nubank", "kind": "card", "brand": "nubank"}],
    "attachments": [{"id": "nota", "owner": "purchase:b", "kind": "nota", "name": "nota.pdf"},
                    {"id": "foto", "owner": "purchase:a", "kind": "produto", "name": "foto.png"},
                    {"id": "conta", "owner": "bill:b", "kind": "comprovante", "name": "conta.pdf"}],
    "purchases": )" + list(purchases) +
                     R"(, "transactions": )" + list(transactions) + "}");
}

// "a[0,1,2] b[...] | t1:a:0 ... | nota:a foto:a conta:bill"
std::string stateOf(const json::value& doc) {
  // substr(5) below drops "inst:", so "inst:a:0" reads "a:0", and a transaction with no link reads
  // "-".
  std::string out;
  for (const json::value& p : json::getArray(doc, "purchases"))
    out += json::getString(p, "id") + json::stringify(json::getArray(p, "paid")) + " ";
  out += "|";
  for (const json::value& t : json::getArray(doc, "transactions"))
    out += " " + json::getString(t, "id") + ":" +
           (json::hasText(t.get_object(), "settles") ? json::getString(t, "settles").substr(5) : "-");
  out += " |";
  for (const json::value& a : json::getArray(doc, "attachments"))
    out += " " + json::getString(a, "id") + ":" + json::getString(a, "owner");
  return out;
}

// After b is merged into a, nota has moved to purchase a and conta stays on the bill.
const char* kAttachmentsKept = " | nota:purchase:a foto:purchase:a conta:bill:b";
// Nothing was merged, so every owner is as household set it.
const char* kAttachmentsApart = " | nota:purchase:b foto:purchase:a conta:bill:b";

TEST(ReconcilePurchaseMerges, OnePlanImportedTwiceBecomesOne) {
  std::vector<std::string> seenOneToThree = {charge("a1", "2026-01-10", "LOJA AMETISTA 01/10", "inst:a:0"),
                                             charge("a2", "2026-02-10", "LOJA AMETISTA 02/10", "inst:a:1"),
                                             charge("a3", "2026-03-10", "LOJA AMETISTA 03/10", "inst:a:2")};
  // Copies the shared charges for installments 1–3 and appends the case's own, so no case sees
  // another case's charges.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = seenOneToThree;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // state is the stateOf text expected after one pass.
  struct Case {
    const char* name;
    std::vector<std::string> purchases, transactions;
    std::string state;
  };
  // Trace of the past-the-count case: b's first due is February, one month after a's, so b's index
  // 9 (due November) becomes a's index 10. That is past indices 0–9, so bz loses its link. A
  // one-month shift still merges, while the case three months apart does not. When both plans hold
  // a charge for the same index, as with a3 and b3, they stay two purchases.
  std::vector<Case> cases = {
      {"seen at 1-3 and at 4-5: one purchase with five paid installments",
       {purchase("b", "2026-01-10", "[0,1,2,3,4]"), purchase("a", "2026-01-10", "[0,1,2]")},
       with({charge("b4", "2026-04-10", "LOJA AMETISTA 04/10", "inst:b:3"),
             charge("b5", "2026-05-10", "LOJA AMETISTA 05/10", "inst:b:4")}),
       std::string("a[0,1,2,3,4] | a1:a:0 a2:a:1 a3:a:2 b4:a:3 b5:a:4") + kAttachmentsKept},
      {"a charge of the installment's value takes the place of one that is not",
       {purchase("a", "2026-01-10", "[0,1,2]"), purchase("b", "2026-01-10", "[0,1,2]")},
       {charge("a1", "2026-01-10", "LOJA AMETISTA 01/10", "inst:a:0"),
        charge("a2", "2026-02-10", "LOJA AMETISTA 02/10", "inst:a:1"),
        charge("ax", "2026-03-10", "LOJA AMETISTA", "inst:a:2", 95),
        charge("b3", "2026-03-10", "LOJA AMETISTA 03/10", "inst:b:2")},
       std::string("a[0,1,2] | a1:a:0 a2:a:1 ax:- b3:a:2") + kAttachmentsKept},
      {"a charge that would land past the count loses its link",
       {purchase("a", "2026-01-10", "[0,1,2]"), purchase("b", "2026-02-10", "[9]")},
       with({charge("bz", "2026-11-10", "LOJA AMETISTA", "inst:b:9")}),
       std::string("a[0,1,2] | a1:a:0 a2:a:1 a3:a:2 bz:-") + kAttachmentsKept},
      {"installments seen twice are two purchases",
       {purchase("a", "2026-01-10", "[0,1,2]"), purchase("b", "2026-01-10", "[0,1,2,3]")},
       with({charge("b3", "2026-03-11", "LOJA AMETISTA 03/10", "inst:b:2"),
             charge("b4", "2026-04-10", "LOJA AMETISTA 04/10", "inst:b:3")}),
       std::string("a[0,1,2] b[0,1,2,3] | a1:a:0 a2:a:1 a3:a:2 b3:b:2 b4:b:3") + kAttachmentsApart},
      {"another installment value is another plan",
       {purchase("a", "2026-01-10", "[0,1,2]"), purchase("b", "2026-01-10", "[3]", 120)},
       with({charge("b4", "2026-04-10", "LOJA AMETISTA 04/10", "inst:b:3", 120)}),
       std::string("a[0,1,2] b[3] | a1:a:0 a2:a:1 a3:a:2 b4:b:3") + kAttachmentsApart},
      {"first due months three months apart are two plans",
       {purchase("a", "2026-01-10", "[0,1,2]"), purchase("b", "2026-04-10", "[3]")},
       with({charge("b4", "2026-07-10", "LOJA AMETISTA 04/10", "inst:b:3")}),
       std::string("a[0,1,2] b[3] | a1:a:0 a2:a:1 a3:a:2 b4:b:3") + kAttachmentsApart},
      {"a purchase the person registered is left alone",
       {purchase("a", "2026-01-10", "[0,1,2]"), purchase("b", "2026-01-10", "[3]", 100, "presente")},
       with({charge("b4", "2026-04-10", "LOJA AMETISTA 04/10", "inst:b:3")}),
       std::string("a[0,1,2] b[3] | a1:a:0 a2:a:1 a3:a:2 b4:b:3") + kAttachmentsApart},
  };
  // Each case builds a fresh document. A second pass on a copy must report no change, so a merge
  // moves nothing more on later passes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::value doc = household(c.purchases, c.transactions);
    reconcileDocument(doc, kToday);
    EXPECT_EQ(stateOf(doc), c.state);
    json::value again = doc;
    EXPECT_FALSE(reconcileDocument(again, kToday).changed);
  }
}

// The kept purchase knows when the moved installments were paid, and each moved charge holds the paid
// mark it brought, so unlinking it later gives the installment back.
TEST(ReconcilePurchaseMerges, MovedChargesHoldTheirPaidMarks) {
  // a holds index 0 through a1, and b's only charge is b4 on index 3. b also marks indices 0–2 as
  // paid, but no charge holds them.
  json::value doc = household({purchase("a", "2026-01-10", "[0]"), purchase("b", "2026-01-10", "[0,1,2,3]")},
                              {charge("a1", "2026-01-10", "LOJA AMETISTA 01/10", "inst:a:0"),
                               charge("b4", "2026-04-10", "LOJA AMETISTA 04/10", "inst:b:3")});
  ReconcileCounts counts = reconcileDocument(doc, kToday);
  const json::value& kept = json::getArray(doc, "purchases")[0];
  // Only index 3, the one a moved charge holds, joins a's paid list. b's marks 1 and 2, held by no
  // charge, do not come along.
  EXPECT_EQ(json::stringify(json::getArray(kept, "paid")), "[0,3]");
  // paidAt takes its date from b4's date.
  EXPECT_EQ(json::getString(json::getObject(kept, "paidAt"), "3"), "2026-04-10");
  // Index 1 is b4, which keeps the paid mark it brought.
  EXPECT_TRUE(json::isTrue(json::getArray(doc, "transactions")[1], "settlesPaid"));
  // nota moved, so attachments is reported as changed alongside purchases and transactions.
  EXPECT_EQ(counts.members, (std::vector<std::string>{"attachments", "purchases", "transactions"}));
}

}  // namespace
}  // namespace lorva
