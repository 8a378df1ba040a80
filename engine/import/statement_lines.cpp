/*
 * The line, word and row helpers the CSV and OFX readers share. addRow is the one place a movement
 * becomes a StatementRow or a noAmount skip. It cleans the description and takes the type from the
 * amount's sign.
 */
#include "engine/import/statement_lines.h"

#include <cmath>

#include "engine/core/money.h"
#include "engine/core/text.h"

namespace lorva::statement {
namespace {

bool isWordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

// The views point into `text`, so the caller must keep it alive. "a\r\n\r\n  \rb" gives "a" and
// "b".
std::vector<std::string_view> nonBlankLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  auto take = [&](size_t end) {
    std::string_view line = text.substr(start, end - start);
    if (line.find_first_not_of(" \t\f\v") != std::string_view::npos) lines.push_back(line);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    take(i);
    // A CRLF counts as one break, not two.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) take(text.size());
  return lines;
}

// Every occurrence is tried, and the next search starts one byte on. Only a–z and 0–9 count as
// word characters, so "saldo2" does not hold the word "saldo".
bool hasWord(std::string_view folded, std::string_view word) {
  for (size_t at = folded.find(word); at != std::string_view::npos; at = folded.find(word, at + 1)) {
    bool startsWord = at == 0 || !isWordChar(folded[at - 1]);
    size_t end = at + word.size();
    if (startsWord && (end == folded.size() || !isWordChar(folded[end]))) return true;
  }
  return false;
}

// Spaces and tabs are skipped only between letters. After the last letter a word character rejects
// the line: "s a l d o anterior" matches, "saldos" does not.
bool isBalanceLine(std::string_view description) {
  std::string folded = foldText(trimText(description));
  static constexpr std::string_view kWord = "saldo";
  size_t i = 0;
  for (size_t k = 0; k < kWord.size(); ++k) {
    if (k > 0)
      while (i < folded.size() && (folded[i] == ' ' || folded[i] == '\t')) ++i;
    if (i >= folded.size() || folded[i] != kWord[k]) return false;
    ++i;
  }
  return i == folded.size() || !isWordChar(folded[i]);
}

// Each byte below 0x20, and 0x7F, becomes a space, tabs and line breaks included. UTF-8 multibyte
// sequences are untouched because all their bytes are 0x80 or above.
std::string cleanDescription(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  out = trimText(out);
  return out.empty() ? "Lançamento" : out;
}

void addRow(ParsedStatement& out, std::string date, std::string_view description, double signedAmount) {
  // A non-finite amount becomes 0 and so counts as noAmount. Rounding comes before the test, so
  // 0.004 rounds to 0.00 and is skipped. The type still comes from the sign of the unrounded
  // value.
  double amount = std::isfinite(signedAmount) ? roundCents(std::fabs(signedAmount)) : 0;
  if (!(amount > 0) || !std::isfinite(amount)) return out.skip(SkipReason::noAmount);
  out.rows.push_back({std::move(date), cleanDescription(description), amount, signedAmount < 0 ? "expense" : "income"});
}

}  // namespace lorva::statement
