// Installment plans: amounts to the cent, charge and due dates on cards, statement tags, statement
// links and progress.
#include <gtest/gtest.h>

#include "engine/plan/installment_tag.h"
#include "engine/plan/installments.h"
#include "engine/plan/plan_book.h"

namespace lorva {
namespace {

// Wraps bare JSON members in braces and parses them, so a row's "total":100,"count":3 becomes the
// purchase object {"total":100,"count":3}.
json::object purchase(const char* fields) { return json::parse(std::string("{") + fields + "}").get_object(); }

// Rounding puts the cents on the last installment. For 100 in 3, two installments are 33.33 and
// the last is 100 − 66.66 = 33.34. For 0.05 in 10, each rounds down to 0 and the last carries all
// 0.05. An explicit installmentAmount of 110 wins over total, so the total becomes 10 × 110 =
// 1100. A count of 0 is read as one installment.
TEST(Installments, AmountsAddUpToTheTotal) {
  struct Row {
    const char* fields;
    std::vector<double> amounts;
    double total;
  };
  const Row rows[] = {
      {R"("total":100,"count":3)", {33.33, 33.33, 33.34}, 100},
      {R"("total":10,"count":3)", {3.33, 3.33, 3.34}, 10},
      {R"("total":0.05,"count":10)", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0.05}, 0.05},
      {R"("total":5,"count":10,"installmentAmount":110)", std::vector<double>(10, 110), 1100},
      {R"("total":99.99,"count":1)", {99.99}, 99.99},
      {R"("total":50,"count":0)", {50}, 50},
  };
  for (const Row& row : rows) {
    json::object p = purchase(row.fields);
    // ASSERT stops this test if the count is wrong, before any amount is compared against a list
    // of the wrong length.
    ASSERT_EQ(installmentCount(p), static_cast<int>(row.amounts.size())) << row.fields;
    for (size_t i = 0; i < row.amounts.size(); ++i)
      EXPECT_DOUBLE_EQ(installmentValue(p, static_cast<int>(i)), row.amounts[i]) << row.fields << " #" << i;
    // purchaseTotal follows the installments, not the stored "total": the installmentAmount row
    // yields 1100 although "total" is 5.
    EXPECT_DOUBLE_EQ(purchaseTotal(p), row.total) << row.fields;
  }
}

// Each date counts months from firstDue, not from the previous installment. A clamped day
// therefore comes back later: 01-31 gives 02-28, then 03-31, then 04-30. In a leap year it gives
// 02-29. Month 11 plus 2 rolls into the next year. A dueDay replaces the day of the month and is
// clamped the same way, so 31 in February gives 02-28.
TEST(Installments, ChargeDatesClampAndRestoreTheDay) {
  struct Row {
    const char* fields;
    int i;
    const char* date;
  };
  const Row rows[] = {
      {R"("firstDue":"2025-01-31")", 1, "2025-02-28"},
      {R"("firstDue":"2025-01-31")", 2, "2025-03-31"},
      {R"("firstDue":"2025-01-31")", 3, "2025-04-30"},
      {R"("firstDue":"2024-01-31")", 1, "2024-02-29"},
      {R"("firstDue":"2025-11-15")", 2, "2026-01-15"},
      {R"("firstDue":"2025-01-31","dueDay":10)", 1, "2025-02-10"},
      {R"("firstDue":"2025-01-05","dueDay":31)", 1, "2025-02-28"},
  };
  for (const Row& row : rows) EXPECT_EQ(installmentChargeDate(purchase(row.fields), row.i), row.date) << row.fields;
}

// A card closing on the 25th, due on the 5th, and purchases on it.
const char* kCardDoc = R"({"institutions":[{"id":"k","kind":"card","closingDay":25,"dueDay":5},
  {"id":"acc","kind":"bank"}],
  "purchases":[
    {"id":"charge","institutionId":"k","method":"credito","total":300,"count":3,"firstDue":"2025-01-26","billing":"charge"},
    {"id":"due","institutionId":"k","total":300,"count":3,"firstDue":"2025-02-05","billing":"due"},
    {"id":"old","institutionId":"k","total":300,"count":3,"firstDue":"2025-02-06"},
    {"id":"stmt","institutionId":"k","total":300,"count":3,"firstDue":"2025-01-15","note":"Criada a partir do extrato"},
    {"id":"linked","institutionId":"k","total":300,"count":3,"firstDue":"2025-02-05"},
    {"id":"tagged","institutionId":"k","total":300,"count":3,"firstDue":"2025-02-05"},
    {"id":"pix","institutionId":"k","method":"pix","total":300,"count":3,"firstDue":"2025-01-26"},
    {"id":"boleto","institutionId":"acc","total":300,"count":3,"firstDue":"2025-01-26"}],
  "transactions":[
    {"id":"t1","type":"expense","institutionId":"k","date":"2025-02-07","amount":100,"description":"LOJA 01/03","settles":"inst:linked:0"},
    {"id":"t2","type":"expense","institutionId":"k","date":"2025-02-05","amount":100,"description":"LOJA 02/03","settles":"inst:tagged:0"}]})";

// On this card, "charge" billing reads firstDue as a purchase date. The 01-26 charge falls after
// the 25th closing, so its first due is 03-05. "due" billing takes firstDue as the due date
// itself. pix and the purchase on the bank account keep their own monthly dates and never move to
// the card's 5th.
TEST(Installments, DueDatesOnACard) {
  json::value doc = json::parse(kCardDoc);
  // The rows below use only purchases with settled links, so the outcome does not depend on this
  // date.
  PlanBook book(doc, "2025-01-10");
  struct Row {
    const char* id;
    std::vector<const char*> dues;
  };
  const Row rows[] = {
      {"charge", {"2025-03-05", "2025-04-05", "2025-05-05"}}, {"due", {"2025-02-05", "2025-03-05", "2025-04-05"}},
      {"old", {"2025-02-05", "2025-03-05", "2025-04-05"}},     // no billing: read by due date
      {"stmt", {"2025-02-05", "2025-03-05", "2025-04-05"}},    // from a statement, far from the due day: by charge
      {"linked", {"2025-03-05", "2025-04-05", "2025-05-05"}},  // the statement proved the charge date
      {"tagged", {"2025-02-05", "2025-03-05", "2025-04-05"}},  // its tag names another installment
      {"pix", {"2025-01-26", "2025-02-26", "2025-03-26"}},    {"boleto", {"2025-01-26", "2025-02-26", "2025-03-26"}},
  };
  for (const Row& row : rows) {
    // Every id in rows exists in kCardDoc, so the pointer is dereferenced without a check.
    const json::object& p = *book.purchase(row.id);
    for (size_t i = 0; i < row.dues.size(); ++i)
      EXPECT_EQ(installmentDueDate(p, static_cast<int>(i), book), row.dues[i]) << row.id << " #" << i;
  }
  // t1 settles linked's installment 0 with a plain description. Its date, 02-07, falls in the
  // cycle after the 01-25 closing, which is why linked's first due is 03-05.
  EXPECT_TRUE(hasStatementLinks(*book.purchase("linked"), book));
  // t2 also settles installment 0, but its "02/03" tag names the second installment, so the link
  // is not counted.
  EXPECT_FALSE(hasStatementLinks(*book.purchase("tagged"), book));
  // The same purchase given by value is read the same way.
  json::object copy = *book.purchase("linked");
  EXPECT_TRUE(hasStatementLinks(copy, book));
}

// loose decides whether a bare "n/m" after plain text is accepted. Keyword forms ("PARC",
// "Parcela", parenthesised) are accepted either way. Rejections shown: 1/1, current above count,
// digits glued to letters, a full date, and counts of 60 or 100. When a description has two tags,
// the parenthesised "(05/06)" wins over "PARC 2/6".
TEST(Installments, StatementTags) {
  struct Row {
    const char* description;
    bool loose;
    int current, count;  // 0: nothing
  };
  const Row rows[] = {
      {"LOJA 10/12", true, 10, 12},
      {"LOJA 10/12", false, 0, 0},
      {"PARC 3 DE 10", true, 3, 10},
      {"PARC 3 DE 10", false, 3, 10},
      {"MAGAZINE (03/10)", false, 3, 10},
      {"MAGAZINE ( 3 / 10 )  ", false, 3, 10},
      {"Parcela 2/5 loja centro", false, 2, 5},
      {"compra parc.04de06 x", true, 4, 6},
      {"LOJA 010/012", true, 10, 12},
      {"LOJA 1/1", true, 0, 0},
      {"LOJA 3/60", true, 0, 0},
      {"LOJA 5/3", true, 0, 0},
      {"AB12/10", true, 0, 0},
      {"compra 10/12/2024", true, 0, 0},
      {"parcelamento 3/4", true, 3, 4},
      {"parcelamento 3/4", false, 0, 0},
      {"PARC 3 DE 100", true, 0, 0},
      {"LOJA PARC 2/6 (05/06)", true, 5, 6},
  };
  for (const Row& row : rows) {
    std::optional<InstallmentTag> tag = parseInstallmentTag(row.description, row.loose);
    // A row with current 0 expects no tag; the ASSERT skips the field checks for a row whose
    // presence is wrong.
    ASSERT_EQ(tag.has_value(), row.current != 0) << row.description << " loose=" << row.loose;
    if (!tag) continue;
    EXPECT_EQ(tag->current, row.current) << row.description;
    EXPECT_EQ(tag->count, row.count) << row.description;
  }
  // The index is zero-based. Tag "3 DE 10" mismatches index 0 but matches index 2. A tag whose
  // count of 12 differs from this purchase's 10 gives false here.
  json::object p = purchase(R"("count":10)");
  EXPECT_TRUE(installmentTagMismatch(json::parse(R"({"description":"PARC 3 DE 10"})"), p, 0, true));
  EXPECT_FALSE(installmentTagMismatch(json::parse(R"({"description":"PARC 3 DE 10"})"), p, 2, true));
  EXPECT_FALSE(installmentTagMismatch(json::parse(R"({"description":"PARC 3 DE 12"})"), p, 0, true));
}

// In the first row, paid holds index 0 twice plus 7 and −1, which are outside 0..2. Only one
// installment counts as paid, so the remaining value is 33.33 + 33.34 = 66.67. In the third row
// only index 1 is paid, so the next due is index 0, the first unpaid one, and paidValue is that
// installment's 33.33.
TEST(Installments, Progress) {
  struct Row {
    const char* fields;
    int paidCount, remaining;
    std::optional<int> nextIndex;
    std::optional<std::string> nextDue;
    const char* lastDue;
    double remainingValue, paidValue;
  };
  const Row rows[] = {
      {R"("total":100,"count":3,"firstDue":"2025-01-31","paid":[0,0,7,-1])", 1, 2, 1, "2025-02-28", "2025-03-31", 66.67,
       33.33},
      {R"("total":100,"count":3,"firstDue":"2025-01-31","paid":[0,1,2])", 3, 0, std::nullopt, std::nullopt,
       "2025-03-31", 0, 100},
      {R"("total":100,"count":3,"firstDue":"2025-01-31","paid":[1])", 1, 2, 0, "2025-01-31", "2025-03-31", 66.67,
       33.33},
  };
  for (const Row& row : rows) {
    // With no PlanBook, due dates are the plain charge dates from firstDue, as in
    // ChargeDatesClampAndRestoreTheDay.
    PurchaseProgress p = purchaseProgress(purchase(row.fields), nullptr);
    EXPECT_EQ(p.paidCount, row.paidCount) << row.fields;
    EXPECT_EQ(p.remaining, row.remaining) << row.fields;
    EXPECT_EQ(p.nextIndex, row.nextIndex) << row.fields;
    EXPECT_EQ(p.nextDue, row.nextDue) << row.fields;
    EXPECT_EQ(p.lastDue, row.lastDue) << row.fields;
    EXPECT_DOUBLE_EQ(p.remainingValue, row.remainingValue) << row.fields;
    EXPECT_DOUBLE_EQ(p.paidValue, row.paidValue) << row.fields;
  }
}

}  // namespace
}  // namespace lorva
