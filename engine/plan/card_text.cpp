/*
 * Matches cards and banks in free text. wordsPadded reduces text to space-separated words with a
 * space at each end, so searching for a padded phrase only hits whole words. banksMentioned runs
 * each catalogue bank's padded name and aliases against that text. isCardPaymentText tests folded
 * descriptions against regexes, with a bank mention as the last test. CardForBill collects a
 * document's linked cards with their brand and name words once, then resolves each card-invoice
 * bill through a fixed series of tests that stops at the first answer.
 */
#include "engine/plan/card_text.h"

#include <algorithm>
#include <set>

#include "engine/core/banks.h"
#include "engine/core/category_rules.h"
#include "engine/core/find_record.h"
#include "engine/core/js_regex.h"
#include "engine/core/text.h"

namespace lorva {
namespace {

// Only a–z and 0–9 count as word characters. Any other byte, including any uppercase or non-ASCII
// byte that foldText leaves, separates words.
bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Each bank's name and aliases as padded phrases, built once.
const std::vector<std::pair<std::string, std::vector<std::string>>>& bankPhrases() {
  // The static local is built on the first call and reused afterwards. "generic" is left out, so
  // it can never be reported as mentioned.
  static const auto phrases = [] {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const json::value& bank : bankCatalogue()) {
      std::string key(json::getText(bank, "key"));
      if (key == "generic") continue;
      std::vector<std::string> names{wordsPadded(json::getText(bank, "name"))};
      for (const std::string& alias : bankAliases(key)) names.push_back(wordsPadded(alias));
      out.emplace_back(key, std::move(names));
    }
    return out;
  }();
  return phrases;
}

// Each run of whitespace becomes one space, so the single spaces in the patterns below also match
// descriptions with irregular spacing.
std::string collapseSpaces(std::string_view text) {
  std::string out;
  bool inSpace = false;
  for (char c : text) {
    bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    if (space) {
      if (!inSpace) out += ' ';
      inSpace = true;
    } else {
      out += c;
      inSpace = false;
    }
  }
  return out;
}

// These words describe a card rather than name it. A generic card's words that are in this set are
// ignored when its words are matched against a bill name.
const std::set<std::string, std::less<>>& cardWords() {
  static const std::set<std::string, std::less<>> words = {"cartao", "credito", "de",    "do",     "da",
                                                           "fatura", "card",    "visa",  "master", "mastercard",
                                                           "elo",    "amex",    "black", "gold",   "platinum"};
  return words;
}

// These words do not tell one bill from another. Together with the card words and the brand's
// words, they decide whether a bill name adds nothing beyond its brand.
const std::set<std::string, std::less<>>& genericWords() {
  static const std::set<std::string, std::less<>> words = {
      "mensal",  "principal",     "conta",    "pagamento", "meu",    "minha",    "pessoal",   "titular", "adicional",
      "virtual", "internacional", "nacional", "debito",    "banco",  "infinite", "signature", "nanquim", "ultravioleta",
      "grafite", "final",         "pf",       "pj",        "fisica", "juridica", "empresa"};
  return words;
}

bool allDigits(std::string_view w) {
  return std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string wordsPadded(std::string_view text) {
  std::string folded = foldText(text);
  std::string out = " ";
  // Because out starts with a space, leading separators add nothing, and empty text yields " ".
  for (char c : folded) {
    if (isAlnum(c)) out += c;
    else if (out.back() != ' ') out += ' ';
  }
  if (out.back() != ' ') out += ' ';
  return out;
}

std::vector<std::string> banksMentioned(std::string_view text) {
  std::string padded = wordsPadded(text);
  std::vector<std::string> keys;
  // A bank is reported once as soon as any one of its phrases is found.
  for (const auto& [key, names] : bankPhrases()) {
    bool named = std::any_of(names.begin(), names.end(),
                             [&](const std::string& n) { return padded.find(n) != std::string::npos; });
    if (named) keys.push_back(key);
  }
  return keys;
}

bool isCardPaymentText(const json::value& transaction) {
  if (json::getText(transaction, "type") != "expense") return false;
  static const JsRegex invoicePayment(
      R"(pagamento (de |da |do )?fatura\b|\bp(a?g)?to\.? ?(de |da |do )?(fat(ura)?\b|cart(ao)?( de)? credito)|pag\.? ?fat(ura)?\b|fatura (do |de )?cart(ao|oes)?\b|pagamento (do |de )?cartao|pag(to)? cartao credito|liquidacao (de )?fatura)",
      true);
  static const JsRegex cardPayment(R"(\bp(a?g)?to\.? ?(do |de )?cartao\b)", true);
  static const JsRegex debitWord(R"(\bdeb)", true);
  static const JsRegex creditBrand(R"(\b(ourocard|visa|master|mastercard|elo|amex|hipercard|diners|credito)\b)", true);
  std::string_view description = json::getText(transaction, "description");
  std::string text = collapseSpaces(foldText(description));
  // Full invoice-payment wording decides at once. A looser "pgto cartao" match also needs a credit
  // brand or a bank name after it.
  if (invoicePayment.test(text)) return true;
  auto match = cardPayment.search(text);
  if (!match) return false;
  // Only the text from the match onward is searched for "deb", so "deb" before the match does not
  // reject the line.
  std::string_view rest = std::string_view(text).substr(match->begin);
  // A debit card ("pgto cartao debito") pays a purchase, not an invoice.
  if (debitWord.test(rest)) return false;
  // Bank names are searched in the whole original description, not just in the text after the
  // match.
  return creditBrand.test(rest) || !banksMentioned(description).empty();
}

CardForBill::CardForBill(const json::value& document) : document_(document) {
  for (const json::value& inst : json::getArray(document, "institutions")) {
    // Only cards with an externalId are kept, so a manual card is never the answer.
    if (!inst.is_object() || json::getText(inst, "kind") != "card" || !json::hasText(inst, "externalId")) continue;
    // A card without a known brand is named by its own words, like a "generic" one.
    std::string brand(json::getText(inst, "brand"));
    Linked linked{&inst.get_object(), isCatalogueBank(brand) ? brand : "generic", {}};
    std::string source;
    if (linked.brand == "generic") {
      std::string_view name = json::getText(inst, "name");
      // The part of the name before "·" names the card; the rest usually says "cartão".
      size_t dot = name.find("\xC2\xB7");
      // When there is no dot, npos keeps the whole name.
      source = name.substr(0, dot);
    } else {
      source = json::getText(bankOf(linked.brand), "name");
    }
    for (std::string& w : descriptionWords(source)) {
      // Single-character words are dropped because they are too weak to identify a card.
      if (w.size() > 1) linked.words.push_back(std::move(w));
    }
    linked_.push_back(std::move(linked));
  }
}

const json::object* CardForBill::operator()(const json::value& bill) const {
  return bill.is_object() ? (*this)(bill.get_object()) : nullptr;
}

const json::object* CardForBill::operator()(const json::object& bill) const {
  // The answer is nullptr at once when the document has no linked card or the bill is not a card
  // invoice.
  if (linked_.empty() || json::getText(bill, "categoryId") != "c-fatura") return nullptr;
  // First test: the bill's own institution is one of the linked cards.
  const json::object* institution = findRecord(document_, "institutions", json::getText(bill, "institutionId"));
  if (institution) {
    for (const Linked& l : linked_) {
      if (l.card == institution) return l.card;
    }
  }
  std::string_view name = json::getText(bill, "name");
  std::vector<std::string> banks = banksMentioned(name);
  // Second test: once the name names any bank, the brands alone decide, and the answer is nullptr
  // if no linked card has one of those brands. The tests after this one are not tried.
  if (!banks.empty()) {
    for (const Linked& l : linked_) {
      if (std::find(banks.begin(), banks.end(), l.brand) != banks.end()) return l.card;
    }
    return nullptr;
  }
  std::vector<std::string> nameWords = descriptionWords(name);
  auto inName = [&](const std::string& w) {
    return std::find(nameWords.begin(), nameWords.end(), w) != nameWords.end();
  };
  // Third test: the first generic card, in document order, whose words outside cardWords all
  // appear in the name. A card left with no such words is skipped.
  for (const Linked& l : linked_) {
    if (l.brand != "generic") continue;
    std::vector<std::string> own;
    for (const std::string& w : l.words) {
      if (!cardWords().count(w)) own.push_back(w);
    }
    if (!own.empty() && std::all_of(own.begin(), own.end(), inName)) return l.card;
  }
  // The last test needs an institution, and that institution is not a linked card, because the
  // first test would already have returned it.
  if (!institution) return nullptr;
  std::string brand(json::getText(*institution, "brand"));
  if (brand.empty() || brand == "generic" || !isCatalogueBank(brand)) return nullptr;
  std::set<std::string, std::less<>> brandWords{brand};
  for (std::string& w : descriptionWords(json::getText(bankOf(brand), "name"))) brandWords.insert(std::move(w));
  for (const std::string& alias : bankAliases(brand)) {
    for (std::string& w : descriptionWords(alias)) brandWords.insert(std::move(w));
  }
  // A significant word has at least two characters, is not all digits, and is not a card, generic
  // or brand word. With such words the name may stand for something else: "Fatura cartao 1234"
  // passes, while "Fatura academia" returns nullptr.
  bool significant = std::any_of(nameWords.begin(), nameWords.end(), [&](const std::string& w) {
    return w.size() >= 2 && !allDigits(w) && !cardWords().count(w) && !genericWords().count(w) && !brandWords.count(w);
  });
  if (significant) return nullptr;
  for (const Linked& l : linked_) {
    if (l.brand == brand) return l.card;
  }
  return nullptr;
}

}  // namespace lorva
