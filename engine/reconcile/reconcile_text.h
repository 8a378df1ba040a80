// Word tools the reconciliation rules share: statement descriptions folded once, split into words, and
// the words that never tell two payments apart (bank names). Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

// The folded description of a transaction ("" when it has none).
std::string foldedDescription(const json::object& tx);
// The folded text cut at every character that is not a–z or 0–9, empty pieces left out.
std::vector<std::string> textPieces(std::string_view folded);
// Whether `word` stands in the folded text as a whole word (between non-alphanumerics).
bool hasWholeWord(std::string_view folded, std::string_view word);
// Whether a piece of the folded text starts with `prefix` (a word start).
bool hasWordStart(std::string_view folded, std::string_view prefix);
// Whether the piece is made of digits only / holds a digit.
bool allDigits(std::string_view piece);
bool hasDigit(std::string_view piece);
// The words of at least `minLength` characters of every bank name in the catalogue (folded).
const std::unordered_set<std::string>& bankNameWords(size_t minLength);
// The words of one catalogue bank's name (folded, longer than 2 characters); none for the generic bank.
std::unordered_set<std::string> bankWordsOf(std::string_view bankKey);

}  // namespace lorva
