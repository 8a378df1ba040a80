// Operations over the bank and service catalogues and the text matching built on them: service
// detection, bank mentions, card-payment texts and the linked card a card-invoice bill stands for.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/record_args.h"
#include "engine/core/banks.h"
#include "engine/core/services.h"
#include "engine/plan/card_text.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// Turns an absent lookup into JSON null, so the face gets either the found object or null rather
// than an error.
json::value orNull(const std::optional<json::object>& o) { return o ? json::value(*o) : json::value(nullptr); }

}  // namespace

void registerServiceOps(Registry& r) {
  r.add("bankCatalogue", {}, [](Engine&, const json::object&) -> json::value { return bankCatalogue(); });
  // A missing key becomes empty text here instead of raising an argument error.
  r.add("bankOf", {"key"},
        [](Engine&, const json::object& a) -> json::value { return bankOf(optText(a, "key").value_or("")); });
  r.add("serviceCatalogue", {}, [](Engine&, const json::object&) -> json::value { return serviceCatalogue(); });
  r.add("detectService", {"name", "serviceKey"}, [](Engine& e, const json::object& a) -> json::value {
    // Matching runs against the store's current document as well as the name; an absent serviceKey
    // is passed on as empty text.
    return orNull(detectService(e.store().data(), argText(a, "name"), optText(a, "serviceKey").value_or("")));
  });
  r.add("serviceByKey", {"key"}, [](Engine& e, const json::object& a) -> json::value {
    return orNull(serviceByKey(e.store().data(), argText(a, "key")));
  });
  r.add("isCatalogueService", {"key"},
        [](Engine&, const json::object& a) -> json::value { return isCatalogueService(argText(a, "key")); });
  r.add("serviceCategory", {"key"},
        [](Engine&, const json::object& a) -> json::value { return json::value(serviceCategory(argText(a, "key"))); });
  r.add("banksMentioned", {"text"}, [](Engine&, const json::object& a) -> json::value {
    json::array keys;
    // The bank keys come back as a plain JSON array of strings, in the order banksMentioned yields
    // them.
    for (const std::string& key : banksMentioned(argText(a, "text"))) keys.emplace_back(key);
    return keys;
  });
  r.add("isCardPaymentText", {"transaction"}, [](Engine& e, const json::object& a) -> json::value {
    // The argument goes through argRecord with the "transactions" collection name, so the test
    // runs on what argRecord resolves.
    return isCardPaymentText(argRecord(e, a, "transaction", "transactions"));
  });
  r.add("cardForBill", {"bill"}, [](Engine& e, const json::object& a) -> json::value {
    json::value bill = argRecord(e, a, "bill", "bills");
    // CardForBill is built over the current document and then applied to the bill; a null pointer
    // means no linked card and becomes JSON null.
    const json::object* card = CardForBill(e.store().data())(bill);
    return card ? json::value(*card) : json::value(nullptr);
  });
}

}  // namespace lorva::api
