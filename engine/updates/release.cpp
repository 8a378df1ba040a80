/*
 * Validates the release description the update store publishes, and ranks dotted versions
 * numerically. `readRelease` checks each required member, trims the optional texts and note lists,
 * and returns a normalised object with every member present. `compareVersions` and `updateKind`
 * then decide whether the installed version is current, may update, or must update.
 */
#include "engine/updates/release.h"

#include "engine/platform/url.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lorva::updates {
namespace {

// The first `n` characters (code points) of UTF-8 text.
std::string firstCharacters(std::string_view text, std::size_t n) {
  // A lead byte plus the continuation bytes after it (top bits 10) count as one character. For
  // example, "ação" with n = 2 gives "aç", three bytes.
  std::size_t i = 0, count = 0;
  while (i < text.size() && count < n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    ++count;
  }
  return std::string(text.substr(0, i));
}

// Three parts of 1 to 9 digits each: enough for any version and never an overflow.
std::optional<std::array<long, 3>> versionParts(std::string_view v) {
  std::array<long, 3> parts{};
  for (std::size_t k = 0; k < 3; ++k) {
    std::size_t end = k < 2 ? v.find('.') : v.size();
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view digits = v.substr(0, end);
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
      return std::nullopt;
    parts[k] = std::stol(std::string(digits));
    v = k < 2 ? v.substr(end + 1) : std::string_view();
  }
  return parts;
}

const json::value* textField(const json::object& o, std::string_view name) {
  const json::value* v = json::field(o, name);
  return v && v->is_string() ? v : nullptr;
}

// Upper- and lower-case hex digits are both accepted; `readRelease` lower-cases the result.
bool isSha256(std::string_view s) {
  return s.size() == 64 &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// An array of texts cut to 12, or empty when it is missing or holds anything but texts.
json::array noteList(const json::object& notes, std::string_view name) {
  const json::value* v = json::field(notes, name);
  if (!v || !v->is_array()) return {};
  const json::array& items = v->get_array();
  if (!std::all_of(items.begin(), items.end(), [](const json::value& i) { return i.is_string(); })) return {};
  // For example, 15 texts give the first 12; a single non-text item empties the whole list.
  return json::array(items.begin(), items.begin() + std::min<std::size_t>(items.size(), 12));
}

}  // namespace

// Numeric per part, so "1.10.0" against "1.9.9" gives 1, where a text comparison would say the
// opposite.
std::optional<int> compareVersions(std::string_view a, std::string_view b) {
  auto x = versionParts(a), y = versionParts(b);
  if (!x || !y) return std::nullopt;
  for (std::size_t k = 0; k < 3; ++k)
    if ((*x)[k] != (*y)[k]) return (*x)[k] < (*y)[k] ? -1 : 1;
  return 0;
}

std::optional<json::object> readRelease(const json::value& description) {
  if (!description.is_object()) return std::nullopt;
  const json::object& d = description.get_object();
  const json::value *version = textField(d, "version"), *minimum = textField(d, "minimum");
  const json::value *url = textField(d, "url"), *sha = textField(d, "sha256");
  const json::value* size = json::field(d, "size");
  if (!version || !versionParts(version->get_string()) || !minimum || !versionParts(minimum->get_string()))
    return std::nullopt;
  std::string_view address = url ? std::string_view(url->get_string()) : std::string_view();
  auto parsed = parseUrl(address);
  if (!address.starts_with("https://") || !parsed || parsed->scheme != "https") return std::nullopt;
  if (!sha || !isSha256(sha->get_string())) return std::nullopt;
  // NaN, infinity, zero and negative sizes are all rejected.
  if (!size || !size->is_number() || !std::isfinite(size->to_number<double>()) || size->to_number<double>() <= 0)
    return std::nullopt;

  std::string reason, publishedAt;
  // An optional member that is present but of the wrong type rejects the whole description, not
  // just that member.
  if (const json::value* r = json::field(d, "reason")) {
    if (!r->is_string()) return std::nullopt;
    reason = firstCharacters(r->get_string(), 400);
  }
  if (const json::value* p = json::field(d, "publishedAt")) {
    if (!p->is_string()) return std::nullopt;
    publishedAt = firstCharacters(p->get_string(), 10);
  }
  json::object notes{{"novidades", json::array()}, {"correcoes", json::array()}};
  if (const json::value* n = json::field(d, "notes")) {
    if (!n->is_object()) return std::nullopt;
    notes["novidades"] = noteList(n->get_object(), "novidades");
    notes["correcoes"] = noteList(n->get_object(), "correcoes");
  }
  std::string hash(sha->get_string());
  std::transform(hash.begin(), hash.end(), hash.begin(), [](unsigned char c) { return std::tolower(c); });
  return json::object{{"version", version->get_string()},  {"minimum", minimum->get_string()},
                      {"url", url->get_string()},          {"sha256", hash},
                      {"size", size->to_number<double>()}, {"reason", reason},
                      {"publishedAt", publishedAt},        {"notes", notes}};
}

// With current "0.1.55", version "0.2.0" and minimum "0.1.60", current is below the minimum, so
// the result is "mandatory"; with minimum "0.1.50" it is "optional". An unparsable comparison with
// the minimum also gives "optional".
std::string_view updateKind(const json::object* release, std::string_view current) {
  if (!release) return "none";
  auto newer = compareVersions(json::getText(*release, "version"), current);
  if (!newer || *newer <= 0) return "none";
  auto allowed = compareVersions(current, json::getText(*release, "minimum"));
  return allowed && *allowed < 0 ? "mandatory" : "optional";
}

}  // namespace lorva::updates
