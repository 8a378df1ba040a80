// The service catalogue (subscription and utility brands a bill or a statement line can refer to) and
// the user's own services picked from the brand-icon file (`customServices` of the document), with the
// text matching that tells which service a name refers to. The catalogue is immutable and its patterns
// are compiled once: safe from any thread. A ServiceMatcher is immutable after construction.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/js_regex.h"
#include "engine/core/json.h"

namespace lorva {

// The 162 catalogue services in matching order, each {key, name}.
const json::array& serviceCatalogue();

// Whether key is the key of a catalogue service.
bool isCatalogueService(std::string_view key);

// The default category of a service key: "c-internet" for telecoms, "c-contas" for utilities and
// "porto", "c-saude" for health plans and gyms, "c-assinaturas" for anything else (custom ones too).
std::string serviceCategory(std::string_view key);

// Service detection over the catalogue and one list of custom services. Build one per version of the
// document's `customServices` (the list's patterns are compiled here) and reuse it.
class ServiceMatcher {
 public:
  // Custom services without a text `key`, or whose folded, trimmed name is empty, are ignored.
  explicit ServiceMatcher(const json::array& customServices);
  ~ServiceMatcher();

  // detectService: with serviceKey "none", nothing; with another non-empty key, the catalogue or custom
  // service of that key (nothing when unknown); otherwise the first catalogue service whose pattern
  // matches the folded name, else the first custom service whose folded name occurs in it as a whole
  // phrase (no letter or digit right before or after it). Catalogue services come back as {key, name},
  // custom ones as their record.
  std::optional<json::object> detect(std::string_view name, std::string_view serviceKey = "") const;
  // The catalogue service of key, else the custom one; nothing when neither has it.
  std::optional<json::object> byKey(std::string_view key) const;

 private:
  struct Custom {
    json::object record;
    std::string key;
    std::unique_ptr<JsRegex> pattern;  // null when the name folds to nothing
  };
  std::vector<Custom> customs_;
};

// detectService and serviceByKey over a document's own `customServices`.
std::optional<json::object> detectService(const json::value& document, std::string_view name,
                                          std::string_view serviceKey = "");
std::optional<json::object> serviceByKey(const json::value& document, std::string_view key);

}  // namespace lorva
