/*
 * Picks the reader for an exported statement and recognises one card-invoice CSV layout.
 * parseStatement routes to the OFX reader when isOfxStatement holds, judged by the file name or an
 * "<ofx>" tag anywhere in the text, and otherwise to the CSV reader. isCardInvoiceCsv reads only
 * the start of the text.
 */
#include "engine/import/statement.h"

#include <cctype>

namespace lorva {
namespace {

// Checks the last four bytes: a literal dot, then o, f and x in any case. A name shorter than four
// bytes gives false. "EXTRATO.OFX" gives true.
bool endsWithOfx(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view tail = name.substr(name.size() - 4);
  return tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 'o' &&
         std::tolower(static_cast<unsigned char>(tail[2])) == 'f' &&
         std::tolower(static_cast<unsigned char>(tail[3])) == 'x';
}

// Only the text side is lowered, so the needle must already be lowercase. The cast to unsigned
// char keeps std::tolower defined for bytes above 0x7F.
bool containsNoCase(std::string_view text, std::string_view lowerNeedle) {
  if (lowerNeedle.size() > text.size()) return false;
  for (size_t i = 0; i + lowerNeedle.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < lowerNeedle.size() && std::tolower(static_cast<unsigned char>(text[i + k])) == lowerNeedle[k]) ++k;
    if (k == lowerNeedle.size()) return true;
  }
  return false;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

// The name alone is enough, even when the text has no tag.
bool isOfxStatement(std::string_view fileName, std::string_view text) {
  return endsWithOfx(fileName) || containsNoCase(text, "<ofx>");
}

ParsedStatement parseStatement(std::string_view fileName, std::string_view text) {
  return isOfxStatement(fileName, text) ? parseOfxStatement(text) : parseCsvStatement(text);
}

// A ".ofx" name rules the layout out whatever the text says. Only a UTF-8 byte-order mark is
// stripped.
bool isCardInvoiceCsv(std::string_view fileName, std::string_view text) {
  if (endsWithOfx(fileName)) return false;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && isBlank(text[i])) ++i;
  };
  // Advances `i` while it matches. On a mismatch `i` is left mid-word, but every caller returns
  // false at once.
  auto word = [&](std::string_view w) {
    for (char c : w) {
      if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != c) return false;
      ++i;
    }
    return true;
  };
  skipBlanks();
  // White space before "date" may include line breaks; between cells only spaces and tabs are
  // allowed.
  if (!word("date")) return false;
  for (std::string_view next : {"title", "amount"}) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size() || text[i] != ',') return false;
    ++i;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (!word(next)) return false;
  }
  // The header ends there: "amount" must not be the start of a longer cell name.
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // "Date , Title,Amount\r\n" gives true, and so does "date,title,amount,extra".
  // "date,title,amountBRL" gives false.
  return i == text.size() || text[i] == '\r' || text[i] == '\n' || text[i] == ',';
}

}  // namespace lorva
