/*
 * Finds which bank brand keys a free text names. The text is folded and cut down to space-padded
 * words, and a brand matches when any of its words, including multi-word aliases, appears there
 * between spaces. Each brand is reported at most once, in table order, and only keys from the
 * table can come out.
 */
#include "engine/plan/bank_mentions_standin.h"

#include "engine/core/text.h"

namespace lorva {
namespace {

// A multi-word alias matches only because wordsPadded collapses every run of separators into one
// space, so the alias must hold single spaces.
struct Brand {
  const char* key;
  std::vector<const char*> words;  // the key's own words and the aliases, already folded
};

// The table is built on the first call; the language runs that static initialization only once,
// even when several threads call at the same time.
const std::vector<Brand>& brands() {
  static const std::vector<Brand> table = {
      {"nubank", {"nubank", "nu pagamentos", "nu pagamento"}},
      {"bb", {"banco do brasil", "bb", "ourocard"}},
      {"itau", {"itau", "itaucard", "itau unibanco"}},
      {"inter", {"inter", "intermedium", "banco inter"}},
      {"c6", {"c6", "c6 bank"}},
      {"bradesco", {"bradesco", "bradescard"}},
      {"santander", {"santander"}},
      {"caixa", {"caixa"}},
      {"mercadopago", {"mercado pago", "mercadopago"}},
      {"xp", {"xp"}},
      {"btg", {"btg"}},
      {"pan", {"pan"}},
      {"bv", {"bv"}},
      {"bmg", {"bmg"}},
      {"will", {"will"}},
      {"original", {"original"}},
      {"picpay", {"picpay"}},
      {"neon", {"neon"}},
      {"next", {"next"}},
      {"sicoob", {"sicoob"}},
      {"sicredi", {"sicredi"}},
  };
  return table;
}

// The folded text with every run of characters other than a-z and 0-9 as one space, padded with spaces.
std::string wordsPadded(std::string_view text) {
  std::string folded = foldText(text);
  // Example: a folded "fatura c6-bank." becomes " fatura c6 bank ", so both "c6" and "c6 bank" can
  // match.
  std::string out = " ";
  for (char c : folded) {
    bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (word) {
      out += c;
    } else if (out.back() != ' ') {
      out += ' ';
    }
  }
  // The closing space lets the last word match as " word ".
  if (out.back() != ' ') out += ' ';
  return out;
}

}  // namespace

std::vector<std::string> brandsNamedIn(std::string_view text) {
  std::string padded = wordsPadded(text);
  std::vector<std::string> out;
  for (const Brand& b : brands()) {
    for (const char* w : b.words) {
      // The spaces on both sides make this a whole-word match: " pan " is not found in " panel ".
      if (padded.find(" " + std::string(w) + " ") != std::string::npos) {
        out.emplace_back(b.key);
        break;
      }
    }
  }
  return out;
}

}  // namespace lorva
