// The record builder: pre-fill from the latest manual transaction, the description auto-fill and its
// groups, the type switch, roles with their "not" flags, link choices, validation, the feedback text and
// the quick entry's mapping of a form to a transaction, bill or purchase.
#include <gtest/gtest.h>

#include "engine/capture/record_builder.h"
#include "engine/core/errors.h"

namespace lorva {
namespace {

json::object obj(std::string_view text) { return json::parse(text).as_object(); }
std::string str(const json::object& o) { return json::stringify(json::value(o)); }

// Older and newer manual expenses with methods, an imported one, a transfer, and an income.
const json::value kDoc = json::parse(R"({
  "categories": [{"id": "c-mercado", "name": "Mercado", "group": "essenciais"},
                 {"id": "c-lazer", "name": "Lazer", "group": "lazer"}],
  "institutions": [{"id": "nu", "name": "Nubank", "kind": "card", "closingDay": 3, "dueDay": 10},
                   {"id": "cc", "name": "Cartão sem ciclo", "kind": "card"},
                   {"id": "itau", "name": "Itaú", "kind": "bank"}],
  "transactions": [
    {"id": "t1", "date": "2026-03-01", "description": "Mercado  Dia", "amount": 50, "type": "expense",
     "categoryId": "c-mercado", "kind": "essential", "method": "debito", "institutionId": "itau"},
    {"id": "t2", "date": "2026-03-05", "description": "Cinema", "amount": 40, "type": "expense",
     "categoryId": "c-lazer", "method": "credito", "institutionId": "nu"},
    {"id": "t3", "date": "2026-03-09", "description": "mercado dia", "amount": 70, "type": "expense",
     "categoryId": "c-lazer", "externalId": "x1", "method": "pix"},
    {"id": "t4", "date": "2026-03-10", "description": "Para poupança", "amount": 100, "type": "expense",
     "transfer": "p1", "method": "pix"},
    {"id": "t5", "date": "2026-03-10", "description": "Freela", "amount": 900, "type": "income", "method": "pix",
     "institutionId": "itau"},
    {"id": "t6", "date": "2026-02-10", "description": "Uber", "amount": 20, "type": "expense", "method": "terceiro",
     "payer": "Mãe"}
  ],
  "bills": [{"id": "b1", "name": "Internet", "method": "terceiro", "payer": "mãe"}]
})");

TEST(RecordBuilder, NewTransactionIsPrefilledFromTheLatestManualOneOfItsType) {
  const struct {
    const char* type;
    const char* given;
    const char* expected;
  } cases[] = {
      // Latest manual expense with a method is t2 (t3 is imported, t4 a transfer).
      {"expense", R"({})", R"({"method":"credito","institutionId":"nu"})"},
      {"income", R"({})", R"({"method":"pix","institutionId":"itau"})"},
      // Anything already chosen keeps the template as it is.
      {"expense", R"({"method":"pix"})", R"({"method":"pix"})"},
      {"expense", R"({"transfer":"p9"})", R"({"transfer":"p9"})"},
  };
  for (const auto& c : cases) {
    json::object tx = newTransaction("n1", "2026-03-12", c.type);
    for (auto& [k, v] : obj(c.given)) tx[k] = v;
    json::object got = prefillNew(kDoc, tx);
    json::object want = obj(c.expected);
    for (const char* f : {"method", "institutionId", "payer", "transfer"})
      EXPECT_EQ(json::getString(got, f), json::getString(want, f)) << c.type << " " << c.given << " " << f;
  }
}

TEST(RecordBuilder, AutoFillWritesUntouchedGroupsAndGivesThemBack) {
  json::object initial = newTransaction("n1", "2026-03-12", "expense");
  json::object working = initial;
  json::object memory;

  // "MERCADO dia": the latest of any origin is t3 (imported, c-lazer, no kind); the latest manual one
  // with a method is t1 (débito, Itaú).
  working["description"] = "MERCADO   dia ";
  AutoFilled a = autoFill(kDoc, working, initial, memory);
  EXPECT_EQ(json::getString(a.working, "categoryId"), "c-lazer");
  EXPECT_FALSE(a.working.contains("kind"));
  EXPECT_EQ(json::getString(a.working, "method"), "debito");
  EXPECT_EQ(json::getString(a.working, "institutionId"), "itau");

  // The person picks a category by hand; typing on never replaces it, and the fill's own method goes
  // back to the initial value when the description stops matching.
  a.working["categoryId"] = "c-mercado";
  a.working["description"] = "Mercado dia 2";
  AutoFilled b = autoFill(kDoc, a.working, initial, a.memory);
  EXPECT_EQ(json::getString(b.working, "categoryId"), "c-mercado");
  EXPECT_FALSE(b.working.contains("method"));
  EXPECT_FALSE(b.working.contains("institutionId"));

  // A method typed by hand is never overwritten either.
  b.working["method"] = "pix";
  b.working["description"] = "Cinema";
  AutoFilled c = autoFill(kDoc, b.working, initial, b.memory);
  EXPECT_EQ(json::getString(c.working, "method"), "pix");
  EXPECT_FALSE(c.working.contains("institutionId"));  // the group has a touched field: left alone
  EXPECT_EQ(json::getString(c.working, "categoryId"), "c-mercado");
}

TEST(RecordBuilder, TypeSwitchAndRolesKeepTheNotFlagsConsistent) {
  json::object initial = obj(R"({"id":"t","type":"expense","date":"2026-03-01","amount":5,"description":"x",
    "categoryId":"c","kind":"fixed","settles":"bill:b:2026-03","settlesPaid":true,"cardPayment":true,"loan":true,"loanPair":"l"})");
  json::object income = switchType(initial, initial, "income");
  EXPECT_EQ(
      str(income),
      R"({"id":"t","type":"income","date":"2026-03-01","amount":5,"description":"x","loan":true,"loanPair":"l"})");
  // Back to expense: the initial copy was a loan, so the loan stays.
  EXPECT_TRUE(json::isTrue(switchType(income, initial, "expense"), "loan"));
  json::object plain = obj(R"({"id":"t","type":"income","loan":true,"loanPair":"l"})");
  EXPECT_FALSE(switchType(plain, obj(R"({"id":"t"})"), "expense").contains("loan"));

  const struct {
    const char* role;
    bool on;
    const char* before;
    const char* after;
  } cases[] = {
      {"reserve", true, R"({"notReserve":true})", R"({"reserve":true})"},
      {"reserve", false, R"({"reserve":true})", R"({"notReserve":true})"},
      {"cardPayment", false, R"({"cardPayment":true})", R"({"notCardPayment":true})"},
      {"loan", false, R"({"loan":true,"loanPair":"p"})", R"({"notLoan":true})"},
      {"transfer", true, R"({"notTransfer":true})", R"({"transfer":"novo"})"},
      {"transfer", false, R"({"transfer":"p"})", R"({"notTransfer":true})"},
      {"reversal", true, R"({})", R"({})"},  // the editor never makes a reversal
  };
  for (const auto& c : cases)
    EXPECT_EQ(str(setRole(obj(c.before), obj("{}"), c.role, c.on, "novo")), c.after) << c.role << " " << c.on;
  // Turning a transfer back on keeps the initial pair id.
  EXPECT_EQ(json::getString(setRole(obj("{}"), obj(R"({"transfer":"p1"})"), "transfer", true, "novo"), "transfer"),
            "p1");
  EXPECT_THROW(setRole(obj("{}"), obj("{}"), "gone", true, "x"), UserError);
}

TEST(RecordBuilder, LinkChoicesRememberWhatThePersonRefused) {
  json::object initial =
      obj(R"({"id":"t","type":"expense","description":"Luz","settles":"bill:b:2026-03","settlesPaid":true})");
  json::object refused = refuseLink(initial);
  EXPECT_EQ(str(refused), R"({"id":"t","type":"expense","description":"Luz","notSettles":["bill:b:2026-03"]})");
  // Choosing nothing after refusing does not bring the refused link back.
  EXPECT_FALSE(chooseLink(refused, initial, "").contains("settles"));
  // Choosing nothing on an untouched copy restores the initial link with its paid flag.
  EXPECT_TRUE(json::isTrue(chooseLink(obj(R"({"id":"t","type":"expense"})"), initial, ""), "settlesPaid"));
  // Choosing the refused key again lifts the refusal.
  json::object again = chooseLink(refused, initial, "bill:b:2026-03");
  EXPECT_EQ(json::getString(again, "settles"), "bill:b:2026-03");
  EXPECT_FALSE(again.contains("notSettles"));
  // A card payment whose text does not read as one stops being one, and says so.
  json::object card = refuseLink(
      obj(R"({"id":"t","type":"expense","description":"Luz","cardPayment":true,"settles":"bill:f:2026-03"})"));
  EXPECT_TRUE(json::isTrue(card, "notCardPayment"));
  EXPECT_FALSE(card.contains("cardPayment"));
  // Income occurrence.
  EXPECT_EQ(json::getString(chooseIncome(obj(R"({"date":"2026-04-05","notReceives":true})"), "sal"), "receives"),
            "inc:sal:2026-04");
  EXPECT_TRUE(json::isTrue(chooseIncome(obj(R"({"receives":"inc:sal:2026-04"})"), ""), "notReceives"));
}

TEST(RecordBuilder, ValidationAndFeedbackFollowTheirOrder) {
  const struct {
    const char* tx;
    const char* firstProblem;
  } problems[] = {
      {R"({"type":"expense","amount":0,"description":"x","date":"2026-03-01"})", "Informe o valor"},
      {R"({"type":"expense","amount":-3,"description":"  ","date":""})", "Informe o valor"},
      {R"({"type":"expense","amount":3,"description":"  ","date":""})", "Informe a descrição"},
      {R"({"type":"expense","amount":3,"description":"x","date":"2026-02-30"})", "Informe a data"},
      {R"({"type":"expense","amount":3,"description":"x","date":"2026-02-28"})", ""},
  };
  for (const auto& c : problems) {
    auto got = validateTransaction(obj(c.tx));
    EXPECT_EQ(got.empty() ? "" : got.front().message, c.firstProblem) << c.tx;
  }
  const struct {
    const char* tx;
    const char* what;
  } feedback[] = {
      {R"({"type":"expense","transfer":"p","reserve":true})", "Transferência lançada"},
      {R"({"type":"income","reserve":true,"loan":true})", "Resgate da reserva lançado"},
      {R"({"type":"expense","reserve":true})", "Reserva lançada"},
      {R"({"type":"expense","loan":true,"cardPayment":true})", "Empréstimo lançado"},
      {R"({"type":"expense","cardPayment":true})", "Pagamento de fatura lançado"},
      {R"({"type":"income","receives":"inc:a:2026-03"})", "Entrada lançada"},
      {R"({"type":"income"})", "Entrada extra lançada"},
      {R"({"type":"expense"})", "Gasto lançado"},
  };
  for (const auto& c : feedback) EXPECT_EQ(savedWhat(obj(c.tx)), c.what) << c.tx;
}

TEST(RecordBuilder, QuickEntryMapsTheFormToTheRightRecord) {
  const struct {
    const char* form;
    const char* collection;
    const char* expected;  // members that must be there, as they must be
  } cases[] = {
      {R"({"kind":"gasto","amount":52.3,"description":" Feira ","date":"2026-03-12","pay":"pix","categoryId":"c-mercado"})",
       "transactions",
       R"({"type":"expense","description":"Feira","amount":52.3,"categoryId":"c-mercado","method":"pix"})"},
      // No description: the category's name.
      {R"({"kind":"gasto","amount":10,"date":"2026-03-12","pay":"debito"})", "transactions",
       R"({"description":"Mercado","method":"debito"})"},
      // Three installments on another person's card: a purchase billed by due date, a month later.
      {R"({"kind":"gasto","amount":300,"description":"Tênis","date":"2026-03-12","pay":"terceiro","payer":" Avó ","installments":3})",
       "purchases",
       R"({"name":"Tênis","total":300,"count":3,"method":"terceiro","payer":"Avó","firstDue":"2026-04-12","billing":"due"})"},
      // The same with repetition on: a monthly bill instead.
      {R"({"kind":"gasto","amount":300,"description":"Tênis","date":"2026-03-12","pay":"terceiro","payer":"Avó","installments":3,"repeat":true})",
       "bills", R"({"name":"Tênis","amount":300,"dueDay":12,"recurrence":"monthly","start":"2026-03"})"},
      // A card with a cycle: charged on the purchase date.
      {R"({"kind":"parcelada","amount":1200,"description":"Celular","date":"2026-03-12","cardId":"nu","installments":12})",
       "purchases", R"({"firstDue":"2026-03-12","billing":"charge","institutionId":"nu","method":"credito"})"},
      // A card without a cycle: its due day (10 when unknown) in the next month.
      {R"({"kind":"parcelada","amount":1200,"description":"Sofá","date":"2026-03-31","pay":"credito","cardId":"cc","installments":4})",
       "purchases", R"({"firstDue":"2026-04-10","billing":"due"})"},
      // "Conta do mês" repeats by default; switched off it is a bill of one month.
      {R"({"kind":"conta","amount":99.9,"description":"Internet","date":"2026-03-05","pay":"pix"})", "bills",
       R"({"recurrence":"monthly","dueDay":5})"},
      {R"({"kind":"conta","amount":99.9,"description":"Internet","date":"2026-03-05","pay":"pix","repeat":false})",
       "bills", R"({"recurrence":"once","end":"2026-03"})"},
      // An income is a deposit even with "repeat" on: it never becomes a bill.
      {R"({"kind":"entrada","amount":900,"date":"2026-03-05","repeat":true,"institutionId":"itau"})", "transactions",
       R"({"type":"income","description":"Entrada","institutionId":"itau"})"},
  };
  for (const auto& c : cases) {
    json::object form = obj(c.form);
    std::string fallback =
        json::getText(form, "categoryId").empty() && json::getText(form, "kind") == "gasto" ? "Mercado" : "";
    EntryRecord got = buildEntryRecord(kDoc, form, fallback, "novo");
    EXPECT_EQ(got.collection, c.collection) << c.form;
    for (auto& [k, v] : obj(c.expected))
      EXPECT_EQ(json::stringify(got.record.contains(k) ? got.record.at(k) : json::value()), json::stringify(v))
          << c.form << " " << k;
  }
  const struct {
    const char* form;
    const char* message;
  } refused[] = {
      {R"({"kind":"entrada","amount":0,"date":"2026-03-05"})", "Digite o valor da entrada."},
      {R"({"kind":"parcelada","amount":0,"date":"2026-03-05"})", "Digite o valor total da compra."},
      {R"({"kind":"gasto","amount":5,"date":""})", "Escolha a data."},
      {R"({"kind":"gasto","amount":5,"date":"2026-03-05","pay":"credito"})", "Escolha o cartão."},
      {R"({"kind":"gasto","amount":5,"date":"2026-03-05","pay":"credito","cardId":"itau"})", "Escolha o cartão."},
      {R"({"kind":"gasto","amount":5,"date":"2026-03-05","pay":"terceiro","payer":"  "})", "Diga de quem é o cartão."},
  };
  for (const auto& c : refused) {
    try {
      buildEntryRecord(kDoc, obj(c.form), "", "x");
      ADD_FAILURE() << c.form;
    } catch (const UserError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.form;
    }
  }
}

TEST(RecordBuilder, KnownPayersAreDistinctIgnoringCase) {
  EXPECT_EQ(knownPayers(kDoc), std::vector<std::string>{"mãe"});
}

}  // namespace
}  // namespace lorva
