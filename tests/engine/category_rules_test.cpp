// Category suggestions: history before rules, rule order, deleted categories, and short keywords that
// must not fire inside ordinary words.
#include <gtest/gtest.h>

#include "engine/core/category_rules.h"
#include "engine/core/document.h"

namespace lorva {
namespace {

json::value documentWith(std::string_view collections) {
  json::value doc = defaultDocument("2025-05-01T12:00:00.000Z");
  json::value extra = json::parse(collections);
  for (auto& [key, value] : extra.get_object()) doc.get_object()[key] = value;
  return doc;
}

std::string suggested(std::string_view text, const json::value& doc) {
  auto s = suggestCategory(text, doc);
  return s ? s->categoryId + "/" + s->source : "-";
}

TEST(CategoryRules, RulesOnAnEmptyHistory) {
  json::value doc = documentWith("{}");
  struct Row {
    const char* text;
    const char* expected;
  };
  const Row rows[] = {
      {"Uber Eats", "c-delivery/rule"},
      {"Uber", "c-transporte/rule"},
      {"UBER *TRIP", "c-transporte/rule"},
      {"Drogasil", "c-farmacia/rule"},
      {"Droga Raia", "c-farmacia/rule"},
      {"Hospital", "c-saude/rule"},
      {"Mercado Livre", "c-mercado/rule"},
      {"Shein", "c-roupas/rule"},
      {"Pet shop do bairro", "c-pets/rule"},
      {"99 Pop", "c-transporte/rule"},
      {"99", "c-transporte/rule"},
      {"99food", "c-delivery/rule"},
      {"Natura", "c-cuidados/rule"},
      {"Metrô", "c-transporte/rule"},
      {"Oi fibra", "c-internet/rule"},
      {"Rent", "c-moradia/rule"},
      // Punctuation is gone from the words, so "apple.com" cannot match here; "apple" alone matches nothing.
      {"apple.com", "-"},
      {"", "-"},
      {"  ,, ", "-"},
      // Short keywords inside ordinary words: each used to give a plainly wrong category.
      {"Assinatura revista", "c-assinaturas/rule"},
      {"Netflix 19,99", "c-assinaturas/rule"},
      {"Conta corrente", "-"},
      {"Presente parente", "-"},
      {"Praia", "-"},
      {"Metropole", "-"},
      {"Uberlandia", "-"},
      {"Churrasco boi", "-"},
      {"Pagamento boleto", "-"},
      {"Game pass", "c-lazer/rule"},
      {"99,90 avulso", "-"},
  };
  for (const Row& row : rows) EXPECT_EQ(suggested(row.text, doc), row.expected) << row.text;
}

TEST(CategoryRules, HistoryBeatsRules) {
  json::value doc = documentWith(R"({
    "transactions": [
      {"id": "t1", "type": "expense", "description": "Posto Ipiranga", "categoryId": "c-lazer"},
      {"id": "t2", "type": "expense", "description": "posto  ipiranga!", "categoryId": "c-lazer"},
      {"id": "t3", "type": "income", "description": "Drogasil", "categoryId": "c-lazer"},
      {"id": "t4", "type": "expense", "description": "Feira", "categoryId": "c-mercado"},
      {"id": "t5", "type": "expense", "description": "Feira", "categoryId": "c-lazer"},
      {"id": "t6", "type": "expense", "description": "Uber", "categoryId": "gone-category"}
    ],
    "bills": [{"id": "b1", "name": "Shell Select", "categoryId": "c-lazer"}],
    "purchases": [{"id": "p1", "name": "Bike", "categoryId": "c-lazer"}]
  })");
  struct Row {
    const char* text;
    const char* expected;
  };
  const Row rows[] = {
      {"Posto Ipiranga", "c-lazer/history"},  // exact words, whatever the case and punctuation
      {"Posto Shell", "c-lazer/history"},     // first word seen twice in Lazer
      {"Shell posto", "c-transporte/rule"},   // first word "shell" seen once: the rules decide
      {"Feira", "c-mercado/history"},         // a tie goes to the category seen first
      {"Drogasil", "c-farmacia/rule"},        // incomes are not history
      {"Uber", "c-transporte/rule"},          // a deleted category is not history
      {"bike", "c-lazer/history"},            // purchases are history
  };
  for (const Row& row : rows) EXPECT_EQ(suggested(row.text, doc), row.expected) << row.text;
}

TEST(CategoryRules, FirstWordHistoryNeedsThreeLettersAndTwoEntries) {
  json::value doc = documentWith(R"({"transactions": [
      {"type": "expense", "description": "Posto A", "categoryId": "c-lazer"},
      {"type": "expense", "description": "ab x", "categoryId": "c-lazer"},
      {"type": "expense", "description": "ab y", "categoryId": "c-lazer"}]})");
  EXPECT_EQ(suggested("Posto B", doc), "c-transporte/rule");
  EXPECT_EQ(suggested("ab z", doc), "-");
}

TEST(CategoryRules, ADeletedCategoryStopsTheRules) {
  json::value doc = documentWith("{}");
  json::array kept;
  for (const json::value& c : doc.at("categories").get_array()) {
    if (json::getText(c, "id") != "c-pets") kept.push_back(c);
  }
  doc.get_object()["categories"] = kept;
  EXPECT_EQ(suggested("petz", doc), "-");
  EXPECT_EQ(categoryForImported("PETZ", "", doc), std::nullopt);
}

TEST(CategoryRules, ImportedMovements) {
  json::value doc = documentWith(R"({"transactions": [
      {"description": "PIX JOAO", "categoryId": ""},
      {"description": "PIX JOAO", "categoryId": "c-lazer"}]})");
  struct Row {
    const char* description;
    const char* aggregatorCategory;
    const char* expected;
  };
  const Row rows[] = {
      {"PIX JOAO", "", "c-lazer"},
      {"pix joao", "", ""},
      {"C&A LOJA 12", "", "c-roupas"},  // raw text keeps punctuation
      {"APPLE.COM/BILL", "", "c-assinaturas"},
      {"COMPRA 123", "Groceries", "c-mercado"},  // the aggregator's category is read too
      {"DROGARIA SÃO PAULO", "", "c-farmacia"},
      {"PAGAMENTO", "", ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(categoryForImported(row.description, row.aggregatorCategory, doc).value_or(""), row.expected)
        << row.description;
}

TEST(CategoryRules, DescriptionWords) {
  EXPECT_EQ(descriptionWords("  Pão-de-Açúcar  #12 "), (std::vector<std::string>{"pao", "de", "acucar", "12"}));
  EXPECT_TRUE(descriptionWords("—").empty());
}

}  // namespace
}  // namespace lorva
