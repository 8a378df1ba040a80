// Card matters read from text: bank mentions, card-invoice payments, the linked card of a bill.
#include <gtest/gtest.h>

#include "engine/plan/card_text.h"

namespace lorva {
namespace {

// Accents and case are folded (Itaú gives itau) and words are matched whole, so "interno" gives no
// "inter". The order of results does not follow the text: "Inter e Nubank" yields nubank first.
// Empty or unrecognised text gives an empty list.
TEST(CardText, BanksMentioned) {
  struct Row {
    const char* text;
    std::vector<std::string> banks;
  };
  const Row rows[] = {
      {"PGTO FATURA NU PAGAMENTOS SA", {"nubank"}},
      {"Pagamento Itaú Unibanco", {"itau"}},
      {"Banco do Brasil / Ourocard", {"bb"}},
      {"C6 Bank", {"c6"}},
      {"Inter e Nubank", {"nubank", "inter"}},
      {"interno", {}},
      {"panela", {}},
      {"Outro / personalizado", {}},
      {"", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(banksMentioned(row.text), row.banks) << row.text;
  // The text is lowercased, accents are stripped, and hyphens, punctuation and runs of spaces
  // become single spaces, with one space added at each end.
  EXPECT_EQ(wordsPadded("Pão-de  Açúcar!"), " pao de acucar ");
}

// Only expenses count, and abbreviations such as PGTO, PAG and FAT are understood. A "cartao"
// payment counts when it also names credit, a card network or a bank, but not for debit or alone.
// "Faturamento" fails because words are matched whole.
TEST(CardText, CardPaymentTexts) {
  struct Row {
    const char* type;
    const char* description;
    bool payment;
  };
  const Row rows[] = {
      {"expense", "PAGAMENTO DE FATURA", true},
      {"expense", "Pgto fatura", true},
      {"expense", "PAG FAT", true},
      {"expense", "pagto. cartao de credito", true},
      {"expense", "Fatura do cartão", true},
      {"expense", "Liquidação de fatura", true},
      {"expense", "PGTO  CARTAO   VISA", true},
      {"expense", "Pgto cartao Nubank", true},
      {"expense", "Pgto cartao debito visa", false},
      {"expense", "Pgto cartao", false},
      {"expense", "Compra cartao visa", false},
      {"income", "PAGAMENTO DE FATURA", false},
      {"expense", "Faturamento", false},
  };
  for (const Row& row : rows) {
    // The transaction carries only type and description, the two fields the check reads.
    json::value tx = json::object{{"type", row.type}, {"description", row.description}};
    EXPECT_EQ(isCardPaymentText(tx), row.payment) << row.description;
  }
}

TEST(CardText, CardForBill) {
  json::value doc = json::parse(R"({"institutions": [
      {"id": "acc", "kind": "bank", "brand": "nubank", "name": "Conta Nubank"},
      {"id": "nu", "kind": "card", "brand": "nubank", "name": "Nubank", "externalId": "x1"},
      {"id": "manual", "kind": "card", "brand": "itau", "name": "Itaú manual"},
      {"id": "itau", "kind": "card", "brand": "itau", "name": "Itaucard", "externalId": "x2"},
      {"id": "gen", "kind": "card", "brand": "generic", "name": "Porto Bank · cartão Platinum", "externalId": "x3"},
      {"id": "sicredi", "kind": "bank", "brand": "sicredi", "name": "Sicredi"}
    ]})");
  // Built once from the document and called per bill. It returns a pointer into the document's
  // card object, or nullptr.
  CardForBill cardForBill(doc);
  struct Row {
    const char* bill;
    const char* card;  // id, or "" for none
  };
  // Only category c-fatura qualifies, and an institutionId naming a card wins even over a name
  // mentioning another bank. A manual card resolves to the linked card of its brand. A
  // bank-account id resolves only for some names, and a generic card matches on its full name
  // ("Porto Bank", not "Porto").
  const Row rows[] = {
      {R"({"categoryId": "c-fatura", "name": "Qualquer", "institutionId": "itau"})", "itau"},
      {R"({"categoryId": "c-fatura", "name": "Fatura Nubank"})", "nu"},
      {R"({"categoryId": "c-fatura", "name": "Fatura Itaú", "institutionId": "nu"})", "nu"},
      {R"({"categoryId": "c-fatura", "name": "Fatura Sicredi"})", ""},
      {R"({"categoryId": "c-fatura", "name": "Cartão Porto Bank"})", "gen"},
      {R"({"categoryId": "c-fatura", "name": "Cartão Porto"})", ""},
      {R"({"categoryId": "c-fatura", "name": "Fatura do cartão mensal", "institutionId": "acc"})", "nu"},
      {R"({"categoryId": "c-fatura", "name": "Fatura viagem", "institutionId": "acc"})", ""},
      {R"({"categoryId": "c-fatura", "name": "Fatura 2025", "institutionId": "acc"})", "nu"},
      {R"({"categoryId": "c-fatura", "name": "Fatura", "institutionId": "manual"})", "itau"},
      {R"({"categoryId": "c-moradia", "name": "Fatura Nubank"})", ""},
  };
  for (const Row& row : rows) {
    const json::object* card = cardForBill(json::parse(row.bill));
    EXPECT_EQ(card ? std::string(json::getText(*card, "id")) : "", row.card) << row.bill;
  }
  const json::value noCards = json::parse(R"({"institutions": []})");
  // With no institutions, a bill that would otherwise match resolves to nullptr.
  EXPECT_EQ(CardForBill(noCards)(json::parse(R"({"categoryId": "c-fatura", "name": "Fatura Nubank"})")), nullptr);
}

}  // namespace
}  // namespace lorva
