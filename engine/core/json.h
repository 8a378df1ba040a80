// JSON values for the whole engine: Boost.JSON holds and parses them; text is written by our own
// writer, byte-identical to JavaScript's JSON.stringify for the same value. Tolerant accessors read
// fields of untrusted records: a missing or wrongly typed field gives the caller's default, never throws.
// All functions are pure and safe to call from any thread on values that thread owns.
#pragma once

#include <boost/json.hpp>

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
bool isTrue(const value& obj, std::string_view key);    // present and exactly true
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

}  // namespace lorva::json
