/*
 * Matches names against the fixed service catalogue and a document's custom services. The
 * catalogue's compiled regexes and its {key, name} array are each built once, on first use, in
 * function-local statics. The regexes are kept index-aligned with serviceTable, so a match at
 * position i maps back to row i. ServiceMatcher compiles one plain-text pattern per custom service
 * at construction. detect and byKey search the catalogue before the custom services, so a
 * catalogue key or pattern takes precedence.
 */
#include "engine/core/services.h"

#include <algorithm>

#include "engine/core/service_table.h"
#include "engine/core/text.h"

namespace lorva {
namespace {

// Position i of the result belongs to serviceTable()[i]; detect relies on this alignment, so no
// row may be skipped here.
const std::vector<JsRegex>& compiledPatterns() {
  static const std::vector<JsRegex> patterns = [] {
    std::vector<JsRegex> out;
    out.reserve(serviceTable().size());
    for (const ServiceRow& row : serviceTable()) out.emplace_back(row.pattern, true);
    return out;
  }();
  return patterns;
}

// Only key and name go out; the pattern stays in the table.
json::object catalogueEntry(const ServiceRow& row) {
  json::object o;
  o["key"] = row.key;
  o["name"] = row.name;
  return o;
}

// Linear scan in table order; the first row with the key wins.
const ServiceRow* catalogueRow(std::string_view key) {
  for (const ServiceRow& row : serviceTable()) {
    if (key == row.key) return &row;
  }
  return nullptr;
}

bool oneOf(std::string_view key, std::initializer_list<std::string_view> keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

const json::array& serviceCatalogue() {
  static const json::array services = [] {
    json::array out;
    for (const ServiceRow& row : serviceTable()) out.push_back(catalogueEntry(row));
    return out;
  }();
  return services;
}

bool isCatalogueService(std::string_view key) { return catalogueRow(key) != nullptr; }

// The lists are checked in order. A key in none of them, custom keys included, falls through to
// subscriptions.
std::string serviceCategory(std::string_view key) {
  if (oneOf(key, {"vivo", "claro", "tim", "nio", "sky", "algar", "brisanet", "desktop", "unifique"}))
    return "c-internet";
  if (oneOf(key, {"enel", "cemig", "copel", "light", "neoenergia", "cpfl", "equatorial", "celesc", "sabesp", "copasa",
                  "sanepar", "aguasdorio", "embasa", "compesa", "caesb", "comgas", "naturgy", "porto"}))
    return "c-contas";
  if (oneOf(key, {"unimed", "amil", "sulamerica", "bradescosaude", "hapvida", "smartfit", "bluefit", "bodytech",
                  "wellhub", "totalpass"}))
    return "c-saude";
  return "c-assinaturas";
}

ServiceMatcher::ServiceMatcher(const json::array& customServices) {
  for (const json::value& record : customServices) {
    if (!record.is_object() || !json::hasText(record, "key")) continue;
    // The record is kept whole so that detect and byKey can return it as stored.
    Custom custom{record.get_object(), std::string(json::getText(record, "key")), nullptr};
    // The name may come from another device: it is matched as plain text, never as a pattern.
    std::string folded = trimText(foldText(json::getText(record, "name")));
    if (!folded.empty())
      custom.pattern =
          std::make_unique<JsRegex>("(?<![\\p{L}\\p{N}])" + JsRegex::escape(folded) + "(?![\\p{L}\\p{N}])", true);
    // A custom service without a usable name stays in the list with a null pattern: byKey still
    // finds it, but detect never matches it by name.
    customs_.push_back(std::move(custom));
  }
}

ServiceMatcher::~ServiceMatcher() = default;

std::optional<json::object> ServiceMatcher::byKey(std::string_view key) const {
  if (const ServiceRow* row = catalogueRow(key)) return catalogueEntry(*row);
  for (const Custom& custom : customs_) {
    if (custom.key == key) return custom.record;
  }
  return std::nullopt;
}

std::optional<json::object> ServiceMatcher::detect(std::string_view name, std::string_view serviceKey) const {
  // "none" opts out even when the name would match a pattern.
  if (serviceKey == "none") return std::nullopt;
  // An explicit key is never overridden by the name: an unknown key gives nothing instead of
  // falling back to text matching.
  if (!serviceKey.empty()) return byKey(serviceKey);
  std::string folded = foldText(name);
  const std::vector<JsRegex>& patterns = compiledPatterns();
  // The first matching pattern in table order wins, so the table's order sets the priority between
  // overlapping brands.
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (patterns[i].test(folded)) return catalogueEntry(serviceTable()[i]);
  }
  for (const Custom& custom : customs_) {
    if (custom.pattern && custom.pattern->test(folded)) return custom.record;
  }
  return std::nullopt;
}

std::optional<json::object> detectService(const json::value& document, std::string_view name,
                                          std::string_view serviceKey) {
  // Each call builds a new matcher and compiles the custom patterns again.
  return ServiceMatcher(json::getArray(document, "customServices")).detect(name, serviceKey);
}

std::optional<json::object> serviceByKey(const json::value& document, std::string_view key) {
  return ServiceMatcher(json::getArray(document, "customServices")).byKey(key);
}

}  // namespace lorva
