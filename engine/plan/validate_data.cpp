/*
 * Accepts or rejects a whole document by running its shape checks and then the computations the
 * pages run, throwing their results away. Any exception from any step becomes one UserError that
 * carries the original message. The document is only read.
 */
#include "engine/plan/validate_data.h"

#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/record_shape.h"
#include "engine/plan/invoices.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/month_status.h"

namespace lorva {
namespace {

// Lets a shape problem be thrown with its own text, so it reaches the same catch as the
// computation failures.
struct ShapeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void checkShape(const json::value& document) {
  if (std::optional<std::string> problem = documentShapeProblem(document)) throw ShapeError(*problem);
  std::vector<DamagedRecord> damaged = damagedRecords(document);
  // Only the first damaged record is named, even when several are found.
  if (!damaged.empty()) throw ShapeError(describe(damaged.front()));
}

}  // namespace

void validateData(const json::value& document, std::string_view today) {
  try {
    checkShape(document);
    PlanBook book(document, std::string(today));
    MonthPlan plan(book);
    dueAlerts(plan);
    std::string current = monthOf(today);
    // Five months, two either side of today's: for 2026-03 it asks 2026-01 through 2026-05. Only
    // whether a summary throws matters.
    for (int m = -2; m <= 2; ++m) plan.summary(addMonths(current, m));
    for (const json::value& inst : json::getArray(document, "institutions")) {
      if (json::getText(inst, "kind") != "card") continue;
      // A statement is computed only for institutions whose kind is "card" and that the book finds
      // by id.
      if (const json::object* card = book.institution(json::getText(inst, "id"))) cardStatement(book, *card);
    }
  } catch (const std::exception& e) {
    throw UserError(std::string("Os dados têm campos inválidos ou de uma versão que este app não lê (") + e.what() +
                    "). Nada foi alterado.");
  }
}

}  // namespace lorva
