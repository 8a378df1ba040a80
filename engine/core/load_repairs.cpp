/*
 * Tests folded transaction descriptions for savings wording and applies named one-time repairs to
 * transaction records. wordsOf splits text into ASCII word runs, and hasWord, hasSequence, hasPair
 * and hasPhrase test those runs against fixed word lists. runLoadRepairs walks its repair table in
 * order, skipping names already in the done list, running each remaining repair over every record
 * and then appending its name.
 */
#include "engine/core/load_repairs.h"

#include "engine/core/text.h"

#include <algorithm>
#include <initializer_list>

namespace lorva {
namespace {

using Words = std::vector<std::string_view>;
using Choice = std::initializer_list<std::string_view>;

// Words as JavaScript's ASCII \b sees them: runs of letters, digits and "_".
Words wordsOf(std::string_view text) {
  Words out;
  size_t i = 0;
  // Every byte outside ASCII letters, digits and "_" separates words, so a byte of an accented
  // letter splits a word. Callers pass folded text.
  auto isWordChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  while (i < text.size()) {
    while (i < text.size() && !isWordChar(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && isWordChar(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

bool oneOf(std::string_view w, Choice choice) { return std::find(choice.begin(), choice.end(), w) != choice.end(); }

bool hasWord(const Words& words, Choice choice) {
  return std::any_of(words.begin(), words.end(), [&](auto w) { return oneOf(w, choice); });
}

// A word of `first`, then optionally a word of `optional`, then a word of `last`.
bool hasSequence(const Words& words, Choice first, Choice optional, Choice last) {
  // Needs two words from i. Example: "para a reserva" matches para, then the optional a, then
  // reserva.
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (!oneOf(words[i], first)) continue;
    if (oneOf(words[i + 1], last)) return true;
    if (optional.size() && oneOf(words[i + 1], optional) && i + 2 < words.size() && oneOf(words[i + 2], last))
      return true;
  }
  return false;
}

// An empty optional list means the two words must be adjacent.
bool hasPair(const Words& words, Choice first, Choice second) { return hasSequence(words, first, {}, second); }

bool hasPhrase(const Words& words, Choice phrase) {
  if (words.size() < phrase.size()) return false;
  for (size_t i = 0; i + phrase.size() <= words.size(); ++i) {
    // Compares the phrase against each window of consecutive words.
    if (std::equal(phrase.begin(), phrase.end(), words.begin() + static_cast<long>(i))) return true;
  }
  return false;
}

// A raw substring test, so it matches inside longer words such as "cofrinhos".
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool mentionsSavingsDestination(const Words& words) {
  return hasSequence(words, {"para", "da", "na"}, {"a"}, {"reserva", "poupanca"});
}

bool reserveSubstringRepair(json::object& tx) {
  // Only records without externalId that are marked reserve and not already notReserve qualify.
  if (json::hasText(tx, "externalId") || !json::isTrue(tx, "reserve") || json::isTrue(tx, "notReserve")) return false;
  std::string folded = foldText(json::getString(tx, "description"));
  // Example: "pix para reserva" names a savings destination, but pix makes isReserveText false, so
  // the reserve flag is swapped for notReserve.
  if (!mentionsSavingsDestination(wordsOf(folded)) || isReserveText(folded)) return false;
  json::removeMember(tx, "reserve");
  tx["notReserve"] = true;
  return true;
}

bool incomeCategoryRepair(json::object& tx) {
  // Only income records with a non-empty externalId and a categoryId member lose that member.
  if (json::getString(tx, "type") != "income" || !json::hasText(tx, "externalId") || !tx.contains("categoryId"))
    return false;
  json::removeMember(tx, "categoryId");
  return true;
}

}  // namespace

bool isReserveText(std::string_view folded) {
  Words words = wordsOf(folded);
  // Investment and crypto phrases are checked before the excluding words, so "compra de btc via
  // pix" is still savings even though it contains pix.
  if (hasSequence(words, {"investimento"}, {"em"}, {"cdb", "rdb", "lci", "lca", "tesouro"})) return true;
  for (size_t i = 0; i + 2 < words.size(); ++i) {
    bool buy = words[i] == "compra", sell = words[i] == "venda";
    if ((!buy && !sell) || words[i + 1] != "de") continue;
    std::string_view what = words[i + 2];
    // Only a purchase of cdb, rdb, lci or lca counts; "venda de cdb" does not. Crypto counts
    // either way, and any word starting with "cripto" matches.
    if (buy && oneOf(what, {"cdb", "rdb", "lci", "lca"})) return true;
    if (oneOf(what, {"bitcoin", "btc", "ethereum"}) || what.substr(0, 6) == "cripto") return true;
  }
  // These words veto the savings vocabulary below. "boleto" and "rendimento" are substring tests,
  // so "rendimentos" vetoes too.
  if (hasWord(words, {"pix", "ted", "doc", "compra"}) || contains(folded, "boleto") || contains(folded, "rendimento"))
    return false;
  return hasPair(words, {"dinheiro"}, {"retirado", "reservado", "guardado", "resgatado"}) ||
         hasWord(words, {"resgate", "aplicacao", "poupanca"}) || hasPair(words, {"aplicado"}, {"em", "no", "na"}) ||
         contains(folded, "cofrinho") || contains(folded, "caixinha") || contains(folded, "porquinho") ||
         hasPhrase(words, {"guardar", "dinheiro"}) || hasPhrase(words, {"reserva", "programada"}) ||
         hasPhrase(words, {"reserva", "de", "emergencia"}) ||
         hasPair(words, {"investimento"}, {"resgatado", "aplicado", "realizado"}) || mentionsSavingsDestination(words);
}

std::vector<std::string> runLoadRepairs(json::array& transactions, std::vector<std::string> done) {
  struct Repair {
    const char* name;
    bool (*apply)(json::object&);
  };
  static const Repair repairs[] = {{"reserve-substring", reserveSubstringRepair},
                                   {"income-category", incomeCategoryRepair}};
  for (const auto& repair : repairs) {
    // A name already in done is skipped, so each repair runs once per document.
    if (std::find(done.begin(), done.end(), repair.name) != done.end()) continue;
    for (auto& tx : transactions) {
      // Entries that are not objects are passed over.
      if (tx.is_object()) repair.apply(tx.get_object());
    }
    // The name is recorded even when no record changed.
    done.emplace_back(repair.name);
  }
  return done;
}

}  // namespace lorva
