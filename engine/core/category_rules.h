// Category suggestions for new movements: the household's own history first (what the same
// description was categorised as before), then a fixed, ordered table of keyword rules for common
// Brazilian merchants, services and words. Pure functions of their arguments; the compiled table is
// immutable and safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

// The rule table in matching order, each {pattern, categoryId}; patterns are JavaScript-style regular
// expressions tested ignoring case. The first matching rule decides, even when its category was deleted.
const json::array& categoryRules();

// The words of a description: folded, every character other than a–z, 0–9 and space turned into a
// space, split at spaces, empty pieces dropped.
std::vector<std::string> descriptionWords(std::string_view text);

struct CategorySuggestion {
  std::string categoryId;
  std::string source;  // "history" or "rule"
};

// The category proposed while a description is typed: the most frequent category of earlier expense
// transactions, bills and purchases with the same words (ties: the first seen); else, for a first word
// of 3+ characters, the most frequent category among entries with that first word when it occurs at
// least twice; else the first rule matching the words, when its category exists in the document.
// Entries whose category is missing or deleted are not history. Nothing for a text without words.
std::optional<CategorySuggestion> suggestCategory(std::string_view text, const json::value& document);

// The category of the first rule matching the words of text, when that category exists in categories;
// nothing otherwise (also when the first matching rule's category was deleted).
std::optional<std::string> categoryByRule(std::string_view text, const json::array& categories);

// The category of a movement brought by the bank connection: that of the first transaction with exactly
// this description and a category; else the first rule matching "{description} {aggregatorCategory}"
// (raw text, case ignored, accents kept) when its category exists; else nothing.
std::optional<std::string> categoryForImported(std::string_view description, std::string_view aggregatorCategory,
                                               const json::value& document);

}  // namespace lorva
