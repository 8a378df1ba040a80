// Regular expressions that match as the web face's JavaScript RegExp does without the `u` flag:
// \b, \w and \d are ASCII-only (accented letters are not word characters), and the case-insensitive
// option folds letters as /i does. Patterns are PCRE2 syntax, which for the constructs used here
// ((?:…), lookarounds, classes, quantifiers, anchors) reads the same as JavaScript. Subjects are UTF-8;
// invalid bytes never match a character class but never fail the match either.
// A compiled JsRegex is immutable: share it freely between threads; matching allocates per call.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lorva {

class JsRegex {
 public:
  // Compiles once. Throws std::invalid_argument (with PCRE2's message and offset) for a bad pattern:
  // patterns are the program's own, so this is a programming error, not a user's.
  explicit JsRegex(std::string_view pattern, bool ignoreCase = false);
  ~JsRegex();
  JsRegex(JsRegex&&) noexcept;
  JsRegex& operator=(JsRegex&&) noexcept;
  JsRegex(const JsRegex&) = delete;
  JsRegex& operator=(const JsRegex&) = delete;

  // Byte offsets of the first match at or after `from` in subject.
  struct Match {
    size_t begin = 0;
    size_t end = 0;
  };
  std::optional<Match> search(std::string_view subject, size_t from = 0) const;
  // RegExp.prototype.test: whether the pattern occurs anywhere in subject.
  bool test(std::string_view subject) const { return search(subject).has_value(); }

  const std::string& pattern() const { return pattern_; }

  // A pattern that matches `literal` exactly: every ASCII character other than letters, digits and
  // space gets a backslash (text from users or from sync may hold any of them).
  static std::string escape(std::string_view literal);

 private:
  struct Code;
  std::string pattern_;
  std::unique_ptr<Code> code_;
};

}  // namespace lorva
