// OFX statements, bank (STMTRS) or card (CCSTMTRS), SGML 1.x without closing tags or XML 2.x: both are
// read the same way, one movement per <STMTTRN>.
#include <cstdint>

#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/import/statement.h"
#include "engine/import/statement_lines.h"

namespace lorva {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// "&amp;" "&lt;" "&gt;" "&quot;" "&apos;" and "&#233;" / "&#xE9;"; anything else stays as written.
std::string decodeEntities(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    size_t semi = s.find(';', i);
    if (semi == std::string_view::npos || semi - i > 10) {
      out += '&';
      continue;
    }
    std::string_view name = s.substr(i + 1, semi - i - 1);
    std::string replaced;
    if (name == "amp") replaced = "&";
    else if (name == "lt") replaced = "<";
    else if (name == "gt") replaced = ">";
    else if (name == "quot") replaced = "\"";
    else if (name == "apos") replaced = "'";
    else if (name.size() >= 2 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      std::string_view digits = name.substr(hex ? 2 : 1);
      std::uint32_t cp = 0;
      bool ok = !digits.empty();
      for (char c : digits) {
        int v = c >= '0' && c <= '9'          ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
        if (v < 0) ok = false;
        else cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
      }
      // Control characters, surrogates and code points beyond Unicode are left as written.
      if (ok && cp >= 0x20 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) appendUtf8(replaced, cp);
    }
    if (replaced.empty()) {
      out += '&';
      continue;
    }
    out += replaced;
    i = semi;
  }
  return out;
}

// The value of a tag inside one movement: the text after <TAG> up to the next "<" or line end, trimmed.
std::string tagValue(std::string_view part, std::string_view lowered, std::string_view tag) {
  std::string open = "<" + std::string(tag) + ">";
  size_t at = lowered.find(open);
  if (at == std::string_view::npos) return "";
  size_t start = at + open.size();
  size_t end = part.find_first_of("<\r\n", start);
  std::string_view raw = part.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  return trimText(decodeEntities(raw));
}

}  // namespace

ParsedStatement parseOfxStatement(std::string_view text) {
  ParsedStatement out;
  std::string lowered = lowerAscii(text);
  static constexpr std::string_view kOpen = "<stmttrn>", kClose = "</stmttrn>";
  for (size_t at = lowered.find(kOpen); at != std::string::npos;) {
    size_t start = at + kOpen.size();
    size_t next = lowered.find(kOpen, start);
    size_t end = next == std::string::npos ? lowered.size() : next;
    // What follows the movement's closing tag (the balance, the end of the list) is not part of it.
    size_t close = std::string_view(lowered).substr(start, end - start).find(kClose);
    if (close != std::string_view::npos) end = start + close;
    std::string_view part = text.substr(start, end - start);
    std::string_view partLowered = std::string_view(lowered).substr(start, end - start);
    at = next;

    std::string description = tagValue(part, partLowered, "memo");
    if (description.empty()) description = tagValue(part, partLowered, "name");
    if (statement::isBalanceLine(description)) {
      out.skip(SkipReason::balance);
      continue;
    }
    bool impossible = false;
    std::optional<std::string> date = parseStatementDate(tagValue(part, partLowered, "dtposted"), &impossible);
    if (!date) {
      out.skip(impossible ? SkipReason::impossibleDate : SkipReason::noDate);
      continue;
    }
    statement::addRow(out, std::move(*date), description, parseMoney(tagValue(part, partLowered, "trnamt")));
  }
  return out;
}

}  // namespace lorva
