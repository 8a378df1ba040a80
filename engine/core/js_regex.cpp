#define PCRE2_CODE_UNIT_WIDTH 8
#include "engine/core/js_regex.h"

#include <pcre2.h>

#include <stdexcept>

namespace lorva {

struct JsRegex::Code {
  pcre2_code* code = nullptr;
  ~Code() { pcre2_code_free(code); }
};

JsRegex::JsRegex(std::string_view pattern, bool ignoreCase) : pattern_(pattern), code_(std::make_unique<Code>()) {
  // UTF mode reads the subject by code points (so /i folds "É" and "é" as JavaScript does) but, without
  // PCRE2_UCP, \b \w \d stay ASCII, as in JavaScript without the u flag. Invalid UTF-8 is tolerated.
  uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (ignoreCase) options |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE offset = 0;
  code_->code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(), options, &error, &offset, nullptr);
  if (!code_->code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    throw std::invalid_argument("bad pattern /" + pattern_ + "/ at " + std::to_string(offset) + ": " +
                                reinterpret_cast<const char*>(message));
  }
  // JIT is an optimisation only; the interpreter gives the same answers when it is unavailable.
  pcre2_jit_compile(code_->code, PCRE2_JIT_COMPLETE);
}

JsRegex::~JsRegex() = default;
JsRegex::JsRegex(JsRegex&&) noexcept = default;
JsRegex& JsRegex::operator=(JsRegex&&) noexcept = default;

std::optional<JsRegex::Match> JsRegex::search(std::string_view subject, size_t from) const {
  if (from > subject.size()) return std::nullopt;
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code_->code, nullptr);
  if (!data) throw std::bad_alloc();
  int rc =
      pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from, 0, data, nullptr);
  std::optional<Match> result;
  if (rc > 0) {
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    result = Match{ovector[0], ovector[1]};
  }
  pcre2_match_data_free(data);
  if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) throw std::runtime_error("regex match failed for /" + pattern_ + "/");
  return result;
}

std::string JsRegex::escape(std::string_view literal) {
  std::string out;
  out.reserve(literal.size() * 2);
  for (char c : literal) {
    unsigned char u = static_cast<unsigned char>(c);
    bool plain = u >= 0x80 || c == ' ' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // A backslash before a control character is not a literal in PCRE2; those go as \x{..}.
    if (!plain && (u < 0x20 || u == 0x7f)) {
      static const char* hex = "0123456789abcdef";
      out += "\\x{";
      out += hex[u >> 4];
      out += hex[u & 15];
      out += '}';
      continue;
    }
    if (!plain) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace lorva
