// Installment purchases found in the statement: which tagged expenses count, how they group into one
// purchase, the name it is offered under, and the two answers ("Adicionar", "Ignorar"), each one store
// change that undo takes back exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/json.h"
#include "engine/plan/installment_tag.h"
#include "engine/reconcile/installment_candidates.h"
#include "engine/reconcile/statement_purchase_name.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

TEST(StatementPurchaseName, FromTheStatementText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"MERCADOLIVRE*MERCADOLIVRE", "Mercadolivre"},         // the same name twice: once
      {"PG *LOJA  CENTRAL", "Pg Loja Central"},              // parts joined, single spaces
      {"AMAZON*AMAZON MKTPLACE", "Amazon Amazon Mktplace"},  // the first two differ
      {"ÓTICA SÃO JOÃO*Otica Sao Joao", "Ótica São João"},   // compared folded; accented letters cased
      {"  loja   do   zé  ", "Loja Do Zé"},
      {"ABC**ABC", "Abc Abc"},  // an empty second part is not the first one
  };
  // Each case pairs a statement base with the name offered for it. A '*' splits the text into
  // parts, and the result is title-cased with single spaces.
  for (const auto& [base, name] : cases) EXPECT_EQ(statementPurchaseName(base), name) << base;
}

TEST(InstallmentTagText, TheTagIsCutOutOfTheDescription) {
  struct Case {
    const char* description;
    bool loose;
    const char* without;
  };
  // The second case removes only the tag, so its trailing space survives. In the last case, 13 of
  // 10 is no valid tag, so even the loose reading keeps the text.
  const std::vector<Case> cases = {
      {"LOJA X 03/10", true, "LOJA X"},           {"LOJA X (3/10) ", true, "LOJA X "},
      {"LOJA PARC 3 DE 10 SP", false, "LOJA SP"},  // a "parc" tag in the middle leaves what follows
      {"Padaria 10/12", false, "Padaria 10/12"},   // strictly, a bare pair of numbers is no tag
      {"Curso 13/10", true, "Curso 13/10"},        // not a valid tag
  };
  for (const Case& c : cases) EXPECT_EQ(withoutInstallmentTag(c.description, c.loose), c.without) << c.description;
}

// Each listed group as "name|institution|count|current|amount|firstCharge|category|index:tx,…".
std::vector<std::string> listing(const std::string& transactions) {
  // Two institutions and one stored purchase p1 are present. This makes "inst:p1:1" a link to an
  // existing purchase, while "inst:sumiu:1" points to nothing.
  json::value doc = json::parse(R"({"institutions": [{"id": "nu", "name": "Nubank", "kind": "card"},
                                                     {"id": "itau", "name": "Itaú", "kind": "bank"}],
                                    "purchases": [{"id": "p1", "name": "Geladeira", "total": 3000, "count": 10,
                                                   "firstDue": "2026-01-10", "paid": []}],
                                    "transactions": )" +
                                transactions + "}");
  std::vector<std::string> out;
  // The date 2026-03-31 is the day the listing is computed for.
  for (const StatementPurchase& p : statementPurchases(doc, "2026-03-31")) {
    std::string seen;
    // Index is the installment number minus one, so a row tagged 03/10 shows as 2:id.
    for (const auto& [index, id] : p.seen) seen += (seen.empty() ? "" : ",") + std::to_string(index) + ":" + id;
    // The amount goes through stringify so that 91 and 89.9 print as in the expected strings.
    out.push_back(p.name + "|" + p.institutionId + "|" + std::to_string(p.count) + "|" + std::to_string(p.current) +
                  "|" + json::stringify(json::value(p.amount)) + "|" + p.firstCharge + "|" + p.categoryId + "|" + seen);
  }
  return out;
}

// The extra text is pasted just before the closing brace, so it must begin with a comma, as every
// caller's does.
std::string expense(const char* id, const char* date, const char* description, double amount, const char* inst,
                    const char* extra = "") {
  return std::string(R"({"id": ")") + id + R"(", "type": "expense", "date": ")" + date + R"(", "description": ")" +
         description + R"(", "amount": )" + json::stringify(json::value(amount)) + R"(, "institutionId": ")" + inst +
         "\"" + extra + "}";
}

// One table case: its label, the transactions as JSON texts, and the expected listing lines in
// order.
struct Grouping {
  const char* name;
  std::vector<std::string> transactions;
  std::vector<std::string> listed;
};

// Traced cases follow. "02/10" and "03/10" join, with a first charge two months before 2026-03-05.
// A 01/12, a first month of 2026-03, or a move to Itaú splits off a new group. On the account,
// "Padaria 10/12" is dropped and 150 lists before 100. Only the dead-link Loja D of the excluded
// kinds survives, along with the bare "03/10". A 03/03 is fully charged, and the repeated Tenis
// row counts once. A day 31 counted back lands on 2026-01-31 and 2026-02-28.
TEST(StatementPurchases, GroupsTaggedExpensesIntoPurchases) {
  const std::vector<Grouping> cases = {
      {"the latest installment seen gives current, amount and category; first charge counted back",
       {expense("a", "2026-02-05", "MERCADOLIVRE*MERCADOLIVRE 02/10", 89.9, "nu", R"(, "categoryId": "casa")"),
        expense("b", "2026-03-05", "MERCADOLIVRE*MERCADOLIVRE 03/10", 91, "nu", R"(, "categoryId": "lazer")")},
       {"Mercadolivre|nu|10|3|91|2026-01-05|lazer|1:a,2:b"}},
      {"the same name folded is one group; count, first month and institution split groups",
       {expense("a", "2026-03-05", "MERCADOLIVRE*MERCADOLIVRE 03/10", 50, "nu"),
        expense("b", "2026-02-07", "Mercadolivre*mercado-livre 02/10", 50, "nu"),
        expense("c", "2026-03-05", "MERCADOLIVRE*MERCADOLIVRE 01/12", 40, "nu"),
        expense("d", "2026-03-20", "MERCADOLIVRE*MERCADOLIVRE 01/10", 30, "nu"),
        expense("e", "2026-03-05", "MERCADOLIVRE*MERCADOLIVRE (03/10)", 20, "itau")},
       {"Mercadolivre|nu|10|3|50|2026-01-05||1:b,2:a", "Mercadolivre|nu|12|1|40|2026-03-05||0:c",
        "Mercadolivre|nu|10|1|30|2026-03-20||0:d", "Mercadolivre|itau|10|3|20|2026-01-05||2:e"}},
      {"on an account only a tag with a parenthesis or parc counts; largest installment first",
       {expense("a", "2026-03-10", "Padaria 10/12", 300, "itau"), expense("b", "2026-03-10", "Loja (2/5)", 100, "itau"),
        expense("c", "2026-03-10", "PG *LOJA  CENTRAL PARC 2 DE 4", 150, "itau")},
       {"Pg Loja Central|itau|4|2|150|2026-02-10||1:c", "Loja|itau|5|2|100|2026-02-10||1:b"}},
      {"neutral, refused, income and live-linked ones are left out; a dead link is no link",
       {expense("a", "2026-03-05", "Loja A 02/05", 10, "nu", R"(, "transfer": "tr1")"),
        expense("b", "2026-03-05", "Loja B 02/05", 10, "nu", R"(, "notInstallment": true)"),
        expense("c", "2026-03-05", "Loja C 02/05", 10, "nu", R"(, "settles": "inst:p1:1")"),
        expense("d", "2026-03-05", "Loja D 02/05", 10, "nu", R"(, "settles": "inst:sumiu:1")"),
        R"({"id": "e", "type": "income", "date": "2026-03-05", "description": "Loja E 02/05", "amount": 10,
            "institutionId": "nu"})",
        expense("f", "2026-03-05", "03/10", 10, "nu")},
       {"Loja D|nu|5|2|10|2026-02-05||1:d"}},
      {"a purchase fully charged is not listed; a repeated installment counts once",
       {expense("a", "2026-03-05", "Curso 03/03", 10, "nu"), expense("b", "2026-03-05", "Tenis 02/05", 10, "nu"),
        expense("c", "2026-03-05", "Tenis 02/05", 10, "nu")},
       {"Tenis|nu|5|2|10|2026-02-05||1:b"}},
      {"the first charge keeps the day, clamped to the month",
       {expense("a", "2026-03-31", "Loja 03/06", 10, "nu"), expense("b", "2026-03-31", "Bazar 02/06", 9, "nu")},
       {"Loja|nu|6|3|10|2026-01-31||2:a", "Bazar|nu|6|2|9|2026-02-28||1:b"}},
  };
  for (const Grouping& c : cases) {
    std::string list = "[";
    // Joins the case's objects into one JSON array. A comma is added only once something follows
    // the opening bracket.
    for (const std::string& t : c.transactions) list += (list.size() > 1 ? "," : "") + t;
    EXPECT_EQ(listing(list + "]"), c.listed) << c.name;
  }
}

// A card purchase seen twice in the statement, a smaller one on the account, and a payment the pass
// is not sure about (a Pix of the energy bill's amount eight days late).
const char* kHousehold = R"js({
  "institutions": [{"id": "nu", "name": "Nubank", "kind": "card"}, {"id": "itau", "name": "Itaú", "kind": "bank"}],
  "categories": [{"id": "c-casa", "name": "Casa", "group": "essenciais"},
                 {"id": "c-energia", "name": "Energia", "group": "essenciais"}],
  "bills": [{"id": "luz", "name": "Energia Enel", "amount": 187.43, "dueDay": 25, "recurrence": "monthly",
             "start": "2026-01", "end": "2026-03", "categoryId": "c-energia", "paid": {}, "overrides": {}}],
  "transactions": [
    {"id": "t", "date": "2026-04-02", "description": "Pix enviado Enel Distribuicao", "amount": 187.43,
     "type": "expense", "institutionId": "itau"},
    {"id": "g2", "date": "2026-03-12", "description": "MAGALU*MAGALU 02/10", "amount": 249.9, "type": "expense",
     "institutionId": "nu", "categoryId": "c-casa"},
    {"id": "g4", "date": "2026-05-12", "description": "MAGALU*MAGALU 04/10", "amount": 249.9, "type": "expense",
     "institutionId": "nu", "categoryId": "c-casa"},
    {"id": "s1", "date": "2026-04-20", "description": "Sapataria (1/3)", "amount": 60, "type": "expense",
     "institutionId": "itau"}]})js";

class StatementPurchaseOps : public testing::EngineFixture {
 protected:
  // Today is 2026-05-20, after all the household's dated rows.
  StatementPurchaseOps() : EngineFixture("2026-05-20") {}
  void SetUp() override {
    EngineFixture::SetUp();
    use(kHousehold);
  }
  json::value section() { return call("reconcileSuggestions"); }
  // Fetches the section again on each call, so the key reflects the store as it is now.
  std::string keyOf(size_t i) { return json::getString(json::getArray(section().at("purchases"), "items")[i], "key"); }
  // The key is stringified so that it is quoted and escaped as a JSON text.
  std::string args(const std::string& key) { return R"({"key": )" + json::stringify(json::value(key)) + "}"; }
  std::uint64_t revision() {
    // The revision is read inside onStore, like the other store reads.
    return engine_->onStore([&] { return engine_->store().revision(); });
  }
};

TEST_F(StatementPurchaseOps, TheDialogListsThemAfterThePayments) {
  json::value view = section();
  // The count of 3 is the one payment plus the two purchases. Magalu lists first because its
  // installment of 249.9 is larger than 60.
  EXPECT_EQ(json::getString(view, "summary"), "1 pagamento para conferir · 2 compras parceladas encontradas");
  EXPECT_EQ(json::getNumber(view, "count"), 3);
  const json::value& purchases = view.at("purchases");
  EXPECT_EQ(json::getString(purchases, "heading"), "Compras parceladas no extrato");
  // Key fields are the folded name, institution, count and first month. The 04/10 charge on
  // 2026-05-12 puts the start at fev/26, the total is 10 × 249.9 = 2499, and the 6 installments
  // left come to 1499.4. Sapataria's 1/3 leaves 2 × 60 = 120.
  EXPECT_EQ(json::stringify(json::getArray(purchases, "items")),
            R"js([{"key":"magalumagalu|nu|10|2026-02","name":"Magalu",)js"
            R"js("line":[{"t":"10x de "},{"m":249.9},{"t":" · parcela 4 de 10 · desde fev/26 · Nubank"}],)js"
            R"js("total":2499,"left":[{"t":"Faltam 6 parcelas ("},{"m":1499.4},{"t":")"}]},)js"
            R"js({"key":"sapataria|itau|3|2026-04","name":"Sapataria",)js"
            R"js("line":[{"t":"3x de "},{"m":60},{"t":" · parcela 1 de 3 · desde abr/26 · Itaú"}],)js"
            R"js("total":180,"left":[{"t":"Faltam 2 parcelas ("},{"m":120},{"t":")"}]}])js");
}

TEST_F(StatementPurchaseOps, AddCreatesThePurchaseWithTheChargedInstallmentsPaidAndUndoesExactly) {
  json::value before = doc();
  std::string key = keyOf(0);
  json::value answer = call("addStatementPurchase", args(key));
  EXPECT_EQ(json::getString(json::getObject(answer, "toast"), "text"),
            "Compra Magalu adicionada em Compras parceladas.");
  std::string id = json::getString(answer, "purchaseId");
  const json::array& purchases = json::getArray(doc(), "purchases");
  ASSERT_EQ(purchases.size(), 1u);
  // firstDue 2026-02-12 and dueDay 12 come from the charge day. The paid list marks every
  // installment up to the current fourth one (0 to 3), not only the two seen.
  EXPECT_EQ(json::stringify(purchases[0]),
            R"({"id":")" + id +
                R"(","name":"Magalu","total":2499,"count":10,"installmentAmount":249.9,"firstDue":"2026-02-12",)"
                R"("dueDay":12,"billing":"charge","paid":[0,1,2,3],"note":"Criada a partir do extrato",)"
                R"("categoryId":"c-casa","institutionId":"nu","method":"credito"})");
  // Only g2 (index 1) and g4 (index 3) were in the statement. Each is linked to its installment
  // and marked as paying it.
  for (const auto& [tx, index] : std::vector<std::pair<std::string, int>>{{"g2", 1}, {"g4", 3}}) {
    const json::object* t = nullptr;
    for (const json::value& v : json::getArray(doc(), "transactions"))
      if (json::getText(v, "id") == tx) t = &v.get_object();
    ASSERT_TRUE(t);
    EXPECT_EQ(json::getString(*t, "settles"), "inst:" + id + ":" + std::to_string(index));
    EXPECT_TRUE(json::isTrue(*t, "settlesPaid"));
  }
  // Both Magalu rows now link to a live purchase, so that group drops out of the section.
  EXPECT_EQ(json::getString(section(), "summary"), "1 pagamento para conferir · 1 compra parcelada encontrada");
  // Adding again is refused and changes nothing.
  std::uint64_t after = revision();
  EXPECT_THROW(call("addStatementPurchase", args(key)), UserError);
  EXPECT_EQ(revision(), after);

  // Undo restores the purchases and transactions to the exact starting arrays, and the same key is
  // offered again.
  call("undo", R"({"token": ")" + json::getString(answer, "undo") + "\"}");
  EXPECT_EQ(json::getArray(doc(), "purchases"), json::getArray(before, "purchases"));
  EXPECT_EQ(json::getArray(doc(), "transactions"), json::getArray(before, "transactions"));
  EXPECT_EQ(keyOf(0), key);
}

TEST_F(StatementPurchaseOps, IgnoreMarksTheGroupNotAnInstallmentAndUndoesExactly) {
  json::value before = doc();
  std::string key = keyOf(0);
  json::value answer = call("ignoreStatementPurchase", args(key));
  EXPECT_EQ(json::stringify(json::getObject(answer, "toast")), R"({"text":"Compra Magalu ignorada.","tone":"info"})");
  for (const json::value& v : json::getArray(doc(), "transactions"))
    EXPECT_EQ(json::isTrue(v, "notInstallment"), json::getText(v, "id").starts_with("g")) << json::getText(v, "id");
  EXPECT_EQ(keyOf(0), "sapataria|itau|3|2026-04");
  call("undo", R"({"token": ")" + json::getString(answer, "undo") + "\"}");
  EXPECT_EQ(json::getArray(doc(), "transactions"), json::getArray(before, "transactions"));
  EXPECT_EQ(keyOf(0), key);
}

TEST_F(StatementPurchaseOps, AGroupTheStatementNoLongerShowsIsRefusedUnchanged) {
  std::uint64_t start = revision();
  // These keys each differ from a listed group: a wrong first month, a wrong count, an empty key,
  // and Sapataria on the card. Both operations refuse every one of them, and the revision stays
  // put.
  for (const char* key : {"magalumagalu|nu|10|2026-03", "magalumagalu|nu|12|2026-02", "", "sapataria|nu|3|2026-04"}) {
    EXPECT_THROW(call("addStatementPurchase", args(key)), UserError) << key;
    EXPECT_THROW(call("ignoreStatementPurchase", args(key)), UserError) << key;
  }
  EXPECT_EQ(revision(), start);
}

}  // namespace
}  // namespace lorva
