#include "engine/core/json.h"

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <charconv>

namespace lorva::json {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the 4 hex digits of a "\uXXXX" escape starting at text[i] (the backslash); -1 when malformed.
int escapeUnit(std::string_view text, size_t i) {
  // Needs six characters from i. text[i + 1] is read only after the size check.
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  int unit = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    int h = hexValue(text[k]);
    if (h < 0) return -1;
    // Example: digits 0, 0, e, 9 accumulate to 0xE9.
    unit = unit * 16 + h;
  }
  return unit;
}

// Boost.JSON rejects lone surrogate escapes that JSON.parse accepts; rewrite them as raw WTF-8
// bytes, which the parser takes with allow_invalid_utf8 and the writer turns back into "\udXXX".
std::string rewriteLoneSurrogates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // A trailing backslash is copied as is and left for the parser to reject.
    if (c != '\\' || i + 1 >= text.size()) {
      out += c;
      ++i;
      continue;
    }
    int unit = escapeUnit(text, i);
    // Non-surrogate or malformed escapes copy just their first two characters, so an escaped
    // backslash followed by "uD800" is never mistaken for an escape: the next pass starts at the
    // "u".
    if (unit < 0xD800 || unit > 0xDFFF) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    // A low surrogate can never begin a pair, so only high ones look ahead six characters.
    if (unit <= 0xDBFF) {
      int next = escapeUnit(text, i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {  // a proper pair stays as it is
        out.append(text.substr(i, 12));
        i += 12;
        continue;
      }
    }
    // Encodes the unit in the three-byte pattern 1110xxxx 10xxxxxx 10xxxxxx. For 0xD800 that gives
    // ED A0 80.
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
    i += 6;
  }
  return out;
}

bool mayHoldSurrogateEscape(std::string_view text) {
  // Surrogates run from D800 to DFFF, so only escapes whose first hex digit is d or D can hold
  // one. Text without such an escape skips the rewriting copy.
  for (size_t i = text.find("\\u"); i != std::string_view::npos; i = text.find("\\u", i + 2)) {
    if (i + 2 < text.size() && (text[i + 2] == 'd' || text[i + 2] == 'D')) return true;
  }
  return false;
}

// Builds values as Boost.JSON's own parser does, except that decimals are read with a correctly rounded
// conversion (this Boost's own is not always): 52.3 must be the same double JavaScript reads.
struct PreciseHandler {
  // basic_parser reads these limits. Setting them to the container maxima leaves sizes bounded
  // only by the containers themselves.
  static constexpr std::size_t max_object_size = object::max_size();
  static constexpr std::size_t max_array_size = array::max_size();
  static constexpr std::size_t max_key_size = string::max_size();
  static constexpr std::size_t max_string_size = string::max_size();

  boost::json::value_stack st;
  std::string number;  // the parts of a number split across input chunks

  bool on_document_begin(boost::json::error_code&) { return true; }
  bool on_document_end(boost::json::error_code&) { return true; }
  bool on_object_begin(boost::json::error_code&) { return true; }
  bool on_object_end(std::size_t n, boost::json::error_code&) {
    st.push_object(n);
    return true;
  }
  bool on_array_begin(boost::json::error_code&) { return true; }
  bool on_array_end(std::size_t n, boost::json::error_code&) {
    st.push_array(n);
    return true;
  }
  bool on_key_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    st.push_chars(s);
    return true;
  }
  bool on_key(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    st.push_key(s);
    return true;
  }
  bool on_string_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    st.push_chars(s);
    return true;
  }
  bool on_string(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    st.push_string(s);
    return true;
  }
  // Pieces arrive when a number spans more than one buffer. They are kept so that on_double sees
  // the whole literal.
  bool on_number_part(boost::json::string_view s, boost::json::error_code&) {
    number.append(s.data(), s.size());
    return true;
  }
  bool on_int64(std::int64_t i, boost::json::string_view, boost::json::error_code&) {
    // The buffer is cleared so leftover pieces cannot join the next double's text.
    number.clear();
    st.push_int64(i);
    return true;
  }
  bool on_uint64(std::uint64_t u, boost::json::string_view, boost::json::error_code&) {
    number.clear();
    st.push_uint64(u);
    return true;
  }
  bool on_double(double d, boost::json::string_view s, boost::json::error_code&) {
    // s is the last piece. Joined to the earlier pieces it gives the full literal, such as "52.3",
    // which from_chars reads to the nearest double.
    number.append(s.data(), s.size());
    double exact = d;
    auto res = std::from_chars(number.data(), number.data() + number.size(), exact);
    // Out of range: JavaScript gives ±Infinity or 0, as Boost did.
    if (res.ec != std::errc()) exact = d;
    number.clear();
    st.push_double(exact);
    return true;
  }
  bool on_bool(bool b, boost::json::error_code&) {
    st.push_bool(b);
    return true;
  }
  bool on_null(boost::json::error_code&) {
    st.push_null();
    return true;
  }
  bool on_comment_part(boost::json::string_view, boost::json::error_code&) { return true; }
  bool on_comment(boost::json::string_view, boost::json::error_code&) { return true; }
};

boost::json::parse_options readerOptions() {
  boost::json::parse_options opts;
  opts.allow_invalid_utf8 = true;
  opts.max_depth = kMaxDepth;
  return opts;
}

value parseExactly(boost::json::basic_parser<PreciseHandler>& p, std::string_view text) {
  // Both parser and handler are reset, because a previous failed parse can leave partial state in
  // either.
  p.reset();
  p.handler().st.reset();
  p.handler().number.clear();
  boost::json::error_code ec;
  // more=false treats the text as complete. Parsing stops after the first full value, so any
  // leftover characters (n < size) are reported as extra_data.
  size_t n = p.write_some(false, text.data(), text.size(), ec);
  if (!ec && n < text.size()) ec = boost::json::error::extra_data;
  if (ec) throw ParseError("O texto não é um JSON válido (" + ec.message() + ").");
  return p.handler().st.release();
}

value parseWith(boost::json::basic_parser<PreciseHandler>& p, std::string_view text) {
  if (mayHoldSurrogateEscape(text)) return parseExactly(p, rewriteLoneSurrogates(text));
  return parseExactly(p, text);
}

}  // namespace

value parse(std::string_view text) {
  // Builds a fresh parser per call; Reader keeps one and reuses it.
  boost::json::basic_parser<PreciseHandler> p(readerOptions());
  return parseWith(p, text);
}

struct Reader::Impl {
  boost::json::basic_parser<PreciseHandler> parser{readerOptions()};
};

Reader::Reader() : impl_(std::make_unique<Impl>()) {}
Reader::~Reader() = default;
// The parser and handler state are shared between calls, so one Reader parses one text at a time.
value Reader::parse(std::string_view text) { return parseWith(impl_->parser, text); }

// Scalars give 0 and every container adds 1, even an empty one: [] is 1 and [[1]] is 2.
int depth(const value& v) {
  int deepest = 0;
  if (v.is_object()) {
    for (const auto& kv : v.get_object()) deepest = std::max(deepest, depth(kv.value()));
  } else if (v.is_array()) {
    for (const auto& e : v.get_array()) deepest = std::max(deepest, depth(e));
  } else {
    return 0;
  }
  return deepest + 1;
}

std::optional<value> tryParse(std::string_view text) {
  try {
    return parse(text);
  } catch (const ParseError&) {
    return std::nullopt;
  }
}

}  // namespace lorva::json
