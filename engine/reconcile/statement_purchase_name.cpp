#include "engine/reconcile/statement_purchase_name.h"

#include <vector>

#include "engine/core/text.h"

namespace lorva {
namespace {

std::vector<std::string_view> starParts(std::string_view text) {
  std::vector<std::string_view> parts;
  for (size_t from = 0;;) {
    size_t star = text.find('*', from);
    parts.push_back(text.substr(from, star == std::string_view::npos ? std::string_view::npos : star - from));
    if (star == std::string_view::npos) return parts;
    from = star + 1;
  }
}

// Latin-1 letters in UTF-8 are 0xC3 followed by 0x80–0x9E (upper) or 0xA0–0xBE (lower); 0x97 and 0xB7
// are the signs × and ÷.
bool latinUpper(unsigned char lead, unsigned char next) {
  return lead == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97;
}
bool latinLower(unsigned char lead, unsigned char next) {
  return lead == 0xC3 && next >= 0xA0 && next <= 0xBE && next != 0xB7;
}

// Lower case, then the first letter of each space-separated word upper case; runs of white space
// become one space and none is left at either end.
std::string wordsCapitalised(std::string_view text) {
  std::string out;
  bool wordStart = true;
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      wordStart = true;
      continue;
    }
    if (wordStart && !out.empty()) out += ' ';
    if (i + 1 < text.size() && c == 0xC3) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (wordStart && latinLower(c, next)) next -= 0x20;
      if (!wordStart && latinUpper(c, next)) next += 0x20;
      out += static_cast<char>(c);
      out += static_cast<char>(next);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(wordStart ? (c >= 'a' && c <= 'z' ? c - 32 : c) : (c >= 'A' && c <= 'Z' ? c + 32 : c));
    } else {
      out += static_cast<char>(c);
    }
    wordStart = false;
  }
  return out;
}

}  // namespace

std::string statementPurchaseName(std::string_view baseName) {
  std::vector<std::string_view> parts = starParts(baseName);
  if (parts.size() >= 2 && foldText(trimText(parts[0])) == foldText(trimText(parts[1])))
    return wordsCapitalised(parts[0]);
  std::string joined;
  for (std::string_view part : parts) (joined += part) += ' ';
  return wordsCapitalised(joined);
}

}  // namespace lorva
