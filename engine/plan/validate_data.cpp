// Whether a whole document can be read by the plan: an explicit check of its shape, then the
// computations every page runs. Nothing is changed.
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/plan/card_cycle.h"
#include "engine/plan/invoices.h"
#include "engine/plan/month_plan.h"

namespace lorva {
namespace {

struct ShapeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr const char* kCollections[] = {"institutions", "categories", "incomes",        "bills",
                                        "purchases",    "transactions", "investments",  "goals",
                                        "debts",        "attachments",  "customServices", "dalviChats"};

void checkMonth(const json::value& record, std::string_view field, std::string_view where, bool required) {
  const json::value* v = json::field(record, field);
  if (!v || v->is_null() || (v->is_string() && v->get_string().empty())) {
    if (required) throw ShapeError(std::string(where) + "." + std::string(field) + " ausente");
    return;
  }
  if (!v->is_string()) throw ShapeError(std::string(where) + "." + std::string(field) + " não é texto");
  addMonths(v->get_string(), 0);
}

void checkDate(const json::value& record, std::string_view field, std::string_view where, bool required) {
  const json::value* v = json::field(record, field);
  if (!v || v->is_null()) {
    if (required) throw ShapeError(std::string(where) + "." + std::string(field) + " ausente");
    return;
  }
  if (!v->is_string() || !isDateText(v->get_string()))
    throw ShapeError(std::string(where) + "." + std::string(field) + " não é uma data");
}

void checkShape(const json::value& doc) {
  if (!doc.is_object()) throw ShapeError("o documento não é um objeto");
  for (const char* name : kCollections) {
    const json::value* list = json::field(doc, name);
    if (!list || list->is_null()) continue;
    if (!list->is_array()) throw ShapeError(std::string(name) + " não é uma lista");
    for (const json::value& item : list->get_array())
      if (!item.is_object()) throw ShapeError(std::string(name) + " contém um item que não é um objeto");
  }
  for (const char* name : {"settings", "profile"}) {
    const json::value* v = json::field(doc, name);
    if (v && !v->is_null() && !json::isPlainObject(*v)) throw ShapeError(std::string(name) + " não é um objeto");
  }
  for (const json::value& bill : json::getArray(doc, "bills")) {
    checkMonth(bill, "start", "bills", false);
    checkMonth(bill, "end", "bills", false);
  }
  for (const json::value& p : json::getArray(doc, "purchases")) checkDate(p, "firstDue", "purchases", true);
  for (const json::value& i : json::getArray(doc, "incomes")) {
    checkMonth(i, "start", "incomes", false);
    checkMonth(i, "end", "incomes", false);
  }
  for (const json::value& t : json::getArray(doc, "transactions")) checkDate(t, "date", "transactions", true);
}

}  // namespace

void validateData(const json::value& document, std::string_view today) {
  try {
    checkShape(document);
    PlanBook book(document, std::string(today));
    MonthPlan plan(book);
    dueAlerts(plan);
    std::string current = monthOf(today);
    for (int m = -2; m <= 2; ++m) plan.summary(addMonths(current, m));
    for (const json::value& inst : json::getArray(document, "institutions")) {
      if (json::getText(inst, "kind") != "card") continue;
      if (const json::object* card = book.institution(json::getText(inst, "id"))) cardStatement(book, *card);
    }
  } catch (const std::exception& e) {
    throw UserError(std::string("Os dados têm campos inválidos ou de uma versão que este app não lê (") + e.what() +
                    "). Nada foi alterado.");
  }
}

}  // namespace lorva
