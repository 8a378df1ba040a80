// Operations over category suggestions: the rule table, description words, and the suggestions for a
// typed description and for a movement from the bank connection, on the engine's document.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/core/category_rules.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {

void registerCategoryRuleOps(Registry& r) {
  r.add("categoryRules", {}, [](Engine&, const json::object&) -> json::value { return categoryRules(); });
  r.add("descriptionWords", {"text"}, [](Engine&, const json::object& a) -> json::value {
    json::array words;
    for (const std::string& w : descriptionWords(argText(a, "text"))) words.emplace_back(w);
    return words;
  });
  r.add("suggestCategory", {"text"}, [](Engine& e, const json::object& a) -> json::value {
    auto suggestion = suggestCategory(argText(a, "text"), e.store().data());
    if (!suggestion) return nullptr;
    return json::object{{"categoryId", suggestion->categoryId}, {"source", suggestion->source}};
  });
  r.add("categoryForImported", {"description", "aggregatorCategory"},
        [](Engine& e, const json::object& a) -> json::value {
          auto id = categoryForImported(argText(a, "description"), optText(a, "aggregatorCategory").value_or(""),
                                        e.store().data());
          return id ? json::value(*id) : json::value(nullptr);
        });
}

}  // namespace lorva::api
