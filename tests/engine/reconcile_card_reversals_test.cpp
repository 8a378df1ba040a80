// Refunds on a card: a refund naming the shop gives back one charge or a whole installment plan; a
// refund naming nothing takes the only charge of its amount; installments only announced by the bank
// join the refund of their purchase. What shares a pair is shown as groups of ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/reconcile/reconcile.h"

namespace lorva {
namespace {

// Builds a document with two institutions, "itau" as a bank and "card" as a card. The transactions
// text is spliced in raw, so it must already be a JSON array, which list() produces.
json::value cardHousehold(const std::string& transactions) {
  return json::parse(R"({"institutions": [{"id": "itau", "name": "Itaú", "kind": "bank", "brand": "itau"},
    {"id": "card", "name": "Cartão Nubank", "kind": "card", "brand": "nubank"}], "transactions": )" +
                     transactions + "}");
}

// "a+b c+d": the ids sharing each reversal id, groups in order.
std::string pairsOf(const json::value& doc) {
  // Groups transaction ids by the reversal id they carry. Transactions without a "reversal" text
  // field are left out, so a case with no pairs yields "".
  std::map<std::string, std::vector<std::string>> byId;
  for (const json::value& v : json::getArray(doc, "transactions"))
    if (json::hasText(v.get_object(), "reversal"))
      byId[json::getString(v, "reversal")].push_back(json::getString(v, "id"));
  std::vector<std::string> groups;
  for (auto& [id, members] : byId) {
    // Sorting the members makes each group independent of document order. For example, i2, back
    // and i1 sharing one id always print as "back+i1+i2".
    std::sort(members.begin(), members.end());
    std::string g;
    for (const std::string& m : members) g += (g.empty() ? "" : "+") + m;
    groups.push_back(g);
  }
  // The map is ordered by the generated reversal ids, which the tests cannot predict. The groups
  // are therefore sorted by their own text, so only membership is compared.
  std::sort(groups.begin(), groups.end());
  std::string out;
  for (const std::string& g : groups) out += (out.empty() ? "" : " ") + g;
  return out;
}

std::string charge(const char* id, const char* date, const char* text, double amount, const char* more = "") {
  return std::string(R"({"id": ")") + id + R"(", "date": ")" + date + R"(", "description": ")" + text +
         R"(", "amount": )" + std::to_string(amount) + R"(, "type": "expense", "institutionId": "card")" + more + "}";
}
// An income, booked on the card unless another institution id is passed. The account case passes
// "itau".
std::string refund(const char* id, const char* date, const char* text, double amount, const char* inst = "card") {
  return std::string(R"({"id": ")") + id + R"(", "date": ")" + date + R"(", "description": ")" + text +
         R"(", "amount": )" + std::to_string(amount) + R"(, "type": "income", "institutionId": ")" + inst + "\"}";
}

// One scenario: the transactions, the expected pairsOf text ("" for no pairing) and the expected
// count of new reversal ids.
struct Case {
  const char* name;
  std::vector<std::string> transactions;
  std::string pairs;
  int fresh;  // pairs under a new id
};

// Joins the items into a JSON array. out.size() > 1 means something already follows the opening
// "[", so a comma is needed.
std::string list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (const std::string& s : items) out += (out.size() > 1 ? "," : "") + s;
  return out + "]";
}

TEST(ReconcileCardReversals, RefundsFindWhatTheyGiveBack) {
  // Appended to a charge, this marks an installment the bank has only announced. In these cases
  // such charges are dated after the reconcile date 2026-03-16.
  const char* kPending = R"(, "pending": true)";
  std::vector<Case> cases = {
      {"a refund of a 3 x R$ 40 purchase pairs the three installments",
       {charge("i1", "2026-01-15", "LOJA AMETISTA 01/03", 40), charge("i2", "2026-02-15", "LOJA AMETISTA 02/03", 40),
        charge("i3", "2026-03-10", "LOJA AMETISTA 03/03", 40),
        refund("back", "2026-03-12", "Estorno Loja Ametista", 120)},
       "back+i1+i2+i3",
       1},
      {"installments with rounding in the last one still add up",
       {charge("i1", "2026-02-10", "LOJA AMETISTA PARC 01/03", 33.34),
        charge("i2", "2026-03-10", "LOJA AMETISTA PARC 02/03", 33.33),
        refund("back", "2026-03-12", "Estorno Loja Ametista", 100)},
       "back+i1+i2",
       1},
      {"a refund of another shop pairs nothing",
       {charge("i1", "2026-02-10", "LOJA AMETISTA 01/03", 40), charge("i2", "2026-03-10", "LOJA AMETISTA 02/03", 40),
        refund("back", "2026-03-12", "Estorno Padaria Central", 120)},
       "",
       0},
      {"installments that do not add up to the refund pair nothing",
       {charge("i1", "2026-02-10", "LOJA AMETISTA 01/03", 40), charge("i2", "2026-03-10", "LOJA AMETISTA 02/03", 40),
        refund("back", "2026-03-12", "Estorno Loja Ametista", 100)},
       "",
       0},
      {"a refused installment stays out, the others pair",
       {charge("i1", "2026-01-15", "LOJA AMETISTA 01/03", 40),
        charge("i2", "2026-02-15", "LOJA AMETISTA 02/03", 40, R"(, "notReversal": true)"),
        charge("i3", "2026-03-10", "LOJA AMETISTA 03/03", 40),
        refund("back", "2026-03-12", "Estorno Loja Ametista", 120)},
       "back+i1+i3",
       1},
      {"two plans of the shop that both add up: no guess",
       {charge("a1", "2026-03-01", "LOJA AMETISTA 01/02", 60),
        charge("b1", "2026-03-02", "LOJA AMETISTA CENTRO 01/02", 60),
        refund("back", "2026-03-12", "Estorno Loja Ametista", 120)},
       "",
       0},
      {"a single charge of the shop: the latest one on or before the refund, a card payment no more",
       {charge("old", "2026-02-20", "Loja Ametista", 80),
        charge("buy", "2026-03-01", "Loja Ametista", 80, R"(, "cardPayment": true)"),
        charge("after", "2026-03-07", "Loja Ametista", 80), refund("back", "2026-03-05", "Estorno Loja Ametista", 80)},
       "back+buy",
       1},
      {"a refund naming nothing takes the only charge of its amount within 60 days",
       {charge("buy", "2026-02-01", "Mercado Sol", 59.9), charge("other", "2026-02-02", "Mercado Sol", 59.8),
        refund("back", "2026-03-12", "Estorno", 59.9)},
       "back+buy",
       1},
      {"a refund naming nothing with two charges of its amount pairs nothing",
       {charge("a", "2026-02-01", "Mercado Sol", 59.9), charge("b", "2026-03-01", "Farmacia Lua", 59.9),
        refund("back", "2026-03-12", "Estorno", 59.9)},
       "",
       0},
      {"a charge more than 60 days old is too old for a refund naming nothing",
       {charge("buy", "2026-01-10", "Mercado Sol", 59.9), refund("back", "2026-03-12", "Estorno", 59.9)},
       "",
       0},
      {"a refund on the account is not paired with a card charge",
       {charge("buy", "2026-03-10", "Loja Ametista", 80),
        refund("back", "2026-03-12", "Estorno Loja Ametista", 80, "itau")},
       "",
       0},
      {"announced installments join the refund of the first one",
       {charge("i1", "2026-03-01", "LOJA AMETISTA 01/03", 40),
        charge("i2", "2026-04-01", "LOJA AMETISTA 02/03", 40, kPending),
        charge("i3", "2026-05-01", "LOJA AMETISTA 03/03", 40, kPending), refund("back", "2026-03-03", "Estorno", 40)},
       "back+i1+i2+i3",
       1},
      {"announced installments stay when a later one was charged and not refunded",
       {charge("i1", "2026-03-01", "LOJA AMETISTA 01/03", 40), charge("i2", "2026-03-15", "LOJA AMETISTA 02/03", 40),
        charge("i3", "2026-05-01", "LOJA AMETISTA 03/03", 40, kPending), refund("back", "2026-03-03", "Estorno", 40)},
       "back+i1",
       1},
      {"an announced installment of another amount or another plan stays",
       {charge("i1", "2026-03-01", "LOJA AMETISTA 01/03", 40),
        charge("i2", "2026-04-01", "LOJA AMETISTA 02/03", 45, kPending),
        charge("j2", "2026-04-01", "LOJA AMETISTA 02/04", 40, kPending), refund("back", "2026-03-03", "Estorno", 40)},
       "back+i1",
       1},
  };
  // Each case gets its own fresh document, so no pairing carries over between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::value doc = cardHousehold(list(c.transactions));
    // "2026-03-16" is passed as the reconcile date. Installments dated in April and May lie after
    // it.
    ReconcileCounts counts = reconcileDocument(doc, "2026-03-16");
    EXPECT_EQ(pairsOf(doc), c.pairs);
    EXPECT_EQ(counts.reversals, c.fresh);
    for (const json::value& v : json::getArray(doc, "transactions")) {
      // No transaction marked cardPayment may end up carrying a reversal id, in any case.
      EXPECT_FALSE(json::hasText(v.get_object(), "reversal") && json::isTrue(v, "cardPayment"));
    }
    // A second pass over a copy must report no change and leave the JSON text identical, so
    // pairing is stable once done.
    json::value again = doc;
    EXPECT_FALSE(reconcileDocument(again, "2026-03-16").changed);
    EXPECT_EQ(json::stringify(again), json::stringify(doc));
  }
}

// A refund paired on an earlier pass keeps its id when the bank later announces the rest of the plan.
TEST(ReconcileCardReversals, LaterAnnouncementsJoinTheExistingPair) {
  // One charged installment of a two-part plan plus a refund of its amount. The first pass pairs
  // these two.
  json::value doc = cardHousehold(
      list({charge("i1", "2026-03-01", "LOJA AMETISTA 01/02", 40), refund("back", "2026-03-03", "Estorno", 40)}));
  reconcileDocument(doc, "2026-03-16");
  // Index 0 is i1. Its reversal id is kept so the later pass can be checked against it.
  std::string id = json::getString(json::getArray(doc, "transactions")[0], "reversal");
  ASSERT_FALSE(id.empty());
  // The announced second installment is appended after the first pass, so it sits at index 2,
  // after i1 and back.
  doc.get_object()["transactions"].get_array().push_back(
      json::parse(charge("i2", "2026-04-01", "LOJA AMETISTA 02/02", 40, R"(, "pending": true)")));
  ReconcileCounts counts = reconcileDocument(doc, "2026-03-16");
  EXPECT_EQ(pairsOf(doc), "back+i1+i2");
  // The newcomer takes the existing id instead of a new one, which is why the new-reversal count
  // below is 0.
  EXPECT_EQ(json::getString(json::getArray(doc, "transactions")[2], "reversal"), id);
  EXPECT_EQ(counts.reversals, 0);
}

}  // namespace
}  // namespace lorva
