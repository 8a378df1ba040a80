// Invoice figures, paid status and the invoice summary for manual and linked cards.
#include <gtest/gtest.h>

#include "engine/plan/invoices.h"
#include "engine/plan/plan_book.h"

namespace lorva {
namespace {

// Members initialise in declaration order: doc is parsed first, book reads doc, and plan reads
// book. Reordering them would build from unset members.
struct Fixture {
  json::value doc;
  PlanBook book;
  MonthPlan plan{book};
  Fixture(const char* text, const char* today) : doc(json::parse(text)), book(doc, today) {}
  const json::object& card(const char* id) { return *book.institution(id); }
  json::object summary(const char* id, const char* due) { return invoiceSummary(plan, card(id), due)->get_object(); }
};

// A manual card closing on the 3rd, due on the 10th.
const char* kManual = R"({"institutions":[{"id":"m","kind":"card","closingDay":3,"dueDay":10}],
  "purchases":[{"id":"p","institutionId":"m","total":300,"count":3,"firstDue":"2025-02-10","billing":"due","paid":[1]}],
  "transactions":[
    {"id":"a","type":"expense","institutionId":"m","date":"2025-01-03","amount":50},
    {"id":"b","type":"expense","institutionId":"m","date":"2025-01-04","amount":30},
    {"id":"c","type":"income","institutionId":"m","date":"2025-01-20","amount":80},
    {"id":"d","type":"expense","institutionId":"m","date":"2025-02-03","amount":20,"gone":true},
    {"id":"e","type":"expense","institutionId":"m","date":"2025-02-20","amount":40},
    {"id":"f","type":"expense","institutionId":"m","date":"2025-02-21","amount":100,"settles":"inst:p:1"},
    {"id":"g","type":"expense","institutionId":"m","date":"2025-03-02","amount":15},
    {"id":"h","type":"expense","institutionId":"m","date":"2025-03-03","amount":25}]})";

// The January period ends on the 3rd inclusive, so a's 50 on 01-03 is counted and b on 01-04 falls
// into February. In March, d is gone and f settles installment 1, so f is counted only in
// installmentsSum. h on 03-03 is after today 03-02. That leaves spend 40 + 15 = 55 and gross 55 +
// 100 = 155.
TEST(Invoices, ManualCardPeriodsAndInstallments) {
  Fixture fx(kManual, "2025-03-02");
  const InvoiceFigures* jan = fx.book.figures(fx.card("m"), "2025-01-10");
  ASSERT_TRUE(jan);
  EXPECT_EQ(jan->start, "2024-12-03");
  EXPECT_EQ(jan->close, "2025-01-03");
  EXPECT_DOUBLE_EQ(jan->spend, 50);  // the charge on the closing day
  const InvoiceFigures* mar = fx.book.figures(fx.card("m"), "2025-03-10");
  EXPECT_DOUBLE_EQ(mar->installmentsSum, 100);
  EXPECT_DOUBLE_EQ(mar->spend, 55);  // 40 + 15: the installment payment is counted once, 03-03 is after today
  EXPECT_DOUBLE_EQ(mar->gross, 155);
  EXPECT_DOUBLE_EQ(mar->net, 155);
  // An invoice with installments counts as paid when all of them are marked paid.
  json::object s = fx.summary("m", "2025-03-10");
  EXPECT_EQ(s.at("paid"), json::value(true));
  EXPECT_DOUBLE_EQ(json::toNumber(s.at("total")), 155);
  EXPECT_DOUBLE_EQ(json::toNumber(s.at("left")), 0);
  // February's installment is not in paid [1], so its total of −50 + 100 = 50 is all still to pay.
  s = fx.summary("m", "2025-02-10");
  EXPECT_EQ(s.at("paid"), json::value(false));
  EXPECT_DOUBLE_EQ(json::toNumber(s.at("total")), 50);
  EXPECT_DOUBLE_EQ(json::toNumber(s.at("left")), 50);
  // Only installment index 2 remains for the April invoice.
  EXPECT_EQ(fx.book.figures(fx.card("m"), "2025-04-10")->installments.size(), 1u);
}

TEST(Invoices, ManualRefundsBeyondChargesLeaveNothingToPayAndNoCredit) {
  Fixture fx(kManual, "2025-03-02");
  const InvoiceFigures* feb = fx.book.figures(fx.card("m"), "2025-02-10");
  ASSERT_TRUE(feb);
  // raw adds the first installment: −50 + 100 = 50.
  EXPECT_DOUBLE_EQ(feb->spend, -50);  // 30 − 80, kept negative for display
  EXPECT_DOUBLE_EQ(feb->raw, 50);     // with the first installment of 100
  const InvoiceFigures* jan = fx.book.figures(fx.card("m"), "2025-01-10");
  EXPECT_DOUBLE_EQ(jan->creditLeft, 0);

  // Without the installment the invoice is only the refund.
  Fixture refund(R"({"institutions":[{"id":"m","kind":"card","closingDay":3,"dueDay":10}],"transactions":[
    {"id":"b","type":"expense","institutionId":"m","date":"2025-01-04","amount":30},
    {"id":"c","type":"income","institutionId":"m","date":"2025-01-20","amount":80}]})",
                 "2025-03-02");
  const InvoiceFigures* f = refund.book.figures(refund.card("m"), "2025-02-10");
  EXPECT_DOUBLE_EQ(f->spend, -50);
  EXPECT_DOUBLE_EQ(f->gross, 0);
  EXPECT_DOUBLE_EQ(f->net, 0);
  EXPECT_DOUBLE_EQ(f->credit, 0);
  EXPECT_DOUBLE_EQ(f->creditLeft, 0);
  json::object s = refund.summary("m", "2025-02-10");
  EXPECT_DOUBLE_EQ(json::toNumber(s.at("total")), 0);
  EXPECT_DOUBLE_EQ(json::toNumber(s.at("amount")), 0);
  EXPECT_DOUBLE_EQ(json::toNumber(s.at("left")), 0);
  EXPECT_DOUBLE_EQ(json::toNumber(s.at("spend")), -50);
}

// A linked card: two bank invoices (the older unpaid by its figures), one payment ahead.
std::string linkedDoc(const char* balance) {
  // The argument is spliced into the card object just before "bills", so it must be empty or a
  // member ending in a comma.
  return std::string(R"({"institutions":[
    {"id":"acc","kind":"bank","brand":"nubank"},
    {"id":"k","kind":"card","brand":"nubank","externalId":"x",)") +
         balance + R"("bills":[
      {"id":"b1","closeDate":"2024-12-07","dueDate":"2024-12-17","total":300},
      {"id":"b2","closeDate":"2025-01-07","dueDate":"2025-01-17","total":500}]}],
  "transactions":[
    {"id":"p1","type":"expense","institutionId":"acc","date":"2025-01-15","amount":700,"cardPayment":true,
     "description":"Pagamento de fatura"},
    {"id":"p2","type":"expense","institutionId":"acc","date":"2025-01-16","amount":999,"cardPayment":true,
     "description":"Pagamento fatura Itau"},
    {"id":"t1","type":"expense","institutionId":"k","date":"2025-01-20","amount":150},
    {"id":"t2","type":"expense","institutionId":"k","date":"2025-01-25","amount":20,"reserve":true}]})";
}

TEST(Invoices, LinkedCardBankInvoicesAndEstimate) {
  std::string text = linkedDoc("");
  Fixture fx(text.c_str(), "2025-02-01");
  const json::object& card = fx.card("k");
  // Of the two card payments on the bank account, p2's description names another bank, which
  // leaves p1's 700.
  ASSERT_EQ(fx.book.cardPayments(card).size(), 1u);  // the payment naming another bank is not this card's
  EXPECT_EQ(fx.book.bankInvoiceStatus(card, "2024-12-17"), std::optional<bool>(true));  // not the latest
  // The 700 payment covers the latest bill of 500, so net is 0 and 200 is left over.
  const InvoiceFigures* latest = fx.book.figures(card, "2025-01-17");
  EXPECT_DOUBLE_EQ(latest->gross, 500);
  EXPECT_DOUBLE_EQ(latest->net, 0);
  EXPECT_EQ(fx.book.bankInvoiceStatus(card, "2025-01-17"), std::optional<bool>(true));
  // The 200 paid beyond the latest invoice is carried to the next one.
  const InvoiceFigures* next = fx.book.figures(card, "2025-02-17");
  // The estimated invoice starts at the last bill's close. t1's 150 is counted and the reserve t2
  // of 20 is not. The 200 carried over exceeds 150, so net is 0.
  EXPECT_EQ(next->start, "2025-01-07");
  EXPECT_DOUBLE_EQ(next->raw, 150);
  EXPECT_DOUBLE_EQ(next->gross, 150);
  EXPECT_DOUBLE_EQ(next->prepaid, 200);
  EXPECT_DOUBLE_EQ(next->net, 0);
  EXPECT_EQ(fx.book.bankInvoiceStatus(card, "2025-02-17"), std::optional<bool>(true));
  // No bill or estimate exists for a due date before the first bill, so the status is unknown.
  EXPECT_EQ(fx.book.bankInvoiceStatus(card, "2024-11-17"), std::nullopt);
  json::object s = fx.summary("k", "2025-02-17");
  EXPECT_EQ(s.at("paid"), json::value(true));
  EXPECT_DOUBLE_EQ(json::toNumber(s.at("left")), 0);
}

TEST(Invoices, UsedBalanceCapsTheEstimate) {
  std::string text = linkedDoc(R"("balance":100,)");
  Fixture fx(text.c_str(), "2025-02-01");
  const InvoiceFigures* next = fx.book.figures(fx.card("k"), "2025-02-17");
  // balance 100 + 200 paid ahead − nothing earlier or later.
  EXPECT_DOUBLE_EQ(next->gross, 150);
  std::string low = linkedDoc(R"("balance":-120,)");
  Fixture capped(low.c_str(), "2025-02-01");
  // A balance of −120 plus the 200 paid ahead caps the estimate at 80, below the 150 of charges.
  EXPECT_DOUBLE_EQ(capped.book.figures(capped.card("k"), "2025-02-17")->gross, 80);
}

TEST(Invoices, StatementAndUpcoming) {
  Fixture fx(kManual, "2025-03-02");
  const json::object& card = fx.card("m");
  json::value st = cardStatement(fx.book, card);
  // Today 03-02 is before the 03-03 closing, so the open invoice is the one due 03-10.
  EXPECT_EQ(json::getText(json::getObject(st, "open"), "due"), "2025-03-10");
  EXPECT_TRUE(st.at("closed").is_null());
  // The three invoices returned here follow the open one month by month, from April to June.
  std::vector<const InvoiceFigures*> next = upcomingInvoices(fx.book, card, 3, 1);
  ASSERT_EQ(next.size(), 3u);
  EXPECT_EQ(next[0]->due, "2025-04-10");
  EXPECT_EQ(next[2]->due, "2025-06-10");
}

// A "cartão" suffix after "·" is dropped in any case and with or without the accent, along with
// the surrounding spaces, and text after it is kept. Names are trimmed. A name with nothing before
// "·", or ending in another word such as "conta", is left as is.
TEST(Invoices, ShortNames) {
  struct Row {
    const char* name;
    const char* shortName;
  };
  const Row rows[] = {
      {"Roxinho · Cartão", "Roxinho"},
      {"Roxinho·cartao final 1234", "Roxinho final 1234"},
      {"Roxinho  ·  CARTÃO platinum", "Roxinho platinum"},
      {" · cartão", " · cartão"},
      {"  Laranja  ", "Laranja"},
      {"Azul · conta", "Azul · conta"},
  };
  for (const Row& row : rows) EXPECT_EQ(cardShortName(json::object{{"name", row.name}}), row.shortName) << row.name;
}

}  // namespace
}  // namespace lorva
