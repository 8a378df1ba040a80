#include "engine/reconcile/installment_names.h"

#include "engine/core/text.h"

namespace lorva {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return c >= 'a' && c <= 'z'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

size_t skipSpaces(std::string_view s, size_t p) {
  while (p < s.size() && isSpace(s[p])) ++p;
  return p;
}
size_t skipDigits(std::string_view s, size_t p) {
  size_t start = p;
  while (p < s.size() && isDigit(s[p])) ++p;
  return p - start >= 1 && p - start <= 3 ? p : std::string_view::npos;
}

// The end of "parc[ela][.] a (/|de) b" starting at `at`, or npos.
size_t parcTagEnd(std::string_view s, size_t at) {
  size_t p = at + 4;
  if (s.substr(p, 3) == "ela") p += 3;
  if (p < s.size() && s[p] == '.') ++p;
  p = skipDigits(s, skipSpaces(s, p));
  if (p == std::string_view::npos) return p;
  p = skipSpaces(s, p);
  if (s.substr(p, 1) == "/") {
    p += 1;
  } else if (s.substr(p, 2) == "de") {
    p += 2;
  } else {
    return std::string_view::npos;
  }
  p = skipDigits(s, skipSpaces(s, p));
  if (p == std::string_view::npos || (p < s.size() && (isLetter(s[p]) || isDigit(s[p])))) return std::string_view::npos;
  return p;
}

// Where a trailing "a/b", "(a/b)" or "( a / b )" begins, or npos.
size_t trailingTagStart(std::string_view s) {
  size_t p = s.size();
  auto back = [&](auto pred) {
    while (p > 0 && pred(s[p - 1])) --p;
  };
  back(isSpace);
  if (p > 0 && s[p - 1] == ')') --p;
  back(isSpace);
  size_t end = p;
  back(isDigit);
  if (p == end) return std::string_view::npos;
  back(isSpace);
  if (p == 0 || s[p - 1] != '/') return std::string_view::npos;
  --p;
  back(isSpace);
  end = p;
  back(isDigit);
  if (p == end || (p > 0 && isLetter(s[p - 1]))) return std::string_view::npos;
  back(isSpace);
  if (p > 0 && s[p - 1] == '(') --p;
  return p;
}

}  // namespace

std::string withoutInstallmentTag(std::string_view s) {
  for (size_t at = s.find("parc"); at != std::string_view::npos; at = s.find("parc", at + 1)) {
    if (at > 0 && (isLetter(s[at - 1]) || isDigit(s[at - 1]))) continue;
    size_t end = parcTagEnd(s, at);
    if (end != std::string_view::npos) return trimText(std::string(s.substr(0, at)) + " " + std::string(s.substr(end)));
  }
  size_t start = trailingTagStart(s);
  return trimText(start == std::string_view::npos ? s : s.substr(0, start));
}

std::string purchaseNameKey(std::string_view name) {
  std::string base = withoutInstallmentTag(foldText(name)), key;
  for (size_t i = 0; i < base.size();) {
    bool wordStart = i == 0 || !(isLetter(base[i - 1]) || isDigit(base[i - 1]));
    if (wordStart && base.compare(i, 4, "parc") == 0) {
      while (i < base.size() && (isLetter(base[i]) || isDigit(base[i]))) ++i;
      continue;
    }
    if (isLetter(base[i])) key += base[i];
    ++i;
  }
  return key;
}

}  // namespace lorva
