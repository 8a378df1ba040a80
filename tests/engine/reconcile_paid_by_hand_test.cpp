// Bills marked paid by hand find their payment in the statement, occurrence by occurrence; a bill paid
// several times a month keeps its value whatever its payments were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/reconcile/reconcile.h"

namespace lorva {
namespace {

// One bank account, one category and one bill spliced into bills; the transactions text is spliced
// in raw.
json::value household(const std::string& bill, const std::string& transactions) {
  return json::parse(R"({
    "institutions": [{"id": "itau", "name": "Itaú", "kind": "bank", "brand": "itau"}],
    "categories": [{"id": "c-casa", "name": "Casa", "group": "essenciais"}],
    "bills": [)" + bill +
                     R"(],
    "transactions": )" +
                     transactions + "}");
}

// An unknown id yields "?", so a missing transaction fails differently from an unlinked one, which
// yields "".
std::string settlesOf(const json::value& doc, std::string_view id) {
  for (const json::value& tx : json::getArray(doc, "transactions"))
    if (json::getText(tx, "id") == id) return json::getString(tx, "settles");
  return "?";
}

struct Case {
  const char* name;
  std::string bill, transactions;
  std::vector<std::pair<std::string, std::string>> settles;  // transaction id → key ("" unlinked)
};

TEST(ReconcilePaidByHand, FindsThePaymentOfEachHandMark) {
  // times 2 gives two occurrences a month, keyed "2026-03" and "2026-03#2", each with its own
  // hand-mark date (03-09 and 03-21).
  const std::string faxina =
      R"({"id": "fx", "name": "Diarista", "amount": 300, "times": 2, "dueDay": 10, "recurrence": "monthly",
          "start": "2026-01", "categoryId": "c-casa", "institutionId": "itau", "overrides": {},
          "paid": {"2026-03": "2026-03-09", "2026-03#2": "2026-03-21"}})";
  // A single monthly occurrence of 1800, marked paid by hand on 03-05.
  const std::string aluguel =
      R"({"id": "al", "name": "Aluguel Apartamento", "amount": 1800, "dueDay": 5, "recurrence": "monthly",
          "start": "2026-01", "categoryId": "c-casa", "institutionId": "itau", "overrides": {},
          "paid": {"2026-03": "2026-03-05"}})";
  // In the first case, payment b on 03-22 is one day after the second mark and takes "#2"; a takes
  // the first. In the second, both payments are 1800 and a even falls on the mark date, but only b
  // names the bill, so b wins. With no name to choose by, neither is linked. 03-09 is four days
  // after the 03-05 mark and is too far. The refusal names the February key, yet the March
  // occurrence is not linked either.
  std::vector<Case> cases = {
      {"each occurrence of a bill paid twice a month takes its own payment",
       faxina,
       R"([{"id": "a", "date": "2026-03-09", "description": "Pix Maria", "amount": 150, "type": "expense", "institutionId": "itau"},
           {"id": "b", "date": "2026-03-22", "description": "Pix Maria", "amount": 150, "type": "expense", "institutionId": "itau"}])",
       {{"a", "bill:fx:2026-03"}, {"b", "bill:fx:2026-03#2"}}},
      {"the one payment that names the bill is chosen among two of the same value",
       aluguel,
       R"([{"id": "a", "date": "2026-03-05", "description": "Pix Joao", "amount": 1800, "type": "expense", "institutionId": "itau"},
           {"id": "b", "date": "2026-03-04", "description": "Pix aluguel apartamento", "amount": 1800, "type": "expense", "institutionId": "itau"}])",
       {{"a", ""}, {"b", "bill:al:2026-03"}}},
      {"two unnamed payments of the value: neither is chosen",
       aluguel,
       R"([{"id": "a", "date": "2026-03-05", "description": "Pix Joao", "amount": 1800, "type": "expense", "institutionId": "itau"},
           {"id": "b", "date": "2026-03-04", "description": "Pix Jose", "amount": 1800, "type": "expense", "institutionId": "itau"}])",
       {{"a", ""}, {"b", ""}}},
      {"a payment four days from the hand mark is not it",
       aluguel,
       R"([{"id": "a", "date": "2026-03-09", "description": "Pix Joao", "amount": 1800, "type": "expense", "institutionId": "itau"}])",
       {{"a", ""}}},
      {"a refused bill is never linked",
       aluguel,
       R"([{"id": "a", "date": "2026-03-05", "description": "Pix Joao", "amount": 1800, "type": "expense", "institutionId": "itau",
            "notSettles": ["bill:al:2026-02"]}])",
       {{"a", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::value doc = household(c.bill, c.transactions);
    // The bill is copied before the pass so its paid map can be compared afterwards.
    json::value bill = json::getArray(doc, "bills")[0];
    reconcileDocument(doc, "2026-03-31");
    // Every listed transaction must end with exactly the expected key, or "" when left unlinked.
    for (const auto& [id, key] : c.settles) EXPECT_EQ(settlesOf(doc, id), key) << id;
    // A hand mark stays the person's: the link neither moves nor claims it.
    EXPECT_EQ(json::getArray(doc, "bills")[0].get_object().at("paid"), bill.get_object().at("paid"));
    // A second pass over the output must report no change.
    json::value again = doc;
    EXPECT_FALSE(reconcileDocument(again, "2026-03-31").changed);
  }
}

// A bill paid in shares: a payment of another value is linked to its occurrence but never becomes the
// month's value (every occurrence would take it).
TEST(ReconcilePaidByHand, SharesNeverWriteTheMonthValue) {
  // 147.5 is neither the bill's 300 nor an even half of it. The payment still links to the first
  // March occurrence because it names the bill and falls on its mark date.
  json::value doc = household(
      R"({"id": "fx", "name": "Diarista Maria", "amount": 300, "times": 2, "dueDay": 10, "recurrence": "monthly",
          "start": "2026-01", "categoryId": "c-casa", "institutionId": "itau", "overrides": {},
          "paid": {"2026-03": "2026-03-09"}})",
      R"([{"id": "a", "date": "2026-03-09", "description": "Pix diarista Maria", "amount": 147.5, "type": "expense", "institutionId": "itau"}])");
  reconcileDocument(doc, "2026-03-31");
  const json::value& bill = json::getArray(doc, "bills")[0];
  EXPECT_EQ(settlesOf(doc, "a"), "bill:fx:2026-03");
  // No override is written and settlesAmount stays false. That keeps 147.5 from becoming the value
  // of both occurrences.
  EXPECT_TRUE(json::getObject(bill, "overrides").empty());
  EXPECT_FALSE(json::isTrue(json::getArray(doc, "transactions")[0], "settlesAmount"));
}

}  // namespace
}  // namespace lorva
