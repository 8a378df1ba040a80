// Card cycles: deriving the cycle from typed days, bank invoices and the announced statement, and which
// invoice a charge joins around the closing day.
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/plan/card_cycle.h"

namespace lorva {
namespace {

// Splices the given JSON members after a fixed id "c1" and kind "card", so each row lists only the
// fields under test. The argument must be one or more well-formed members with no trailing comma.
json::value card(const char* fields) { return json::parse(std::string(R"({"id":"c1","kind":"card",)") + fields + "}"); }

// Six bank invoices closing on the 6th, 7th, 9th, 7th, 8th and 7th (oldest first), each due ten days later.
json::value linkedCard() {
  // The bills are out of date order, with b6 (January 2025) listed first. The test below expects
  // bills.front() to be 2024-08-06, so the derived cycle sorts them oldest first. The typed
  // closingDay 20 is expected to give way to the invoices' common close day.
  return card(R"("externalId":"x1","closingDay":20,"bills":[
    {"id":"b6","closeDate":"2025-01-07","dueDate":"2025-01-17","total":100},
    {"id":"b1","closeDate":"2024-08-06","dueDate":"2024-08-16","total":100},
    {"id":"b2","closeDate":"2024-09-07","dueDate":"2024-09-17","total":100},
    {"id":"b3","closeDate":"2024-10-09","dueDate":"2024-10-19","total":100},
    {"id":"b4","closeDate":"2024-11-07","dueDate":"2024-11-17","total":100},
    {"id":"b5","closeDate":"2024-12-08","dueDate":"2024-12-18","total":100}])");
}

TEST(CardCycle, DerivedFromTheCard) {
  struct Row {
    const char* fields;
    // The rows expect offset 1 whenever the due day falls in the month after the close (close 25,
    // due 5). The rows also show how a missing day is filled: due 15 gives close 8, due 5 gives
    // close 29, close 20 gives due 10.
    int closeDay, dueDay, offset;  // closeDay 0: no cycle
  };
  // externalId marks a linked card. Typed days alone give it no cycle, but announced
  // billCloseDate/billDueDate do. 2025-03-28 and 2025-04-05 give close 28, due 5, offset 1. A due
  // date before the close date gives no cycle at all.
  const Row rows[] = {
      {R"("closingDay":3,"dueDay":10)", 3, 10, 0},
      {R"("closingDay":25,"dueDay":5)", 25, 5, 1},
      {R"("dueDay":5)", 29, 5, 1},
      {R"("dueDay":15)", 8, 15, 0},
      {R"("closingDay":20)", 20, 10, 1},
      {R"("name":"sem dias")", 0, 0, 0},
      {R"("closingDay":3,"dueDay":10,"externalId":"x")", 0, 0, 0},  // linked without bank data
      {R"("billCloseDate":"2025-03-28","billDueDate":"2025-04-05","externalId":"x")", 28, 5, 1},
      {R"("billCloseDate":"2025-03-28","billDueDate":"2025-03-20","externalId":"x")", 0, 0, 0},
  };
  for (const Row& row : rows) {
    std::optional<CardCycle> c = cardCycle(card(row.fields));
    // ASSERT ends the test before the dereference when presence disagrees with the row, and
    // closeDay 0 in a row stands for "no cycle".
    ASSERT_EQ(c.has_value(), row.closeDay != 0) << row.fields;
    if (!c) continue;
    EXPECT_EQ(c->closeDay, row.closeDay) << row.fields;
    EXPECT_EQ(c->dueDay, row.dueDay) << row.fields;
    EXPECT_EQ(c->offset, row.offset) << row.fields;
  }
  // Only kind "card" yields a cycle, so a bank account with a closingDay gets none.
  EXPECT_FALSE(cardCycle(json::parse(R"({"id":"a","kind":"bank","closingDay":3})")));
}

TEST(CardCycle, BankInvoicesGiveTheCommonDays) {
  std::optional<CardCycle> c = cardCycle(linkedCard());
  ASSERT_TRUE(c);
  // Close 7 and due 17 fall in the same month, hence offset 0. The card has no announced
  // statement, and next is expected empty.
  EXPECT_EQ(c->closeDay, 7);
  EXPECT_EQ(c->dueDay, 17);
  EXPECT_EQ(c->offset, 0);
  ASSERT_EQ(c->bills.size(), 6u);
  EXPECT_EQ(c->bills.front().closeDate, "2024-08-06");
  EXPECT_FALSE(c->next);
}

TEST(CardCycle, CommonDayAndCycleMonth) {
  // Days go in newest first: {7,8,7,9,7,6} is linkedCard's closes reversed, and 7 wins with three
  // votes. An empty list returns the fallback, 12.
  EXPECT_EQ(commonDay({7, 8, 7, 9, 7, 6}, 1), 7);
  EXPECT_EQ(commonDay({}, 12), 12);
  EXPECT_EQ(commonDay({5, 20}, 1), 5);                      // a tie goes to the newer
  EXPECT_EQ(commonDay({30, 1, 31}, 1), 31);                 // neighbours across the month's end
  // The newest six are 3,9,9,3,3,9, a three-to-three tie that the newest, 3, wins.
  EXPECT_EQ(commonDay({3, 9, 9, 3, 3, 9, 9, 9, 9}, 1), 3);  // only the newest six count
  // The month returned can be later than the date's own month (Jan 30 with close 2 gives February)
  // or earlier (Mar 2 with close 28 gives February). An impossible date such as Feb 30 throws
  // UserError.
  EXPECT_EQ(cycleMonth("2025-01-30", 2), "2025-02");
  EXPECT_EQ(cycleMonth("2025-03-02", 28), "2025-02");
  EXPECT_EQ(cycleMonth("2025-03-10", 10), "2025-03");
  EXPECT_THROW(cycleMonth("2025-02-30", 10), UserError);
}

TEST(CardCycle, WhichInvoiceAChargeJoins) {
  struct Row {
    const char* fields;
    const char* date;
    const char* due;
  };
  const char* announced = R"("externalId":"x","billCloseDate":"2025-03-05","billDueDate":"2025-03-12")";
  const Row rows[] = {
      {R"("closingDay":3,"dueDay":10)", "2025-01-03", "2025-01-10"},
      {R"("closingDay":3,"dueDay":10)", "2025-01-04", "2025-02-10"},
      {R"("closingDay":25,"dueDay":5)", "2025-01-25", "2025-02-05"},
      {R"("closingDay":25,"dueDay":5)", "2025-01-26", "2025-03-05"},
      {R"("closingDay":31,"dueDay":10)", "2025-02-28", "2025-03-10"},
      {R"("closingDay":31,"dueDay":10)", "2025-03-01", "2025-04-10"},
      {R"("closingDay":31,"dueDay":10)", "2024-02-29", "2024-03-10"},
      {R"("closingDay":31,"dueDay":10)", "2025-04-30", "2025-05-10"},
      {announced, "2025-02-06", "2025-03-12"},
      {announced, "2025-03-05", "2025-03-12"},
      {announced, "2025-03-06", "2025-04-12"},
  };
  // A charge on the closing day stays in that invoice (Jan 3, close 3, due Jan 10), while the next
  // day moves to the following one. Close 31 ends February on the 28th, or the 29th in 2024. The
  // announced close of Mar 5 keeps Mar 5 in the Mar 12 invoice.
  for (const Row& row : rows)
    EXPECT_EQ(invoiceDueForDate(card(row.fields), row.date), row.due) << row.fields << row.date;
  // A card with no days and no bank data yields an empty result rather than a date.
  EXPECT_FALSE(invoiceDueForDate(card(R"("name":"sem dias")"), "2025-01-01"));
}

TEST(CardCycle, ChargesAroundBankInvoices) {
  json::value c = linkedCard();
  EXPECT_EQ(invoiceDueForDate(c, "2024-12-09"), "2025-01-17");  // inside the last reported invoice
  EXPECT_EQ(invoiceDueForDate(c, "2024-10-08"), "2024-10-19");  // the bank's shifted close wins
  EXPECT_EQ(invoiceDueForDate(c, "2024-06-27"), "2024-07-17");  // 40 days before the first: the cycle
  EXPECT_EQ(invoiceDueForDate(c, "2025-01-08"), "2025-02-17");  // after the bank's history
  CardCycle cycle = *cardCycle(c);
  // A bank invoice's due date maps back to the bank's own close (Oct 19 to Oct 9, b3). Beyond the
  // history, the common close day 7 applies.
  EXPECT_EQ(invoiceCloseDate(cycle, "2024-10-19"), "2024-10-09");
  EXPECT_EQ(invoiceCloseDate(cycle, "2025-03-17"), "2025-03-07");
  EXPECT_EQ(bankInvoiceFor(cycle, "2024-10-20")->dueDate, "2024-10-19");
  // December's due date comes from b5 (the 18th), not from the common due day 17.
  EXPECT_EQ(invoiceDueForMonth(cycle, "2024-12"), "2024-12-18");
  EXPECT_EQ(invoiceDuesInMonth(cycle, "2024-12"), std::vector<std::string>{"2024-12-18"});
  // Due day 31 has no February date, so it is expected on Feb 28. Clearing bills makes only the
  // typed days apply.
  CardCycle drifting = *cardCycle(card(R"("closingDay":20,"dueDay":31)"));
  drifting.bills.clear();
  EXPECT_EQ(invoiceDuesInMonth(drifting, "2025-02"), std::vector<std::string>{"2025-02-28"});
}

}  // namespace
}  // namespace lorva
