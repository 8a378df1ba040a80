// Bank and service catalogues: lookups, detection order, anchored patterns, custom services.
#include <gtest/gtest.h>

#include "engine/core/banks.h"
#include "engine/core/services.h"

namespace lorva {
namespace {

// Returns the detected service's key, or "-" when detect gives nothing, so each row can write its
// expectation as one string.
std::string detected(const ServiceMatcher& m, std::string_view name, std::string_view key = "") {
  auto s = m.detect(name, key);
  return s ? std::string(json::getText(*s, "key")) : "-";
}

TEST(Services, DetectsTheFirstMatchingCatalogueService) {
  // An empty custom list leaves only the catalogue to match against.
  ServiceMatcher m{json::array{}};
  struct Row {
    const char* name;
    const char* key;
  };
  // Patterns are anchored at word edges. "internet" and "uberlandia" do not match the shorter
  // names inside them, "boi" does not match "oi", and a number only matches at the start. Order
  // counts: the first matching entry wins, so the kids and music names match before the plain
  // name.
  const Row rows[] = {
      {"NETFLIX.COM", "netflix"},
      {"Star+", "disneyplus"},
      {"star plus", "disneyplus"},
      {"internet", "-"},
      {"net", "claro"},
      {"NET Virtua", "claro"},
      {"YOUTUBE MUSIC", "youtubemusic"},
      {"YouTube Kids", "youtubekids"},
      {"youtubekids", "youtubekids"},
      {"YouTube", "youtube"},
      {"Uber", "uber"},
      {"Uber Eats", "ubereats"},
      {"uberlandia", "-"},
      {"max", "hbomax"},
      {"Apple Max", "-"},
      {"Battle.net", "battledotnet"},
      {"battlexnet", "-"},
      {"Conta Light S.A.", "light"},
      {"box.com", "box"},
      {"boxcom", "-"},
      {"mega.nz", "mega"},
      {"Águas do Rio", "aguasdorio"},
      {"Google AI Pro", "googlegemini"},
      {"99 Pop", "99"},
      {"Pizza 99", "-"},
      {"Oi", "nio"},
      {"boi", "-"},
      {"", "-"},
  };
  // The empty name matches nothing.
  for (const Row& row : rows) EXPECT_EQ(detected(m, row.name), row.key) << row.name;
}

TEST(Services, KeysOverrideDetection) {
  ServiceMatcher m{
      json::parse(R"([{"key": "si:acme", "name": "Acme", "color": "#112233", "path": "M0"}])").get_array()};
  // A key, when given, decides alone. "none" and unknown keys give nothing without falling back to
  // the name. A catalogue key or a custom key gives that service whatever the name says.
  EXPECT_EQ(detected(m, "Netflix", "none"), "-");
  EXPECT_EQ(detected(m, "Netflix", "spotify"), "spotify");
  EXPECT_EQ(detected(m, "Netflix", "si:acme"), "si:acme");
  EXPECT_EQ(detected(m, "Netflix", "unknown"), "-");
  EXPECT_EQ(json::getText(*m.byKey("si:acme"), "color"), "#112233");
  EXPECT_FALSE(m.byKey("si:other"));
}

TEST(Services, CustomServicesMatchTheirNameAsAWholePhrase) {
  // The name is folded for accents and case and matched as a whole phrase between non-alphanumeric
  // characters, with its punctuation taken literally rather than as a pattern. Entries with a
  // blank name or no key never match. The catalogue is tried before custom services, so the custom
  // entry that repeats a catalogue name returns the catalogue key.
  ServiceMatcher m{json::parse(R"([
      {"key": "si:padaria", "name": "Pão Quente"},
      {"key": "si:regex", "name": "a.b (c)+"},
      {"key": "si:blank", "name": "  "},
      {"name": "Sem chave"},
      {"key": "si:netflix", "name": "Netflix"}])")
                       .get_array()};
  struct Row {
    const char* name;
    const char* key;
  };
  const Row rows[] = {
      {"COMPRA PAO QUENTE 12/05", "si:padaria"},
      {"pão quente", "si:padaria"},
      {"PAO QUENTEX", "-"},
      {"XPAO QUENTE", "-"},
      {"1pao quente", "-"},
      {"a.b (c)+", "si:regex"},
      {"axb (c)+", "-"},
      {"a.b cc", "-"},
      {"sem chave", "-"},
      {"netflix", "netflix"},   // the catalogue comes first
      {"qualquer coisa", "-"},  // a name that folds to nothing matches nothing
  };
  for (const Row& row : rows) EXPECT_EQ(detected(m, row.name), row.key) << row.name;
}

TEST(Services, DocumentLevelHelpers) {
  // The helpers read the custom services from the document's customServices list.
  json::value doc = json::parse(R"({"customServices": [{"key": "si:acme", "name": "Acme"}]})");
  EXPECT_EQ(json::getText(*detectService(doc, "ACME LTDA"), "key"), "si:acme");
  EXPECT_EQ(json::getText(*serviceByKey(doc, "netflix"), "name"), "Netflix");
  // A null document has no custom services, so a name found only there is not found.
  EXPECT_FALSE(detectService(json::value(nullptr), "acme"));
}

TEST(Services, CatalogueAndCategories) {
  const json::array& catalogue = serviceCatalogue();
  // The size and both ends are pinned, so adding, removing or reordering catalogue entries shows
  // up here.
  ASSERT_EQ(catalogue.size(), 162u);
  EXPECT_EQ(json::getText(catalogue.front(), "key"), "youtubemusic");
  EXPECT_EQ(json::getText(catalogue.back(), "key"), "naturgy");
  EXPECT_TRUE(isCatalogueService("99"));
  EXPECT_FALSE(isCatalogueService("si:acme"));
  struct Row {
    const char* key;
    const char* category;
  };
  // Each catalogue key maps to one category, and custom "si:" keys fall into subscriptions.
  const Row rows[] = {{"vivo", "c-internet"},       {"desktop", "c-internet"},   {"sabesp", "c-contas"},
                      {"porto", "c-contas"},        {"smartfit", "c-saude"},     {"unimed", "c-saude"},
                      {"netflix", "c-assinaturas"}, {"si:acme", "c-assinaturas"}};
  for (const Row& row : rows) EXPECT_EQ(serviceCategory(row.key), row.category) << row.key;
}

TEST(Banks, CatalogueLookups) {
  const json::array& banks = bankCatalogue();
  ASSERT_EQ(banks.size(), 47u);
  // An unknown key and the empty key both get the generic entry, which has no mark. Some banks
  // have a text mark in place of a logo file. Aliases list the key itself first, and a bank
  // without extra aliases gives an empty list.
  EXPECT_EQ(json::getText(bankOf("itau"), "name"), "Itaú");
  EXPECT_EQ(json::getText(bankOf("binance"), "logo"), "banks/binance.svg");
  EXPECT_EQ(json::field(bankOf("next"), "logo"), nullptr);
  EXPECT_EQ(json::getText(bankOf("next"), "mark"), "Next");
  EXPECT_EQ(json::getText(bankOf("nope"), "key"), "generic");
  EXPECT_EQ(json::field(bankOf(""), "mark"), nullptr);
  EXPECT_TRUE(isCatalogueBank("c6"));
  EXPECT_FALSE(isCatalogueBank("generic"));
  EXPECT_FALSE(isCatalogueBank("nope"));
  EXPECT_EQ(bankAliases("bb"), (std::vector<std::string>{"bb", "ourocard"}));
  EXPECT_TRUE(bankAliases("caixa").empty());
}

}  // namespace
}  // namespace lorva
