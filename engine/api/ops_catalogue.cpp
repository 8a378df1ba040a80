// Operations over the catalogue: categories, expense kinds and payment methods.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/record_args.h"
#include "engine/core/catalogue.h"

namespace lorva::api {
namespace {

// A kind that is absent becomes JSON null.
json::value kindValue(const std::optional<std::string>& kind) {
  return kind ? json::value(*kind) : json::value(nullptr);
}

}  // namespace

void registerCatalogueOps(Registry& r) {
  // Catalogue operations that take no arguments return fixed catalogue data; the engine is not
  // used.
  r.add("categoryCatalogue", {}, [](Engine&, const json::object&) -> json::value { return categoryCatalogue(); });
  r.add("expenseKinds", {}, [](Engine&, const json::object&) -> json::value { return expenseKinds(); });
  r.add("fixedCategoryIds", {}, [](Engine&, const json::object&) -> json::value {
    json::array ids;
    for (const std::string& id : fixedCategoryIds()) ids.emplace_back(id);
    return ids;
  });
  r.add("paymentMethods", {}, [](Engine&, const json::object&) -> json::value { return paymentMethods(); });
  r.add("methodsByUse", {"use"}, [](Engine&, const json::object& a) -> json::value {
    json::array keys;
    for (const std::string& key : methodsByUse(argText(a, "use"))) keys.emplace_back(key);
    return keys;
  });
  r.add("kindOfCategory", {"category"}, [](Engine& e, const json::object& a) -> json::value {
    // The result is discarded; the call is made only for its argument check. The category is then
    // resolved through optRecord.
    argValue(a, "category");
    auto category = optRecord(e, a, "category", "categories");
    // When no category record is resolved, kindOfCategory receives a null pointer.
    return kindValue(kindOfCategory(category ? &*category : nullptr));
  });
  r.add("billKind", {"bill", "categories"}, [](Engine& e, const json::object& a) -> json::value {
    return json::value(billKind(argRecord(e, a, "bill", "bills"), categoriesArg(e, a)));
  });
  r.add("itemKind", {"record", "categories"}, [](Engine& e, const json::object& a) -> json::value {
    // argObject only checks that `record` is an object; the raw argument is what itemKind
    // receives.
    argObject(a, "record");
    return kindValue(itemKind(a.at("record"), categoriesArg(e, a)));
  });
  r.add("isAutoMethod", {"method"},
        [](Engine&, const json::object& a) -> json::value { return isAutoMethod(argText(a, "method")); });
  r.add("methodLabel", {"method", "institution", "personName"}, [](Engine& e, const json::object& a) -> json::value {
    // The institution is optional and is passed as a null pointer when not resolved; a missing
    // method or personName becomes an empty string.
    auto institution = optRecord(e, a, "institution", "institutions");
    return json::value(methodLabel(optText(a, "method").value_or(""), institution ? &*institution : nullptr,
                                   optText(a, "personName").value_or("")));
  });
}

}  // namespace lorva::api
