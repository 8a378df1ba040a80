/*
 * Typed lookups with defaults over Boost.JSON objects. Each getter finds the key with field,
 * checks the stored kind, and returns either the member or the caller's default, so a missing or
 * mistyped member never throws. The value overloads go through asObject, which maps any non-object
 * to an empty object, so they behave like a lookup of an absent key. getArray and getObject return
 * references to function-local static empties, so callers can iterate without null checks.
 */
#include "engine/core/json.h"

#include <cmath>

namespace lorva::json {

bool isNumber(const value& v) { return v.is_int64() || v.is_uint64() || v.is_double(); }

// Values past 2^53 lose precision when converted. A non-number gives 0, so callers test isNumber
// first.
double toNumber(const value& v) {
  if (v.is_double()) return v.get_double();
  if (v.is_int64()) return static_cast<double>(v.get_int64());
  if (v.is_uint64()) return static_cast<double>(v.get_uint64());
  return 0;
}

const value* field(const object& obj, std::string_view key) { return obj.if_contains(key); }

const value* field(const value& obj, std::string_view key) {
  return obj.is_object() ? field(obj.get_object(), key) : nullptr;
}

std::string_view getText(const object& obj, std::string_view key) {
  const value* v = field(obj, key);
  // The view points into the stored string, so it stays valid only while obj is alive and that
  // member is unchanged.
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
    // A NaN or infinite double falls back to def, so callers only ever see finite numbers.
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
  // An empty string counts as absent.
  return v && v->is_string() && !v->get_string().empty();
}

bool isTrue(const object& obj, std::string_view key) {
  const value* v = field(obj, key);
  return v && v->is_bool() && v->get_bool();
}

const array& getArray(const object& obj, std::string_view key) {
  // The static lives for the whole program, so the returned reference never dangles.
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

bool removeMember(object& obj, std::string_view key) {
  // An absent key leaves obj untouched and reports false.
  if (!obj.contains(key)) return false;
  // Rebuilds the object in the same storage, moving every other member across in order, so the
  // remaining keys keep their order. size() is at least 1 here, so the reserve cannot underflow.
  object kept(obj.storage());
  kept.reserve(obj.size() - 1);
  for (auto& kv : obj)
    if (kv.key() != key) kept.emplace(kv.key(), std::move(kv.value()));
  obj = std::move(kept);
  return true;
}

}  // namespace lorva::json
