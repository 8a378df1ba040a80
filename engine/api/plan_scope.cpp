#include "engine/api/plan_scope.h"

#include <cstdint>

#include "engine/api/record_args.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// Kept by the engine for the life of its store (Engine::storeCache), so it never outlives the
// document it points into; the key catches every change of the document within that life.
struct CachedBook {
  const json::value* document = nullptr;
  std::uint64_t revision = 0;
  std::uint64_t replacements = 0;
  std::string today;
  std::unique_ptr<PlanBook> book;
  std::unique_ptr<MonthPlan> month;  // over `book`; dropped with it
};

CachedBook& engineCache(Engine& engine) {
  CachedBook& cache = engine.storeCache<CachedBook>();
  const Store& store = engine.store();
  std::string today = engine.clock().todayIso();
  bool sameDocument = cache.book && cache.document == &store.data() && cache.revision == store.revision() &&
                      cache.replacements == store.replacementCount();
  if (!sameDocument || cache.today != today) {
    cache.month.reset();
    // Only the day changed: the new book keeps the reading of the transactions.
    std::unique_ptr<PlanBook> next = sameDocument ? std::make_unique<PlanBook>(*cache.book, today) : nullptr;
    cache.book.reset();
    cache.book = next ? std::move(next) : std::make_unique<PlanBook>(store.data(), today);
    cache.document = &store.data();
    cache.revision = store.revision();
    cache.replacements = store.replacementCount();
    cache.today = today;
  }
  return cache;
}

PlanBook& engineBook(Engine& engine) { return *engineCache(engine).book; }

}  // namespace

PlanScope::PlanScope(Engine& engine) : engine_(engine), book_(&engineBook(engine)) {}

PlanScope::PlanScope(Engine& engine, const json::object& args, std::string_view cardArg) : engine_(engine) {
  givenCard_ = std::make_unique<json::value>(argRecord(engine, args, cardArg, "institutions"));
  PlanBook& shared = engineBook(engine);
  const json::object* own = shared.institution(json::getText(*givenCard_, "id"));
  if (own && *own == givenCard_->get_object()) {
    book_ = &shared;
    card_ = own;
  } else {
    privateBook_ = std::make_unique<PlanBook>(engine.store().data(), engine.clock().todayIso(), givenCard_.get());
    book_ = privateBook_.get();
    card_ = book_->card(*givenCard_);
  }
}

MonthPlan& PlanScope::monthPlan() & {
  if (privateBook_) {
    if (!privateMonth_) privateMonth_ = std::make_unique<MonthPlan>(*privateBook_);
    return *privateMonth_;
  }
  CachedBook& cache = engine_.storeCache<CachedBook>();  // never renewed here: book_ must stay alive
  if (cache.book.get() != book_) {                       // another operation's scope renewed the book meanwhile
    if (!privateMonth_) privateMonth_ = std::make_unique<MonthPlan>(*book_);
    return *privateMonth_;
  }
  if (!cache.month) cache.month = std::make_unique<MonthPlan>(*cache.book);
  return *cache.month;
}

const json::object& PlanScope::purchase(const json::object& args, std::string_view name) & {
  json::value given = argRecord(engine_, args, name, "purchases");
  const json::object* own = book_->purchase(json::getText(given, "id"));
  if (own && *own == given.get_object()) return *own;
  kept_.push_back(std::make_unique<json::value>(std::move(given)));
  return kept_.back()->get_object();
}

}  // namespace lorva::api
