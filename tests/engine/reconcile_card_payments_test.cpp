// Card-invoice payments in the pass: a debit that pays a card invoice stops counting as spending (the
// card's purchases already count) and, when the person keeps the invoice as a bill, pays that month,
// partly or fully. Found by text, by a connected card's bank figures, or as a split payment; never for
// a subscription, a refused bill, a card's own line or a transfer between the person's accounts. A
// second pass writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/capture/edit_log.h"
#include "engine/capture/payment_links.h"
#include "engine/core/json.h"
#include "engine/reconcile/card_payment_scan.h"
#include "engine/reconcile/reconcile.h"
#include "engine/reconcile/reconcile_scope.h"

namespace lorva {
namespace {

// Every debit in these tests is dated in March or April 2026, on or before this day.
constexpr const char* kToday = "2026-04-30";

// An Itaú and a Nubank account, and a Nubank card connected through Open Finance whose bank invoices
// are `bankInvoices`.
json::value household(const std::string& bankInvoices, const std::string& bills, const std::string& transactions) {
  // The three arguments are spliced into the text as raw JSON, so each must be a valid array; only
  // the card "nucard" carries an externalId, marking it as the connected one.
  return json::parse(R"({
    "institutions": [{"id": "itau", "name": "Itaú", "kind": "bank", "brand": "itau"},
                     {"id": "nuconta", "name": "Nubank", "kind": "bank", "brand": "nubank"},
                     {"id": "nucard", "name": "Cartão Nubank", "kind": "card", "brand": "nubank",
                      "externalId": "ext-1", "bills": )" +
                     bankInvoices + R"(}],
    "categories": [{"id": "c-fatura", "name": "Fatura do cartão", "group": "essenciais"},
                   {"id": "c-lazer", "name": "Lazer", "group": "lazer"}],
    "bills": )" + bills +
                     R"(, "transactions": )" + transactions + "}");
}

// A monthly invoice bill due on the 10th from January, paid from Itaú; an empty end leaves it
// open-ended, and std::to_string writes amounts with six decimals, still valid JSON.
std::string renner(double amount, const char* end = "") {
  return R"([{"id": "renner", "name": "Fatura Renner", "amount": )" + std::to_string(amount) +
         R"(, "dueDay": 10, "recurrence": "monthly", "start": "2026-01", "end": ")" + end +
         R"(", "categoryId": "c-fatura", "institutionId": "itau", "paid": {}, "overrides": {}}])";
}

// The person's bill for the connected card: the bank's invoice stands in for it each month.
const std::string kNubankBill = R"([{"id": "fatnu", "name": "Cartão Nubank", "amount": 0, "dueDay": 10,
    "recurrence": "monthly", "start": "2026-01", "categoryId": "c-fatura", "institutionId": "nucard", "paid": {},
    "overrides": {}}])";

// A card invoice of an issuer that is also an insurer, and that insurer's policy paid as a bill.
const std::string kPortoCard = R"({"id": "porto", "name": "Cartão Porto Seguro", "amount": 700, "dueDay": 10,
    "recurrence": "monthly", "start": "2026-01", "categoryId": "c-fatura", "institutionId": "itau"})";
// The policy names the card's issuer in "service", which is what makes a "fatura Porto Seguro"
// debit count as paying that service instead of the card.
const std::string kPortoPolicy = R"({"id": "seguro", "name": "Seguro do carro", "service": "porto", "amount": 210,
    "dueDay": 20, "recurrence": "monthly", "start": "2026-01", "categoryId": "c-lazer", "institutionId": "itau"})";

// One bank invoice of the connected card, closing on 3 March and due on 10 March 2026, with the
// given total and amount paid.
std::string bankInvoice(double total, double paid) {
  return R"([{"id": "b3", "dueDate": "2026-03-10", "closeDate": "2026-03-03", "total": )" + std::to_string(total) +
         R"(, "paid": )" + std::to_string(paid) + "}]";
}

// `extra` is raw JSON appended after the institution, so it must start with a comma, e.g. `,
// "cardPayment": true`.
std::string debit(const char* id, const char* date, const char* description, double amount,
                  const char* institution = "itau", const char* extra = "") {
  return std::string(R"({"id": ")") + id + R"(", "date": ")" + date + R"(", "description": ")" + description +
         R"(", "amount": )" + std::to_string(amount) + R"(, "type": "expense", "institutionId": ")" + institution +
         "\"" + extra + "}";
}

// A comma goes before every item but the first, since the text is longer than "[" only once an
// item is in; no items give "[]".
std::string list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (const std::string& i : items) out += (out.size() > 1 ? "," : "") + i;
  return out + "]";
}

// An empty `settles` means the debit must be linked to no bill month.
struct Expect {
  const char* id;
  bool cardPayment;
  std::string settles;
};

struct Case {
  const char* name;
  std::string bankInvoices, bills, transactions;
  std::vector<Expect> expect;
};

// Throws on an unknown id, so a transaction lost by the pass fails the test instead of matching
// nothing.
const json::object& txOf(const json::value& doc, std::string_view id) {
  for (const json::value& t : json::getArray(doc, "transactions"))
    if (json::getText(t, "id") == id) return t.get_object();
  throw std::runtime_error("no transaction " + std::string(id));
}

TEST(ReconcileCardPayments, MarksAndLinksInvoicePayments) {
  // Among the cases: a bank invoice of 1500 matched by a round debit stays unmarked, while split
  // payments are marked only when they add up to the invoice's paid amount, e.g. 300.10 + 199.90 =
  // 500 leaving 45.67 out, and 250.05 + 149.97 + 199.98 = 600 leaving 10.01 out.
  std::vector<Case> cases = {
      {"an invoice payment naming the invoice bill pays its month",
       "[]",
       renner(800),
       list({debit("t", "2026-03-09", "Pagamento fatura Renner", 800)}),
       {{"t", true, "bill:renner:2026-03"}}},
      {"a subscription charged as a 'fatura' is no invoice payment",
       "[]",
       renner(45),
       list({debit("t", "2026-03-09", "Pagamento fatura Netflix", 39.90)}),
       {{"t", false, ""}}},
      {"an issuer that is also a service is no subscription by its name alone",
       "[]",
       "[" + kPortoCard + "]",
       list({debit("t", "2026-03-09", "Pagamento fatura Porto Seguro", 690)}),
       {{"t", true, "bill:porto:2026-03"}}},
      {"but it is when the person pays that service as a bill",
       "[]",
       "[" + kPortoCard + "," + kPortoPolicy + "]",
       list({debit("t", "2026-03-09", "Pagamento fatura Porto Seguro", 690)}),
       {{"t", false, ""}}},
      {"a refused invoice bill is not linked, and an unconnected bank is no reason to flag",
       "[]",
       renner(800),
       list({debit("t", "2026-03-09", "Pagamento fatura Renner", 800, "itau",
                   R"(, "notSettles": ["bill:renner:2026-01"])")}),
       {{"t", false, ""}}},
      {"a card's own line is a purchase, not a payment",
       "[]",
       renner(800),
       list({debit("t", "2026-03-09", "Pagamento fatura Renner", 640, "nucard")}),
       {{"t", false, ""}}},
      {"an invoice payment that names a connected card's bank but matches no invoice is still marked",
       "[]",
       "[]",
       list({debit("t", "2026-03-09", "Pagamento fatura Nubank", 987.65)}),
       {{"t", true, ""}}},
      {"paid from the card bank's own account, the account tells the brand",
       "[]",
       "[]",
       list({debit("t", "2026-03-09", "Pagamento de fatura", 987.65, "nuconta")}),
       {{"t", true, ""}}},
      {"a late payment completes the earlier invoice it left open",
       "[]",
       renner(800, "2026-03"),
       list({debit("a", "2026-03-10", "Pagamento fatura Renner", 400),
             debit("b", "2026-04-05", "Pgto fatura Renner", 400)}),
       {{"a", true, "bill:renner:2026-03"}, {"b", true, "bill:renner:2026-03"}}},
      {"a debit of exactly the bank's invoice pays the bill that stands for the card",
       bankInvoice(1543.21, 0),
       kNubankBill,
       list({debit("t", "2026-03-08", "Pix enviado", 1543.21)}),
       {{"t", true, "bill:fatnu:2026-03"}}},
      {"a debit naming the card's bank with the invoice's exact total is marked",
       bankInvoice(1543.21, 0),
       "[]",
       list({debit("t", "2026-03-07", "Pix enviado Nu Pagamentos", 1543.21)}),
       {{"t", true, ""}}},
      {"a round amount equal to the invoice is as likely a transfer",
       bankInvoice(1500, 0),
       "[]",
       list({debit("t", "2026-03-07", "Pix enviado Nubank", 1500)}),
       {{"t", false, ""}}},
      {"an invoice the flagged payments already cover takes no other",
       bankInvoice(1543.21, 1543.21),
       "[]",
       list({debit("p", "2026-03-09", "Pagamento fatura Nubank", 1543.21, "itau", R"(, "cardPayment": true)"),
             debit("t", "2026-03-10", "Pix enviado Nubank", 1543.21)}),
       {{"p", true, ""}, {"t", false, ""}}},
      {"R$ 300,10 + R$ 199,90 in the window of a bank invoice paid R$ 500,00 are both marked",
       bankInvoice(500, 500),
       "[]",
       list({debit("a", "2026-03-08", "Pix enviado Nubank", 300.10),
             debit("n", "2026-03-05", "Pix enviado Nubank", 45.67),
             debit("b", "2026-03-09", "Pix enviado Nubank", 199.90)}),
       {{"a", true, ""}, {"n", false, ""}, {"b", true, ""}}},
      {"three debits make the payment when no two do",
       bankInvoice(600, 600),
       "[]",
       list({debit("a", "2026-03-01", "Pix enviado Nubank", 250.05),
             debit("b", "2026-03-08", "Pix enviado Nubank", 149.97),
             debit("c", "2026-03-12", "Pix enviado Nubank", 199.98),
             debit("d", "2026-03-12", "Pix enviado Nubank", 10.01)}),
       {{"a", true, ""}, {"b", true, ""}, {"c", true, ""}, {"d", false, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::value doc = household(c.bankInvoices, c.bills, c.transactions);
    // The counts are not checked here; each case checks the flags and links written on its
    // transactions.
    reconcileDocument(doc, kToday);
    for (const Expect& e : c.expect) {
      SCOPED_TRACE(e.id);
      const json::object& tx = txOf(doc, e.id);
      EXPECT_EQ(json::isTrue(tx, "cardPayment"), e.cardPayment);
      EXPECT_EQ(json::getString(tx, "settles"), e.settles);
    }
    // A second pass runs on a copy of the reconciled document and must report no change, so marks
    // and links are written once.
    json::value again = doc;
    EXPECT_FALSE(reconcileDocument(again, kToday).changed);
  }
}

TEST(ReconcileCardPayments, LinkedInvoiceMonthTakesTheRealAmountAndIsPaid) {
  // The debit of 812.40 is more than the bill's 800, and a full payment writes that real amount as
  // the month's value.
  json::value doc = household("[]", renner(800), list({debit("t", "2026-03-09", "Pagamento fatura Renner", 812.40)}));
  ReconcileCounts counts = reconcileDocument(doc, kToday);
  EXPECT_EQ(counts.cardPayments, 1);
  // The one payment counts under cardPayments, while linked stays 0.
  EXPECT_EQ(counts.linked, 0);
  EXPECT_EQ(
      reconcileNotices(counts),
      std::vector<std::string>{"Um pagamento de fatura não conta mais como gasto: as compras do cartão já contam."});
  const json::value& bill = json::getArray(doc, "bills")[0];
  EXPECT_EQ(json::getString(json::getObject(bill, "paid"), "2026-03"), "2026-03-09");
  EXPECT_DOUBLE_EQ(json::getNumber(json::getObject(bill, "overrides"), "2026-03"), 812.40);
  const json::object& tx = txOf(doc, "t");
  EXPECT_TRUE(json::isTrue(tx, "settlesPaid"));
  EXPECT_TRUE(json::isTrue(tx, "settlesAmount"));
}

TEST(ReconcileCardPayments, TwoHalfPaymentsFirstLeavesUnpaidSecondPays) {
  // Half of the 1000 bill, so the March month is linked but not paid.
  std::string first = debit("a", "2026-03-05", "Pagamento fatura Renner", 500);
  json::value doc = household("[]", renner(1000), list({first}));
  reconcileDocument(doc, kToday);
  const json::value* bill = &json::getArray(doc, "bills")[0];
  EXPECT_EQ(json::getString(txOf(doc, "a"), "settles"), "bill:renner:2026-03");
  EXPECT_FALSE(json::isTrue(txOf(doc, "a"), "settlesPaid"));
  // A partial payment marks no paid date.
  EXPECT_FALSE(json::getObject(*bill, "paid").contains("2026-03"));
  EXPECT_FALSE(json::getObject(*bill, "overrides").contains("2026-03"));  // a partial payment writes no value

  // The second half joins the same document, so this pass starts from the first debit's existing
  // link.
  doc.get_object()["transactions"].get_array().push_back(
      json::parse(debit("b", "2026-03-10", "Pagamento fatura Renner", 500)));
  ReconcileCounts counts = reconcileDocument(doc, kToday);
  // Only the new debit is counted; the first was marked by the earlier pass.
  EXPECT_EQ(counts.cardPayments, 1);
  bill = &json::getArray(doc, "bills")[0];
  EXPECT_EQ(json::getString(txOf(doc, "b"), "settles"), "bill:renner:2026-03");
  EXPECT_TRUE(json::isTrue(txOf(doc, "b"), "settlesPaid"));
  EXPECT_EQ(json::getString(json::getObject(*bill, "paid"), "2026-03"), "2026-03-10");
  EXPECT_FALSE(json::getObject(*bill, "overrides").contains("2026-03"));  // the payments make the value
  json::value again = doc;
  EXPECT_FALSE(reconcileDocument(again, kToday).changed);

  // Deleting the second leaves half paid: the month is unpaid again and stays so.
  EditLog log(doc.get_object());
  ASSERT_TRUE(withoutTransaction(log, "b"));
  EXPECT_FALSE(json::getObject(json::getArray(doc, "bills")[0], "paid").contains("2026-03"));
  EXPECT_FALSE(json::isTrue(txOf(doc, "a"), "settlesPaid"));
  // The next pass does not pay the month again from the remaining half.
  EXPECT_FALSE(reconcileDocument(doc, kToday).changed);
}

TEST(ReconcileCardPayments, DebitAnsweredByAnIncomeInAnotherAccountIsATransfer) {
  // Runs with and without a bill standing for the connected card, so the transfer wins in both.
  for (const char* bills : {kNubankBill.c_str(), "[]"}) {
    SCOPED_TRACE(bills);
    // The debit of exactly the bank invoice is answered the next day by an income of the same
    // amount in the person's Nubank account.
    std::string txs = list({debit("t", "2026-03-08", "Pix enviado Nubank", 1543.21),
                            R"({"id": "i", "date": "2026-03-09", "description": "Pix recebido", "amount": 1543.21,
                                "type": "income", "institutionId": "nuconta"})"});
    json::value doc = household(bankInvoice(1543.21, 0), bills, txs);
    // The scan is called directly with a scope for today, so the test checks that it proposes no
    // marks and no links at all.
    CardPaymentScan scan = cardPaymentScan(doc, ReconcileScope(doc.get_object(), kToday));
    EXPECT_TRUE(scan.marks.empty());
    EXPECT_TRUE(scan.links.empty());
  }
}

}  // namespace
}  // namespace lorva
