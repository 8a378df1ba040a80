// The one-time repairs of the pass: installment links moved to the installment their tag names (with the
// purchase's paid list), released card installments linked back to their charge once a connected card's
// cycle is known. Each runs once and is remembered in the settings; "card-relink" only once it could run.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/document.h"
#include "engine/core/json.h"
#include "engine/reconcile/reconcile.h"

namespace lorva {
namespace {

// The pass's today for every test in this file.
const char* kToday = "2026-03-16";

// The settings already list "reserve-substring", so that repair is not run again. Purchase p has
// ten installments of 100 from January 10, with paidAt dates for indices 0–2. card is spliced into
// the card institution as extra fields beginning with a comma.
json::value household(const std::string& transactions, const std::string& paid, const char* card = "") {
  return json::parse(std::string(R"({"settings": {"repairs": ["reserve-substring"]},
    "institutions": [{"id": "itau", "name": "Itaú", "kind": "bank", "brand": "itau"},
      {"id": "card", "name": "Cartão Nubank", "kind": "card", "brand": "nubank")") +
                     card + R"(}],
    "purchases": [{"id": "p", "name": "Geladeira", "total": 1000, "count": 10, "installmentAmount": 100,
      "firstDue": "2026-01-10", "dueDay": 10, "institutionId": "card", "method": "credito", "categoryId": "c-casa",
      "paid": )" + paid +
                     R"(, "paidAt": {"0": "2026-01-10", "1": "2026-02-10", "2": "2026-03-10"}}],
    "transactions": )" +
                     transactions + "}");
}

// An expense of 100 on 2026-03-10. more is spliced after institutionId as further fields beginning
// with a comma, and inst defaults to the card.
std::string tx(const char* id, const char* text, const char* more, const char* inst = "card") {
  return std::string(R"({"id": ")") + id +
         R"(", "date": "2026-03-10", "amount": 100, "type": "expense", "description": ")" + text +
         R"(", "institutionId": ")" + inst + "\"" + more + "}";
}

std::string list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (const std::string& s : items) out += (out.size() > 1 ? "," : "") + s;
  return out + "]";
}

// "id:key[*]" per transaction with a link (* when it holds the paid mark), then "| paid".
std::string linksOf(const json::value& doc) {
  // substr(7) drops "inst:p:", so "inst:p:3" reads "3". The paid list shown is that of the first
  // purchase.
  std::string out;
  for (const json::value& v : json::getArray(doc, "transactions"))
    if (json::hasText(v.get_object(), "settles"))
      out += json::getString(v, "id") + ":" + json::getString(v, "settles").substr(7) +
             (json::isTrue(v, "settlesPaid") ? "*" : "") + " ";
  return out + "| " + json::stringify(json::getArray(json::getArray(doc, "purchases")[0], "paid"));
}

std::string repairsOf(const json::value& doc) {
  return json::stringify(json::getArray(json::getObject(doc, "settings"), "repairs"));
}

TEST(ReconcileRepairs, InstallmentLinksMoveToTheNumberTheirTagNames) {
  // A link to index 2, tag 03/10, that holds its paid mark.
  const char* kPaid = R"(, "settles": "inst:p:2", "settlesPaid": true)";
  struct Case {
    const char* name;
    std::vector<std::string> transactions;
    std::string paid, links;
  };
  // First case traced: the tag 04/10 names index 3, so the link moves from 2 to 3 and the paid
  // list drops 2 and gains 3, giving [0,1,2] → [0,1,3]. In the hand-paid case, 3 is already in the
  // list, so the moved link carries no mark (no *), and 2 is still dropped.
  std::vector<Case> cases = {
      {"a charge tagged 4/10 on the 3rd installment moves to the 4th",
       {tx("t", "GELADEIRA 04/10", kPaid)},
       "[0,1,2]",
       "t:3* | [0,1,3]"},
      {"a refused installment is not moved to",
       {tx("t", "GELADEIRA 04/10", R"(, "settles": "inst:p:2", "settlesPaid": true, "notSettles": ["inst:p:3"])")},
       "[0,1,2]",
       "t:2* | [0,1,2]"},
      {"an installment another charge settles is not moved to",
       {tx("t", "GELADEIRA 04/10", kPaid),
        tx("u", "GELADEIRA 04/10", R"(, "settles": "inst:p:3", "settlesPaid": true)")},
       "[0,1,2,3]",
       "t:2* u:3* | [0,1,2,3]"},
      {"two charges on each other's installment swap",
       {tx("t", "GELADEIRA 02/10", kPaid),
        tx("u", "GELADEIRA 03/10", R"(, "settles": "inst:p:1", "settlesPaid": true)")},
       "[0,1,2]",
       "t:1* u:2* | [0,1,2]"},
      {"an installment paid by hand keeps its mark, the moved link loses it",
       {tx("t", "GELADEIRA 04/10", kPaid)},
       "[0,1,2,3]",
       "t:3 | [0,1,3]"},
      {"a bare tag on an account is not read",
       {tx("t", "GELADEIRA 04/10", kPaid, "itau")},
       "[0,1,2]",
       "t:2* | [0,1,2]"},
  };
  // Even when nothing moves, "installment-number" is appended and settings is reported among the
  // changed members, so the repair is recorded whatever it found.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::value doc = household(list(c.transactions), c.paid);
    ReconcileCounts counts = reconcileDocument(doc, kToday);
    EXPECT_EQ(linksOf(doc), c.links);
    EXPECT_EQ(repairsOf(doc), R"(["reserve-substring","installment-number"])");
    EXPECT_NE(std::find(counts.members.begin(), counts.members.end(), "settings"), counts.members.end());
    json::value again = doc;
    EXPECT_FALSE(reconcileDocument(again, kToday).changed);
  }
}

// The link moves from index 2 to 3, so key "2" leaves paidAt and key "3" holds 2026-03-10.
TEST(ReconcileRepairs, AMovedLinkTakesItsPaidDateAlong) {
  json::value doc =
      household(list({tx("t", "GELADEIRA 04/10", R"(, "settles": "inst:p:2", "settlesPaid": true)")}), "[0,1,2]");
  reconcileDocument(doc, kToday);
  EXPECT_EQ(json::stringify(json::getObject(json::getArray(doc, "purchases")[0], "paidAt")),
            R"({"0":"2026-01-10","1":"2026-02-10","3":"2026-03-10"})");
}

TEST(ReconcileRepairs, InstallmentNumbersAreRepairedOnce) {
  // The tag 03/10 already matches index 2, so the first pass moves nothing and only records the
  // repair.
  json::value doc =
      household(list({tx("t", "GELADEIRA 03/10", R"(, "settles": "inst:p:2", "settlesPaid": true)")}), "[0,1,2]");
  reconcileDocument(doc, kToday);
  ASSERT_EQ(repairsOf(doc), R"(["reserve-substring","installment-number"])");
  // A link the person set by hand after the repair is theirs.
  json::object& t = doc.get_object()["transactions"].get_array()[0].get_object();
  // The tag now names index 3, but the repair is already recorded, so the next pass leaves the
  // link on 2 and writes nothing.
  t["description"] = "GELADEIRA 04/10";
  ReconcileCounts counts = reconcileDocument(doc, kToday);
  EXPECT_EQ(linksOf(doc), "t:2* | [0,1,2]");
  EXPECT_FALSE(counts.changed);
}

// An external id plus known close and due dates: the connected card with a known cycle that the
// relink needs.
const char* kConnected = R"(, "externalId": "acc-1", "billCloseDate": "2026-03-03", "billDueDate": "2026-03-10")";

TEST(ReconcileRepairs, ReleasedCardInstallmentsAreLinkedBack) {
  // The released key also sits in notSettles; "inst:p:5" is a second refusal that must outlive the
  // relink.
  const char* kReleased = R"(, "released": "inst:p:2", "notSettles": ["inst:p:2", "inst:p:5"])";
  struct Case {
    const char* name;
    std::vector<std::string> transactions;
    std::string links;
  };
  // The index-past-count case: 10 is outside the indices 0–9 of a ten-installment purchase. In the
  // settled-key case, s already holds inst:p:2, so r stays unlinked.
  std::vector<Case> cases = {
      {"a released charge on the connected card", {tx("r", "GELADEIRA 03/10", kReleased)}, "r:2 | [0,1,2]"},
      {"a key someone settles stays released",
       {tx("r", "GELADEIRA 03/10", kReleased), tx("s", "GELADEIRA 03/10", R"(, "settles": "inst:p:2")")},
       "s:2 | [0,1,2]"},
      {"a charge on another institution stays released", {tx("r", "GELADEIRA 03/10", kReleased, "itau")}, "| [0,1,2]"},
      {"a neutral charge stays released",
       {tx("r", "GELADEIRA 03/10", R"(, "released": "inst:p:2", "notSettles": ["inst:p:2"], "gone": true)")},
       "| [0,1,2]"},
      {"an index past the purchase's count stays released",
       {tx("r", "GELADEIRA", R"(, "released": "inst:p:10", "notSettles": ["inst:p:10"])")},
       "| [0,1,2]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::value doc = household(list(c.transactions), "[0,1,2]", kConnected);
    reconcileDocument(doc, kToday);
    EXPECT_EQ(linksOf(doc), c.links);
    // Here both repairs run in one pass and card-relink is listed first. In
    // CardRelinkIsRecordedOnlyOnceItRan it runs in a later pass and is appended last.
    EXPECT_EQ(repairsOf(doc), R"(["reserve-substring","card-relink","installment-number"])");
  }
  json::value doc = household(list({tx("r", "GELADEIRA 03/10", kReleased)}), "[0,1,2]", kConnected);
  reconcileDocument(doc, kToday);
  const json::value& r = json::getArray(doc, "transactions")[0];
  // Relinking removes the released field and drops from notSettles only the key it linked back.
  EXPECT_FALSE(r.get_object().contains("released"));
  EXPECT_EQ(json::stringify(json::getArray(r, "notSettles")), R"(["inst:p:5"])");
}

// Without a connected card whose cycle is known the repair cannot run: it is not recorded, and runs
// once such a card appears.
TEST(ReconcileRepairs, CardRelinkIsRecordedOnlyOnceItRan) {
  const char* kReleased = R"(, "released": "inst:p:2", "notSettles": ["inst:p:2"])";
  // No extra fields, an external id alone, and closing and due days without bill dates: none of
  // the three lets the relink run.
  for (const char* card : {"", R"(, "externalId": "acc-1")", R"(, "closingDay": 3, "dueDay": 10)"}) {
    SCOPED_TRACE(card);
    json::value doc = household(list({tx("r", "GELADEIRA 03/10", kReleased)}), "[0,1,2]", card);
    reconcileDocument(doc, kToday);
    EXPECT_EQ(repairsOf(doc), R"(["reserve-substring","installment-number"])");
    EXPECT_EQ(linksOf(doc), "| [0,1,2]");
    // Gives institution 1, the card, the fields of kConnected, so on the next pass the relink runs
    // and is recorded.
    json::object& inst = doc.get_object()["institutions"].get_array()[1].get_object();
    inst["externalId"] = "acc-1";
    inst["billCloseDate"] = "2026-03-03";
    inst["billDueDate"] = "2026-03-10";
    reconcileDocument(doc, kToday);
    EXPECT_EQ(repairsOf(doc), R"(["reserve-substring","installment-number","card-relink"])");
    EXPECT_EQ(linksOf(doc), "r:2 | [0,1,2]");
  }
}

// A new document holds nothing an earlier version left wrong: its first pass writes nothing, and a charge
// the person released by hand stays released once a connected card appears.
TEST(ReconcileRepairs, ANewDocumentHasNoRepairLeft) {
  // A pass over a fresh document writes nothing, so the document already needs no repair added.
  json::value fresh = defaultDocument("2026-03-16T12:00:00.000Z");
  EXPECT_FALSE(reconcileDocument(fresh, kToday).changed) << repairsOf(fresh);

  json::value entries =
      household(list({tx("r", "GELADEIRA 03/10", R"(, "released": "inst:p:2", "notSettles": ["inst:p:2"])")}),
                "[0,1,2]", kConnected);
  // Copies only these members from the connected household, so fresh keeps its own settings. The
  // relink therefore does not run, and r stays released.
  for (const char* member : {"institutions", "purchases", "transactions"})
    fresh.get_object()[member] = entries.get_object()[member];
  reconcileDocument(fresh, kToday);
  EXPECT_EQ(linksOf(fresh), "| [0,1,2]");
}

}  // namespace
}  // namespace lorva
