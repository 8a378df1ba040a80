#include "engine/core/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace lorva::json {
namespace {

// Writes a finite x as ECMAScript Number::toString does; returns the length (at most 32 characters).
size_t writeFiniteNumber(char* out, double x) {
  char* p = out;
  if (x == 0) {
    *p = '0';
    return 1;
  }
  // Whole numbers below 2^53 are most of what a document holds: days, counts, whole reais.
  if (std::fabs(x) < 9007199254740992.0 && x == std::trunc(x)) {
    return static_cast<size_t>(std::to_chars(p, p + 32, static_cast<std::int64_t>(x)).ptr - p);
  }
  if (x < 0) {
    *p++ = '-';
    x = -x;
  }
  char sci[40];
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
  explicit Out(std::string& s) : s_(s), len_(s.size()) {}
  ~Out() { s_.resize(len_); }
  // Room for n more characters; write them at the returned pointer, then call advance.
  char* room(size_t n) {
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

// The surrogate held as WTF-8 at p[i] (ED A0..BF 80..BF), or -1 when the bytes there are anything else.
int surrogateAt(const unsigned char* p, size_t i, size_t n) {
  if (i + 2 >= n || p[i] != 0xED || p[i + 1] < 0xA0 || p[i + 1] > 0xBF || p[i + 2] < 0x80 || p[i + 2] > 0xBF) return -1;
  return static_cast<int>(0xD000 | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
}

// A lone surrogate is written as JavaScript writes it, an escape; a high one followed by a low one is
// one character to JavaScript, written as itself. Any other byte that is not UTF-8 is copied as it is,
// so that what is read back is what was written.
char* writeSurrogate(char* d, const unsigned char* p, size_t& i, size_t n) {
  static const char* hex = "0123456789abcdef";
  int unit = surrogateAt(p, i, n);
  int low = unit >= 0 && unit <= 0xDBFF ? surrogateAt(p, i + 3, n) : -1;
  if (unit < 0) {
    *d++ = static_cast<char>(p[i]);
  } else if (low >= 0xDC00) {
    unsigned cp = 0x10000 + ((static_cast<unsigned>(unit) - 0xD800) << 10) + (static_cast<unsigned>(low) - 0xDC00);
    *d++ = static_cast<char>(0xF0 | (cp >> 18));
    *d++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *d++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *d++ = static_cast<char>(0x80 | (cp & 0x3F));
    i += 5;
  } else {
    *d++ = '\\';
    *d++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4) *d++ = hex[(unit >> shift) & 15];
    i += 2;
  }
  return d;
}

void writeString(Out& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size();
  char* d = out.room(n * 6 + 2);  // the longest escape is six characters for one byte
  char* start = d;
  *d++ = '"';
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = p[i];
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0xED) {
      *d++ = static_cast<char>(c);
      continue;
    }
    if (c == '"' || c == '\\') {
      *d++ = '\\';
      *d++ = static_cast<char>(c);
    } else if (c == 0xED) {
      d = writeSurrogate(d, p, i, n);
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
      double d = toNumber(v);
      if (!std::isfinite(d)) out.put("null");
      else out.advance(writeFiniteNumber(out.room(48), d));
      return;
    }
    case boost::json::kind::string: writeString(out, v.get_string()); return;
    case boost::json::kind::array: {
      const auto& a = v.get_array();
      if (a.empty()) {
        out.put("[]");
        return;
      }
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
      if (o.empty()) {
        out.put("{}");
        return;
      }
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

}  // namespace

std::string numberToString(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  char buf[48];
  return std::string(buf, writeFiniteNumber(buf, x));
}

void stringifyTo(std::string& out, const value& v, int indent) {
  Out o(out);
  write(o, v, indent, 0);
}

std::string stringify(const value& v, int indent) {
  std::string out;
  stringifyTo(out, v, indent);
  return out;
}

}  // namespace lorva::json
