// Reading card matters out of free text: which banks a statement line names, whether an account
// movement reads as paying a card invoice, and which Open Finance card a card-invoice bill stands for.
// Pure functions of their arguments; the compiled patterns are immutable and safe from any thread.
// A CardForBill holds pointers into the document it was built from: keep that document alive and
// unchanged while using it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

// The text folded, every run of characters other than a–z and 0–9 turned into one space, padded with
// one space at each end: " pgto fatura nubank ". Whole words then match as " word ".
std::string wordsPadded(std::string_view text);

// The keys of the catalogue banks (never "generic") whose name or alias occurs in text as whole words,
// in catalogue order.
std::vector<std::string> banksMentioned(std::string_view text);

// Whether an expense's description reads as paying a card invoice ("PGTO FATURA", "Pagamento cartão
// de crédito", "PAG CARTAO NUBANK" …). Incomes never do; a payment "do cartão" that mentions a debit
// card ("deb…") does not.
bool isCardPaymentText(const json::value& transaction);

// Which linked card (an institution of kind "card" with an `externalId`) a card-invoice bill (category
// "c-fatura") stands for: the bill's institution when it is such a card; else, when the bill's name
// names banks, the first linked card of one of them; else a "generic" linked card whose own words all
// occur in the name; else, when the bill's institution has a catalogue brand and the name says nothing
// more, the first linked card of that brand.
class CardForBill {
 public:
  explicit CardForBill(const json::value& document);
  // It keeps pointers into the document: a temporary one would die first.
  explicit CardForBill(json::value&& document) = delete;
  // The card record, or nullptr (also for a bill that is not an object).
  const json::object* operator()(const json::object& bill) const;
  const json::object* operator()(const json::value& bill) const;

 private:
  struct Linked {
    const json::object* card;
    std::string brand;
    std::vector<std::string> words;  // generic cards: significant words of their name
  };
  const json::value& document_;
  std::vector<Linked> linked_;
};

}  // namespace lorva
