/*
 * Checks the built-in category catalogue and the helpers that class a category, a bill or a
 * planned item as fixed, essential or nonessential, or as none. It also checks how a payment
 * method is labelled and which methods each use offers. Each test is a table of rows passed
 * through one function, with the input echoed on failure. userCategories provides one shared
 * category list, including malformed entries, that billKind and itemKind look categoryId up in.
 */
#include "engine/core/catalogue.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/errors.h"

namespace lorva {
namespace {

// Parses JSON text into a value, used both for single records and for whole arrays.
json::value record(std::string_view text) { return json::parse(text); }

const json::array& userCategories() {
  // Built once and kept for the test run. The string entry and the entry with numeric id 7 put
  // non-category items in the list that the lookups must step over.
  static const json::array categories = record(R"([
    {"id": "c-moradia", "name": "Moradia", "group": "essenciais"},
    {"id": "c-lazer", "name": "Lazer", "group": "lazer"},
    {"id": "c-investir", "name": "Investimentos", "group": "futuro"},
    {"id": "u-feira", "name": "Feira", "group": "essenciais"},
    {"id": "u-games", "name": "Jogos", "group": "lazer"},
    {"id": "c-assinaturas", "name": "Assinaturas", "group": "futuro"},
    "not a category",
    {"id": 7, "group": "lazer"}
  ])")
                                            .get_array();
  return categories;
}

TEST(Catalogue, CategoriesAreInOrderWithTheirFields) {
  const json::array& catalogue = categoryCatalogue();
  // Fields serialize in the order id, name, icon, color, group. mainCategoryCount splits the main
  // categories, which end at c-reserva, from the rest, which start at c-cuidados.
  EXPECT_EQ(json::stringify(catalogue.front()),
            R"({"id":"c-moradia","name":"Moradia","icon":"home","color":"#a8743f","group":"essenciais"})");
  EXPECT_EQ(json::getString(catalogue[mainCategoryCount - 1], "id"), "c-reserva");
  EXPECT_EQ(json::getString(catalogue[mainCategoryCount], "id"), "c-cuidados");
  EXPECT_EQ(json::getString(catalogue.back(), "id"), "c-outros");
}

TEST(Catalogue, KindOfCategory) {
  struct Row {
    const char* category;  // JSON, or nullptr for no category
    std::optional<std::string> kind;
  };
  // Group "futuro" gives no kind even to a fixed id, while a fixed id beats "lazer" or
  // "essenciais". A missing or non-string group counts as essential. A bare string, not an object,
  // gives none.
  const Row rows[] = {
      {nullptr, std::nullopt},
      {R"({"id": "c-investir", "group": "futuro"})", std::nullopt},
      {R"({"id": "c-moradia", "group": "essenciais"})", "fixed"},
      {R"({"id": "c-assinaturas", "group": "lazer"})", "fixed"},  // fixed ids win over the group
      {R"({"id": "c-assinaturas", "group": "futuro"})", std::nullopt},
      {R"({"id": "c-lazer", "group": "lazer"})", "nonessential"},
      {R"({"id": "c-mercado", "group": "essenciais"})", "essential"},
      {R"({"id": "u-x"})", "essential"},
      {R"({"id": "u-x", "group": 3})", "essential"},
      {R"("c-moradia")", std::nullopt},
  };
  for (const Row& row : rows) {
    std::optional<json::value> category;
    if (row.category) category = record(row.category);
    EXPECT_EQ(kindOfCategory(category ? &*category : nullptr), row.kind) << (row.category ? row.category : "none");
  }
}

TEST(Catalogue, BillKind) {
  struct Row {
    const char* bill;
    const char* kind;
  };
  // A valid explicit kind wins, and "weird" is ignored. A service other than "none", or a monthly
  // bill with a due day, is fixed. Monthly with noDueDay true takes the category's kind, but falls
  // back to fixed with no, unknown or "futuro" category. noDueDay must be boolean true. A one-off
  // "futuro" or uncategorised bill, or a non-object, is essential.
  const Row rows[] = {
      {R"({"kind": "nonessential", "service": "netflix", "recurrence": "monthly"})", "nonessential"},
      {R"({"kind": "weird", "recurrence": "once", "categoryId": "u-games"})", "nonessential"},
      {R"({"service": "spotify", "recurrence": "once", "categoryId": "u-games"})", "fixed"},
      {R"({"service": "none", "recurrence": "once", "categoryId": "u-games"})", "nonessential"},
      {R"({"recurrence": "monthly", "dueDay": 10, "categoryId": "u-games"})", "fixed"},
      {R"({"recurrence": "monthly", "noDueDay": true, "categoryId": "u-games"})", "nonessential"},
      {R"({"recurrence": "monthly", "noDueDay": true, "categoryId": "u-feira"})", "essential"},
      {R"({"recurrence": "monthly", "noDueDay": true, "categoryId": "c-moradia"})", "fixed"},
      {R"({"recurrence": "monthly", "noDueDay": true})", "fixed"},
      {R"({"recurrence": "monthly", "noDueDay": true, "categoryId": "c-investir"})", "fixed"},
      {R"({"recurrence": "monthly", "noDueDay": true, "categoryId": "gone"})", "fixed"},
      {R"({"recurrence": "monthly", "noDueDay": "yes", "categoryId": "u-games"})", "fixed"},
      {R"({"recurrence": "once", "categoryId": "c-investir"})", "essential"},
      {R"({"recurrence": "once", "categoryId": "c-lazer"})", "nonessential"},
      {R"({"recurrence": "once"})", "essential"},
      {R"({})", "essential"},
      {R"([])", "essential"},
  };
  for (const Row& row : rows) EXPECT_EQ(billKind(record(row.bill), userCategories()), row.kind) << row.bill;
}

TEST(Catalogue, ItemKind) {
  struct Row {
    const char* item;
    std::optional<std::string> kind;
  };
  // An explicit kind wins, otherwise the category's kind applies. A "futuro" or unknown category,
  // or a non-string kind with no category, gives none.
  const Row rows[] = {
      {R"({"kind": "essential", "categoryId": "u-games"})", "essential"},
      {R"({"categoryId": "u-games"})", "nonessential"},
      {R"({"categoryId": "c-moradia"})", "fixed"},
      {R"({"categoryId": "c-investir"})", std::nullopt},
      {R"({"categoryId": "gone"})", std::nullopt},
      {R"({"kind": 1})", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(itemKind(record(row.item), userCategories()), row.kind) << row.item;
}

TEST(Catalogue, MethodLabel) {
  struct Row {
    const char* method;
    const char* institution;  // JSON or nullptr
    const char* person;
    const char* label;
  };
  const char* card = R"({"name": "Roxinho", "kind": "card"})";
  const char* bank = R"({"name": "Banco Azul", "kind": "bank"})";
  // "terceiro" uses the trimmed person, or a generic phrase when blank. An empty method with a
  // card names the card. A known method with a named institution becomes "Label · name", while an
  // unnamed institution drops the suffix. An unknown key shows as typed.
  const Row rows[] = {
      {"terceiro", nullptr, "  Ana Maria ", "Cartão de Ana Maria"},
      {"terceiro", card, " ", "Cartão de outra pessoa"},
      {"credito", card, "", "Roxinho"},
      {"", card, "", "Roxinho"},  // no method with a card means credit
      {"pix", bank, "", "Pix · Banco Azul"},
      {"carteira", bank, "", "Carteira digital · Banco Azul"},
      {"debito-automatico", bank, "", "Débito automático · Banco Azul"},
      {"pix", nullptr, "", "Pix"},
      {"carteira", nullptr, "", "Carteira digital (PicPay, Mercado Pago…)"},
      {"credito", nullptr, "", "Cartão de crédito"},
      {"", bank, "", "Banco Azul"},
      {"", nullptr, "", ""},
      {"pix", R"({"kind": "bank"})", "", "Pix"},
      {"cheque", bank, "", "cheque · Banco Azul"},
  };
  for (const Row& row : rows) {
    std::optional<json::value> institution;
    if (row.institution) institution = record(row.institution);
    EXPECT_EQ(methodLabel(row.method, institution ? &*institution : nullptr, row.person), row.label)
        << row.method << " / " << (row.institution ? row.institution : "-");
  }
}

TEST(Catalogue, MethodsByUseOfferKnownMethods) {
  // Every key offered for each use must resolve through paymentMethod. An unknown use throws
  // UserError.
  for (const char* use : {"expense", "income", "bill", "purchase"}) {
    for (const std::string& key : methodsByUse(use)) EXPECT_NE(paymentMethod(key), nullptr) << use << " " << key;
  }
  EXPECT_EQ(methodsByUse("income"),
            (std::vector<std::string>{"pix", "transferencia", "dinheiro", "carteira", "outro"}));
  EXPECT_THROW(methodsByUse("gift"), UserError);
}

TEST(Catalogue, AutoMethods) {
  // "credito" counts as automatic alongside the two automatic debits, while plain debit, boleto
  // and the empty method do not.
  for (const char* method : {"debito-automatico", "pix-automatico", "credito"}) EXPECT_TRUE(isAutoMethod(method));
  for (const char* method : {"pix", "debito", "boleto", ""}) EXPECT_FALSE(isAutoMethod(method));
}

}  // namespace
}  // namespace lorva
