// The reconciliation pass on small households: each case is one statement situation that must count
// once (a transfer between own accounts, a reversed debit, a savings move, a neutral debit that held a
// bill month), what the pass must leave alone, and that a second pass over its own output changes
// nothing. Then the pass as the engine's background job on a real store.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/load_repairs.h"
#include "engine/reconcile/reconcile.h"
#include "engine/reconcile/reconcile_job.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

// Two bank accounts and a card. The bank account and the card of the same brand are distinct
// institutions.
const char* kInstitutions = R"([{"id": "itau", "name": "Itaú", "kind": "bank", "brand": "itau"},
  {"id": "nu", "name": "Nubank", "kind": "bank", "brand": "nubank"},
  {"id": "nucard", "name": "Cartão Nubank", "kind": "card", "brand": "nubank"}])";

// The profile name is what lets a Pix naming the person count as a move between her own accounts.
// `more` must begin with a comma to add a member after transactions.
json::value household(const std::string& transactions, const std::string& more = "") {
  return json::parse(R"({"profile": {"name": "Maria Souza"}, "institutions": )" + std::string(kInstitutions) +
                     R"(, "transactions": )" + transactions + more + "}");
}

// A missing id records a failure and returns a static empty object. The caller goes on, and flag()
// then reports "-".
const json::object& txOf(const json::value& doc, std::string_view id) {
  for (const json::value& v : json::getArray(doc, "transactions"))
    if (json::getText(v, "id") == id) return v.get_object();
  ADD_FAILURE() << "no transaction " << id;
  static const json::object none;
  return none;
}

// Pair ids are fresh and unpredictable, so any string is reported as "id". Other values are
// stringified, e.g. true as "true"; an absent field gives "-".
std::string flag(const json::value& doc, std::string_view id, std::string_view field) {
  const json::value* v = json::field(txOf(doc, id), field);
  if (!v) return "-";
  return v->is_string() ? "id" : json::stringify(*v);
}

struct Case {
  const char* name;
  std::string transactions, more;
  // {transaction id, field, expected: "id" for a pair id, "true", "-" for absent}
  std::vector<std::vector<std::string>> expect;
  // Counts default to zero, so cases that expect no pair can leave them out.
  int reversals = 0, reserves = 0, transfers = 0;
};

TEST(ReconcilePass, CountsEachMovementOnce) {
  // Transfers need the same amount on two different own accounts at most a day apart. out (03-02,
  // 200) and in (03-03, 200) make one transfer, while 201, the same account, or in2 three days
  // later do not. A line already settling a bill and a refused line stay out. Reversals pair a
  // debit with a refund naming the same shop. Reserves count 3 here: the CDB, the savings box and
  // the line in the investing category. The Pix rescue, the card line and the refused line are not
  // counted.
  std::vector<Case> cases = {
      {"Pix between own accounts naming the person",
       R"([{"id": "out", "date": "2026-03-02", "description": "Pix enviado Maria Souza", "amount": 200, "type": "expense", "institutionId": "itau"},
           {"id": "in", "date": "2026-03-03", "description": "Pix recebido Maria", "amount": 200, "type": "income", "institutionId": "nu"}])",
       "",
       {{"out", "transfer", "id"}, {"in", "transfer", "id"}},
       0,
       0,
       1},
      {"different amounts are no transfer",
       R"([{"id": "out", "date": "2026-03-02", "description": "Pix enviado Maria Souza", "amount": 200, "type": "expense", "institutionId": "itau"},
           {"id": "in", "date": "2026-03-03", "description": "Pix recebido Maria", "amount": 201, "type": "income", "institutionId": "nu"}])",
       "",
       {{"out", "transfer", "-"}, {"in", "transfer", "-"}}},
      {"same account is no transfer, three days apart neither",
       R"([{"id": "out", "date": "2026-03-02", "description": "Pix enviado Maria Souza", "amount": 200, "type": "expense", "institutionId": "itau"},
           {"id": "in", "date": "2026-03-03", "description": "Pix recebido Maria", "amount": 200, "type": "income", "institutionId": "itau"},
           {"id": "in2", "date": "2026-03-05", "description": "Pix recebido Maria", "amount": 200, "type": "income", "institutionId": "nu"}])",
       "",
       {{"out", "transfer", "-"}, {"in", "transfer", "-"}, {"in2", "transfer", "-"}}},
      {"a transaction that already pays a bill is no transfer",
       R"([{"id": "out", "date": "2026-03-02", "description": "Pix enviado Maria Souza", "amount": 200, "type": "expense", "institutionId": "itau", "settles": "bill:b:2026-03"},
           {"id": "in", "date": "2026-03-03", "description": "Pix recebido Maria", "amount": 200, "type": "income", "institutionId": "nu"}])",
       R"(, "bills": [{"id": "b", "name": "Aluguel", "amount": 200, "dueDay": 5, "recurrence": "monthly", "start": "2026-01"}])",
       {{"out", "transfer", "-"}, {"in", "transfer", "-"}}},
      {"a refused pair stays apart",
       R"([{"id": "out", "date": "2026-03-02", "description": "Pix enviado Maria Souza", "amount": 200, "type": "expense", "institutionId": "itau", "notTransfer": true},
           {"id": "in", "date": "2026-03-03", "description": "Pix recebido Maria", "amount": 200, "type": "income", "institutionId": "nu"}])",
       "",
       {{"out", "transfer", "-"}, {"in", "transfer", "-"}}},
      {"a debit reversed by the bank two days later",
       R"([{"id": "buy", "date": "2026-03-10", "description": "Compra Loja Ametista", "amount": 80, "type": "expense", "institutionId": "itau"},
           {"id": "back", "date": "2026-03-12", "description": "Estorno Loja Ametista", "amount": 80, "type": "income", "institutionId": "itau"}])",
       "",
       {{"buy", "reversal", "id"}, {"back", "reversal", "id"}},
       1},
      {"a reversal of another shop pairs nothing",
       R"([{"id": "buy", "date": "2026-03-10", "description": "Compra Loja Ametista", "amount": 80, "type": "expense", "institutionId": "itau"},
           {"id": "back", "date": "2026-03-12", "description": "Estorno Padaria Central", "amount": 80, "type": "income", "institutionId": "itau"}])",
       "",
       {{"buy", "reversal", "-"}, {"back", "reversal", "-"}}},
      {"a reversal id held alone is dropped",
       R"([{"id": "buy", "date": "2026-03-10", "description": "Compra Loja", "amount": 80, "type": "expense", "institutionId": "itau", "reversal": "r1"}])",
       "",
       {{"buy", "reversal", "-"}}},
      {"savings moves are reserves, a Pix rescue is not",
       R"([{"id": "cdb", "date": "2026-03-10", "description": "Aplicação CDB liquidez", "amount": 500, "type": "expense", "institutionId": "nu"},
           {"id": "cx", "date": "2026-03-11", "description": "Dinheiro guardado na caixinha", "amount": 50, "type": "expense", "institutionId": "nu"},
           {"id": "inv", "date": "2026-03-11", "description": "Tesouro", "amount": 70, "type": "expense", "institutionId": "nu", "categoryId": "c-investir"},
           {"id": "pix", "date": "2026-03-12", "description": "Resgate Pix", "amount": 50, "type": "income", "institutionId": "nu"},
           {"id": "card", "date": "2026-03-12", "description": "Cofrinho", "amount": 50, "type": "expense", "institutionId": "nucard"},
           {"id": "no", "date": "2026-03-12", "description": "Resgate poupança", "amount": 50, "type": "income", "institutionId": "nu", "notReserve": true}])",
       "",
       {{"cdb", "reserve", "true"},
        {"cx", "reserve", "true"},
        {"inv", "reserve", "true"},
        {"pix", "reserve", "-"},
        {"card", "reserve", "-"},
        {"no", "reserve", "-"}},
       0,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::value doc = household(c.transactions, c.more);
    // 2026-03-16 is the date the pass treats as today.
    ReconcileCounts counts = reconcileDocument(doc, "2026-03-16");
    for (const auto& e : c.expect) EXPECT_EQ(flag(doc, e[0], e[1]), e[2]) << e[0] << "." << e[1];
    EXPECT_EQ(counts.reversals, c.reversals);
    EXPECT_EQ(counts.reserves, c.reserves);
    EXPECT_EQ(counts.transfers, c.transfers);
    json::value again = doc;
    ReconcileCounts second = reconcileDocument(again, "2026-03-16");
    EXPECT_FALSE(second.changed);
    // Comparing the whole serialised documents is stronger than the changed flag: nothing may be
    // rewritten, even to an equal value.
    EXPECT_EQ(json::stringify(again), json::stringify(doc));
  }
}

TEST(ReconcilePass, PairsShareOneFreshId) {
  // A same-day transfer of 200 and a reversal of 80 form two pairs in one pass.
  json::value doc = household(R"([
    {"id": "buy", "date": "2026-03-10", "description": "Compra Loja Ametista", "amount": 80, "type": "expense", "institutionId": "itau"},
    {"id": "back", "date": "2026-03-12", "description": "Estorno Loja Ametista", "amount": 80, "type": "income", "institutionId": "itau"},
    {"id": "out", "date": "2026-03-02", "description": "TED Maria Souza", "amount": 200, "type": "expense", "institutionId": "itau"},
    {"id": "in", "date": "2026-03-02", "description": "TED recebida Maria Souza", "amount": 200, "type": "income", "institutionId": "nu"}])");
  reconcileDocument(doc, "2026-03-16");
  EXPECT_EQ(json::getText(txOf(doc, "buy"), "reversal"), json::getText(txOf(doc, "back"), "reversal"));
  EXPECT_EQ(json::getText(txOf(doc, "out"), "transfer"), json::getText(txOf(doc, "in"), "transfer"));
  // Each pair has one id shared by both its members, and different pairs never share one.
  EXPECT_NE(json::getText(txOf(doc, "buy"), "reversal"), json::getText(txOf(doc, "out"), "transfer"));
}

// A debit that paid the rent and turns out reversed gives the month back: the rent is unpaid again and
// the debit keeps no link.
TEST(ReconcilePass, ReversedDebitGivesBackTheBillMonth) {
  // rent settles the March occurrence of bill "aluguel", which is marked paid on 03-05. back
  // returns the same 1500 one day later.
  json::value doc = household(
      R"([
    {"id": "rent", "date": "2026-03-05", "description": "Pix Imobiliária Solar", "amount": 1500, "type": "expense", "institutionId": "itau",
     "settles": "bill:aluguel:2026-03", "settlesPaid": true, "settlesAmount": false},
    {"id": "back", "date": "2026-03-06", "description": "Devolução Pix Imobiliária Solar", "amount": 1500, "type": "income", "institutionId": "itau"}])",
      R"(, "bills": [{"id": "aluguel", "name": "Aluguel", "amount": 1500, "dueDay": 5, "recurrence": "monthly",
       "start": "2026-01", "paid": {"2026-03": "2026-03-05"}, "overrides": {}}])");
  ReconcileCounts counts = reconcileDocument(doc, "2026-03-16");
  EXPECT_EQ(counts.reversals, 1);
  EXPECT_EQ(flag(doc, "rent", "settles"), "-");
  EXPECT_EQ(json::stringify(json::getObject(json::getArray(doc, "bills")[0], "paid")), "{}");
  // members lists the collections the pass rewrote; here both the bill and the transaction
  // changed.
  EXPECT_EQ(counts.members, (std::vector<std::string>{"bills", "transactions"}));
}

// The text is given already lowercased and unaccented. "resgate" alone is a reserve but "resgate
// pix" is not, and "reservatorio" must not match by prefix.
TEST(ReconcilePass, ReserveTexts) {
  struct Row {
    const char* text;
    bool reserve;
  };
  for (Row r : std::vector<Row>{{"aplicacao rdb", true},
                                {"investimento em cdb banco x", true},
                                {"compra de bitcoin", true},
                                {"resgate", true},
                                {"transferencia para a poupanca", true},
                                {"resgate pix", false},
                                {"rendimento poupanca", false},
                                {"pagamento boleto aplicacao", false},
                                {"padaria central", false},
                                {"reservatorio agua", false}}) {
    EXPECT_EQ(isReserveText(r.text), r.reserve) << r.text;
  }
}

class ReconcileJobTest : public testing::EngineFixture {
 protected:
  // The fixture's clock starts at 2026-03-16.
  ReconcileJobTest() : EngineFixture("2026-03-16") {}
};

// The job runs after a change by itself, writes without stamping, announces its notice once and does
// not write again when nothing is left to do.
TEST_F(ReconcileJobTest, RunsAfterEveryChangeSilentlyAndOnce) {
  // Starts from a household with no transactions, so the job's first run finds nothing to do.
  use(json::stringify(household("[]")));
  std::vector<std::string> toasts;
  int subscription = engine_->events().subscribe([&](const Event& e) {
    if (e.name == "toast") toasts.push_back(json::getString(e.data, "text"));
  });
  auto& job = engine_->component<ReconcileJob>();
  // waitIdle lets the first run finish before the stamp is read.
  job.start();
  job.waitIdle();
  std::string stamp = json::getString(doc(), "updatedAt");
  // The clock moves so the person's write below stamps a new updatedAt.
  clock_->set(*parseLocalTime("2026-03-16T12:05"));
  // A write made as the person would make it, which stamps updatedAt and should wake the job.
  call("upsertMany", R"({"collection": "transactions", "records": [
    {"id": "out", "date": "2026-03-02", "description": "Pix enviado Maria Souza", "amount": 200, "type": "expense", "institutionId": "itau"},
    {"id": "in", "date": "2026-03-03", "description": "Pix recebido Maria", "amount": 200, "type": "income", "institutionId": "nu"}]})");
  std::string afterUser = json::getString(doc(), "updatedAt");
  EXPECT_NE(afterUser, stamp);
  clock_->set(*parseLocalTime("2026-03-16T12:10"));  // a stamping write would now show another time
  // Waits for the run triggered by the upsert; no call asks for it explicitly.
  job.waitIdle();
  EXPECT_EQ(flag(doc(), "out", "transfer"), "id");
  EXPECT_EQ(json::getString(doc(), "updatedAt"), afterUser);  // the pass's write is not the person's
  // Exactly one toast: the job announces the transfer it found and does not repeat it.
  EXPECT_EQ(toasts, (std::vector<std::string>{"Uma transferência entre suas contas foi identificada."}));
  // The revision is read through onStore, before a forced run over data already reconciled.
  std::uint64_t revision = engine_->onStore([&] { return engine_->store().revision(); });
  EXPECT_FALSE(job.runNow().changed);
  job.waitIdle();
  // An unchanged revision shows the forced run wrote nothing.
  EXPECT_EQ(engine_->onStore([&] { return engine_->store().revision(); }), revision);
  engine_->events().unsubscribe(subscription);
}

}  // namespace
}  // namespace lorva
