// The purchases page through its operations: the editor's two modes and its save (a lowered count drops
// the paid marks and their dates beyond it), installments a linked card has billed refused by hand, the
// page's owner tabs and month tiles, and the "Posso parcelar?" dialog's texts and draft.
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

class PurchasesPage : public testing::EngineFixture {
 protected:
  // Every test in this fixture runs with today set to 2026-12-14 unless a test passes another date
  // to use.
  PurchasesPage() : EngineFixture("2026-12-14") {}
  // Linear search of the document's purchases by id; returns a null value when none matches, which
  // the removal test relies on.
  json::value purchase(const std::string& id) {
    for (const json::value& v : json::getArray(doc(), "purchases"))
      if (json::getText(v, "id") == id) return v;
    return nullptr;
  }
  // Joins the message and the error's field as "message @field" so one comparison checks both, and
  // returns "(accepted)" when the call does not throw.
  std::string refused(const char* op, const std::string& args) {
    try {
      call(op, args);
    } catch (const UserError& e) {
      return std::string(e.what()) + " @" + e.field;
    }
    return "(accepted)";
  }
  // Compares a member as JSON text, so a number reads "15", an array "[0,1,2]" and an object with
  // its braces.
  static std::string field(const json::value& v, const char* key) { return json::stringify(*json::field(v, key)); }
};

TEST_F(PurchasesPage, RunningPlanDerivesItsFirstDueAndPaidInstallments) {
  use("{}");
  // With 3 of 10 paid and the next due on 2027-03-15 as installment 4, the first due is three
  // months earlier, 2026-12-15; the due day comes from that date and the amount is 3000 / 10 =
  // 300.
  json::value saved = call("savePurchase", R"({"form":{"mode":"running","name":"Geladeira","count":10,
      "paidCount":3,"nextDue":"2027-03-15","total":3000,"method":"boleto"}})");
  json::value p = purchase(json::getString(saved, "id"));
  EXPECT_EQ(json::getString(p, "firstDue"), "2026-12-15");
  EXPECT_EQ(field(p, "dueDay"), "15");
  // Paid marks are zero-based installment indexes, so a paid count of 3 becomes [0,1,2].
  EXPECT_EQ(field(p, "paid"), "[0,1,2]");
  EXPECT_EQ(json::getString(p, "billing"), "due");
  EXPECT_EQ(json::getString(saved.at("toast"), "text"), "Compra cadastrada: Geladeira · 10× de R$\u00a0300,00.");

  json::value facts = call("purchaseFormFacts", R"({"form":{"mode":"running","count":10,"paidCount":3,
      "nextDue":"2027-03-15","method":"boleto"}})");
  EXPECT_EQ(json::getString(facts, "runningHint"), "Você está na parcela 4 de 10.");
  // The last of 10 monthly installments falls nine months after the first: 15/12/2026 to
  // 15/09/2027.
  EXPECT_EQ(json::getString(facts, "derivedHint"), "1ª parcela calculada: 15/12/2026 · última: 15/09/2027");
  // Paid reaching the count leaves nothing to register.
  EXPECT_EQ(refused("savePurchase", R"({"form":{"mode":"running","name":"X","count":4,"paidCount":4,
      "nextDue":"2027-03-15","total":100}})"),
            "Precisa faltar pelo menos 1 parcela @paidCount");
}

TEST_F(PurchasesPage, NewPlanOffersToMarkThePastDueInstallments) {
  use("{}");
  struct Row {
    const char* firstDue;
    const char* offer;  // the catch-up label, or null
  };
  // With today 2026-12-14 and a first due of 2026-08-14, the dues of August to November are past
  // and December's is today, giving 4; from 2026-11-20 only November's is past, giving 1 and the
  // singular label.
  const Row rows[] = {
      {"2026-08-14", R"({"count":4,"label":"Marcar como pagas as 4 parcelas que já venceram"})"},
      {"2026-11-20", R"({"count":1,"label":"Marcar como paga a parcela que já venceu"})"},
      {"2026-12-14", "null"},  // due today is not past due
      {"2027-01-10", "null"},
  };
  for (const Row& r : rows) {
    json::value facts = call("purchaseFormFacts",
                             std::string(R"({"form":{"count":12,"total":1200,"firstDue":")") + r.firstDue + "\"}}");
    EXPECT_EQ(field(facts, "catchUp"), r.offer) << r.firstDue;
  }
  // Without a "catchUp" entry the save applies the offer and marks the four past installments; an
  // explicit false leaves them unpaid.
  json::value on = call("savePurchase", R"({"form":{"name":"TV","count":12,"total":1200,"firstDue":"2026-08-14"}})");
  EXPECT_EQ(field(purchase(json::getString(on, "id")), "paid"), "[0,1,2,3]");
  json::value off =
      call("savePurchase", R"({"form":{"name":"TV","count":12,"total":1200,"firstDue":"2026-08-14","catchUp":false}})");
  EXPECT_EQ(field(purchase(json::getString(off, "id")), "paid"), "[]");
}

TEST_F(PurchasesPage, LoweringTheCountDropsPaidMarksAndTheirDatesBeyondIt) {
  struct Row {
    int count;
    const char* paid;
    const char* paidAt;
  };
  // The stored marks are unsorted and include index 12, beyond even 10 installments, and paidAt
  // has a non-index key "x"; each row shows the result sorted, with marks at or beyond the new
  // count and every unmatched date gone, e.g. count 5 keeps [0,1,2] and only date "0".
  const Row rows[] = {
      {10, "[0,1,2,5,7]", R"({"0":"2026-01-05","5":"2026-06-05","7":"2026-08-05"})"},
      {6, "[0,1,2,5]", R"({"0":"2026-01-05","5":"2026-06-05"})"},
      {5, "[0,1,2]", R"({"0":"2026-01-05"})"},
      {1, "[0]", R"({"0":"2026-01-05"})"},
  };
  for (const Row& r : rows) {
    // Each row starts again from the same stored purchase, so the rows do not build on each other.
    use(R"({"purchases":[{"id":"p","name":"Sofá","total":1000,"count":10,"firstDue":"2026-01-05","dueDay":5,
        "billing":"due","method":"boleto","paid":[7,0,1,2,5,12],
        "paidAt":{"0":"2026-01-05","5":"2026-06-05","7":"2026-08-05","x":"2026-02-01"}}]})");
    // The form leaves out dueDay and billing, so the stored values must survive the save.
    call("savePurchase", std::string(R"({"form":{"id":"p","name":"Sofá","total":1000,"method":"boleto",)") +
                             R"("firstDue":"2026-01-05","count":)" + std::to_string(r.count) + "}}");
    json::value p = purchase("p");
    EXPECT_EQ(field(p, "paid"), r.paid) << r.count;
    EXPECT_EQ(field(p, "paidAt"), r.paidAt) << r.count;
    // An unchanged first due date keeps the stored day and reading.
    EXPECT_EQ(field(p, "dueDay"), "5");
    EXPECT_EQ(json::getString(p, "billing"), "due");
  }
}

TEST_F(PurchasesPage, EditorRefusesWhatItCannotSave) {
  use(R"({"purchases":[{"id":"p","name":"Sofá","total":1000,"count":10,"firstDue":"2026-01-05"}]})");
  // A snapshot of the whole document, compared after every refused save to show that none of them
  // wrote anything.
  std::string before = json::stringify(doc());
  struct Row {
    const char* form;
    const char* message;
  };
  // Each row breaks one rule: a name of only spaces, a zero total, interest without an installment
  // value, 481 installments, the nonexistent 30 February, and an id no purchase has.
  const Row rows[] = {
      {R"({"name":"  ","total":10,"count":2,"firstDue":"2027-01-10"})", "Informe o que foi comprado @name"},
      {R"({"name":"A","total":0,"count":2,"firstDue":"2027-01-10"})", "Informe o valor total da compra @total"},
      {R"({"name":"A","interest":true,"installment":0,"total":50,"count":2,"firstDue":"2027-01-10"})",
       "Informe o valor de cada parcela @installment"},
      {R"({"name":"A","total":10,"count":481,"firstDue":"2027-01-10"})", "Informe de 1 a 480 parcelas. @count"},
      {R"({"name":"A","total":10,"count":2,"firstDue":"2027-02-30"})", "Informe uma data válida. @firstDue"},
      {R"({"id":"nada","name":"A","total":10,"count":2,"firstDue":"2027-01-10"})", "Compra não encontrada. @id"},
  };
  for (const Row& r : rows) EXPECT_EQ(refused("savePurchase", std::string("{\"form\":") + r.form + "}"), r.message);
  EXPECT_EQ(json::stringify(doc()), before);
}

TEST_F(PurchasesPage, SaveAndRemoveUndoAsOneChange) {
  use(R"({"purchases":[{"id":"p","name":"Sofá","total":1000,"count":10,"firstDue":"2026-01-05","paid":[0]}]})");
  std::string before = json::stringify(doc());
  // With interest on, the total follows from the installment: 110 × 10 = 1100, although the form
  // sends no total and the stored one is 1000.
  json::value saved = call("savePurchase", R"({"form":{"id":"p","name":"Sofá novo","interest":true,"installment":110,
      "count":10,"firstDue":"2026-02-05"}})");
  json::value p = purchase("p");
  EXPECT_EQ(field(p, "total"), "1100");
  EXPECT_EQ(field(p, "installmentAmount"), "110");
  EXPECT_EQ(json::getString(p, "billing"), "due");  // the first due date changed
  EXPECT_EQ(json::getString(saved.at("toast"), "text"), "Compra atualizada.");
  // The token returned by the save reverts it with one undo call, restoring the document exactly
  // as it was.
  call("undo", "{\"token\":\"" + json::getString(saved, "undo") + "\"}");
  EXPECT_EQ(json::stringify(doc()), before);

  json::value removed = call("removePurchase", R"({"purchase":"p"})");
  EXPECT_EQ(json::getString(removed.at("toast"), "text"), "\"Sofá\" excluída.");
  // A removed purchase is gone from the list entirely, so the lookup returns null.
  EXPECT_TRUE(purchase("p").is_null());
  call("undo", "{\"token\":\"" + json::getString(removed, "undo") + "\"}");
  EXPECT_EQ(json::stringify(doc()), before);
}

// A linked card whose first bank invoice (due 10 March, paid) carries installment 1 of a 3× plan.
constexpr const char* kLinkedCard = R"({
    "institutions":[{"id":"l","name":"Nubank","kind":"card","externalId":"ext","bills":[
      {"id":"b1","dueDate":"2025-03-10","closeDate":"2025-03-03","total":100,"paid":100}]}],
    "purchases":[{"id":"p","name":"Notebook","institutionId":"l","total":300,"count":3,"firstDue":"2025-03-10",
                  "billing":"due"}]})";

TEST_F(PurchasesPage, InstallmentsTheBankBilledCannotBeTickedByHand) {
  // Today is moved to 2025-03-15, after the first bank invoice was paid and before installment 3
  // is due.
  use(kLinkedCard, "2025-03-15");
  std::string before = json::stringify(doc());
  // Installment index 0 sits on the paid bank invoice b1, so a manual toggle is refused on the
  // field "i" and the document stays byte for byte the same.
  EXPECT_EQ(refused("togglePurchaseInstallment", R"({"purchase":"p","i":0})"),
            "Conferido pelo banco: no cartão conectado, o pago das parcelas já faturadas vem da fatura e não pode ser "
            "alterado aqui. @i");
  EXPECT_EQ(json::stringify(doc()), before);

  json::value detail = call("view.purchase", R"({"id":"p","month":"2025-03"})");
  // One grid entry per installment, in order, each telling whether the bank's invoices hold it and
  // in what state.
  const json::array& grid = detail.at("grid").as_array();
  EXPECT_EQ(field(grid[0], "bank"), "true");
  EXPECT_EQ(json::getString(grid[0], "state"), "paid");
  // The open invoice (due 10 April) is the bank's too; the one after it is not billed yet.
  EXPECT_EQ(field(grid[1], "bank"), "true");
  EXPECT_EQ(json::getString(grid[1], "state"), "open");
  EXPECT_EQ(field(grid[2], "bank"), "false");
  EXPECT_FALSE(detail.at("bankNote").is_null());
  EXPECT_EQ(json::getString(detail, "barText"), "1/3 pagas");

  // An installment not billed yet goes through the month's mark-paid flow (here: too early to mark).
  json::value later = call("togglePurchaseInstallment", R"({"purchase":"p","i":2})");
  EXPECT_FALSE(json::isTrue(later, "changed"));
  EXPECT_EQ(json::getString(later.at("toast"), "text"),
            "Notebook vence em 10 mai. Dá para marcar como paga a partir de 10 dias antes do vencimento.");
}

TEST_F(PurchasesPage, PlansOnOtherPeoplesCardsAreListedUnderTheirOwner) {
  // "a" is the person's own plan with two of three paid, "b" belongs to a third-party payer whose
  // name has spaces around it, and "c" is fully paid with its last date in October.
  use(R"({"purchases":[
      {"id":"a","name":"Fone","total":300,"count":3,"firstDue":"2026-11-10","method":"boleto","paid":[0,1]},
      {"id":"b","name":"Passagem","total":600,"count":6,"firstDue":"2026-12-20","method":"terceiro","payer":" Ana "},
      {"id":"c","name":"Jogo","total":100,"count":2,"firstDue":"2026-09-05","method":"boleto","paid":[0,1],
       "paidAt":{"1":"2026-10-03"}}]})");
  json::value v = call("view.purchases", R"({"month":"2026-12"})");
  // The unpaid amount matches the one open installment of Fone (100) plus all six of Passagem
  // (600); Jogo, fully paid, adds nothing.
  EXPECT_EQ(field(v, "total"), "700");
  const json::array& tabs = v.at("tabs").as_array();
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(json::getString(tabs[0], "label"), "Meu cartão · 1");
  EXPECT_EQ(json::getString(tabs[1], "label"), "Cartão: Ana · 1");
  const json::value& mine = tabs[0].at("open").as_array()[0];
  EXPECT_EQ(json::getString(mine, "id"), "a");
  // From a first due of 2026-11-10, December holds installment 2 of 3, already marked paid.
  EXPECT_EQ(json::getString(mine, "position"), "2 de 3");
  EXPECT_EQ(json::getString(mine, "where"), "parcela de dezembro já paga");
  const json::value& ana = tabs[1].at("open").as_array()[0];
  EXPECT_EQ(json::getString(ana, "id"), "b");
  // The initial comes from the payer's name with its spaces trimmed.
  EXPECT_EQ(field(ana, "mark"), R"({"kind":"income","initial":"A"})");
  EXPECT_EQ(json::getString(ana, "line"), "Cartão: Ana · todo dia 20 · próxima em 20/12/2026");
  // The own tab's open plans do not add up to the total: the other tab holds the rest.
  EXPECT_EQ(json::getString(tabs[0], "note"),
            "Somado pelo app. Inclui parcelas que não aparecem nesta lista; será conferido.");
  const json::value& done = tabs[0].at("finished").as_array()[0];
  // The payoff month comes from the last paid date, 2026-10-03.
  EXPECT_EQ(json::getString(done, "paidOff"), "Quitado em out/26");
  const json::array& tiles = v.at("tiles").as_array();
  // December holds Fone's 100 and Passagem's 600 / 6 = 100, so the month tile sums 200 with one
  // already paid.
  EXPECT_EQ(field(tiles[0], "amount"), "200");
  EXPECT_EQ(json::getString(tiles[0], "hint"), "Soma das 2 parcelas do mês, com uma já paga");
  EXPECT_EQ(json::getString(tiles[1], "hint"), "Fone já foi paga");
  EXPECT_EQ(field(tiles[1], "amount"), "100");
}

TEST_F(PurchasesPage, SimulatorWithoutACardStartsAMonthFromToday) {
  use(R"({"incomes":[{"id":"s","name":"Salário","gross":5000,"deductions":[],"day":5,"payRule":"fixed","start":"2025-01"}]})");
  json::value v = call("purchaseSimulator", R"({"input":{"name":"Fone","count":14,"total":1400}})");
  // With no card given, the first due is one month after today, 2026-12-14 to 2027-01-14, and the
  // draft defaults to boleto.
  EXPECT_EQ(json::getString(v.at("draft"), "firstDue"), "2027-01-14");
  EXPECT_EQ(json::getString(v.at("draft"), "method"), "boleto");
  EXPECT_EQ(json::getString(v.at("draft"), "name"), "Fone");
  EXPECT_EQ(json::getString(v, "title"), "Cabe no orçamento");
  // Only 12 monthly rows are listed; the other 2 of the 14 installments of 1400 / 14 = 100 are
  // summed in "more", and the 14th falls in February 2028.
  EXPECT_EQ(v.at("rows").as_array().size(), 12u);
  EXPECT_EQ(json::stringify(v.at("more")), R"([{"t":"E mais 2 meses com parcela de "},{"m":100},{"t":"."}])");
  EXPECT_EQ(json::stringify(v.at("summary")),
            R"([{"t":"14x de "},{"m":100},{"t":" · total "},{"m":1400},{"t":" · 1ª vence 14 jan, última em fev/28"}])");
  // The simulator caps the count at 48, while the editor accepts up to 480.
  EXPECT_EQ(refused("purchaseSimulator", R"({"input":{"count":49,"total":10}})"), "Informe de 1 a 48 parcelas. @count");
  EXPECT_EQ(refused("purchaseSimulator", R"({"input":{"count":3,"total":0}})"),
            "Informe um valor acima de zero. @total");
  EXPECT_EQ(refused("purchaseSimulator", R"({"input":{"count":3,"total":1e308}})"), "Valor fora do limite. @total");
}

}  // namespace
}  // namespace lorva
