// Loan money passed on: the loan income and the expense that passed it on become a pair that counts
// for nothing; a credit-line draw only when the card shows its charge; refunds and money received from
// someone are no loans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/reconcile/loan_pairs.h"
#include "engine/reconcile/reconcile.h"

namespace lorva {
namespace {

// Two bank accounts and one card; the transactions text is spliced in raw as a JSON array.
json::value household(const std::string& transactions) {
  return json::parse(R"({"institutions": [{"id": "itau", "name": "Itaú", "kind": "bank", "brand": "itau"},
      {"id": "nu", "name": "Nubank", "kind": "bank", "brand": "nubank"},
      {"id": "card", "name": "Cartão Nubank", "kind": "card", "brand": "nubank"}], "transactions": )" +
                     transactions + "}");
}

// `more` is pasted just before the closing brace, so it must start with a comma, e.g. `,
// "pending": true`. std::to_string writes the amount with six decimals, so 1999.9 becomes
// 1999.900000, still a distinct value from 2000.
std::string tx(const char* id, const char* date, const char* text, double amount, const char* type,
               const char* inst = "itau", const char* more = "") {
  return std::string(R"({"id": ")") + id + R"(", "date": ")" + date + R"(", "description": ")" + text +
         R"(", "amount": )" + std::to_string(amount) + R"(, "type": ")" + type + R"(", "institutionId": ")" + inst +
         "\"" + more + "}";
}

// The comma goes before every item but the first, which is seen when out is still just "[". No
// items gives "[]".
std::string list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (const std::string& s : items) out += (out.size() > 1 ? "," : "") + s;
  return out + "]";
}

// "a+b" for the ids sharing a loanPair, "" when none; each member must carry `loan`.
std::string loanPairOf(const json::value& doc) {
  std::string out, pair;
  for (const json::value& v : json::getArray(doc, "transactions")) {
    // Transactions outside any pair are skipped; only paired ones must carry `loan`.
    if (!json::hasText(v.get_object(), "loanPair")) continue;
    EXPECT_TRUE(json::isTrue(v, "loan"));
    // The first pair id seen becomes the reference and every later member must match it. Two
    // separate pairs therefore fail the check instead of being joined into one string.
    if (pair.empty()) pair = json::getString(v, "loanPair");
    EXPECT_EQ(json::getString(v, "loanPair"), pair);
    // Ids are joined in array order, so expectations follow the order the case lists them. In the
    // credit-line case "fee" has no pair and the result is "in+out".
    out += (out.empty() ? "" : "+") + json::getString(v, "id");
  }
  return out;
}

TEST(ReconcileLoans, LoanMoneyPassedOnCountsForNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> transactions;
    std::string pair;
  };
  // Each pair needs an income matched by an expense of the same amount on the same account, on the
  // same day or one day later. Taking "closest expense" as a worked case: early (03-04) and same
  // (03-05) both carry 2000, and the same-day one wins. 03-05 to 03-07 is out of reach, and 1999.9
  // or another account does not match. A credit-line draw pairs only when the card shows an
  // installment-tagged charge ("01/03"); the untagged charge leaves it alone.
  std::vector<Case> cases = {
      {"a personal credit passed on the next day",
       {tx("in", "2026-03-05", "Crédito pessoal liberado", 2000, "income"),
        tx("out", "2026-03-06", "Pix enviado Joao", 2000, "expense")},
       "in+out"},
      {"the closest expense of the amount is the partner",
       {tx("early", "2026-03-04", "Pix enviado Ana", 2000, "expense"),
        tx("in", "2026-03-05", "Empréstimo CCB", 2000, "income"),
        tx("same", "2026-03-05", "Pix enviado Joao", 2000, "expense")},
       "in+same"},
      {"two days later is too late",
       {tx("in", "2026-03-05", "Crédito pessoal liberado", 2000, "income"),
        tx("out", "2026-03-07", "Pix enviado Joao", 2000, "expense")},
       ""},
      {"another account or another amount is no partner",
       {tx("in", "2026-03-05", "Crédito pessoal liberado", 2000, "income"),
        tx("other", "2026-03-05", "Pix enviado Joao", 2000, "expense", "nu"),
        tx("less", "2026-03-05", "Pix enviado Joao", 1999.9, "expense")},
       ""},
      {"a refused, a pending or a linked expense is no partner",
       {tx("in", "2026-03-05", "Crédito pessoal liberado", 2000, "income"),
        tx("no", "2026-03-05", "Pix enviado Joao", 2000, "expense", "itau", R"(, "notLoan": true)"),
        tx("later", "2026-03-06", "Pix agendado Joao", 2000, "expense", "itau", R"(, "pending": true)"),
        tx("paid", "2026-03-06", "Pix Joao", 2000, "expense", "itau", R"(, "settles": "bill:gone:2026-03")")},
       ""},
      {"money received from someone is no loan",
       {tx("in", "2026-03-05", "Pix recebido emprestimo Joao", 2000, "income"),
        tx("out", "2026-03-05", "Pix enviado Joao", 2000, "expense")},
       ""},
      {"a credit-line draw with its card charge in installments",
       {tx("in", "2026-03-05", "Saque Pix no crédito", 500, "income"),
        tx("fee", "2026-03-06", "SAQUE PIX CREDITO 01/03", 200, "expense", "card"),
        tx("out", "2026-03-05", "Pix enviado Joao", 500, "expense")},
       "in+out"},
      {"a credit-line draw without a card charge for it stays",
       {tx("in", "2026-03-05", "Saque Pix no crédito", 500, "income"),
        tx("small", "2026-03-06", "SAQUE PIX CREDITO", 200, "expense", "card"),
        tx("out", "2026-03-05", "Pix enviado Joao", 500, "expense")},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh household, so pair ids from one case cannot leak into the next.
    json::value doc = household(list(c.transactions));
    reconcileDocument(doc, "2026-03-16");
    EXPECT_EQ(loanPairOf(doc), c.pair);
    // Running the pass again on its own output must change nothing, pairs included.
    json::value again = doc;
    EXPECT_FALSE(reconcileDocument(again, "2026-03-16").changed);
  }
}

// Each row gives the expected result of the loan-credit test and the credit-line test for one text
// and type. No row expects both. An expense is never a loan. Texts naming an installment payment,
// a card, a received transfer, a return or a sender are expected to be neither.
TEST(ReconcileLoans, LoanTexts) {
  struct Row {
    const char* text;
    const char* type;
    bool loan, creditLine;
  };
  for (Row r : std::vector<Row>{{"CCB 123 liberacao", "income", true, false},
                                {"Dinheiro extra Nubank", "income", true, false},
                                {"Crédito pessoal", "income", true, false},
                                {"Empréstimo pagamento de parcela", "income", false, false},
                                {"Emprestimo cartao de credito", "income", false, false},
                                {"TED recebida emprestimo", "income", false, false},
                                {"Devolução empréstimo", "income", false, false},
                                {"Crédito pessoal", "expense", false, false},
                                {"Valor adicionado na conta por cartão de crédito", "income", false, true},
                                {"Pix no crédito", "income", false, true},
                                {"Pix no crédito recebido de Ana", "income", false, false}}) {
    // The text goes through tx so the classifiers see a full record, type included, on the default
    // bank account with amount 10.
    json::object t = json::parse(tx("t", "2026-03-05", r.text, 10, r.type)).get_object();
    EXPECT_EQ(isLoanCreditText(t), r.loan) << r.text;
    EXPECT_EQ(isCreditLineText(t), r.creditLine) << r.text;
  }
}

}  // namespace
}  // namespace lorva
