/*
 * Reads and writes JSON text so it matches JavaScript. parse may first rewrite lone surrogate
 * escapes into WTF-8 bytes, then drives Boost.JSON's basic_parser with PreciseHandler, which
 * builds the value on a value_stack and rereads decimals with a correctly rounded conversion.
 * stringify recurses through write, appending via Out, with writeString turning those bytes back
 * into escapes and writeFiniteNumber formatting numbers. The tolerant accessors all go through
 * field and fall back to a default or a static empty container.
 */
#include "engine/core/json.h"

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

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
  // All six characters must be present; a short tail or a different escape gives -1, which callers
  // treat as not a surrogate.
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  int unit = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    int h = hexValue(text[k]);
    if (h < 0) return -1;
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
    // A backslash as the very last character is copied unchanged and left for the parser to
    // reject.
    if (c != '\\' || i + 1 >= text.size()) {
      out += c;
      ++i;
      continue;
    }
    int unit = escapeUnit(text, i);
    if (unit < 0xD800 || unit > 0xDFFF) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    // Only a high surrogate followed at once by a low-surrogate escape is a valid pair; a low
    // surrogate alone, or a high one without its partner, falls through to the rewrite.
    if (unit <= 0xDBFF) {
      int next = escapeUnit(text, i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {  // a proper pair stays as it is
        out.append(text.substr(i, 12));
        i += 12;
        continue;
      }
    }
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
    i += 6;
  }
  return out;
}

bool mayHoldSurrogateEscape(std::string_view text) {
  for (size_t i = text.find("\\u"); i != std::string_view::npos; i = text.find("\\u", i + 2)) {
    if (i + 2 < text.size() && (text[i + 2] == 'd' || text[i + 2] == 'D')) return true;
  }
  return false;
}

// Writes a finite x as ECMAScript Number::toString does; returns the length (at most 32 characters).
size_t writeFiniteNumber(char* out, double x) {
  char* p = out;
  // Covers -0 too, which JavaScript also writes as 0.
  if (x == 0) {
    *p = '0';
    return 1;
  }
  // Whole numbers below 2^53 are most of what a document holds: days, counts, whole reais.
  if (std::fabs(x) < 9007199254740992.0 && x == std::trunc(x)) {
    // Integers in this range are exact in int64, so to_chars prints them digit for digit; 2^53
    // itself and anything larger go the scientific way below.
    return static_cast<size_t>(std::to_chars(p, p + 32, static_cast<std::int64_t>(x)).ptr - p);
  }
  if (x < 0) {
    *p++ = '-';
    x = -x;
  }
  char sci[40];
  // to_chars without a precision gives the shortest text that reads back as the same double, the
  // digits Number::toString uses.
  char* end = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific).ptr;
  // sci is "d[.ddd]e±XX": gather the digits and the exponent.
  char digits[24];
  int k = 0;
  const char* q = sci;
  for (; q < end && *q != 'e'; ++q) {
    if (*q != '.') digits[k++] = *q;
  }
  while (k > 1 && digits[k - 1] == '0') --k;
  ++q;  // past 'e'
  bool negativeExponent = *q == '-';
  if (*q == '+' || *q == '-') ++q;
  int exp10 = 0;
  std::from_chars(q, end, exp10);
  if (negativeExponent) exp10 = -exp10;
  int n = exp10 + 1;  // value = 0.digits × 10^n
  // Examples: 3e20 gives digits 3 and n 21, written as 3 followed by 20 zeros; 123.456 gives n 3
  // and the second branch; 1e-6 gives n -5, so 0.000001; 1e21 (n 22) and 1e-7 (n -6) fall to the
  // last branch as 1e+21 and 1e-7.
  if (k <= n && n <= 21) {
    std::memcpy(p, digits, static_cast<size_t>(k));
    p += k;
    std::memset(p, '0', static_cast<size_t>(n - k));
    p += n - k;
  } else if (0 < n && n <= 21) {
    std::memcpy(p, digits, static_cast<size_t>(n));
    p += n;
    *p++ = '.';
    std::memcpy(p, digits + n, static_cast<size_t>(k - n));
    p += k - n;
  } else if (-6 < n && n <= 0) {
    *p++ = '0';
    *p++ = '.';
    std::memset(p, '0', static_cast<size_t>(-n));
    p += -n;
    std::memcpy(p, digits, static_cast<size_t>(k));
    p += k;
  } else {
    *p++ = digits[0];
    if (k > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, static_cast<size_t>(k - 1));
      p += k - 1;
    }
    *p++ = 'e';
    *p++ = n - 1 >= 0 ? '+' : '-';
    p = std::to_chars(p, p + 8, std::abs(n - 1)).ptr;
  }
  return static_cast<size_t>(p - out);
}

// Appends to a string through a raw pointer: the writer is the hot path of every save, and the
// std::string append calls (a capacity check and a size update per piece) cost half of it.
class Out {
 public:
  // len_ is the logical length; the string may run ahead with unwritten room, which the destructor
  // cuts off, so the string holds exactly the written text only once the Out is gone.
  explicit Out(std::string& s) : s_(s), len_(s.size()) {}
  ~Out() { s_.resize(len_); }
  // Room for n more characters; write them at the returned pointer, then call advance.
  char* room(size_t n) {
    // Grows to at least double, or to the request plus 4096 spare characters, so appends stay
    // amortised; a pointer from room is stale after the next call to room.
    if (len_ + n > s_.size()) s_.resize(std::max(s_.size() * 2, len_ + n + 4096));
    return s_.data() + len_;
  }
  void advance(size_t n) { len_ += n; }
  void put(char c) {
    *room(1) = c;
    ++len_;
  }
  void put(const char* d, size_t n) {
    std::memcpy(room(n), d, n);
    len_ += n;
  }
  void put(std::string_view d) { put(d.data(), d.size()); }

 private:
  std::string& s_;
  size_t len_;
};

void writeString(Out& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size();
  // Reserving the worst case once lets the loop write through d with no further checks.
  char* d = out.room(n * 6 + 2);  // the longest escape is six characters for one byte
  char* start = d;
  *d++ = '"';
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = p[i];
    // Bytes from 0x20 up, including every non-ASCII byte except ED, are copied raw, as
    // JSON.stringify leaves such characters unescaped.
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0xED) {
      *d++ = static_cast<char>(c);
      continue;
    }
    if (c == '"' || c == '\\') {
      *d++ = '\\';
      *d++ = static_cast<char>(c);
    } else if (c == 0xED) {
      // ED with a second byte of A0 or more is the WTF-8 form made by rewriteLoneSurrogates; ED
      // followed by 80 to 9F is an ordinary character from U+D000 to U+D7FF and is copied.
      if (i + 2 < n && p[i + 1] >= 0xA0) {
        // A lone surrogate kept as WTF-8: JavaScript writes it as an escape.
        unsigned unit = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
        *d++ = '\\';
        *d++ = 'u';
        *d++ = hex[(unit >> 12) & 15];
        *d++ = hex[(unit >> 8) & 15];
        *d++ = hex[(unit >> 4) & 15];
        *d++ = hex[unit & 15];
        i += 2;
      } else {
        *d++ = static_cast<char>(c);
      }
    } else {
      *d++ = '\\';
      switch (c) {
        case '\b': *d++ = 'b'; break;
        case '\f': *d++ = 'f'; break;
        case '\n': *d++ = 'n'; break;
        case '\r': *d++ = 'r'; break;
        case '\t': *d++ = 't'; break;
        default:
          *d++ = 'u';
          *d++ = '0';
          *d++ = '0';
          *d++ = hex[c >> 4];
          *d++ = hex[c & 15];
      }
    }
  }
  *d++ = '"';
  out.advance(static_cast<size_t>(d - start));
}

void newline(Out& out, int indent, int depth) {
  // One newline plus indent spaces per level: indent 2 at depth 3 writes a newline and six spaces.
  size_t n = static_cast<size_t>(indent) * depth + 1;
  char* d = out.room(n);
  d[0] = '\n';
  std::memset(d + 1, ' ', n - 1);
  out.advance(n);
}

void write(Out& out, const value& v, int indent, int depth) {
  switch (v.kind()) {
    case boost::json::kind::null: out.put("null"); return;
    case boost::json::kind::bool_: out.put(v.get_bool() ? std::string_view("true") : std::string_view("false")); return;
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_: {
      // Every numeric kind is written through its double value, so an int64 beyond 2^53 comes out
      // rounded, as JavaScript would read it.
      double d = toNumber(v);
      if (!std::isfinite(d)) out.put("null");
      else out.advance(writeFiniteNumber(out.room(48), d));
      return;
    }
    case boost::json::kind::string: writeString(out, v.get_string()); return;
    case boost::json::kind::array: {
      const auto& a = v.get_array();
      // Empty containers stay [] and {} even when indenting, with no line break inside, as
      // JSON.stringify writes them.
      if (a.empty()) { out.put("[]"); return; }
      out.put('[');
      bool first = true;
      for (const auto& e : a) {
        if (!first) out.put(',');
        first = false;
        if (indent) newline(out, indent, depth + 1);
        write(out, e, indent, depth + 1);
      }
      if (indent) newline(out, indent, depth);
      out.put(']');
      return;
    }
    case boost::json::kind::object: {
      const auto& o = v.get_object();
      if (o.empty()) { out.put("{}"); return; }
      out.put('{');
      bool first = true;
      for (const auto& kv : o) {
        if (!first) out.put(',');
        first = false;
        if (indent) newline(out, indent, depth + 1);
        writeString(out, kv.key());
        if (indent) out.put(": ");
        else out.put(':');
        write(out, kv.value(), indent, depth + 1);
      }
      if (indent) newline(out, indent, depth);
      out.put('}');
      return;
    }
  }
}

// Builds values as Boost.JSON's own parser does, except that decimals are read with a correctly rounded
// conversion (this Boost's own is not always): 52.3 must be the same double JavaScript reads.
struct PreciseHandler {
  static constexpr std::size_t max_object_size = object::max_size();
  static constexpr std::size_t max_array_size = array::max_size();
  static constexpr std::size_t max_key_size = string::max_size();
  static constexpr std::size_t max_string_size = string::max_size();

  boost::json::value_stack st;
  std::string number;  // the parts of a number split across input chunks

  bool on_document_begin(boost::json::error_code&) { return true; }
  bool on_document_end(boost::json::error_code&) { return true; }
  bool on_object_begin(boost::json::error_code&) { return true; }
  // Containers are built here: the value_stack folds the last n pushed elements (or key/value
  // pairs) into one array or object.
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
  bool on_number_part(boost::json::string_view s, boost::json::error_code&) {
    number.append(s.data(), s.size());
    return true;
  }
  // Integer literals keep Boost's int64 or uint64; the buffer is cleared so a later double does
  // not inherit their parts.
  bool on_int64(std::int64_t i, boost::json::string_view, boost::json::error_code&) {
    number.clear();
    st.push_int64(i);
    return true;
  }
  bool on_uint64(std::uint64_t u, boost::json::string_view, boost::json::error_code&) {
    number.clear();
    st.push_uint64(u);
    return true;
  }
  // Boost passes only the remaining characters of the literal in s, so they are appended to what
  // on_number_part gathered before from_chars rereads the full text.
  bool on_double(double d, boost::json::string_view s, boost::json::error_code&) {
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

value parseText(std::string_view text, const boost::json::parse_options& opts) {
  boost::json::basic_parser<PreciseHandler> p(opts);
  // The value_stack has to be reset before any value is pushed onto it.
  p.handler().st.reset();
  boost::json::error_code ec;
  // With more=false this one call is the whole input, so an unfinished text is an error rather
  // than a request for more.
  size_t n = p.write_some(false, text.data(), text.size(), ec);
  // The parser stops after one complete value; whatever it did not consume is reported as extra
  // data.
  if (!ec && n < text.size()) ec = boost::json::error::extra_data;
  if (ec) throw ParseError("O texto não é um JSON válido (" + ec.message() + ").");
  return p.handler().st.release();
}

}  // namespace

value parse(std::string_view text) {
  boost::json::parse_options opts;
  // allow_invalid_utf8 lets the WTF-8 surrogate bytes from the rewrite through, along with any
  // invalid bytes already in the text.
  opts.allow_invalid_utf8 = true;
  opts.max_depth = 256;
  // Only texts that may hold a surrogate escape pay for the copy the rewrite makes.
  if (mayHoldSurrogateEscape(text)) return parseText(rewriteLoneSurrogates(text), opts);
  return parseText(text, opts);
}

std::optional<value> tryParse(std::string_view text) {
  try {
    // Only ParseError becomes nullopt; other exceptions, such as an allocation failure, still
    // propagate.
    return parse(text);
  } catch (const ParseError&) {
    return std::nullopt;
  }
}

std::string numberToString(double x) {
  // NaN and the infinities get their JavaScript names here, unlike stringify, which writes them as
  // null.
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  char buf[48];
  return std::string(buf, writeFiniteNumber(buf, x));
}

void stringifyTo(std::string& out, const value& v, int indent) {
  // o appends to out, keeping what it held, and trims it to length when destroyed at the end of
  // this scope, so out is complete once this returns.
  Out o(out);
  write(o, v, indent, 0);
}

std::string stringify(const value& v, int indent) {
  std::string out;
  stringifyTo(out, v, indent);
  return out;
}

bool isNumber(const value& v) { return v.is_int64() || v.is_uint64() || v.is_double(); }

double toNumber(const value& v) {
  if (v.is_double()) return v.get_double();
  if (v.is_int64()) return static_cast<double>(v.get_int64());
  if (v.is_uint64()) return static_cast<double>(v.get_uint64());
  // Non-numbers read as 0; an int64 or uint64 beyond 2^53 rounds to the nearest double.
  return 0;
}

const value* field(const object& obj, std::string_view key) { return obj.if_contains(key); }

const value* field(const value& obj, std::string_view key) {
  return obj.is_object() ? field(obj.get_object(), key) : nullptr;
}

std::string_view getText(const object& obj, std::string_view key) {
  const value* v = field(obj, key);
  // The view points into the member's own string storage, so it dangles once that member changes
  // or the object is destroyed.
  if (v && v->is_string()) return std::string_view(v->get_string().data(), v->get_string().size());
  return {};
}

std::string getString(const object& obj, std::string_view key, std::string_view def) {
  const value* v = field(obj, key);
  if (v && v->is_string()) return std::string(v->get_string());
  return std::string(def);
}

double getNumber(const object& obj, std::string_view key, double def) {
  const value* v = field(obj, key);
  if (v && isNumber(*v)) {
    double d = toNumber(*v);
    // A stored infinity or NaN yields def, so callers only ever see finite numbers.
    if (std::isfinite(d)) return d;
  }
  return def;
}

bool getBool(const object& obj, std::string_view key, bool def) {
  const value* v = field(obj, key);
  if (v && v->is_bool()) return v->get_bool();
  return def;
}

bool hasText(const object& obj, std::string_view key) {
  const value* v = field(obj, key);
  return v && v->is_string() && !v->get_string().empty();
}

bool isTrue(const object& obj, std::string_view key) {
  const value* v = field(obj, key);
  return v && v->is_bool() && v->get_bool();
}

const array& getArray(const object& obj, std::string_view key) {
  static const array empty;
  const value* v = field(obj, key);
  if (v && v->is_array()) return v->get_array();
  return empty;
}

const object& getObject(const object& obj, std::string_view key) {
  static const object empty;
  const value* v = field(obj, key);
  if (v && v->is_object()) return v->get_object();
  return empty;
}

namespace {
// Lets each value overload reuse the object overload: a non-object reads like an object with no
// fields, so every read takes its default.
const object& asObject(const value& v) {
  static const object empty;
  return v.is_object() ? v.get_object() : empty;
}
}  // namespace

std::string_view getText(const value& obj, std::string_view key) { return getText(asObject(obj), key); }
std::string getString(const value& obj, std::string_view key, std::string_view def) {
  return getString(asObject(obj), key, def);
}
double getNumber(const value& obj, std::string_view key, double def) { return getNumber(asObject(obj), key, def); }
bool getBool(const value& obj, std::string_view key, bool def) { return getBool(asObject(obj), key, def); }
bool hasText(const value& obj, std::string_view key) { return hasText(asObject(obj), key); }
bool isTrue(const value& obj, std::string_view key) { return isTrue(asObject(obj), key); }
const array& getArray(const value& obj, std::string_view key) { return getArray(asObject(obj), key); }
const object& getObject(const value& obj, std::string_view key) { return getObject(asObject(obj), key); }

bool isPlainObject(const value& v) { return v.is_object(); }

}  // namespace lorva::json
