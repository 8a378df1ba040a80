// What the CSV and OFX readers share: lines, folded words, balance lines, rows from a signed amount.
// Internal to engine/import. Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/import/statement.h"

namespace lorva::statement {

// The lines of text split at LF, CRLF or a lone CR, blank lines dropped.
std::vector<std::string_view> nonBlankLines(std::string_view text);

// Whether the folded text holds `word` as a whole word (words are runs of a–z and 0–9).
bool hasWord(std::string_view folded, std::string_view word);

// A balance line: the folded, trimmed description starts with the word "saldo", its letters maybe
// spaced out ("S A L D O").
bool isBalanceLine(std::string_view description);

// The description as stored: control characters as spaces, trimmed, "Lançamento" when empty.
std::string cleanDescription(std::string_view text);

// Adds a row for a signed amount (negative = money out), or counts the line as without amount when
// it rounds to zero cents or is not finite.
void addRow(ParsedStatement& out, std::string date, std::string_view description, double signedAmount);

}  // namespace lorva::statement
