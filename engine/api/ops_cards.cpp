// Operations over card cycles and invoices: argument checks, then the functions of engine/plan. Record
// arguments (`card`, `item`) are the record or its id; the document and today are the engine's.
#include "engine/api/args.h"
#include "engine/api/integer_args.h"
#include "engine/api/op_groups.h"
#include "engine/api/plan_scope.h"
#include "engine/api/record_args.h"
#include "engine/core/errors.h"
#include "engine/core/find_record.h"
#include "engine/plan/card_cycle.h"
#include "engine/plan/invoices.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// This caps the `n` of upcomingInvoices and the size of its `skip` in both directions.
constexpr int kMaxInvoices = 120;

json::value textOrNull(const std::optional<std::string>& s) { return s ? json::value(*s) : json::value(nullptr); }

// A card is resolved from the institutions collection, either as a record or as its id.
json::value cardValue(Engine& e, const json::object& a) { return argRecord(e, a, "card", "institutions"); }

CardCycle cycleArg(const json::object& a) { return cycleFromJson(argObject(a, "cycle")); }

int dayArg(const json::object& a, std::string_view name) { return argInteger(a, name, 1, 31); }

// Each record is copied into the result, so the returned array does not point into the plan.
json::value records(const std::vector<const json::object*>& items) {
  json::array out;
  for (const json::object* item : items) out.emplace_back(*item);
  return out;
}

// `item` of cardOf: a purchase or a bill, or the id of one.
json::value itemArg(Engine& e, const json::object& a) {
  const json::value& v = argValue(a, "item");
  if (v.is_string()) {
    // A string id is searched for in purchases first and then in bills; the first match is used.
    for (const char* collection : {"purchases", "bills"})
      if (const json::object* r = findRecord(e.store().data(), collection, v.get_string())) return *r;
    throw UserError("Registro não encontrado: " + std::string(v.get_string()) + ".", "item");
  }
  // A value that is not a string must be an object, and argObject checks that.
  return argObject(a, "item");
}

}  // namespace

void registerCardOps(Registry& r) {
  r.add("cardCycle", {"card"}, [](Engine& e, const json::object& a) -> json::value {
    std::optional<CardCycle> cycle = cardCycle(cardValue(e, a));
    // Null means the card has no cycle that cardCycle can derive.
    return cycle ? cycleToJson(*cycle) : json::value(nullptr);
  });
  r.add("cycleMonth", {"date", "referenceDay"}, [](Engine&, const json::object& a) -> json::value {
    return json::value(cycleMonth(argDate(a, "date"), dayArg(a, "referenceDay")));
  });
  r.add("commonDay", {"days", "fallback"}, [](Engine&, const json::object& a) -> json::value {
    std::vector<int> days;
    for (const json::value& d : argArray(a, "days")) {
      // Each entry must be a whole number from 1 to 31: 15.5 and 0 are both rejected, and so is a
      // string.
      if (!json::isNumber(d) || json::toNumber(d) < 1 || json::toNumber(d) > 31 ||
          json::toNumber(d) != static_cast<int>(json::toNumber(d)))
        throw UserError("O parâmetro \"days\" deve ser uma lista de dias entre 1 e 31.", "days");
      days.push_back(static_cast<int>(json::toNumber(d)));
    }
    // When no fallback is given, 1 is used.
    return commonDay(days, optInteger(a, "fallback", 1, 31).value_or(1));
  });
  r.add("invoiceDueForMonth", {"cycle", "month"}, [](Engine&, const json::object& a) -> json::value {
    return json::value(invoiceDueForMonth(cycleArg(a), argMonth(a, "month")));
  });
  r.add("bankInvoiceFor", {"cycle", "due"}, [](Engine&, const json::object& a) -> json::value {
    CardCycle cycle = cycleArg(a);
    // The bill points into the local `cycle`, so its record is copied into the result before the
    // lambda returns and `cycle` is destroyed.
    const BankBill* bill = bankInvoiceFor(cycle, argDate(a, "due"));
    return bill ? json::value(bill->record) : json::value(nullptr);
  });
  r.add("invoiceCloseDate", {"cycle", "due"}, [](Engine&, const json::object& a) -> json::value {
    return json::value(invoiceCloseDate(cycleArg(a), argDate(a, "due")));
  });
  r.add("invoiceDueForDate", {"card", "date"}, [](Engine& e, const json::object& a) -> json::value {
    return textOrNull(invoiceDueForDate(cardValue(e, a), argDate(a, "date")));
  });
  r.add("invoiceDuesInMonth", {"cycle", "month"}, [](Engine&, const json::object& a) -> json::value {
    json::array out;
    for (const std::string& due : invoiceDuesInMonth(cycleArg(a), argMonth(a, "month"))) out.emplace_back(due);
    return out;
  });
  r.add("cardOf", {"item"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e);
    const json::object* card = scope.book().cardOf(itemArg(e, a));
    return card ? json::value(*card) : json::value(nullptr);
  });
  r.add("cardShortName", {"card"},
        [](Engine& e, const json::object& a) -> json::value { return json::value(cardShortName(cardValue(e, a))); });
  r.add("cardPaymentsOf", {"card"}, [](Engine& e, const json::object& a) -> json::value {
    // This form of PlanScope resolves the `card` argument, and scope.card() returns it.
    PlanScope scope(e, a, "card");
    return records(scope.book().cardPayments(scope.card()));
  });
  r.add("invoiceFigures", {"card", "due"}, [](Engine& e, const json::object& a) -> json::value {
    // The date is checked before the plan scope is built, so a bad `due` fails without plan work.
    std::string due = argDate(a, "due");
    PlanScope scope(e, a, "card");
    const InvoiceFigures* f = scope.book().figures(scope.card(), due);
    return f ? figuresToJson(*f) : json::value(nullptr);
  });
  r.add("bankInvoiceStatus", {"card", "due"}, [](Engine& e, const json::object& a) -> json::value {
    std::string due = argDate(a, "due");
    PlanScope scope(e, a, "card");
    std::optional<bool> paid = scope.book().bankInvoiceStatus(scope.card(), due);
    // The status is wrapped in {paid} so that an unpaid invoice (false) stays distinct from an
    // unknown status (null).
    return paid ? json::value(json::object{{"paid", *paid}}) : json::value(nullptr);
  });
  r.add("invoiceSummary", {"card", "due"}, [](Engine& e, const json::object& a) -> json::value {
    std::string due = argDate(a, "due");
    PlanScope scope(e, a, "card");
    std::optional<json::value> summary = invoiceSummary(scope.monthPlan(), scope.card(), due);
    return summary ? *summary : json::value(nullptr);
  });
  r.add("cardStatement", {"card"}, [](Engine& e, const json::object& a) -> json::value {
    PlanScope scope(e, a, "card");
    return cardStatement(scope.book(), scope.card());
  });
  r.add("upcomingInvoices", {"card", "n", "skip"}, [](Engine& e, const json::object& a) -> json::value {
    // By default 6 invoices are returned with no skip; `n` may be 0 to 120 and `skip` may be -120
    // to 120.
    int n = optInteger(a, "n", 0, kMaxInvoices).value_or(6);
    int skip = optInteger(a, "skip", -kMaxInvoices, kMaxInvoices).value_or(0);
    PlanScope scope(e, a, "card");
    json::array out;
    for (const InvoiceFigures* f : upcomingInvoices(scope.book(), scope.card(), n, skip))
      out.push_back(figuresToJson(*f));
    return out;
  });
}

}  // namespace lorva::api
