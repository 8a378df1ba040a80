// Saving the transaction editor through the engine's operations, on a real store: the merge of what a
// concurrent change did to fields the person left alone, link and unlink with the bill's paid mark, a
// payable taken meanwhile, partial invoice payments, breaking a transfer, and undo of each save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

const char* kHousehold = R"({
  "categories": [{"id": "c-energia", "name": "Energia", "group": "essenciais", "icon": "zap"},
                 {"id": "c-fatura", "name": "Fatura", "group": "essenciais"}],
  "institutions": [{"id": "itau", "name": "Itaú", "kind": "bank"}, {"id": "nu", "name": "Nubank", "kind": "bank"}],
  "bills": [{"id": "luz", "name": "Energia", "amount": 100, "dueDay": 15, "recurrence": "monthly", "start": "2026-01",
             "categoryId": "c-energia", "paid": {}, "overrides": {}},
            {"id": "fat", "name": "Fatura Nubank", "amount": 1000, "dueDay": 20, "recurrence": "monthly",
             "start": "2026-01", "categoryId": "c-fatura", "paid": {}, "overrides": {}}],
  "transactions": [
    {"id": "t1", "date": "2026-03-14", "description": "Conta de luz", "amount": 100, "type": "expense", "method": "pix"},
    {"id": "a", "date": "2026-03-02", "description": "Para Nubank", "amount": 300, "type": "expense", "transfer": "p1",
     "institutionId": "itau"},
    {"id": "b", "date": "2026-03-02", "description": "De Itaú", "amount": 300, "type": "income", "transfer": "p1",
     "institutionId": "nu"}
  ]
})";

class TransactionSave : public testing::EngineFixture {
 protected:
  TransactionSave() : EngineFixture("2026-03-16") {}
  void SetUp() override {
    EngineFixture::SetUp();
    use(kHousehold);
  }
  json::object record(std::string_view collection, std::string_view id) {
    for (const json::value& v : json::getArray(doc(), collection))
      if (json::getText(v, "id") == id) return v.get_object();
    return {};
  }
  // Opens the editor on a transaction (or a new one) and returns {working, initial, memory, isNew}.
  json::object open(std::string_view args) { return call("editor.open", args).as_object(); }
  json::object update(const json::object& state, std::string_view change) {
    json::object args = json::parse(change).as_object();
    for (const char* f : {"working", "initial", "memory", "isNew"}) args[f] = state.at(f);
    json::object next = api::call(*engine_, "editor.update", args).as_object();
    json::object out = state;
    out["working"] = next["working"];
    out["memory"] = next["memory"];
    out["offers"] = next["offers"];
    return out;
  }
  json::object save(const json::object& state) {
    json::object args{{"working", state.at("working")}, {"initial", state.at("initial")}};
    return api::call(*engine_, "editor.save", args).as_object();
  }
  void upsert(const json::object& tx) {
    api::call(*engine_, "upsert", json::object{{"collection", "transactions"}, {"record", tx}});
  }
  std::string paidMark(std::string_view bill, std::string_view month) {
    json::value stored = record("bills", bill);  // kept: the field below points into it
    const json::value* v = json::field(json::getObject(stored, "paid"), month);
    return v && v->is_string() ? std::string(v->as_string()) : "";
  }
};

TEST_F(TransactionSave, FieldsLeftAloneTakeWhatAConcurrentChangeStored) {
  json::object state = open(R"({"id":"t1"})");
  // Meanwhile another device links the transaction and moves its date; the person edits the description
  // and the amount.
  json::object elsewhere = record("transactions", "t1");
  elsewhere["settles"] = "bill:luz:2026-03";
  elsewhere["settlesPaid"] = true;
  elsewhere["date"] = "2026-03-13";
  elsewhere["amount"] = 101;
  upsert(elsewhere);
  state = update(state, R"({"action":"set","field":"description","value":"  Luz de março "})");
  state = update(state, R"({"action":"set","field":"amount","value":98.5})");
  json::object answer = save(state);
  EXPECT_FALSE(json::getBool(answer, "isNew"));
  json::object saved = record("transactions", "t1");
  EXPECT_EQ(json::getString(saved, "description"), "Luz de março");  // trimmed
  EXPECT_EQ(json::getNumber(saved, "amount"), 98.5);                 // the person's change wins
  EXPECT_EQ(json::getString(saved, "date"), "2026-03-13");           // left alone: the stored value
  EXPECT_EQ(json::getString(saved, "settles"), "bill:luz:2026-03");
  EXPECT_TRUE(json::isTrue(saved, "settlesPaid"));
}

TEST_F(TransactionSave, LinkUnlinkAndUndoKeepTheBillMonthInStep) {
  json::object state = open(R"({"id":"t1"})");
  // The editor offers the bill and suggests it (name within the description's words does not apply:
  // "conta de luz" vs "energia"; the amount and date are close).
  const json::object& offers = state.at("offers").as_object();
  ASSERT_TRUE(offers.at("linkBox").is_object());
  EXPECT_EQ(json::getString(offers.at("linkBox"), "key"), "bill:luz:2026-03");
  state = update(state, R"({"action":"chooseLink","key":"bill:luz:2026-03"})");
  EXPECT_EQ(json::getString(state.at("offers").at("linkBox"), "kind"), "chosen");
  std::string token = json::getString(save(state), "undo");
  EXPECT_EQ(paidMark("luz", "2026-03"), "2026-03-14");
  EXPECT_TRUE(json::isTrue(record("transactions", "t1"), "settlesPaid"));

  // Unlinking in the dialog: the bill month is unpaid again and the key stays refused in the record.
  json::object again = open(R"({"id":"t1"})");
  EXPECT_EQ(json::getString(again.at("offers").at("linkBox"), "kind"), "linked");
  again = update(again, R"({"action":"refuseLink"})");
  std::string unlinkToken = json::getString(save(again), "undo");
  json::object unlinked = record("transactions", "t1");
  EXPECT_FALSE(unlinked.contains("settles"));
  EXPECT_EQ(json::stringify(unlinked.at("notSettles")), R"(["bill:luz:2026-03"])");
  EXPECT_EQ(paidMark("luz", "2026-03"), "");

  // Undo of the unlink brings link and mark back; undo of the link takes both away.
  call("undo", "{\"token\":\"" + unlinkToken + "\"}");
  EXPECT_EQ(paidMark("luz", "2026-03"), "2026-03-14");
  EXPECT_EQ(json::getString(record("transactions", "t1"), "settles"), "bill:luz:2026-03");
  call("undo", "{\"token\":\"" + token + "\"}");
  EXPECT_EQ(paidMark("luz", "2026-03"), "");
  EXPECT_FALSE(record("transactions", "t1").contains("settles"));
}

TEST_F(TransactionSave, APayableTakenMeanwhileLeavesALooseExpense) {
  json::object first = open("{}");
  json::object second = open("{}");
  for (json::object* s : {&first, &second}) {
    *s = update(*s, R"({"action":"set","field":"description","value":"Luz"})");
    *s = update(*s, R"({"action":"set","field":"amount","value":100})");
    *s = update(*s, R"({"action":"chooseLink","key":"bill:luz:2026-03"})");
  }
  EXPECT_TRUE(save(first).at("info").is_null());
  json::object answer = save(second);
  EXPECT_EQ(json::getString(answer, "info"),
            "Essa conta acabou de ser ligada a outro lançamento; este ficou como gasto avulso.");
  EXPECT_FALSE(record("transactions", json::getString(answer, "id")).contains("settles"));
  EXPECT_EQ(json::getString(record("transactions", json::getString(first.at("working"), "id")), "settles"),
            "bill:luz:2026-03");
}

TEST_F(TransactionSave, TwoPartialInvoicePaymentsMarkItPaidTogether) {
  std::vector<std::string> ids;
  for (int i = 0; i < 2; ++i) {
    json::object s = open("{}");
    s = update(s, R"({"action":"set","field":"description","value":"Pagamento fatura"})");
    s = update(s, R"({"action":"set","field":"amount","value":500})");
    s = update(s, R"({"action":"set","field":"date","value":"2026-03-18"})");
    s = update(s, R"({"action":"role","role":"cardPayment","on":true})");
    bool offered = false;
    for (const json::value& c : json::getArray(s.at("offers"), "candidates"))
      offered = offered || json::getText(c, "key") == "bill:fat:2026-03";
    ASSERT_TRUE(offered) << i;
    s = update(s, R"({"action":"chooseLink","key":"bill:fat:2026-03"})");
    ids.push_back(json::getString(save(s), "id"));
    EXPECT_EQ(paidMark("fat", "2026-03"), i == 0 ? "" : "2026-03-18") << i;
  }
  EXPECT_FALSE(json::isTrue(record("transactions", ids[0]), "settlesPaid"));
  EXPECT_TRUE(json::isTrue(record("transactions", ids[1]), "settlesPaid"));
  // Deleting the second payment unmarks the invoice again.
  call("removeTransaction", "{\"id\":\"" + ids[1] + "\"}");
  EXPECT_EQ(paidMark("fat", "2026-03"), "");
}

// A Pix the pass took for a card invoice payment only from the bank's invoice figure (its text names no
// invoice) and linked to the bill that stands for the card. Edits that leave the role alone keep it, and
// the next pass has nothing to set again; the switch, or refusing the invoice, clears it for good; an
// income is no payment.
class FlaggedByTheBank : public TransactionSave {
 protected:
  void SetUp() override {
    TransactionSave::SetUp();
    use(R"({
      "institutions": [{"id": "itau", "name": "Itaú", "kind": "bank", "brand": "itau"},
                       {"id": "nucard", "name": "Cartão Nubank", "kind": "card", "brand": "nubank",
                        "externalId": "ext-1",
                        "bills": [{"id": "b3", "dueDate": "2026-03-10", "closeDate": "2026-03-03",
                                   "total": 1543.21, "paid": 0}]}],
      "categories": [{"id": "c-fatura", "name": "Fatura do cartão", "group": "essenciais"},
                     {"id": "c-lazer", "name": "Lazer", "group": "lazer"}],
      "bills": [{"id": "fatnu", "name": "Cartão Nubank", "amount": 0, "dueDay": 10, "recurrence": "monthly",
                 "start": "2026-01", "categoryId": "c-fatura", "institutionId": "nucard", "paid": {},
                 "overrides": {}}],
      "transactions": [{"id": "pix", "date": "2026-03-08", "description": "Pix enviado", "amount": 1543.21,
                        "type": "expense", "institutionId": "itau"}]})",
        "2026-04-30");
    call("reconcile");
  }
};

TEST_F(FlaggedByTheBank, EditsKeepTheRoleUnlessThePersonClearsIt) {
  ASSERT_TRUE(json::isTrue(record("transactions", "pix"), "cardPayment"));
  ASSERT_EQ(json::getString(record("transactions", "pix"), "settles"), "bill:fatnu:2026-03");
  struct Case {
    const char* name;
    std::vector<const char*> changes;
    bool cardPayment, notCardPayment;
  };
  const Case cases[] = {
      {"a category", {R"({"action":"set","field":"categoryId","value":"c-lazer"})"}, true, false},
      // The person says it is not this invoice's payment, and its text names none: it pays no invoice.
      {"\"Não é o mesmo\" on the invoice", {R"({"action":"refuseLink"})"}, false, true},
      {"the switch turned off", {R"({"action":"role","role":"cardPayment","on":false})"}, false, true},
      {"made an income", {R"({"action":"type","value":"income"})"}, false, false},
  };
  std::string start = json::stringify(doc());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    call("replaceData", "{\"document\":" + start + "}");
    json::object s = open(R"({"id":"pix"})");
    for (const char* change : c.changes) s = update(s, change);
    save(s);
    json::object saved = record("transactions", "pix");
    EXPECT_EQ(json::isTrue(saved, "cardPayment"), c.cardPayment);
    EXPECT_EQ(json::isTrue(saved, "notCardPayment"), c.notCardPayment);
    call("reconcile");
    EXPECT_EQ(json::isTrue(record("transactions", "pix"), "cardPayment"), c.cardPayment) << "the next pass";
  }
}

TEST_F(TransactionSave, TurningOffATransferFreesTheOtherLeg) {
  json::object s = open(R"({"id":"a"})");
  s = update(s, R"({"action":"role","role":"transfer","on":false})");
  save(s);
  EXPECT_TRUE(json::isTrue(record("transactions", "a"), "notTransfer"));
  json::object other = record("transactions", "b");
  EXPECT_FALSE(other.contains("transfer"));
  EXPECT_TRUE(json::isTrue(other, "notTransfer"));
}

TEST_F(TransactionSave, ASaveIsOneChangeAndBadInputChangesNothing) {
  std::uint64_t before = engine_->store().revision();
  json::object s = open(R"({"id":"t1"})");
  s = update(s, R"({"action":"chooseLink","key":"bill:luz:2026-03"})");
  save(s);
  EXPECT_EQ(engine_->store().revision(), before + 1);  // transaction and bill in one change

  std::string text = json::stringify(doc());
  json::object bad = open(R"({"id":"t1"})");
  bad = update(bad, R"({"action":"set","field":"amount","value":0})");
  try {
    save(bad);
    ADD_FAILURE() << "saved an amount of 0";
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "Informe o valor");
    EXPECT_EQ(e.field, "amount");
  }
  EXPECT_THROW(update(bad, R"({"action":"set","field":"settles","value":"x"})"), UserError);
  EXPECT_EQ(json::stringify(doc()), text);
}

TEST_F(TransactionSave, NewTransactionUndoRemovesIt) {
  json::object s = open(R"({"type":"income"})");
  s = update(s, R"({"action":"set","field":"description","value":"Venda"})");
  s = update(s, R"({"action":"set","field":"amount","value":250})");
  json::object answer = save(s);
  EXPECT_EQ(json::stringify(answer.at("toast").at("parts")), R"([{"t":"Entrada extra lançada: Venda · "},{"m":250}])");
  std::string id = json::getString(answer, "id");
  EXPECT_FALSE(record("transactions", id).empty());
  call("undo", "{\"token\":\"" + json::getString(answer, "undo") + "\"}");
  EXPECT_TRUE(record("transactions", id).empty());
}

}  // namespace
}  // namespace lorva
