// A hand scanner for the tag patterns, equivalent to the JavaScript expressions
//   /\(\s*0?(\d{1,2})\s*\/\s*0?(\d{1,2})\s*\)\s*$/   tried first, then
//   /\s*\(?\b0?(\d{1,2})\s*\/\s*0?(\d{1,2})\)?\s*$|\s*\bparc(?:ela)?\.?\s*0?(\d{1,2})\s*(?:\/|de)\s*0?(\d{1,2})\b/i
// where the leftmost match wins. "0?(\d{1,2})" always takes a whole run of digits (the characters around
// it are never digits), so a number is a run of one or two digits, or three beginning with 0.
#include "engine/plan/installment_tag.h"

#include <cctype>
#include <string>

namespace lorva {
namespace {

using Text = std::string_view;
constexpr size_t npos = std::string_view::npos;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordChar(char c) { return isDigit(c) || std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The length of the white space (JavaScript's \s, ASCII and the no-break space) ending at `end`, or 0.
size_t spaceEndingAt(Text s, size_t end) {
  if (end >= 1 && std::string_view(" \t\n\v\f\r").find(s[end - 1]) != npos) return 1;
  if (end >= 2 && s.substr(end - 2, 2) == "\xC2\xA0") return 2;
  return 0;
}
size_t spaceStartingAt(Text s, size_t pos) {
  if (pos < s.size() && std::string_view(" \t\n\v\f\r").find(s[pos]) != npos) return 1;
  if (s.substr(pos, 2) == "\xC2\xA0") return 2;
  return 0;
}
size_t skipSpaceBack(Text s, size_t end) {
  while (size_t n = spaceEndingAt(s, end)) end -= n;
  return end;
}
size_t skipSpace(Text s, size_t pos) {
  while (size_t n = spaceStartingAt(s, pos)) pos += n;
  return pos;
}

bool validRun(Text run) { return run.size() == 1 || run.size() == 2 || (run.size() == 3 && run[0] == '0'); }
int runValue(Text run) {
  int v = 0;
  for (char c : run) v = v * 10 + (c - '0');
  return v;
}

// The number whose digits end at `end`; its first digit's position in `start`.
bool numberEndingAt(Text s, size_t end, size_t& start, int& value) {
  start = end;
  while (start > 0 && isDigit(s[start - 1])) --start;
  Text run = s.substr(start, end - start);
  if (!validRun(run)) return false;
  value = runValue(run);
  return true;
}
// The number whose digits start at `pos`; the position after it in `end`.
bool numberStartingAt(Text s, size_t pos, size_t& end, int& value) {
  end = pos;
  while (end < s.size() && isDigit(s[end])) ++end;
  Text run = s.substr(pos, end - pos);
  if (!validRun(run)) return false;
  value = runValue(run);
  return true;
}

struct Match {
  size_t start = 0, end = npos;  // npos: the tag runs to the end of the text
  InstallmentTag tag;
};

// "a / b" ending at p: the tag's numbers, and where "a" starts.
bool fractionEndingAt(Text s, size_t p, Match& m, size_t& start) {
  if (!numberEndingAt(s, p, start, m.tag.count)) return false;
  p = skipSpaceBack(s, start);
  if (p == 0 || s[p - 1] != '/') return false;
  p = skipSpaceBack(s, p - 1);
  return numberEndingAt(s, p, start, m.tag.current);
}

// "( a / b )" followed only by white space.
std::optional<Match> parenthesisedAtEnd(Text s) {
  size_t p = skipSpaceBack(s, s.size());
  if (p == 0 || s[p - 1] != ')') return std::nullopt;
  p = skipSpaceBack(s, p - 1);
  Match m;
  size_t start;
  if (!fractionEndingAt(s, p, m, start)) return std::nullopt;
  p = skipSpaceBack(s, start);
  if (p == 0 || s[p - 1] != '(') return std::nullopt;
  m.start = p - 1;
  return m;
}

// "a / b" at a word start, optionally inside parentheses, followed only by white space.
std::optional<Match> bareAtEnd(Text s) {
  size_t p = skipSpaceBack(s, s.size());
  if (p > 0 && s[p - 1] == ')') --p;
  Match m;
  size_t start;
  if (!fractionEndingAt(s, p, m, start)) return std::nullopt;
  if (start > 0 && isWordChar(s[start - 1])) return std::nullopt;  // \b before the digits
  if (start > 0 && s[start - 1] == '(') --start;
  m.start = skipSpaceBack(s, start);
  return m;
}

bool startsWithFolded(Text s, size_t pos, Text word) {
  if (pos + word.size() > s.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (lower(s[pos + i]) != word[i]) return false;
  return true;
}

// "parc", "parc." or "parcela", then "a / b" or "a de b", anywhere; the first that reads.
std::optional<Match> parcAnywhere(Text s) {
  for (size_t at = 0; at + 4 <= s.size(); ++at) {
    if (!startsWithFolded(s, at, "parc") || (at > 0 && isWordChar(s[at - 1]))) continue;
    size_t p = at + 4;
    if (startsWithFolded(s, p, "ela")) p += 3;
    if (p < s.size() && s[p] == '.') ++p;
    p = skipSpace(s, p);
    Match m;
    size_t end;
    if (!numberStartingAt(s, p, end, m.tag.current)) continue;
    p = skipSpace(s, end);
    if (p < s.size() && s[p] == '/') {
      ++p;
    } else if (startsWithFolded(s, p, "de")) {
      p += 2;
    } else {
      continue;
    }
    p = skipSpace(s, p);
    if (!numberStartingAt(s, p, end, m.tag.count)) continue;
    if (end < s.size() && isWordChar(s[end])) continue;  // \b after the digits
    m.start = skipSpaceBack(s, at);
    m.end = end;
    return m;
  }
  return std::nullopt;
}

bool valid(const InstallmentTag& t) { return t.count >= 2 && t.count <= 48 && t.current >= 1 && t.current <= t.count; }

// The match the tag is read from, when it gives a valid tag.
std::optional<Match> tagMatch(Text s, bool loose) {
  if (std::optional<Match> m = parenthesisedAtEnd(s)) return valid(m->tag) ? m : std::nullopt;
  std::optional<Match> bare = bareAtEnd(s);
  std::optional<Match> parc = parcAnywhere(s);
  bool parcFirst = parc && (!bare || parc->start < bare->start);
  if (!parcFirst && !bare) return std::nullopt;
  // A "parc" match always holds "parc"; a bare one counts strictly only inside parentheses.
  if (!parcFirst && !loose && s.substr(bare->start).find('(') == npos) return std::nullopt;
  std::optional<Match> first = parcFirst ? parc : bare;
  return valid(first->tag) ? first : std::nullopt;
}

}  // namespace

std::optional<InstallmentTag> parseInstallmentTag(std::string_view s, bool loose) {
  if (std::optional<Match> m = tagMatch(s, loose)) return m->tag;
  return std::nullopt;
}

std::string withoutInstallmentTag(std::string_view s, bool loose) {
  std::optional<Match> m = tagMatch(s, loose);
  if (!m) return std::string(s);
  std::string out(s.substr(0, m->start));
  if (m->end != npos) out += s.substr(m->end);
  return out;
}

bool installmentTagMismatch(const json::value& transaction, const json::object& purchase, int i, bool loose) {
  return installmentTagMismatch(json::getText(transaction, "description"), purchase, i, loose);
}

bool installmentTagMismatch(std::string_view description, const json::object& purchase, int i, bool loose) {
  std::optional<InstallmentTag> tag = parseInstallmentTag(description, loose);
  if (!tag) return false;
  return tag->count == json::getNumber(purchase, "count", 1) && tag->current - 1 != i;
}

}  // namespace lorva
