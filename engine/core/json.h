// JSON values for the whole engine: Boost.JSON holds and parses them; text is written by our own
// writer, byte-identical to JavaScript's JSON.stringify for the same value. Tolerant accessors read
// fields of untrusted records: a missing or wrongly typed field gives the caller's default, never throws.
// All functions are pure and safe to call from any thread on values that thread owns.
#pragma once

#include <boost/json.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lorva::json {

using value = boost::json::value;
using object = boost::json::object;
using array = boost::json::array;
using string = boost::json::string;

struct ParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses text as JavaScript's JSON.parse would: every number becomes a double, lone UTF-16 surrogate
// escapes are kept (as WTF-8 bytes, written back as \udXXX). Throws ParseError with a Portuguese message.
value parse(std::string_view text);
// Same, returning nothing instead of throwing.
std::optional<value> tryParse(std::string_view text);

// The deepest nesting of arrays and objects the reader accepts.
inline constexpr int kMaxDepth = 256;
// The deepest a data document may be: room is left for the envelopes that wrap it in files and copies,
// so a document accepted once can always be read back from any of them.
inline constexpr int kMaxDocumentDepth = kMaxDepth - 4;
// Levels of nesting: 0 for a number, text, boolean or null; 1 + the deepest element for an array or object.
int depth(const value& v);

// Parses many small texts (the rows of a table) with one reader, as parse does. Not thread-safe: one
// Reader per thread.
class Reader {
 public:
  Reader();
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  value parse(std::string_view text);  // throws ParseError

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// JSON.stringify(v, null, indent): indent 0 is the compact form. Non-finite numbers are written as null.
std::string stringify(const value& v, int indent = 0);
void stringifyTo(std::string& out, const value& v, int indent = 0);

// ECMAScript Number::toString(x) ("1e+21", "1e-7", "0.1", "-0" → "0"); NaN and ±Infinity as JS writes them.
std::string numberToString(double x);

// Every JSON number (int64, uint64, double) as a double, as JavaScript sees it.
bool isNumber(const value& v);
double toNumber(const value& v);

// Tolerant reads of one field of an object (or of a value that may not be an object at all).
const value* field(const value& obj, std::string_view key);
std::string getString(const value& obj, std::string_view key, std::string_view def = "");
double getNumber(const value& obj, std::string_view key, double def = 0);
bool getBool(const value& obj, std::string_view key, bool def = false);
bool hasText(const value& obj, std::string_view key);  // present and a non-empty string
bool isTrue(const value& obj, std::string_view key);   // present and exactly true
// The field when it has that type, else an empty value owned by the library.
const array& getArray(const value& obj, std::string_view key);
const object& getObject(const value& obj, std::string_view key);
// A text field without a copy: valid while the object lives; empty when missing or not a text.
std::string_view getText(const object& obj, std::string_view key);
std::string_view getText(const value& obj, std::string_view key);
// The same reads on an object (no copy of it is made).
const value* field(const object& obj, std::string_view key);
std::string getString(const object& obj, std::string_view key, std::string_view def = "");
double getNumber(const object& obj, std::string_view key, double def = 0);
bool getBool(const object& obj, std::string_view key, bool def = false);
bool hasText(const object& obj, std::string_view key);
bool isTrue(const object& obj, std::string_view key);
const array& getArray(const object& obj, std::string_view key);
const object& getObject(const object& obj, std::string_view key);
// A non-null, non-array object.
bool isPlainObject(const value& v);

// Removes the member and keeps the others in their order, as JavaScript's `delete` does (Boost.JSON's
// own erase moves the last member into the hole, which changes every text written afterwards). Returns
// whether the member was there. Use this, never object::erase, on document objects.
bool removeMember(object& obj, std::string_view key);

}  // namespace lorva::json
