// The PlanBook an operation computes with. The engine's book is kept by the engine for the life of its
// store and rebuilt when the document revision, the document itself or today changes (a new day keeps
// the reading of the transactions), so pages that ask for many invoices of one document reuse the same
// figures. A record given by value that differs from the document's record of its id gets a private
// book, so results never depend on the cache.
// Only the store thread uses a scope, and only during one operation.
#pragma once

#include <memory>
#include <optional>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/plan_book.h"

namespace lorva {
class Engine;
}

namespace lorva::api {

class PlanScope {
 public:
  explicit PlanScope(Engine& engine);
  // With the operation's `card` argument (the record or its id); throws UserError like argRecord.
  PlanScope(Engine& engine, const json::object& args, std::string_view cardArg);
  // What a scope hands out lives with it: only a named scope may hand it out (`&`).
  PlanBook& book() & { return *book_; }
  // The month plan over the same book: the engine's is kept with the engine's book, so payables and
  // summaries are computed once per revision and day.
  MonthPlan& monthPlan() &;
  // The card record the book computes with (only with the card constructor).
  const json::object& card() const& { return *card_; }
  // A purchase argument as the book sees it: the document's record when the argument is its id or
  // equals it, else the given value (kept alive by the scope).
  const json::object& purchase(const json::object& args, std::string_view name) &;

 private:
  Engine& engine_;
  std::unique_ptr<json::value> givenCard_;
  std::unique_ptr<PlanBook> privateBook_;
  std::unique_ptr<MonthPlan> privateMonth_;
  PlanBook* book_ = nullptr;
  const json::object* card_ = nullptr;
  std::vector<std::unique_ptr<json::value>> kept_;
};

}  // namespace lorva::api
