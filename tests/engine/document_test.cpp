/*
 * Checks how raw stored JSON becomes a usable document: the defaults, the category catalogue
 * migration keyed on settings.categoriesVersion, coercion of malformed records and settings, and
 * the one-time load repairs recorded in settings.repairs. Every load goes through
 * normaliseDocument with the fixed kNow, so updatedAt can be compared exactly. The repairs lean on
 * isReserveText, whose verdicts are tested on their own at the end.
 */
#include "engine/core/document.h"
#include "engine/core/load_repairs.h"

#include <gtest/gtest.h>

namespace lorva {
namespace {

const std::string kNow = "2026-12-14T10:00:00.000Z";

// Parses, then normalises with the fixed clock, which is the same path a stored document takes.
json::value load(const std::string& text) { return normaliseDocument(json::parse(text), kNow); }

std::vector<std::string> idsOf(const json::value& doc, const char* collection) {
  std::vector<std::string> ids;
  for (const auto& r : json::getArray(doc, collection)) ids.push_back(json::getString(r, "id"));
  return ids;
}

// Builds a document holding only the first 16 of the default categories. An empty versionField
// leaves categoriesVersion unset. Anything else is parsed as JSON, so "-1e300" becomes a number
// and not text.
json::value mainCategoriesAt(const char* versionField) {
  json::array main;
  json::value full = defaultDocument(kNow);
  const auto& all = json::getArray(full, "categories");
  for (size_t i = 0; i < 16; ++i) main.push_back(all[i]);
  json::object settings;
  if (*versionField) settings["categoriesVersion"] = json::parse(versionField);
  return json::object{{"categories", main}, {"settings", settings}};
}

// A fresh default has 35 categories and every other record collection empty.
TEST(DefaultDocument, HasEveryCollectionAndTheCatalogue) {
  json::value d = defaultDocument(kNow);
  EXPECT_EQ(json::getNumber(d, "version"), 1);
  EXPECT_EQ(json::getArray(d, "categories").size(), 35u);
  EXPECT_EQ(json::getString(d, "updatedAt"), kNow);
  for (const auto& name : recordCollections()) {
    if (name != "categories") {
      EXPECT_TRUE(json::getArray(d, name).empty()) << name;
    }
  }
  const auto& s = json::getObject(d, "settings");
  EXPECT_EQ(json::stringify(s.at("budget")), R"({"essenciais":50,"lazer":30,"futuro":20})");
  EXPECT_EQ(json::stringify(s.at("alertDays")), "[7,3,1,0]");
  EXPECT_EQ(json::getString(s, "palette"), "marinho");
  // A fresh document is already current: a reload must not bring back deleted categories or rerun repairs.
  json::value withoutOne = d;
  withoutOne.get_object()["categories"].get_array().pop_back();
  json::value reloaded = load(json::stringify(withoutOne));
  EXPECT_EQ(json::getArray(reloaded, "categories").size(), 34u);
  EXPECT_EQ(json::stringify(json::getObject(reloaded, "settings").at("repairs")),
            json::stringify(json::getObject(d, "settings").at("repairs")));
}

TEST(Normalise, CategoryMigrationByStoredVersion) {
  struct Case {
    const char* version;
    size_t expectedCount;
    std::vector<std::string> added;
  };
  // Versions below the first migration, including a huge negative, receive all 19 extra categories
  // (16 → 35). Version 2 receives only the two later ones, appended after the first 16. Version 4
  // adds nothing. Every case ends stamped at version 4.
  const Case cases[] = {
      {"", 35, {}},     // no version: every extra category arrives
      {"0.5", 35, {}},  // below the first version: the first
      {"-1e300", 35, {}}, {"2", 18, {"c-higiene", "c-delivery"}}, {"4", 16, {}},  // current: kept as it is
  };
  for (const auto& c : cases) {
    json::value doc = normaliseDocument(mainCategoriesAt(c.version), kNow);
    auto ids = idsOf(doc, "categories");
    EXPECT_EQ(ids.size(), c.expectedCount) << "version " << c.version;
    for (size_t i = 0; i < c.added.size(); ++i) EXPECT_EQ(ids[16 + i], c.added[i]);
    EXPECT_EQ(json::getNumber(json::getObject(doc, "settings"), "categoriesVersion"), 4);
  }
  // An empty list at the current version stays empty. A categories value that is not an array is
  // replaced by the full catalogue.
  json::value empty = load(R"({"categories": [], "settings": {"categoriesVersion": 4}})");
  EXPECT_TRUE(json::getArray(empty, "categories").empty());
  json::value missing = load(R"({"categories": "x"})");
  EXPECT_EQ(json::getArray(missing, "categories").size(), 35u);
}

// At version 2, c-cuidados moves to lazer and is recoloured. c-saude's colour is replaced as well,
// while a colour outside the known old values is left alone. The existing c-higiene is neither
// duplicated nor renamed, and only c-delivery is appended at the end.
TEST(Normalise, OldCategoriesMoveAndRecolour) {
  json::value doc = load(R"({"categories": [
      {"id": "c-cuidados", "group": "essenciais", "color": "#B07A8F"},
      {"id": "c-saude", "group": "essenciais", "color": "#b5634b"},
      {"id": "c-tarifas", "group": "essenciais", "color": "#123456"},
      {"id": "c-higiene", "name": "Minha higiene"}], "settings": {"categoriesVersion": 2}})");
  const auto& cats = json::getArray(doc, "categories");
  EXPECT_EQ(json::getString(cats[0], "group"), "lazer");
  EXPECT_EQ(json::getString(cats[0], "color"), "#c48f6a");
  EXPECT_EQ(json::getString(cats[1], "color"), "#9a6a8c");
  EXPECT_EQ(json::getString(cats[2], "color"), "#123456");  // the user's own colour stays
  EXPECT_EQ(json::getString(cats[3], "name"), "Minha higiene");
  auto ids = idsOf(doc, "categories");
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "c-higiene"), 1);
  EXPECT_EQ(ids.back(), "c-delivery");
}

TEST(Normalise, AppearanceSettings) {
  struct Case {
    const char* settings;
    const char* palette;
    const char* customColor;  // "" = removed
    const char* font;
  };
  // A customColor is trimmed, given a "#" and uppercased. Non-hex text, a number or five digits
  // remove it. An unknown or non-text palette or font falls back to marinho and geist.
  const Case cases[] = {
      {R"({"customColor": "1e4fd8"})", "marinho", "#1E4FD8", "geist"},
      {R"({"customColor": "  #a0b1c2 ", "palette": "roxo", "font": "inter"})", "roxo", "#A0B1C2", "inter"},
      {R"({"customColor": "blue", "palette": "azul", "font": "comic"})", "marinho", "", "geist"},
      {R"({"customColor": 123456, "palette": 3})", "marinho", "", "geist"},
      {R"({"customColor": "#12345"})", "marinho", "", "geist"},
  };
  for (const auto& c : cases) {
    json::value doc = load(std::string(R"({"settings": )") + c.settings + "}");
    const auto& s = json::getObject(doc, "settings");
    EXPECT_EQ(json::getString(s, "palette"), c.palette) << c.settings;
    EXPECT_EQ(json::getString(s, "font"), c.font) << c.settings;
    if (*c.customColor) {
      EXPECT_EQ(json::getString(s, "customColor"), c.customColor) << c.settings;
    } else {
      EXPECT_FALSE(s.contains("customColor")) << c.settings;
    }
  }
}

TEST(Normalise, RecordShapesAndUnknownFields) {
  json::value doc = load(R"({
    "purchases": [{"id": "p", "paid": ["1", 2, null]}, 7, null, {"id": "q", "paid": "x"}],
    "incomes": [{"id": "i", "overrides": [1], "deductions": [{"id": "d"}, "x"]}],
    "bills": [{"id": "b", "paid": null}],
    "investments": [{"id": "v", "contributions": {"a": 1}}],
    "dalviChats": [{"id": "c", "messages": [{"text": "oi"}, 3]}],
    "dismissedExternal": ["a", 1, null, "b"], "goneExternal": "x",
    "transactions": {"not": "an array"}, "profile": {"name": "Ana"},
    "somethingNew": {"kept": true}, "updatedAt": 17, "version": 9,
    "settings": {"budget": {"lazer": 25}, "lastSync": "2026-01-01T00:00:00.000Z"}})");
  // Non-object entries are dropped from record arrays. A paid list keeps only numbers (the string
  // "1" and null go). A non-array paid becomes [].
  EXPECT_EQ(json::stringify(json::getArray(doc, "purchases")), R"([{"id":"p","paid":[2]},{"id":"q","paid":[]}])");
  // An array of overrides becomes {}, non-object deductions are dropped and an empty received map
  // is added.
  EXPECT_EQ(json::stringify(json::getArray(doc, "incomes")),
            R"([{"id":"i","overrides":{},"deductions":[{"id":"d"}],"received":{}}])");
  EXPECT_EQ(json::stringify(json::getArray(doc, "bills")), R"([{"id":"b","paid":{},"overrides":{}}])");
  EXPECT_EQ(json::stringify(json::getArray(doc, "investments")), R"([{"id":"v","contributions":[]}])");
  EXPECT_EQ(json::stringify(json::getArray(doc, "dalviChats")), R"([{"id":"c","messages":[{"text":"oi"}]}])");
  EXPECT_EQ(json::stringify(json::getArray(doc, "dismissedExternal")), R"(["a","b"])");
  EXPECT_TRUE(json::getArray(doc, "goneExternal").empty());
  EXPECT_TRUE(json::getArray(doc, "transactions").empty());
  EXPECT_EQ(json::getString(json::getObject(doc, "profile"), "name"), "Ana");
  EXPECT_TRUE(json::getBool(json::getObject(doc, "somethingNew"), "kept"));
  // updatedAt is always reset to the load time and version to 1. Unknown top-level keys such as
  // somethingNew survive.
  EXPECT_EQ(json::getString(doc, "updatedAt"), kNow);
  EXPECT_EQ(json::getNumber(doc, "version"), 1);
  const auto& s = json::getObject(doc, "settings");
  // A partial budget is merged over the defaults, so only lazer changes.
  EXPECT_EQ(json::stringify(s.at("budget")), R"({"essenciais":50,"lazer":25,"futuro":20})");
  EXPECT_EQ(json::getString(s, "lastSync"), "2026-01-01T00:00:00.000Z");
}

TEST(Normalise, AnyValueBecomesADocument) {
  // null, an array, a string, a number, and settings or categories of the wrong type all come back
  // as a full document with defaults.
  for (const char* text : {"null", "[]", "\"x\"", "42", R"({"settings": [], "categories": null})"}) {
    json::value doc = load(text);
    EXPECT_EQ(json::getArray(doc, "categories").size(), 35u) << text;
    EXPECT_EQ(json::getString(json::getObject(doc, "settings"), "theme"), "system") << text;
  }
}

TEST(LoadRepairs, ReserveSubstringAndIncomeCategory) {
  struct Case {
    const char* tx;
    const char* after;
  };
  // The reserve-substring repair swaps "reserve" for "notReserve" only on transactions without an
  // externalId and without a notReserve answer, and only when isReserveText now rejects the
  // description. The income-category repair drops categoryId from incomes that carry an
  // externalId.
  const Case cases[] = {
      // the old loose rule marked these; the current classifier refuses them
      {R"({"description": "Pix para reserva da Ana", "reserve": true})",
       R"({"description":"Pix para reserva da Ana","notReserve":true})"},
      {R"({"description": "Compra na Poupança Móveis", "reserve": true})",
       R"({"description":"Compra na Poupança Móveis","notReserve":true})"},
      // still savings: kept
      {R"({"description": "Transferência para a reserva", "reserve": true})",
       R"({"description":"Transferência para a reserva","reserve":true})"},
      // from the bank, or already answered by the user: untouched
      {R"({"description": "Pix para reserva", "reserve": true, "externalId": "e1"})",
       R"({"description":"Pix para reserva","reserve":true,"externalId":"e1"})"},
      {R"({"description": "Pix para reserva", "reserve": true, "notReserve": true})",
       R"({"description":"Pix para reserva","reserve":true,"notReserve":true})"},
      {R"({"description": "Pix parareserva", "reserve": true})", R"({"description":"Pix parareserva","reserve":true})"},
      // incomes never keep a category when they came from the bank
      {R"({"type": "income", "externalId": "e2", "categoryId": "c-outros"})", R"({"type":"income","externalId":"e2"})"},
      {R"({"type": "income", "categoryId": "c-outros"})", R"({"type":"income","categoryId":"c-outros"})"},
  };
  for (const auto& c : cases) {
    json::value doc = load(std::string(R"({"transactions": [)") + c.tx + "]}");
    EXPECT_EQ(json::stringify(json::getArray(doc, "transactions")[0]), c.after) << c.tx;
    // Both repairs are recorded in this order after the first load, even when they changed
    // nothing.
    EXPECT_EQ(json::stringify(json::getObject(doc, "settings").at("repairs")),
              R"(["reserve-substring","income-category"])");
  }
  // A repair already done never runs again.
  json::value again = load(R"({"transactions": [{"description": "Pix para reserva", "reserve": true}],
                               "settings": {"repairs": ["reserve-substring", 5]}})");
  EXPECT_TRUE(json::isTrue(json::getArray(again, "transactions")[0], "reserve"));
}

TEST(ReserveText, Classifier) {
  struct Case {
    const char* text;
    bool reserve;
  };
  // Text that names an investment product, a savings action or a reserve term counts. Text that
  // only mentions such a word inside a payment, a yield or a bill does not.
  const Case cases[] = {
      {"investimento em cdb banco x", true},
      {"compra de lci", true},
      {"venda de bitcoin", true},
      {"aplicacao automatica", true},
      {"resgate poupanca", true},
      {"guardar dinheiro viagem", true},
      {"reserva de emergencia", true},
      {"dinheiro guardado", true},
      {"cofrinhos nubank", true},
      {"pix para reserva", false},
      {"rendimento poupanca", false},
      {"boleto aplicacao", false},
      {"mercado", false},
      {"compra de pao", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isReserveText(c.text), c.reserve) << c.text;
}

}  // namespace
}  // namespace lorva
