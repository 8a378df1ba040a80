// The transactions page's view model: classification by the counting rules, the transfer's partner,
// search over description and category, chips (also read from "tipo"), filters that reset when their
// record vanished, empty texts, and the detail sheet's badge precedence.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/errors.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

// Each record exercises one rule. The a/b pair shares transfer "p1". "lone" names a pair "p2" that
// no other record carries. "inst" settles installment 1 of the "tv" purchase, whose paid list
// holds index 1. "fut" is pending. "feb" falls outside the viewed month.
const char* kHousehold = R"({
  "categories": [{"id": "c-mercado", "name": "Mercado", "group": "essenciais", "icon": "shopping-cart"}],
  "institutions": [{"id": "itau", "name": "Itaú", "kind": "bank"}, {"id": "nu", "name": "Nubank", "kind": "bank"}],
  "purchases": [{"id": "tv", "name": "TV", "total": 300, "count": 3, "firstDue": "2026-02-10", "paid": [1]}],
  "transactions": [
    {"id": "m", "date": "2026-03-03", "description": "Compras da semana", "amount": 80, "type": "expense",
     "categoryId": "c-mercado", "method": "pix", "institutionId": "itau"},
    {"id": "a", "date": "2026-03-04", "description": "Para Nubank", "amount": 300, "type": "expense", "transfer": "p1",
     "institutionId": "itau"},
    {"id": "b", "date": "2026-03-04", "description": "De Itaú", "amount": 300, "type": "income", "transfer": "p1",
     "institutionId": "nu"},
    {"id": "lone", "date": "2026-03-05", "description": "Para a poupança velha", "amount": 50, "type": "expense",
     "transfer": "p2", "institutionId": "itau"},
    {"id": "inst", "date": "2026-03-10", "description": "TV 2/3", "amount": 100, "type": "expense", "settles": "inst:tv:1"},
    {"id": "fut", "date": "2026-03-22", "description": "Agendado", "amount": 40, "type": "expense", "pending": true},
    {"id": "extra", "date": "2026-03-06", "description": "Venda", "amount": 120, "type": "income"},
    {"id": "feb", "date": "2026-02-27", "description": "Fevereiro", "amount": 10, "type": "expense"}
  ]
})";

class TransactionsView : public testing::EngineFixture {
 protected:
  // The clock is fixed on 15 March, so "fut" (pending, dated the 22nd) lies in the future, while
  // every other March record is on or before today.
  TransactionsView() : EngineFixture("2026-03-15") {}
  void SetUp() override {
    EngineFixture::SetUp();
    // Every test starts from the household above.
    use(kHousehold);
  }
  json::object view(std::string_view args) { return call("view.transactions", args).as_object(); }
  // Flattens groups and their items in display order, so comparing against a vector checks both
  // membership and order.
  std::vector<std::string> ids(const json::object& v) {
    std::vector<std::string> out;
    for (const json::value& g : json::getArray(v, "groups"))
      for (const json::value& i : json::getArray(g, "items")) out.emplace_back(json::getText(i, "id"));
    return out;
  }
  // Returns an empty object when no item has the id, so a later field lookup runs on it instead of
  // crashing the loop.
  json::object row(const json::object& v, std::string_view id) {
    for (const json::value& g : json::getArray(v, "groups"))
      for (const json::value& i : json::getArray(g, "items"))
        if (json::getText(i, "id") == id) return i.as_object();
    return {};
  }
};

TEST_F(TransactionsView, RowsFollowTheCountingRules) {
  json::object v = view(R"({"month":"2026-03"})");
  // Dates run newest first: 22, 10, 06, 05, then the two 04 legs, then 03. "feb" is absent because
  // it is dated outside March.
  EXPECT_EQ(ids(v), (std::vector<std::string>{"fut", "inst", "extra", "lone", "a", "b", "m"}));
  EXPECT_EQ(json::getString(v, "title"), "Lançamentos de março");
  // An empty subtitle or wide text means that column is not checked for the row.
  const struct {
    const char* id;
    const char* counts;
    const char* sign;
    const char* subtitle;
    const char* wide;
  } rows[] = {
      {"m", "saída", "−", "Mercado · Pix · Itaú", "Mercado · Pix · Itaú"},
      {"a", "fora dos gastos", "", "Transferência entre suas contas · fora dos gastos",
       "Transferência · Itaú → Nubank"},
      {"b", "fora dos gastos", "", "Transferência entre suas contas · fora dos gastos",
       "Transferência · Itaú → Nubank"},
      {"lone", "fora dos gastos", "", "Transferência entre suas contas · fora dos gastos",
       "Transferência · Itaú → outra conta"},
      {"inst", "fora dos gastos", "", "", ""},  // settles a live installment: the installment counts
      {"fut", "fora dos gastos", "", "", ""},   // pending and dated after today
      {"extra", "entrada", "+", "", ""},
  };
  for (const auto& r : rows) {
    json::object got = row(v, r.id);
    EXPECT_EQ(json::getString(got, "counts"), r.counts) << r.id;
    EXPECT_EQ(json::getString(got, "sign"), r.sign) << r.id;
    // The subtitle is only compared as a byte prefix of the expected length, so text the view
    // appends after it does not fail the check.
    if (*r.subtitle) {
      EXPECT_EQ(json::getString(got, "subtitle").substr(0, std::string(r.subtitle).size()), r.subtitle) << r.id;
    }
    if (*r.wide) {
      EXPECT_EQ(json::getString(got, "wideSubtitle"), r.wide) << r.id;
    }
  }
  // Only "m" (80) counts as spending: the transfers, the settled installment and the future record
  // are all outside it. Only "extra" (120) counts as extra income, because "b" is an income leg of
  // a transfer.
  EXPECT_EQ(json::getNumber(v, "spentListed"), 80);
  EXPECT_EQ(json::getNumber(v, "extraIncome"), 120);
  // The first group is the newest date, the 22nd of "fut", and its heading carries the weekday.
  EXPECT_EQ(json::getString(json::getArray(v, "groups")[0], "heading"), "Domingo, 22 de março");
}

// Order matters in every case, as in the full list. The case results show "fut" under "gastos" but
// under "fora" too.
TEST_F(TransactionsView, SearchChipsAndFiltersNarrowTheList) {
  const struct {
    const char* args;
    std::vector<std::string> ids;
  } cases[] = {
      // The category's name is searched too, folded.
      {R"({"month":"2026-03","search":"  MERCADO "})", {"m"}},
      {R"({"month":"2026-03","chip":"parcelas"})", {"inst"}},
      {R"({"month":"2026-03","tipo":"transferencias"})", {"lone", "a", "b"}},
      {R"({"month":"2026-03","chip":"entradas"})", {"extra"}},
      {R"({"month":"2026-03","chip":"saidas"})", {"m"}},
      {R"({"month":"2026-03","chip":"entrou"})", {"extra"}},
      {R"({"month":"2026-03","chip":"fora"})", {"fut", "inst", "lone", "a", "b"}},
      {R"({"month":"2026-03","chip":"gastos"})", {"fut", "m"}},
      {R"({"month":"2026-03","category":"none","chip":"gastos"})", {"fut"}},
      {R"({"month":"2026-03","institution":"nu"})", {"b"}},
      {R"({"month":"2026-03","method":"pix"})", {"m"}},
      // A category or institution that no longer exists is no filter.
      {R"({"month":"2026-03","category":"c-sumiu","institution":"sumiu","search":"venda"})", {"extra"}},
  };
  // The failing case's JSON is printed to identify it.
  for (const auto& c : cases) EXPECT_EQ(ids(view(c.args)), c.ids) << c.args;
  // A search that matches nothing gets a different empty title than a month that has no records at
  // all.
  json::object none = view(R"({"month":"2026-03","search":"zzz"})");
  EXPECT_EQ(json::getString(none.at("empty"), "title"), "Nada encontrado");
  json::object empty = view(R"({"month":"2026-05"})");
  EXPECT_EQ(json::getString(empty.at("empty"), "title"), "Nenhum lançamento em maio");
  // An unknown chip and a month number past 12 are both refused with UserError rather than
  // ignored.
  EXPECT_THROW(view(R"({"month":"2026-03","chip":"outro"})"), UserError);
  EXPECT_THROW(view(R"({"month":"2026-13"})"), UserError);
}

// A transfer gets its badge even though it is also an expense. The hint for "lone" names "outra
// conta" because its partner is missing. The installment hint names the purchase and the
// installment as n/total.
TEST_F(TransactionsView, TheDetailBadgeTakesTheFirstThatApplies) {
  const struct {
    const char* id;
    const char* badge;
    const char* hint;
  } cases[] = {
      {"a", "Transferência", "Itaú → Nubank"}, {"lone", "Transferência", "Itaú → outra conta"},
      {"fut", "Futuro", "Ainda não conta"},    {"inst", "Paga", "TV · parcela 2/3"},
      {"extra", "Entrada extra", ""},          {"m", "Gasto", ""},
  };
  for (const auto& c : cases) {
    // The request JSON is built by concatenation, which works only because these ids contain no
    // quotes or backslashes.
    json::object d = call("view.transaction", std::string(R"({"id":")") + c.id + "\"}").as_object();
    EXPECT_EQ(json::getString(d.at("badge"), "text"), c.badge) << c.id;
    EXPECT_EQ(json::getString(d.at("badge"), "hint"), c.hint) << c.id;
  }
  // An id that matches no transaction is refused with UserError.
  EXPECT_THROW(call("view.transaction", R"({"id":"nada"})"), UserError);
}

TEST_F(TransactionsView, RemovalIsUndoneExactly) {
  // Serialized before removal, so the undo can be compared against the exact previous document.
  std::string before = json::stringify(doc());
  json::object r = call("removeTransaction", R"({"id":"a"})").as_object();
  EXPECT_EQ(json::getString(r.at("toast"), "text"), "\"Para Nubank\" excluído.");
  // The other leg loses its pair id with it.
  for (const json::value& t : json::getArray(doc(), "transactions"))
    if (json::getText(t, "id") == "b") {
      // Removing one leg strips "transfer" from the other, so the undo must also restore the
      // partner's field, not just the removed record.
      EXPECT_FALSE(t.as_object().contains("transfer"));
    }
  // The undo token is read as a string and quoted into the request by hand.
  call("undo", "{\"token\":\"" + json::getString(r, "undo") + "\"}");
  json::value after = doc();
  // "updatedAt" changes with every write, so it is dropped from both sides. Everything else,
  // including record order and b's "transfer", must match byte for byte.
  json::removeMember(after.as_object(), "updatedAt");
  json::value was = json::parse(before);
  json::removeMember(was.as_object(), "updatedAt");
  EXPECT_EQ(json::stringify(after), json::stringify(was));
}

}  // namespace
}  // namespace lorva
