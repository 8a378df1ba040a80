// Operations over the catalogue: categories, expense kinds and payment methods.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/core/catalogue.h"

namespace lorva::api {
namespace {

// The categories a record's kind is read against: the caller's `categories` list when given; without
// it the built-in catalogue stands in for the document's list.
const json::array& categoriesArg(const json::object& args) {
  const json::value* v = args.if_contains("categories");
  if (!v || v->is_null()) return categoryCatalogue();
  return argArray(args, "categories");
}

// An optional record argument: an object, or nothing when absent or null.
const json::value* optRecord(const json::object& args, std::string_view name) {
  const json::value* v = args.if_contains(name);
  if (!v || v->is_null()) return nullptr;
  argObject(args, name);
  return v;
}

json::value kindValue(const std::optional<std::string>& kind) {
  return kind ? json::value(*kind) : json::value(nullptr);
}

}  // namespace

void registerCatalogueOps(Registry& r) {
  r.add("categoryCatalogue", {},
        [](Engine&, const json::object&) -> json::value { return categoryCatalogue(); });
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
  r.add("kindOfCategory", {"category"}, [](Engine&, const json::object& a) -> json::value {
    argValue(a, "category");
    return kindValue(kindOfCategory(optRecord(a, "category")));
  });
  r.add("billKind", {"bill", "categories"}, [](Engine&, const json::object& a) -> json::value {
    argObject(a, "bill");
    return json::value(billKind(a.at("bill"), categoriesArg(a)));
  });
  r.add("itemKind", {"record", "categories"}, [](Engine&, const json::object& a) -> json::value {
    argObject(a, "record");
    return kindValue(itemKind(a.at("record"), categoriesArg(a)));
  });
  r.add("isAutoMethod", {"method"},
        [](Engine&, const json::object& a) -> json::value { return isAutoMethod(argText(a, "method")); });
  r.add("methodLabel", {"method", "institution", "personName"},
        [](Engine&, const json::object& a) -> json::value {
          return json::value(methodLabel(optText(a, "method").value_or(""), optRecord(a, "institution"),
                                         optText(a, "personName").value_or("")));
        });
}

}  // namespace lorva::api
