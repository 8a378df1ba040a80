// The cards page's view model through the engine: cards sharing a limit form one group counted once,
// a card without days is left out of the invoices total and named, the composition of an invoice adds
// up to its amount, the invoice badges, the titles of a past month, the bank's history, and the plans
// on the person's own card and on other people's cards.
#include <gtest/gtest.h>

#include <string>

#include "engine/api/views/view_cards.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

// Segments as text, amounts written with two decimals: [{"t":"Pago "},{"m":12.5}] → "Pago 12.50".
std::string said(const json::value& segments) {
  // A non-array gives an empty string. A segment may carry both t and m, with the text written
  // first. Money uses %.2f, so 10000 reads "10000.00" with no thousands separator.
  std::string out;
  if (!segments.is_array()) return out;
  for (const json::value& s : segments.as_array()) {
    if (const json::value* t = json::field(s, "t")) out += std::string(t->as_string());
    if (const json::value* m = json::field(s, "m")) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.2f", json::toNumber(*m));
      out += buf;
    }
  }
  return out;
}

// Only m members are summed and text segments are skipped. Unlike said, the argument must be an
// array.
double moneySum(const json::value& segments) {
  double sum = 0;
  for (const json::value& s : segments.as_array())
    if (const json::value* m = json::field(s, "m")) sum += json::toNumber(*m);
  return sum;
}

class CardsView : public testing::EngineFixture {
 protected:
  // Today is fixed at 2026-03-10, so every badge, "current" flag and open/closed invoice below is
  // relative to that date.
  CardsView() : EngineFixture("2026-03-10") {}
  // The month is pasted into the request JSON unescaped, so it must be a plain "YYYY-MM".
  json::value page(std::string_view month) { return call("view.cards", R"({"month":")" + std::string(month) + "\"}"); }
  // group(view, i) is the i-th entry of view.groups, and card(view, g, c) the c-th card inside
  // group g.
  static const json::value& group(const json::value& view, size_t i) { return json::getArray(view, "groups")[i]; }
  static const json::value& card(const json::value& view, size_t g, size_t c) {
    return json::getArray(group(view, g), "cards")[c];
  }
};

TEST_F(CardsView, CardsSharingALimitAreOneGroupCountedOnce) {
  use(R"({"institutions": [
    {"id": "a", "name": "Roxo Titular", "kind": "card", "brand": "nubank", "limit": 10000, "closingDay": 3,
     "dueDay": 10, "limitGroup": "roxo"},
    {"id": "b", "name": "Roxo Adicional", "kind": "card", "brand": "nubank", "limit": 8000, "closingDay": 3,
     "dueDay": 10, "limitGroup": "roxo"},
    {"id": "c", "name": "Loja", "kind": "card", "limit": 1000}
  ],
  "transactions": [
    {"id": "t1", "type": "expense", "description": "Mercado", "amount": 300, "date": "2026-02-20", "institutionId": "a"},
    {"id": "t2", "type": "expense", "description": "Farmácia", "amount": 200, "date": "2026-02-25", "institutionId": "b"}
  ]})");
  json::value v = page("2026-03");
  ASSERT_EQ(json::getArray(v, "groups").size(), 2u);
  const json::value& shared = group(v, 0);
  EXPECT_EQ(json::getText(shared, "name"), "Nubank");
  EXPECT_EQ(json::getText(shared, "subtitle"), "Vence 10 de março · 2 cartões");
  EXPECT_DOUBLE_EQ(json::getNumber(shared, "limit"), 10000);
  // Both charges (Feb 20 for 300, Feb 25 for 200) fall after the Feb 3 close and before the Mar 3
  // close. They therefore join the invoice due Mar 10: 500, counted once for the group.
  EXPECT_DOUBLE_EQ(json::getNumber(shared, "bill"), 500);
  EXPECT_DOUBLE_EQ(json::getNumber(shared, "used"), 500);
  EXPECT_DOUBLE_EQ(json::getNumber(shared, "free"), 9500);
  EXPECT_EQ(json::getArray(shared, "cards").size(), 2u);
  // The free limit counts the shared 10,000 once, not 18,000.
  const json::value& head = json::getObject(v, "head");
  // The shared group's 9500 free is added to Loja's full 1000, since Loja has nothing used.
  EXPECT_DOUBLE_EQ(json::getNumber(json::getObject(head, "free"), "total"), 9500 + 1000);
  EXPECT_EQ(said(json::field(v, "sharedNote") ? *json::field(v, "sharedNote") : json::value()),
            "Os cartões Roxo Titular e Roxo Adicional dividem o mesmo limite de 10000.00 e contam uma vez só.");

  // The card without days: "não informada", out of the invoices total, named in the notes.
  const json::value& loose = group(v, 1);
  EXPECT_FALSE(json::isTrue(loose, "informed"));
  EXPECT_EQ(json::getText(loose, "subtitle"), "Vencimento não informado");
  EXPECT_EQ(json::getText(card(v, 1, 0), "noInvoice"),
            "Informe o dia de fechamento e de vencimento para ver a fatura.");
  const json::value& invoices = json::getObject(head, "invoices");
  EXPECT_EQ(json::getText(invoices, "title"), "Faturas de março");
  EXPECT_DOUBLE_EQ(json::getNumber(invoices, "total"), 500);
  // The counts are of groups: two groups, of which only the shared one has days.
  EXPECT_EQ(json::getText(invoices, "notePhone"), "1 de 2 informadas, sem Loja");
  EXPECT_EQ(json::getText(invoices, "noteWide"), "1 de 2 informadas. Falta a fatura de Loja");
  EXPECT_EQ(json::getText(json::getObject(head, "free"), "notePhone"), "Soma dos 2 bancos");
  EXPECT_EQ(json::getText(json::getObject(head, "free"), "noteWide"), "Soma do limite livre dos 2 cartões");
}

TEST_F(CardsView, ABankReportedAvailableDecidesWhatIsUsed) {
  use(R"({"institutions": [
    {"id": "a", "name": "Azul", "kind": "card", "limit": 5000, "available": 3200, "closingDay": 3, "dueDay": 10,
     "limitGroup": "g"},
    {"id": "b", "name": "Azul 2", "kind": "card", "limit": 4000, "available": 3500, "closingDay": 3, "dueDay": 10,
     "limitGroup": "g"}
  ]})");
  json::value v = page("2026-03");
  const json::value& g = group(v, 0);
  // The smallest available of the group against the largest limit.
  EXPECT_DOUBLE_EQ(json::getNumber(g, "used"), 1800);
  EXPECT_DOUBLE_EQ(json::getNumber(g, "free"), 3200);
  EXPECT_EQ(said(json::getArray(g, "committed")), "Comprometido 1800.00 (36%)");
  EXPECT_EQ(said(json::getArray(g, "usedLabel")), "Limite usado: 1800.00 de 5000.00");
}

TEST_F(CardsView, TheCompositionAddsUpToTheInvoiceToTheCent) {
  use(R"({"institutions": [{"id": "a", "name": "Azul", "kind": "card", "limit": 5000, "closingDay": 3, "dueDay": 10}],
  "purchases": [{"id": "p", "name": "Sofá", "total": 1000, "count": 3, "firstDue": "2026-03-10", "institutionId": "a",
                 "method": "credito", "paid": []}],
  "transactions": [
    {"id": "t1", "type": "expense", "description": "Mercado", "amount": 123.45, "date": "2026-03-04", "institutionId": "a"},
    {"id": "t2", "type": "expense", "description": "Padaria", "amount": 10.11, "date": "2026-03-05", "institutionId": "a"},
    {"id": "t3", "type": "income", "description": "Estorno", "amount": 3.33, "date": "2026-03-09", "institutionId": "a"}
  ]})");
  // Charges of Mar 4, 5 and 9 come after the Mar 3 close, so they join the invoice due Apr 10,
  // together with the second installment.
  json::value v = page("2026-04");
  const json::value& invoice = json::getArray(card(v, 0, 0), "invoices")[0];
  // Installments 333.33 (1000 / 3, the remainder on the last) and spend 123.45 + 10.11 − 3.33.
  EXPECT_EQ(said(json::getArray(invoice, "composition")), "Parcelas 333.33 + compras 130.23 = 463.56");
  EXPECT_DOUBLE_EQ(json::getNumber(invoice, "amount"), 463.56);
  const json::array& parts = json::getArray(invoice, "composition");
  // The last segment is the total after "=", so it is dropped. The remaining money parts must add
  // up to the amount to within rounding.
  EXPECT_NEAR(moneySum(json::array(parts.begin(), parts.end() - 1)), json::getNumber(invoice, "amount"), 1e-9);
  EXPECT_DOUBLE_EQ(json::getNumber(group(v, 0), "bill"), 463.56);
}

TEST_F(CardsView, CompositionLines) {
  const struct {
    const char* summary;
    bool linked;
    double bills;
    const char* line;
  } cases[] = {
      {R"({"installments": 0, "spend": -50, "total": 0, "figures": {"bank": null}})", false, 0, "Estornos 50.00"},
      {R"({"installments": 100, "spend": -50, "total": 50, "figures": {"bank": null}})", false, 0,
       "Parcelas 100.00 − estornos 50.00 = 50.00"},
      {R"({"installments": 0, "spend": 0, "total": 0, "figures": {"bank": null}})", false, 0, "Nada lançado ainda"},
      {R"({"installments": 80, "spend": 0, "total": 80, "figures": {"bank": null}})", false, 25.5,
       "Parcelas 80.00 + contas no cartão 25.50 (à parte em Contas do mês)"},
      {R"({"installments": 0, "spend": 300, "total": 410, "figures": {"bank": {"total": 410}}})", true, 0,
       "Fechada pelo banco em 410.00 (no app: Compras 300.00)"},
      {R"({"installments": 0, "spend": 300, "total": 410, "figures": {"bank": null}})", true, 0,
       "Compras 300.00, ajustado para 410.00 pelo saldo devedor do banco"},
      {R"({"installments": 0, "spend": 0, "total": 410, "figures": {"bank": null}})", true, 0,
       "Nada lançado, ajustado para 410.00 pelo saldo devedor do banco"},
  };
  // Negative spend reads as "estornos", and all zero reads "Nada lançado ainda". Bills on the card
  // are mentioned apart, not added. A linked card shows the bank's closed total when figures.bank
  // exists. Otherwise it explains the adjustment to the bank's debt.
  for (const auto& c : cases)
    EXPECT_EQ(said(views::compositionLine(json::parse(c.summary), c.linked, c.bills)), c.line) << c.summary;
}

TEST_F(CardsView, InvoiceBadges) {
  // Today 2026-03-10; closing day 3, due day 10: the invoice due today closed on the 3rd, the open one
  // is due on 10 April; one closing on the 8th is due on the 15th.
  use(R"({"institutions": [
    {"id": "manual", "name": "Manual", "kind": "card", "closingDay": 3, "dueDay": 10},
    {"id": "soon", "name": "Perto", "kind": "card", "closingDay": 8, "dueDay": 15}
  ],
  "purchases": [
    {"id": "late", "name": "Atraso", "total": 200, "count": 2, "firstDue": "2026-02-10", "institutionId": "manual",
     "method": "credito", "paid": []},
    {"id": "done", "name": "Quitado", "total": 90, "count": 1, "firstDue": "2026-01-15", "institutionId": "soon",
     "method": "credito", "paid": [0]}
  ],
  "transactions": [
    {"id": "old", "type": "expense", "description": "Antiga", "amount": 40, "date": "2025-12-20", "institutionId": "manual"},
    {"id": "near", "type": "expense", "description": "Loja", "amount": 60, "date": "2026-03-01", "institutionId": "soon"},
    {"id": "now", "type": "expense", "description": "Hoje", "amount": 15, "date": "2026-03-09", "institutionId": "soon"}
  ]})");
  // Renders one invoice as "title | badge text | tone", for the given month, group and invoice
  // index.
  auto badgeOf = [&](std::string_view month, size_t g, size_t i) {
    json::value v = page(month);
    const json::value& inv = json::getArray(card(v, g, 0), "invoices")[i];
    return json::getString(inv, "title") + " | " + said(json::getArray(json::getObject(inv, "badge"), "parts")) +
           " | " + json::getString(json::getObject(inv, "badge"), "tone");
  };
  const struct {
    const char* month;
    size_t group, invoice;
    const char* expected;
  } cases[] = {
      // A manual card's past invoice with only transactions has simply gone by.
      {"2026-01", 0, 0, "Fatura de jan/26 | Venceu | neutral"},
      // With an unpaid installment it is late.
      {"2026-02", 0, 0, "Fatura de fev/26 | Atrasada | bad"},
      {"2026-03", 0, 0, "Fatura de abril (aberta) | Aberta até 03 abr | neutral"},
      {"2026-03", 0, 1, "Fatura de março | Vence hoje | warn"},
      {"2026-03", 1, 1, "Fatura de março | Vence em 5 dias | warn"},
      {"2026-01", 1, 0, "Fatura de jan/26 | Paga | good"},
      // Nothing marks a future invoice paid: it is only foreseen.
      {"2026-06", 1, 0, "Fatura de jun/26 | Prevista | neutral"},
  };
  for (const auto& c : cases) EXPECT_EQ(badgeOf(c.month, c.group, c.invoice), c.expected) << c.month;
}

TEST_F(CardsView, APastMonthShowsItsInvoicesWithTheShortMonth) {
  use(R"({"institutions": [{"id": "a", "name": "Azul", "kind": "card", "closingDay": 3, "dueDay": 10}]})");
  json::value v = page("2026-01");
  const json::array& invoices = json::getArray(card(v, 0, 0), "invoices");
  ASSERT_EQ(invoices.size(), 1u);
  // A past month shows only that month's invoice, with the short "jan/26" title and no
  // open-invoice note. Only today's month, March, is flagged current.
  EXPECT_EQ(json::getText(invoices[0], "title"), "Fatura de jan/26");
  EXPECT_TRUE(json::field(group(v, 0), "openNote")->is_null());
  EXPECT_TRUE(json::isTrue(page("2026-03"), "current"));
}

TEST_F(CardsView, TheBankHistoryShowsACreditWithoutBadge) {
  use(R"({"institutions": [{"id": "nu", "name": "Roxinho", "kind": "card", "externalId": "ext-1", "limit": 3000,
    "balance": 812.4, "bills": [
      {"id": "b3", "dueDate": "2026-03-10", "closeDate": "2026-03-03", "total": 500, "paid": 0},
      {"id": "b2", "dueDate": "2026-02-10", "closeDate": "2026-02-03", "total": -35.5, "minimum": 0},
      {"id": "b1", "dueDate": "2026-01-10", "closeDate": "2026-01-03", "total": 420, "paid": 420}
    ]}],
  "transactions": [{"id": "r", "type": "income", "description": "Estorno", "amount": 35.5, "date": "2026-01-20",
                    "institutionId": "nu"}]})");
  json::value v = page("2026-03");
  const json::value& detail = card(v, 0, 0);
  EXPECT_EQ(said(json::getArray(detail, "balance")), "Saldo devedor no banco: 812.40 (inclui parcelas futuras).");
  const json::array& history = json::getArray(detail, "bankHistory");
  // b3 (due Mar 10) is the current invoice, so the history holds only the two older ones, newest
  // first. b2's negative total becomes a credit line without a badge. b1, paid 420 of 420, is
  // "Paga".
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(json::getText(history[0], "due"), "vence 10 fev");
  EXPECT_EQ(said(*json::field(history[0], "credit")), "Saldo a favor 35.50");
  EXPECT_TRUE(json::field(history[0], "badge")->is_null());
  EXPECT_EQ(json::getText(history[1], "due"), "vence 10 jan");
  EXPECT_EQ(said(json::getArray(json::getObject(history[1], "badge"), "parts")), "Paga");
}

TEST_F(CardsView, PlansOnTheOwnCardAndOnOtherPeoplesCards) {
  use(R"({"institutions": [{"id": "a", "name": "Azul", "kind": "card", "closingDay": 3, "dueDay": 10}],
  "purchases": [
    {"id": "tv", "name": "TV", "total": 1200, "count": 4, "firstDue": "2026-02-10", "institutionId": "a",
     "method": "credito", "paid": [0, 1]},
    {"id": "bike", "name": "Bicicleta", "total": 600, "count": 3, "firstDue": "2026-03-10", "institutionId": "a",
     "method": "credito", "paid": []},
    {"id": "mesa", "name": "Mesa", "total": 300, "count": 3, "firstDue": "2026-01-20", "method": "terceiro",
     "payer": " Ana ", "note": "Cartão da Ana, ela me avisa", "paid": [0, 1]},
    {"id": "sapato", "name": "Sapato", "total": 100, "count": 2, "firstDue": "2025-11-20", "method": "terceiro",
     "payer": "Ana", "paid": [0, 1], "paidAt": {"0": "2025-11-20", "1": "2025-12-19"}},
    {"id": "livro", "name": "Livro", "total": 50, "count": 2, "firstDue": "2026-03-05", "method": "terceiro",
     "paid": []}
  ]})");
  json::value v = page("2026-03");
  const json::value& own = json::getObject(v, "own");
  // TV's installments are 300 (1200/4), and paid [0,1] covers Feb and Mar. The bike's first 200
  // falls Mar 10. March therefore sums 500, with TV's part already paid.
  EXPECT_EQ(said(json::getArray(own, "line")), "Cai em março: 500.00 somando as 2 parcelas, TV (300.00) já paga.");
  const json::array& rows = json::getArray(own, "rows");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(json::getText(rows[0], "name"), "Bicicleta");
  EXPECT_EQ(json::getText(rows[0], "number"), "1 de 3");
  EXPECT_EQ(json::getText(rows[0], "sub"), "Azul · próxima 10 de março");
  EXPECT_EQ(json::getText(rows[1], "name"), "TV");
  EXPECT_EQ(json::getText(rows[1], "number"), "2 de 4");
  EXPECT_EQ(json::getText(rows[1], "barLabel"), "TV: 2 de 4 parcelas pagas");
  // Two of TV's four 300 installments remain, which makes 600.
  EXPECT_DOUBLE_EQ(json::getNumber(rows[1], "remaining"), 600);

  const json::array& others = json::getArray(v, "others");
  // Plans without a payer go under "Outra pessoa" and come first. " Ana " is trimmed so both of
  // her plans share one card.
  ASSERT_EQ(others.size(), 2u);
  EXPECT_EQ(json::getText(others[0], "title"), "Cartão: Outra pessoa");
  EXPECT_EQ(json::getText(others[1], "title"), "Cartão: Ana");
  EXPECT_EQ(json::getText(others[1], "note"), "Cartão da Ana, ela me avisa");
  const json::value& mesa = json::getArray(others[1], "plans")[0];
  // Mesa's installments are 100 from Jan 20, so March's is the third. Sapato is fully paid, and
  // its last paidAt (Dec 19) gives "dez/25".
  EXPECT_EQ(json::getText(mesa, "facts"), "Todo dia 20 · 3 parcelas");
  EXPECT_EQ(json::getText(mesa, "number"), "3 de 3");
  EXPECT_EQ(json::getText(mesa, "monthLine"), "parcela que cai em março");
  EXPECT_EQ(json::getText(mesa, "next"), "Próxima parcela em 20 mar.");
  const json::value& sapato = json::getArray(others[1], "paidOff")[0];
  EXPECT_EQ(said(json::getArray(sapato, "line")), "Sapato · 2 de 2 pagas · 2 × 50.00");
  EXPECT_EQ(json::getText(sapato, "when"), "Quitado em dez/25");

  // Every plan with installments left: TV 600, Bicicleta 600, Mesa 100, Livro 50.
  const json::value& total = json::getObject(json::getObject(v, "head"), "installments");
  // 600 + 600 + 100 + 50 = 1350. Sapato is left out because no installment remains.
  EXPECT_DOUBLE_EQ(json::getNumber(total, "total"), 1350);
  EXPECT_EQ(json::getText(total, "note"), "Soma das 4 compras parceladas em aberto.");
}

TEST_F(CardsView, NoCards) {
  use(R"({"institutions": []})");
  json::value v = page("2026-03");
  EXPECT_TRUE(json::getArray(v, "groups").empty());
  EXPECT_EQ(json::getText(json::getObject(v, "empty"), "wide"), "Nenhum cartão cadastrado.");
  EXPECT_EQ(json::getText(json::getObject(v, "own"), "empty"), "Nenhuma compra parcelada em aberto no seu cartão.");
}

}  // namespace
}  // namespace lorva
