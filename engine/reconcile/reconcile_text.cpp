/*
 * Splits, searches and filters folded statement text: a piece is a maximal run of lower-case a–z
 * and 0–9, so any other byte, upper case included, cuts a word, and the word checks need a
 * non-alphanumeric or the text's end on each side of a match.
 */
#include "engine/reconcile/reconcile_text.h"

#include <map>
#include <mutex>

#include "engine/core/banks.h"
#include "engine/core/text.h"

namespace lorva {
namespace {

bool alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string foldedDescription(const json::object& tx) { return foldText(json::getText(tx, "description")); }

std::vector<std::string> textPieces(std::string_view folded) {
  std::vector<std::string> out;
  std::string piece;
  for (char c : folded) {
    if (alnum(c)) {
      piece += c;
    } else if (!piece.empty()) {
      out.push_back(std::move(piece));
      piece.clear();
    }
  }
  if (!piece.empty()) out.push_back(std::move(piece));
  return out;
}

bool hasWholeWord(std::string_view folded, std::string_view word) {
  // Each occurrence is tried from one past the previous start: in "pixpix pix" the word "pix"
  // fails twice, then matches at the end.
  for (size_t at = folded.find(word); at != std::string_view::npos; at = folded.find(word, at + 1)) {
    bool startOk = at == 0 || !alnum(folded[at - 1]);
    size_t end = at + word.size();
    bool endOk = end >= folded.size() || !alnum(folded[end]);
    if (startOk && endOk) return true;
  }
  return false;
}

bool hasWordStart(std::string_view folded, std::string_view prefix) {
  for (size_t at = folded.find(prefix); at != std::string_view::npos; at = folded.find(prefix, at + 1))
    if (at == 0 || !alnum(folded[at - 1])) return true;
  return false;
}

bool allDigits(std::string_view piece) {
  for (char c : piece)
    if (c < '0' || c > '9') return false;
  // An empty piece is not all digits.
  return !piece.empty();
}

bool hasDigit(std::string_view piece) {
  for (char c : piece)
    if (c >= '0' && c <= '9') return true;
  return false;
}

// Each set is built once per minLength under the mutex and kept for the program's life; map nodes
// do not move, so the returned reference stays valid.
const std::unordered_set<std::string>& bankNameWords(size_t minLength) {
  static std::mutex mutex;
  static std::map<size_t, std::unordered_set<std::string>> cache;
  std::lock_guard lock(mutex);
  auto [it, fresh] = cache.try_emplace(minLength);
  if (fresh)
    for (const json::value& bank : bankCatalogue())
      for (std::string& w : textPieces(foldText(json::getText(bank, "name"))))
        if (w.size() >= minLength) it->second.insert(std::move(w));
  return it->second;
}

std::unordered_set<std::string> bankWordsOf(std::string_view bankKey) {
  std::unordered_set<std::string> out;
  // A key that isCatalogueBank rejects gives an empty set.
  if (!isCatalogueBank(bankKey)) return out;
  for (std::string& w : textPieces(foldText(json::getText(bankOf(bankKey), "name"))))
    if (w.size() > 2) out.insert(std::move(w));
  return out;
}

}  // namespace lorva
