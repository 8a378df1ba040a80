// Saving on the registry page: institutions with a shared-limit partner (joining, leaving, a group left
// with one card), typed balances (signed, dated today, today's movements marked as already inside),
// the shared-limit switch, categories, service logos matched as whole phrases, bad input refused with
// nothing changed, each save one store change, and deletion that asks first (saying when the record is
// in use) and can be undone.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/errors.h"
#include "engine/core/services.h"
#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

// The fixture's today is 2026-03-10. The typed-balance test relies on it for "manualBalanceAt" and
// for picking today's movements.
class RegistryActions : public testing::EngineFixture {
 protected:
  RegistryActions() : EngineFixture("2026-03-10") {}
  // Looks a record up by id in the current document. An absent id throws, which fails the calling
  // test.
  const json::object& record(std::string_view collection, std::string_view id) {
    for (const json::value& v : json::getArray(doc(), collection))
      if (json::getText(v, "id") == id) return v.get_object();
    throw std::runtime_error("no record " + std::string(id));
  }
  // A card without "limitGroup" yields an empty string, printed as "a=" by groups().
  std::string group(std::string_view id) {
    return std::string(json::getText(record("institutions", id), "limitGroup"));
  }
  // Every card's group, "id=group" joined by spaces, in list order.
  std::string groups() {
    std::string out;
    for (const json::value& v : json::getArray(doc(), "institutions"))
      if (json::getText(v, "kind") == "card")
        out += (out.empty() ? "" : " ") + std::string(json::getText(v, "id")) + "=" +
               std::string(json::getText(v, "limitGroup"));
    return out;
  }
};

// Card a has no group, b, c and f share lg-x, and d and e share lg-d. Only a has closing and due
// days.
const char* kCards = R"({"institutions":[
  {"id":"a","name":"Nubank","kind":"card","brand":"nubank","closingDay":3,"dueDay":10},
  {"id":"b","name":"Nubank Virtual","kind":"card","brand":"nubank","limitGroup":"lg-x"},
  {"id":"c","name":"Nubank Extra","kind":"card","brand":"nubank","limitGroup":"lg-x"},
  {"id":"d","name":"Itaú","kind":"card","brand":"itau","limitGroup":"lg-d"},
  {"id":"e","name":"Itaú Black","kind":"card","brand":"itau","limitGroup":"lg-d"},
  {"id":"f","name":"Nubank Mais","kind":"card","brand":"nubank","limitGroup":"lg-x"}]})";

// Each row reloads kCards, so every case starts from the same groups. When a card leaves and only
// one card remains in its group, that card's group is cleared too (d leaving clears e). When the
// partner has no group, a new one is named after the partner (lg-a). An empty partner leaves the
// group, while a missing "partner" key changes nothing. A card turned into a bank drops out of
// groups() and leaves d alone, so d's group goes.
TEST_F(RegistryActions, PartnerCardsShareOneGroup) {
  struct Row {
    const char* what;
    const char* args;
    const char* groups;
  } rows[] = {
      {"a joins b's group",
       R"({"institution":{"id":"a","name":"Nubank","kind":"card","brand":"nubank"},"partner":"b"})",
       "a=lg-x b=lg-x c=lg-x d=lg-d e=lg-d f=lg-x"},
      {"d leaves: e is left alone",
       R"({"institution":{"id":"d","name":"Itaú","kind":"card","brand":"itau"},"partner":""})",
       "a= b=lg-x c=lg-x d= e= f=lg-x"},
      {"d moves to a, which has no group",
       R"({"institution":{"id":"d","name":"Itaú","kind":"card","brand":"itau"},"partner":"a"})",
       "a=lg-a b=lg-x c=lg-x d=lg-a e= f=lg-x"},
      {"b leaves a group of three",
       R"({"institution":{"id":"b","name":"Nubank Virtual","kind":"card","brand":"nubank"},"partner":""})",
       "a= b= c=lg-x d=lg-d e=lg-d f=lg-x"},
      {"no partner given: groups stay",
       R"({"institution":{"id":"b","name":"Nubank Virtual","kind":"card","brand":"nubank"}})",
       "a= b=lg-x c=lg-x d=lg-d e=lg-d f=lg-x"},
      {"e becomes an account", R"({"institution":{"id":"e","name":"Itaú Black","kind":"bank","brand":"itau"}})",
       "a= b=lg-x c=lg-x d= f=lg-x"},
  };
  for (const Row& r : rows) {
    use(kCards);
    call("saveInstitution", r.args);
    EXPECT_EQ(groups(), r.groups) << r.what;
  }
}

TEST_F(RegistryActions, NewCardWithPartnerIsOneChange) {
  use(kCards);
  // The store revision counts changes. It is read before the save to check how many the save
  // makes.
  std::uint64_t before = engine_->store().revision();
  json::value saved = call("saveInstitution", R"({"institution":{"name":"  Nubank PJ ","kind":"card","brand":"nubank",
      "limit":2500.456},"partner":"a"})");
  // Exactly one revision even though the save both adds the card and writes partner a's group.
  EXPECT_EQ(engine_->store().revision(), before + 1);
  // No id was given, so the saved id comes back in the result.
  std::string id(saved.at("id").as_string());
  EXPECT_EQ(saved.at("toast").at("text").as_string(), "Cadastro de \"Nubank PJ\" salvo.");
  const json::object& card = record("institutions", id);
  EXPECT_EQ(json::getText(card, "name"), "Nubank PJ");
  // No color was given, so it is filled in from the "nubank" brand.
  EXPECT_EQ(json::getText(card, "color"), "#820AD1");
  // The limit is rounded to two decimals: 2500.456 becomes 2500.46.
  EXPECT_EQ(json::getNumber(card, "limit"), 2500.46);
  // A new card with no days gets closing day 1 and due day 10.
  EXPECT_EQ(json::getNumber(card, "closingDay"), 1);
  EXPECT_EQ(json::getNumber(card, "dueDay"), 10);
  // Partner a had no group, so both cards join a new group named after a.
  EXPECT_EQ(group(id), "lg-a");
  EXPECT_EQ(group("a"), "lg-a");
  // An edit keeps the days it is not given and clamps the ones it is.
  json::value edited = call("saveInstitution", R"({"institution":{"id":"a","name":"Nubank","kind":"card",
      "brand":"nubank","dueDay":40.4}})");
  EXPECT_EQ(edited.at("toast").at("text").as_string(), "Alterações salvas.");
  // The edit gave no closingDay, so a's 3 stays.
  EXPECT_EQ(json::getNumber(record("institutions", "a"), "closingDay"), 3);
  // A dueDay of 40.4 is clamped to 31.
  EXPECT_EQ(json::getNumber(record("institutions", "a"), "dueDay"), 31);
}

TEST_F(RegistryActions, TypedBalanceIsSignedDatedAndKnowsTodaysMovements) {
  // t1 is today on this account, t2 is yesterday on it, and t3 is today on another account. The
  // bank's own "balance" is 5.
  use(R"({"institutions":[{"id":"acc","name":"Conta","kind":"bank","brand":"bb","externalId":"x","balance":5}],
          "transactions":[
            {"id":"t1","type":"expense","amount":30,"date":"2026-03-10","institutionId":"acc","description":"Pix"},
            {"id":"t2","type":"expense","amount":20,"date":"2026-03-09","institutionId":"acc","description":"Pão"},
            {"id":"t3","type":"expense","amount":10,"date":"2026-03-10","institutionId":"other","description":"x"}]})");
  // A negative typed balance is stored with its sign.
  call("saveInstitution",
       R"({"institution":{"id":"acc","name":"Conta","kind":"bank","brand":"bb"},"balance":-1234.5})");
  const json::object& acc = record("institutions", "acc");
  EXPECT_EQ(json::getNumber(acc, "manualBalance"), -1234.5);
  EXPECT_EQ(json::getText(acc, "manualBalanceAt"), "2026-03-10");
  // Only t1 counts as already inside the typed balance: t2 is from yesterday and t3 belongs to
  // another account.
  EXPECT_EQ(json::stringify(acc.at("manualBalanceSeen")), R"(["t1"])");
  EXPECT_EQ(json::getNumber(acc, "balance"), 5);  // the bank's own figure stays as it came
  // The Pix of today is inside the typed balance: the balance is what was typed.
  EXPECT_EQ(json::stringify(call("accountBalance", R"({"account":"acc"})").at("value")), "-1234.5");
  // A null balance removes all three typed-balance fields together.
  call("saveInstitution", R"({"institution":{"id":"acc","name":"Conta","kind":"bank","brand":"bb"},"balance":null})");
  EXPECT_FALSE(record("institutions", "acc").contains("manualBalance"));
  EXPECT_FALSE(record("institutions", "acc").contains("manualBalanceAt"));
  EXPECT_FALSE(record("institutions", "acc").contains("manualBalanceSeen"));
}

// Each row must be refused with its exact message. The last check proves that no refused save left
// a partial write.
TEST_F(RegistryActions, BadInputChangesNothing) {
  struct Row {
    const char* args;
    const char* message;
  } rows[] = {
      {R"({"institution":{"name":"   ","kind":"bank"}})", "Informe o nome."},
      {R"({"institution":{"name":"X","kind":"poupanca"}})", "Tipo desconhecido: poupanca."},
      {R"({"institution":{"name":"X","brand":"banco-z"}})", "Banco desconhecido: banco-z."},
      {R"({"institution":{"name":"X","color":"red"}})", "Cor inválida: use o formato #RRGGBB."},
      {R"({"institution":{"name":"X","kind":"card","limit":-1}})", "Limite inválido."},
      {R"({"institution":{"name":"X","kind":"card","dueDay":"dez"}})", "Informe um dia entre 1 e 31."},
      {R"({"institution":{"name":"X","kind":"card"},"partner":"zz"})", "Cartão não encontrado."},
      {R"({"institution":{"id":"a","name":"X","kind":"card"},"partner":"a"})", "Cartão não encontrado."},
      {R"({"institution":{"name":"X","logo":"data:text/html;base64,PHNjcmlwdD4="}})",
       "Logo inválida: envie uma imagem."},
      {R"({"institution":{"name":"X","kind":"wallet"},"balance":"muito"})", "Saldo inválido."},
      {R"({"institution":{"id":"nope","name":"X"}})", "Cadastro não encontrado."},
      {R"({"institution":{"name":"X","icon":"<svg>"}})", "Ícone inválido."},
  };
  // All rows run against one loaded document, so the snapshot below can show that none of them
  // changed it.
  use(kCards);
  std::string before = json::stringify(doc());
  for (const Row& r : rows) {
    try {
      call("saveInstitution", r.args);
      ADD_FAILURE() << "accepted " << r.args;
    } catch (const UserError& e) {
      EXPECT_EQ(std::string(e.what()), r.message) << r.args;
    }
  }
  EXPECT_EQ(json::stringify(doc()), before);
}

// The "picpay" group covers the picpay-brand cards x and y. Wallet p is not a card and is absent
// from groups().
TEST_F(RegistryActions, SharedLimitSwitchOfABrandGroup) {
  use(R"({"institutions":[
    {"id":"p","name":"PicPay","kind":"wallet","brand":"picpay"},
    {"id":"x","name":"PicPay Card","kind":"card","brand":"picpay"},
    {"id":"y","name":"PicPay Black","kind":"card","brand":"picpay","limitGroup":"lg-old"},
    {"id":"z","name":"Outro","kind":"card","brand":"itau","limitGroup":"lg-old"}]})");
  // y already has lg-old, so x joins it. z, of another brand, was already in lg-old and stays.
  call("setSharedLimit", R"({"group":"picpay","on":true})");
  EXPECT_EQ(groups(), "x=lg-old y=lg-old z=lg-old");
  // Both picpay cards leave lg-old.
  call("setSharedLimit", R"({"group":"picpay","on":false})");
  // The card of another brand that was in the group is left alone in it: its group goes too.
  EXPECT_EQ(groups(), "x= y= z=");
  call("setSharedLimit", R"({"group":"picpay","on":true})");
  EXPECT_EQ(groups(), "x=lg-y y=lg-y z=");  // "PicPay Black" comes first in the group
  // Switching on "itau", whose only card is z, is refused.
  EXPECT_THROW(call("setSharedLimit", R"({"group":"itau","on":true})"), UserError);
}

TEST_F(RegistryActions, CategoriesAreSavedWithDefaults) {
  use(R"({"categories":[{"id":"c-lazer","name":"Lazer","icon":"gamepad","color":"#b07a8f","group":"lazer"}]})");
  // The name is trimmed before it is used in the toast.
  json::value created = call("saveCategory", R"({"category":{"name":" Pets "}})");
  EXPECT_EQ(created.at("toast").at("text").as_string(), "Categoria \"Pets\" criada.");
  const json::object& pets = record("categories", created.at("id").as_string());
  // A new category without icon, color or group gets "star", "#5f8aa0" and "essenciais".
  EXPECT_EQ(json::stringify(
                json::object{{"icon", pets.at("icon")}, {"color", pets.at("color")}, {"group", pets.at("group")}}),
            R"({"icon":"star","color":"#5f8aa0","group":"essenciais"})");
  // An update changes only the given fields: the group changes, the icon stays "gamepad".
  json::value updated = call("saveCategory", R"({"category":{"id":"c-lazer","name":"Diversão","group":"futuro"}})");
  EXPECT_EQ(updated.at("toast").at("text").as_string(), "Categoria atualizada.");
  EXPECT_EQ(json::getText(record("categories", "c-lazer"), "group"), "futuro");
  EXPECT_EQ(json::getText(record("categories", "c-lazer"), "icon"), "gamepad");
  EXPECT_THROW(call("saveCategory", R"({"category":{"name":""}})"), UserError);
  // "futuro", "lazer" and "essenciais" are accepted as groups, but "outros" is refused.
  EXPECT_THROW(call("saveCategory", R"({"category":{"name":"A","group":"outros"}})"), UserError);
}

TEST_F(RegistryActions, ServiceLogosMatchAsWholePhrases) {
  // Starts from an empty document, so "customServices" holds only what is saved here.
  use("{}");
  call("saveCustomService",
       R"({"service":{"key":"si:cplusplus","name":"C++ Clube","color":"#00599C","path":"M0 0h24v24H0z"}})");
  call("saveCustomService",
       R"({"service":{"key":"si:padoca","name":"Padoca Real","color":"#aa0000","path":"M1 1L2 2z"}})");
  // Saving the same key again replaces it.
  call("saveCustomService",
       R"({"service":{"key":"si:padoca","name":"Padoca Real","color":"#bb0000","path":"M1 1L2 2z"}})");
  // Two entries remain because the second "si:padoca" save replaced the first.
  EXPECT_EQ(json::getArray(doc(), "customServices").size(), 2u);
  struct Row {
    const char* line;
    const char* key;  // "" for none
  } rows[] = {
      {"PAGTO C++ CLUBE MENSAL", "si:cplusplus"},
      {"c++ clubes", ""},
      {"PIX PADOCA REAL LTDA", "si:padoca"},
      {"padoca reala", ""},
      {"xpadoca real", ""},
      {"Netflix.com", "netflix"},  // the catalogue comes first
  };
  // A line that matches nothing gives null, and a match gives an object carrying the service key.
  // A phrase must start and end on word edges, case ignored: "clubes" and "reala" run on past the
  // phrase, and "xpadoca" starts inside a word.
  for (const Row& r : rows) {
    json::value found = call("detectService", json::stringify(json::object{{"name", r.line}}));
    EXPECT_EQ(found.is_null() ? "" : std::string(found.at("key").as_string()), r.key) << r.line;
  }
  std::string before = json::stringify(doc());
  // Refused keys: one without the "si:" prefix and one with a space and a capital. Also refused: a
  // color without "#", a path that is markup, and a blank name.
  for (const char* bad : {R"({"key":"padoca","name":"P","color":"#000000","path":"M0 0z"})",
                          R"({"key":"si:Pad oca","name":"P","color":"#000000","path":"M0 0z"})",
                          R"({"key":"si:p","name":"P","color":"000000","path":"M0 0z"})",
                          R"({"key":"si:p","name":"P","color":"#000000","path":"<script>"})",
                          R"({"key":"si:p","name":" ","color":"#000000","path":"M0 0z"})"})
    EXPECT_THROW(call("saveCustomService", std::string(R"({"service":)") + bad + "}"), UserError) << bad;
  EXPECT_EQ(json::stringify(doc()), before);
}

TEST_F(RegistryActions, DeletionAsksFirstAndCanBeUndone) {
  // Account "used" comes from Open Finance (externalId) and an income names it. "free" is
  // unreferenced. The bill uses category c-x.
  use(R"({"institutions":[{"id":"used","name":"Conta BB","kind":"bank","brand":"bb","externalId":"e"},
                          {"id":"free","name":"Carteira","kind":"wallet","brand":"generic"}],
          "categories":[{"id":"c-x","name":"Casa","group":"essenciais"}],
          "incomes":[{"id":"s","name":"Salário","gross":100,"day":5,"payRule":"fixed","start":"2026-01","institutionId":"used"}],
          "bills":[{"id":"b","name":"Luz","amount":90,"dueDay":5,"recurrence":"monthly","start":"2026-01","categoryId":"c-x"}]})");
  std::string before = json::stringify(doc());
  struct Row {
    const char* args;
    const char* title;
    const char* text;
  } rows[] = {
      {R"({"collection":"institutions","id":"used"})", "Excluir \"Conta BB\"?",
       "Está em uso em contas, compras, lançamentos, rendas, dívidas ou investimentos, que ficarão sem banco. Ele vem "
       "do "
       "Open Finance e volta na próxima sincronização enquanto a conexão existir; para tirar de vez, remova a conexão "
       "na "
       "tela de Open Finance."},
      {R"({"collection":"institutions","id":"free"})", "Excluir \"Carteira\"?",
       "Você ainda pode desfazer logo em seguida."},
      {R"({"collection":"categories","id":"c-x"})", "Excluir \"Casa\"?",
       "Está em uso em contas, compras, lançamentos, rendas, dívidas ou investimentos, que ficarão sem categoria."},
  };
  // Without "confirmed" the call only asks. It returns changed false with a title and a text, and
  // the text says when the record is in use.
  for (const Row& r : rows) {
    json::value asked = call("removeRegistryItem", r.args);
    EXPECT_FALSE(asked.at("changed").as_bool());
    EXPECT_EQ(asked.at("confirm").at("title").as_string(), r.title);
    EXPECT_EQ(asked.at("confirm").at("text").as_string(), r.text);
  }
  // Asking three times left the document exactly as it was.
  EXPECT_EQ(json::stringify(doc()), before);

  // With "confirmed" the account is removed, and the result carries a toast and an undo token.
  json::value removed = call("removeRegistryItem", R"({"collection":"institutions","id":"used","confirmed":true})");
  EXPECT_EQ(removed.at("toast").at("text").as_string(), "\"Conta BB\" excluído.");
  EXPECT_EQ(json::getArray(doc(), "institutions").size(), 1u);
  // The income still names the account: references are not rewritten.
  EXPECT_EQ(json::getText(json::getArray(doc(), "incomes")[0], "institutionId"), "used");
  // The undo token from the removal is passed back as "token".
  call("undo", json::stringify(json::object{{"token", removed.at("undo")}}));
  // Undo restores the institutions list exactly, order included.
  EXPECT_EQ(json::stringify(json::getArray(doc(), "institutions")),
            json::stringify(json::getArray(json::parse(before), "institutions")));
  // Bills cannot be removed through this action.
  EXPECT_THROW(call("removeRegistryItem", R"({"collection":"bills","id":"b"})"), UserError);
  // An unknown id is refused.
  EXPECT_THROW(call("removeRegistryItem", R"({"collection":"institutions","id":"gone"})"), UserError);
}

}  // namespace
}  // namespace lorva
