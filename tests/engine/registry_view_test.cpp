// The registry page's reading of a household: brand groups and their order, how each item is named in
// its group, the details of cards (shared, reported by the bank, own limit) and accounts (typed balance
// and its age), group balances, the shared-limit switch, categories by budget group, and the form's
// opening state (partners of the same brand first, the bank's balance fresh or outdated).
#include <gtest/gtest.h>

#include <string>

#include "engine/capture/registry_rules.h"
#include "engine/core/errors.h"
#include "engine/core/json.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

class RegistryView : public testing::EngineFixture {
 protected:
  // The engine runs on this fixed day, so balance ages are measured from it: the wallet balance
  // typed two days earlier reads "informado há 2 dias", and the account balance typed on that day
  // reads "informado hoje".
  RegistryView() : EngineFixture("2026-03-10") {}
};

// Details as one line: text as is, {"m": x} as "m:x", {"c": x} as "c:x".
std::string detailText(const json::value& parts) {
  // Flattens an item's list of detail parts into one string so each group's expected details fit
  // in one table cell. Each part can carry several keys, and each present key is appended in t, m,
  // c order, with no separator between parts. For example, [{"t":"Limite "},{"c":3000}] becomes
  // "Limite c:3000".
  std::string out;
  for (const json::value& p : parts.as_array()) {
    if (const json::value* t = json::field(p, "t")) out += t->as_string();
    // stringify writes the number in JSON form, so 3500.5 stays "3500.5" and -40 stays "-40"
    // rather than a formatted currency.
    if (const json::value* m = json::field(p, "m")) out += "m:" + json::stringify(*m);
    if (const json::value* c = json::field(p, "c")) out += "c:" + json::stringify(*c);
  }
  return out;
}

// Institutions are out of title order and mix every kind, so the view has to sort groups and
// gather three items of one brand. Two cards share limitGroup "lg-nuc" to turn the shared-limit
// switch on. The card with externalId and available takes the connected form. The bill is not an
// institution and is left out of the institutions tab count.
const char* kHousehold = R"({
  "institutions":[
    {"id":"nuc","name":"Nubank · Cartão Roxinho","kind":"card","brand":"nubank","limit":5000,"dueDay":7,"limitGroup":"lg-nuc"},
    {"id":"pad","name":"Padaria","kind":"other","brand":"generic","icon":"home","color":"#a8743f"},
    {"id":"it","name":"Itaú","kind":"card","brand":"itau","limit":12000,"available":3500.5,"dueDay":15,"externalId":"x1"},
    {"id":"nu","name":"Nubank","kind":"bank","brand":"nubank","manualBalance":1200,"manualBalanceAt":"2026-03-10"},
    {"id":"w","name":"Carteira","kind":"wallet","brand":"generic","manualBalance":-40,"manualBalanceAt":"2026-03-08"},
    {"id":"nuv","name":"Nubank Virtual","kind":"card","brand":"nubank","limit":8000,"dueDay":7,"limitGroup":"lg-nuc"},
    {"id":"cof","name":"Cofrinho · cartão pré-pago","kind":"wallet","brand":"generic"},
    {"id":"bbc","name":"Ourocard","kind":"card","brand":"bb","limit":3000,"dueDay":20}],
  "bills":[{"id":"b","name":"Aluguel","amount":900,"dueDay":5,"recurrence":"monthly","start":"2026-01","categoryId":"c-moradia"}]})";

TEST_F(RegistryView, GroupsItemsAndDetails) {
  use(kHousehold);
  json::value view = call("view.registry");
  // Each Row is one expected group, in display order. Groups come sorted by title, not in document
  // order. Generic items are titled by their own name, with a card part cut off, so "Cofrinho ·
  // cartão pré-pago" is titled "Cofrinho".
  struct Row {
    const char* title;
    const char* countText;
    const char* lines;    // item lines joined by " | "
    const char* details;  // item details joined by " | "
    // Only typed account balances give a group a balance; a group made only of cards has null. In
    // the three-item group, 1200 comes from the account alone.
    const char* balance;  // the group's, as JSON
  } rows[] = {
      {"Banco do Brasil", "1 item", "Ourocard", "Limite c:3000 · vence dia 20", "null"},
      {"Carteira", "1 item", "Carteira / dinheiro", "Saldo m:-40 · informado há 2 dias", "-40"},
      {"Cofrinho", "1 item", "Carteira / dinheiro pré-pago", "Carteira / dinheiro", "null"},
      {"Itaú", "1 item", "Cartão de crédito", "c:3500.5 livres de c:12000 · vence dia 15", "null"},
      {"Nubank", "3 itens", "Conta | Cartão Roxinho | Cartão Virtual",
       "Saldo m:1200 · informado hoje | Limite compartilhado c:8000 · vence dia 7 | "
       "Limite compartilhado c:8000 · vence dia 7",
       "1200"},
      {"Padaria", "1 item", "Outro (destino de pagamento)", "Outro (destino de pagamento)", "null"},
  };
  // The order of groups is checked as well as their content, because rows are matched by index.
  const json::array& groups = view.at("groups").as_array();
  // ASSERT rather than EXPECT stops the test before rows[i] is read past the end when the counts
  // differ.
  ASSERT_EQ(groups.size(), std::size(rows));
  for (size_t i = 0; i < groups.size(); ++i) {
    const json::value& g = groups[i];
    EXPECT_EQ(g.at("title").as_string(), rows[i].title);
    EXPECT_EQ(g.at("countText").as_string(), rows[i].countText) << rows[i].title;
    std::string lines, details;
    for (const json::value& item : g.at("items").as_array()) {
      lines += (lines.empty() ? "" : " | ") + std::string(item.at("line").as_string());
      details += (details.empty() ? "" : " | ") + detailText(item.at("details"));
    }
    EXPECT_EQ(lines, rows[i].lines) << rows[i].title;
    // In the shared-limit group, both cards show 8000 although one card has a limit of 5000 of its
    // own. The account line comes before its cards.
    EXPECT_EQ(details, rows[i].details) << rows[i].title;
    EXPECT_EQ(json::stringify(g.at("balance")), rows[i].balance) << rows[i].title;
  }
  // Index 1 is the wallet group, whose balance of -40 sets the negative flag.
  EXPECT_TRUE(groups[1].at("negative").as_bool());
  // Index 3 is the group of the card that has an externalId; it is the only one expected to be
  // connected.
  EXPECT_TRUE(groups[3].at("connected").as_bool());
  // The group's mark is its bank account's; the switch names both cards and is on.
  EXPECT_EQ(json::stringify(groups[4].at("mark")),
            R"({"kind":"bank","short":"Nu","color":"#820AD1","text":"#ffffff"})");
  // The switch lists the ids of the cards that share the limitGroup; its text counts them, giving
  // "Os 2 cartões".
  EXPECT_EQ(json::stringify(groups[4].at("sharedLimit")),
            R"({"text":"Os 2 cartões dividem o mesmo limite","on":true,"cards":["nuc","nuv"]})");
  // A generic brand has no bank mark, so the institution's own icon and color make the mark.
  EXPECT_EQ(json::stringify(groups[5].at("mark")), R"({"kind":"icon","icon":"home","color":"#a8743f"})");
  // All eight institutions are counted, including the generic destinations and the wallets.
  EXPECT_EQ(view.at("tabs").at("institutions").as_string(), "Contas e cartões (8)");
  // The empty-page text is null as soon as there is any institution.
  EXPECT_TRUE(view.at("empty").is_null());
}

TEST_F(RegistryView, EmptyHouseholdAndCategoriesByGroup) {
  // There are no institutions, so the empty text is expected. One category has no group, and the
  // essential group has to take it in.
  use(R"({"settings":{"categoriesVersion":4},"categories":[{"id":"c1","name":"Casa","group":"essenciais"},{"id":"c2","name":"Cinema","group":"lazer"},
                        {"id":"c3","name":"Sem grupo"},{"id":"c4","name":"Tesouro","group":"futuro"}]})");
  json::value view = call("view.registry");
  EXPECT_EQ(view.at("empty").as_string(),
            "Nenhuma conta ainda. Adicione Nubank, BB, PicPay, seus cartões e os destinos para onde você paga.");
  // The tab counts all four categories, including the one without a group.
  EXPECT_EQ(view.at("tabs").at("categories").as_string(), "Categorias (4)");
  std::string seen;
  // Groups come in a fixed order of essentials, leisure, then savings. Inside a group, categories
  // keep document order, so "Casa" comes before "Sem grupo".
  for (const json::value& g : view.at("categoryGroups").as_array()) {
    seen += std::string(g.at("title").as_string()) + ":";
    for (const json::value& c : g.at("items").as_array()) seen += " " + std::string(c.at("name").as_string());
    seen += ";";
  }
  // A category without a known group counts as essential.
  EXPECT_EQ(seen,
            "Essenciais (necessidades): Casa Sem grupo;Lazer e desejos: Cinema;Poupança e investimentos: Tesouro;");
}

TEST(RegistryRules, ItemLines) {
  struct Row {
    const char* name;
    const char* kind;
    const char* title;
    const char* line;
  } rows[] = {
      {"Nubank", "bank", "Nubank", "Conta"},
      {"Nubank", "card", "Nubank", "Cartão de crédito"},
      {"Nubank · Cartão", "card", "Nubank", "Cartão de crédito"},
      {"Nubank · cartão Ultravioleta", "card", "Nubank", "Cartão Ultravioleta"},
      {"nubank pj", "bank", "Nubank", "Conta pj"},
      {"Itau Uniclass", "card", "Itaú", "Cartão Uniclass"},
      {"Interbank", "bank", "Inter", "Interbank"},  // the title is only the start of a word
      {"PicPay", "wallet", "PicPay", "Carteira / dinheiro"},
      {"PicPay Cofre", "wallet", "PicPay", "Carteira / dinheiro Cofre"},
      {"Conta BB", "bank", "Banco do Brasil", "Conta BB"},
      {"Financiamento", "loan", "Caixa", "Financiamento"},
  };
  // itemLine cuts the title from the start of the name, ignoring case and accents, as "Itau"
  // against "Itaú" shows. Whatever is left is appended to the label of the kind, and a leading
  // card word is dropped. When the name does not start with the title as a whole word, the line is
  // the name unchanged.
  for (const Row& r : rows) {
    json::object inst{{"name", r.name}, {"kind", r.kind}};
    EXPECT_EQ(itemLine(inst, r.title), r.line) << r.name;
  }
  // Extra spaces, capital letters and a missing accent still mark the card part, and everything
  // from its separator on is cut. A part after the separator that is not a card part stays.
  EXPECT_EQ(withoutCardPart("Cofrinho  ·  CARTAO final 1"), "Cofrinho");
  EXPECT_EQ(withoutCardPart("Loja · Centro"), "Loja · Centro");
}

TEST_F(RegistryView, InstitutionFormOpensWithPartnersAndBalance) {
  // Account d belongs to the listed Open Finance item. Its bank balance is dated weeks before the
  // fixture day, and its typed balance is dated that day, so the form has to choose between them.
  use(R"({"settings":{"openFinance":{"items":[{"id":"it1"}]}},
    "institutions":[
    {"id":"a","name":"Zeta","kind":"card","brand":"nubank","limitGroup":"lg-a"},
    {"id":"b","name":"Alfa","kind":"card","brand":"itau"},
    {"id":"c","name":"Nu Virtual","kind":"card","brand":"nubank","limitGroup":"lg-a"},
    {"id":"d","name":"Conta Itaú","kind":"bank","brand":"itau","externalId":"e1","itemId":"it1","balance":50,
     "balanceAt":"2026-02-01T10:00:00.000Z","manualBalance":70,"manualBalanceAt":"2026-03-10"}]})");
  json::value form = call("view.institutionForm", R"({"id":"c"})");
  EXPECT_EQ(form.at("title").as_string(), "Editar: Nu Virtual");
  // Partners are the other cards only, so the card itself and the bank account are left out. Cards
  // of the same brand come first ("Zeta" before "Alfa" despite the names), then the rest.
  EXPECT_EQ(json::stringify(form.at("partners")), R"([{"value":"a","label":"Zeta"},{"value":"b","label":"Alfa"}])");
  // The card that already shares this card's limitGroup comes preselected.
  EXPECT_EQ(form.at("partner").as_string(), "a");
  json::value account = call("view.institutionForm", R"({"id":"d"})");
  // The bank's balance is older than the typed one, so the form shows it as outdated with its day
  // and month. The current value is the typed 70, not the bank's 50.
  EXPECT_EQ(account.at("balance").at("outdated").as_string(),
            "O saldo do Open Finance está desatualizado (01/02); informe o saldo atual.");
  EXPECT_EQ(json::stringify(account.at("balance").at("current")), "70");
  // A bank account has no card note.
  EXPECT_TRUE(account.at("cardNote").is_null());
  // With no id the form opens for a new record, with the default kind, brand and that brand's
  // color.
  json::value fresh = call("view.institutionForm");
  EXPECT_EQ(fresh.at("title").as_string(), "Nova conta, cartão ou destino");
  EXPECT_EQ(json::stringify(fresh.at("record")),
            R"({"id":"","name":"","kind":"bank","brand":"nubank","color":"#820AD1"})");
  // An id that matches no institution raises a UserError rather than opening an empty form.
  EXPECT_THROW(call("view.institutionForm", R"({"id":"zz"})"), UserError);
}

}  // namespace
}  // namespace lorva
