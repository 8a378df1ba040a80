// The bills page and the bill detail through the engine's operations, and the editor's save: the kind
// from "?tipo=", lists and totals, row notes, the status order (with "Encerrada" reachable), the moved
// one-month bill relinked in one change, a new bill undone, the month value dialog.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/errors.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

// Each bill sets up one list or status. Aluguel is paid in March, and streaming has a price
// history. Academia ended in February and curso starts in May. Energia is charged automatically
// with a March override. Água is due on the 2nd and unpaid. IPVA is a one-month bill paid by
// t-ipva. Mercado is essential with no due day, and t-feira shares its category.
const char* kHousehold = R"({
  "institutions": [{"id": "acc", "name": "Conta Azul", "kind": "account"}],
  "bills": [
    {"id": "aluguel", "name": "Aluguel", "amount": 1500, "dueDay": 5, "recurrence": "monthly", "start": "2025-01",
     "overrides": {}, "paid": {"2026-03": "2026-03-05"}},
    {"id": "streaming", "name": "Streaming", "amount": 35.99, "dueDay": 20, "recurrence": "monthly", "start": "2025-06",
     "priceHistory": [{"from": "2025-06", "amount": 29.99}, {"from": "2026-02", "amount": 35.99}], "overrides": {}, "paid": {}},
    {"id": "academia", "name": "Academia", "amount": 99, "dueDay": 10, "recurrence": "monthly", "start": "2025-01",
     "end": "2026-02", "overrides": {}, "paid": {}},
    {"id": "curso", "name": "Curso", "amount": 300, "dueDay": 15, "recurrence": "monthly", "start": "2026-05",
     "overrides": {}, "paid": {}},
    {"id": "energia", "name": "Energia", "amount": 200, "dueDay": 9, "recurrence": "monthly", "start": "2025-01",
     "method": "debito-automatico", "overrides": {"2026-03": 236.4}, "paid": {}},
    {"id": "agua", "name": "Água", "amount": 80, "dueDay": 2, "recurrence": "monthly", "start": "2025-01",
     "overrides": {}, "paid": {}},
    {"id": "ipva", "name": "IPVA", "amount": 900, "dueDay": 4, "kind": "fixed", "recurrence": "once", "start": "2026-03", "end": "2026-03",
     "overrides": {}, "paid": {"2026-03": "2026-03-04"}},
    {"id": "mercado", "name": "Mercado", "amount": 1200, "kind": "essential", "noDueDay": true, "recurrence": "monthly",
     "start": "2025-01", "categoryId": "c-mercado", "overrides": {}, "paid": {}}
  ],
  "transactions": [
    {"id": "t-ipva", "type": "expense", "description": "IPVA 2026", "amount": 900, "date": "2026-03-04",
     "settles": "bill:ipva:2026-03"},
    {"id": "t-feira", "type": "expense", "description": "Feira", "amount": 52.3, "date": "2026-03-07", "categoryId": "c-mercado"}
  ]
})";

class Bills : public testing::EngineFixture {
 protected:
  // The clock is fixed at 2026-03-10, which every due date, status and mark below is measured
  // against.
  Bills() : EngineFixture("2026-03-10") {}
  void SetUp() override {
    EngineFixture::SetUp();
    use(kHousehold);
  }
  json::value page(std::string_view args) { return call("view.bills", args); }
  // Joins the rows' names with commas in list order, so one string checks both membership and
  // order.
  static std::string names(const json::value& rows) {
    std::string out;
    for (const json::value& r : rows.as_array()) out += (out.empty() ? "" : ",") + json::getString(r, "name");
    return out;
  }
  // Finds the row with this id in the named list, or nullptr when it is absent.
  const json::value* row(const json::value& view, std::string_view list, std::string_view id) {
    for (const json::value& r : json::getArray(view, list))
      if (json::getText(r, "id") == id) return &r;
    return nullptr;
  }
};

TEST_F(Bills, TheKindComesFromTheAddressAndAnythingElseIsFixed) {
  const struct {
    const char* tipo;
    const char* kind;
  } cases[] = {{"essential", "essential"},
               {"nonessential", "nonessential"},
               {"fixed", "fixed"},
               {"bogus", "fixed"},
               {"", "fixed"}};
  // Whatever "tipo" is, an unknown value or an empty one, the page falls back to the fixed kind.
  for (const auto& c : cases)
    EXPECT_EQ(json::getText(page(std::string(R"({"month":"2026-03","tipo":")") + c.tipo + "\"}"), "kind"), c.kind)
        << c.tipo;
}

TEST_F(Bills, ListsTotalsAndRowNotes) {
  json::value v = page(R"({"month":"2026-03"})");
  // Monthly by due day then name; ended apart; starting later stays among the monthly.
  EXPECT_EQ(names(json::getArray(v, "monthly")), "Água,Aluguel,Energia,Curso,Streaming");
  EXPECT_EQ(names(json::getArray(v, "once")), "IPVA");
  EXPECT_EQ(names(json::getArray(v, "ended")), "Academia");
  EXPECT_EQ(json::getText(v, "endedTitle"), "Encerradas · 1");
  // Expected in March: active bills only (not the ended gym, not the course that starts in May).
  const json::value& fixed = json::getArray(v, "kinds")[0];
  // 80 + 1500 + 236.4 (energy's March override) + 35.99 + 900 = 2752.39.
  EXPECT_EQ(json::getNumber(fixed, "expected"), 2752.39);  // water, rent, energy this month, streaming, IPVA
  EXPECT_EQ(json::getNumber(json::getArray(v, "kinds")[1], "expected"), 1200);
  // The total adds the essential kind's 1200 to the fixed kind's 2752.39.
  EXPECT_EQ(json::getNumber(v, "total"), 3952.39);
  EXPECT_EQ(json::getText(*row(v, "monthly", "streaming"), "note"), "reajuste fevereiro de 2026");
  EXPECT_EQ(json::getText(*row(v, "monthly", "energia"), "note"), "só neste mês");
  EXPECT_EQ(json::getNumber(*row(v, "monthly", "energia"), "amount"), 236.4);
  EXPECT_EQ(json::getText(*row(v, "monthly", "aluguel"), "facts"), "Todo dia 5 · desde janeiro de 2025");
  EXPECT_EQ(json::getText(*row(v, "once", "ipva"), "facts"), "março de 2026 · dia 4");
  // In April the gym is still ended and not counted; in February it is active again.
  json::value feb = page(R"({"month":"2026-02"})");
  // Academia ends in 2026-02, so in February it is still listed among the monthly bills.
  EXPECT_TRUE(row(feb, "monthly", "academia"));
  // The essential kind shows what its transactions spent against what was expected.
  json::value ess = page(R"({"month":"2026-03","tipo":"essential"})");
  const json::value& spent = json::getObject(ess, "spent");
  EXPECT_EQ(json::getText(spent, "href"), "/lancamentos?tipo=essential");
  // Only t-feira carries Mercado's category, so the essential kind shows 52.3 spent.
  EXPECT_EQ(json::getNumber(spent, "spent"), 52.3);
  EXPECT_EQ(json::getText(*row(ess, "monthly", "mercado"), "note"), "previsto");
}

TEST_F(Bills, FiltersNarrowTheListsAndNameThemselves) {
  json::value v = page(R"({"month":"2026-03","search":"agu"})");
  EXPECT_EQ(names(json::getArray(v, "monthly")), "Água");
  // The active-filter chip quotes the search text.
  EXPECT_EQ(json::stringify(json::getObject(v, "filters").at("active")), R"(["“agu”"])");
  json::value none = page(R"({"month":"2026-03","search":"nada disso"})");
  EXPECT_EQ(json::getText(json::getObject(none, "empty"), "title"), "Nada com esses filtros");
  EXPECT_EQ(json::getText(json::getObject(none, "empty"), "action"), "Limpar filtros");
  json::value auto_ = page(R"({"month":"2026-03","method":"debito-automatico"})");
  EXPECT_EQ(names(json::getArray(auto_, "monthly")), "Energia");
}

// Future and ended come first, so an ended bill never reads as late. Energia's automatic charge on
// 09/03 is past by the 10th and asks for the statement to be checked, while in April it is still
// to come. Água's unpaid 02/03 is late. Mercado has no due day, so its hint names the month.
TEST_F(Bills, StatusesAreTestedInOrderSoEveryOneIsReachable) {
  const struct {
    const char* bill;
    const char* month;
    const char* label;
    const char* hint;
  } cases[] = {
      {"curso", "2026-03", "Futuro", "Começa em maio de 2026"},
      {"academia", "2026-03", "Encerrada", ""},
      {"aluguel", "2026-03", "Paga", "em 05/03/2026"},
      {"energia", "2026-03", "Confira o extrato", "Cobrança era em 09/03/2026"},
      {"energia", "2026-04", "Cobrança automática", "Cobra em 09/04/2026"},
      {"agua", "2026-03", "Atrasada", "Venceu em 02/03/2026"},
      {"streaming", "2026-03", "Em aberto", "Vence em 20/03/2026"},
      {"mercado", "2026-03", "Em aberto", "março de 2026"},
      {"ipva", "2026-07", "Paga", "em 04/03/2026"},  // a one-month bill shows its own month
  };
  for (const auto& c : cases) {
    json::value d = call("view.bill", std::string(R"({"id":")") + c.bill + R"(","month":")" + c.month + "\"}");
    const json::value& s = json::getObject(d, "status");
    EXPECT_EQ(json::getText(s, "label"), c.label) << c.bill << " " << c.month;
    EXPECT_EQ(json::getText(s, "hint"), c.hint) << c.bill << " " << c.month;
  }
  // An unknown bill id is refused with a UserError, not an empty detail.
  EXPECT_THROW(call("view.bill", R"({"id":"nada","month":"2026-03"})"), UserError);
}

TEST_F(Bills, MovingAPaidOneMonthBillRelinksItsPaymentInOneChange) {
  json::value opened = call("billEditor", R"({"bill":"ipva"})");
  json::object state = json::getObject(opened, "state");
  json::value moved =
      call("billEditor", json::stringify(json::object{
                             {"state", state}, {"action", json::object{{"type", "start"}, {"value", "2026-04"}}}}));
  // The revision counter is taken before saving to prove that the bill and its transaction's
  // relink form a single change.
  std::uint64_t before = engine_->store().revision();
  call("saveBill", json::stringify(json::object{{"state", json::getObject(moved, "state")}}));
  EXPECT_EQ(engine_->store().revision(), before + 1);  // the bill and its payment: one change
  // Index 6 is IPVA in the fixture's bill order.
  EXPECT_EQ(json::stringify(json::getObject(json::getArray(doc(), "bills")[6], "paid")), R"({"2026-04":"2026-03-04"})");
  EXPECT_EQ(json::getText(json::getArray(doc(), "transactions")[0], "settles"), "bill:ipva:2026-04");
  EXPECT_EQ(json::getText(json::getObject(call("view.bill", R"({"id":"ipva"})"), "status"), "label"), "Paga");
}

TEST_F(Bills, ANewBillIsSavedWithItsToastAndUndoneWhole) {
  // Opened for 2026-01 while today is in March, so the two earlier months, January and February,
  // are offered to be marked paid.
  json::value opened = call("billEditor", R"({"recurrence":"monthly","month":"2026-01"})");
  json::object state = json::getObject(opened, "state");
  EXPECT_EQ(json::getText(json::getObject(opened, "facts"), "title"), "Nova despesa (se repete)");
  json::object& bill = state["bill"].get_object();
  bill["name"] = "Internet";
  bill["amount"] = 99.9;
  bill["dueDay"] = 5;
  json::value facts = call("billEditor", json::stringify(json::object{{"state", state}}));
  EXPECT_EQ(json::getText(json::getObject(facts, "facts").at("markPaid"), "label"),
            "Marcar como pagos os 2 meses anteriores a este");
  json::value saved = call("saveBill", json::stringify(json::object{{"state", state}}));
  EXPECT_EQ(json::getText(json::getObject(saved, "toast"), "text"), "Despesa cadastrada: Internet.");
  // The new bill is appended after the eight in the fixture, at index 8.
  EXPECT_EQ(json::getArray(doc(), "bills").size(), 9u);
  EXPECT_EQ(json::stringify(json::getObject(json::getArray(doc(), "bills")[8], "paid")),
            R"({"2026-01":"2026-01-05","2026-02":"2026-02-05"})");
  // The undo token from the save removes the whole new bill, paid marks included.
  call("undo", json::stringify(json::object{{"token", json::getText(saved, "undo")}}));
  EXPECT_EQ(json::getArray(doc(), "bills").size(), 8u);
  // A bad bill changes nothing and names its field.
  bill["name"] = " ";
  // The revision must stay unchanged after the refused save.
  std::uint64_t before = engine_->store().revision();
  try {
    call("saveBill", json::stringify(json::object{{"state", state}}));
    ADD_FAILURE();
  } catch (const UserError& e) {
    EXPECT_EQ(e.field, "name");
  }
  EXPECT_EQ(engine_->store().revision(), before);
}

TEST_F(Bills, AReajusteFromTheEditorKeepsTheEarlierMonths) {
  json::object state = json::getObject(call("billEditor", R"({"bill":"aluguel"})"), "state");
  state["bill"].get_object()["amount"] = 1650;
  state["amountEdited"] = true;
  json::value facts = json::getObject(call("billEditor", json::stringify(json::object{{"state", state}})), "facts");
  ASSERT_TRUE(json::getObject(facts, "priceChange").contains("reajuste"));
  // The editor proposes 2026-04 because March is already paid. Moving it to 2026-05 leaves April
  // at the old 1500.
  EXPECT_EQ(json::getText(json::value(state), "changeFrom"), "2026-04");  // already paid in March
  state["changeFrom"] = "2026-05";
  EXPECT_EQ(json::getText(json::getObject(call("saveBill", json::stringify(json::object{{"state", state}})), "toast"),
                          "text"),
            "Despesa atualizada.");
  EXPECT_EQ(json::toNumber(call("billAmountFor", R"({"bill":"aluguel","month":"2026-04"})")), 1500);
  EXPECT_EQ(json::toNumber(call("billAmountFor", R"({"bill":"aluguel","month":"2026-05"})")), 1650);
  json::value detail = call("view.bill", R"({"id":"aluguel","month":"2026-05"})");
  ASSERT_EQ(json::getArray(detail, "history").size(), 2u);
  // The history runs newest first, so the period opened by the reajuste comes first.
  EXPECT_EQ(json::getText(json::getArray(detail, "history")[0], "label"), "Desde mai/26");
}

TEST_F(Bills, TheMonthValueRestoresTheNormalValueWhenClose) {
  // Index 0 in the bills array is Aluguel, whose normal value is 1500.
  json::value set = call("setBillMonthValue", R"({"bill":"aluguel","month":"2026-04","value":1600})");
  EXPECT_EQ(json::getText(json::getObject(set, "toast"), "text"), "Valor de abril ajustado.");
  EXPECT_EQ(json::toNumber(call("billAmountFor", R"({"bill":"aluguel","month":"2026-04"})")), 1600);
  // 1500.004 is within a hair of the normal 1500, so the override is dropped, not stored, and the
  // overrides map ends up empty.
  json::value back = call("setBillMonthValue", R"({"bill":"aluguel","month":"2026-04","value":1500.004})");
  EXPECT_EQ(json::getText(json::getObject(back, "toast"), "text"), "Valor normal restaurado.");
  EXPECT_EQ(json::stringify(json::getObject(json::getArray(doc(), "bills")[0], "overrides")), "{}");
  // "2026-4" is not a valid month and is refused.
  EXPECT_THROW(call("setBillMonthValue", R"({"bill":"aluguel","month":"2026-4","value":1})"), UserError);
}

}  // namespace
}  // namespace lorva
