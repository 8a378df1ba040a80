// Operations over installment plans: argument checks, then the functions of engine/plan. `purchase` is
// the record or its id; the document and today are the engine's.
#include "engine/api/args.h"
#include "engine/api/integer_args.h"
#include "engine/api/op_groups.h"
#include "engine/api/plan_scope.h"
#include "engine/api/record_args.h"
#include "engine/core/errors.h"
#include "engine/plan/installment_tag.h"
#include "engine/plan/installments.h"
#include "engine/runtime/engine.h"

namespace lorva::api {
namespace {

// Limits the index "i" to the purchase's own installments. For example, a purchase of 10
// installments accepts 0 through 9, and 10 is refused.
int indexArg(const json::object& a, const json::object& purchase) {
  return argInteger(a, "i", 0, installmentCount(purchase) - 1);
}

// Returns null when no tag was parsed. Otherwise it returns {current, count}.
json::value tagToJson(const std::optional<InstallmentTag>& tag) {
  if (!tag) return nullptr;
  return json::object{{"current", tag->current}, {"count", tag->count}};
}

}  // namespace

void registerInstallmentOps(Registry& r) {
  r.add("installmentValue", {"purchase", "i"}, [](Engine& e, const json::object& a) -> json::value {
    // Each operation builds its own PlanScope from the engine and resolves the purchase through
    // it. Operations that need scope.book() take it from that same scope.
    PlanScope scope(e);
    const json::object& p = scope.purchase(a, "purchase");
    // The purchase is resolved before indexArg runs, because the index's upper bound comes from
    // that purchase's installment count.
    return installmentValue(p, indexArg(a, p));
  });
  r.add("purchaseTotal", {"purchase"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    return purchaseTotal(scope.purchase(a, "purchase"));
  });
  r.add("installmentChargeDate", {"purchase", "i"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    const json::object& p = scope.purchase(a, "purchase");
    return json::value(installmentChargeDate(p, indexArg(a, p)));
  });
  r.add("installmentDueDate", {"purchase", "i"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    const json::object& p = scope.purchase(a, "purchase");
    return json::value(installmentDueDate(p, indexArg(a, p), scope.book()));
  });
  r.add("hasStatementLinks", {"purchase"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    return hasStatementLinks(scope.purchase(a, "purchase"), scope.book());
  });
  r.add("parseInstallmentTag", {"description", "loose"}, [](Engine&, const json::object& a) -> json::value {
    // "loose" is optional and defaults to true here and in installmentTagMismatch.
    return tagToJson(parseInstallmentTag(argText(a, "description"), optBool(a, "loose", true)));
  });
  r.add("installmentTagMismatch", {"transaction", "purchase", "i", "loose"},
        [](Engine& e, const json::object& a) -> json::value {
          PlanScope scope(e);
          // The transaction is resolved from the "transactions" list. Here "i" is bounded only to
          // 0..1000000 and not to the purchase's count, because indexArg is not used.
          json::value tx = argRecord(e, a, "transaction", "transactions");
          const json::object& p = scope.purchase(a, "purchase");
          return installmentTagMismatch(tx, p, argInteger(a, "i", 0, 1000000), optBool(a, "loose", true));
        });
  r.add("purchaseProgress", {"purchase"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    // purchaseProgress takes the book by pointer, while purchaseProgressChecked takes it by
    // reference. Both results go through progressToJson.
    return progressToJson(purchaseProgress(scope.purchase(a, "purchase"), &scope.book()));
  });
  r.add("bankInstallmentPaid", {"purchase"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    json::array out;
    // Each entry becomes true or false, or null where bankInstallmentPaid gives no answer for that
    // installment.
    for (const std::optional<bool>& v : bankInstallmentPaid(scope.purchase(a, "purchase"), scope.book()))
      out.push_back(v ? json::value(*v) : json::value(nullptr));
    return out;
  });
  r.add("purchaseProgressChecked", {"purchase"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    return progressToJson(purchaseProgressChecked(scope.purchase(a, "purchase"), scope.book()));
  });
}

}  // namespace lorva::api
