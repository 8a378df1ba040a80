// The month plan's working memory: what a household has to pay in a month, what is paid, late and
// left, computed once per document and day. Payables are computed, never stored.
//
// Everything is a pure function of (document, month, today). A MonthPlan keeps the per-document work
// (reserve pairing, live links, each month's payables and summary) for one PlanBook, so it may live as
// long as the book's document revision and day. Not thread-safe: only the book's thread uses a MonthPlan
// (the store thread, for the engine's own). Records are read tolerantly; a malformed month in an
// argument throws UserError, and a damaged record of the document is already left out by the book.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_set>
#include <vector>

#include "engine/core/json.h"
#include "engine/plan/counting.h"
#include "engine/plan/month_summary.h"
#include "engine/plan/payable.h"
#include "engine/plan/plan_book.h"

namespace lorva {

class MonthPlan {
 public:
  // The book gives the document and today; it must outlive the plan.
  explicit MonthPlan(PlanBook& book);
  // A variant of `parent` that counts the transactions of `transactions` (a variant of the parent's:
  // scheduled expenses counted now, or plain spending left out). It shares the parent's book and its
  // reading of links (live keys, which transaction settles a key, the reserve pairing), which neither
  // change can alter. Card figures come from the book and so still see every transaction: exact for a
  // variant that only counts scheduled expenses (card figures ignore `pending`); from a variant that
  // leaves spending out, read only month totals. The parent must outlive the variant.
  MonthPlan(MonthPlan& parent, std::unique_ptr<const TransactionIndex> transactions);
  ~MonthPlan();
  MonthPlan(const MonthPlan&) = delete;
  MonthPlan& operator=(const MonthPlan&) = delete;

  PlanBook& book() { return book_; }
  const json::value& document() const { return book_.document(); }
  const std::string& today() const { return book_.today(); }
  // The transactions this plan counts: the book's, or the variant's.
  const TransactionIndex& transactions();
  // The card's transactions among them (with a date), ascending by date.
  const TransactionIndex::List& cardTransactions(const json::object& card);
  const LiveLinks& liveLinks();
  // The linked card a card-invoice bill stands for (cardForBill), or nullptr; remembered per bill.
  const json::object* cardForBill(const json::object& bill);
  // The id of the transaction whose `settles` is the key (the later one in list order), or nothing.
  std::optional<std::string> settledBy(std::string_view key);
  // The budget group of a category id ("essenciais", "lazer", "futuro") as the document's categories
  // give it; an id the document does not have (deleted, unknown or missing) is "essenciais".
  std::string_view categoryGroup(std::string_view categoryId);

  // Cached monthPayables / groupCardInvoices(…, month) / monthSummary of the month's own payables.
  const std::vector<Payable>& payables(const std::string& month);
  const std::vector<Payable>& grouped(const std::string& month);
  const MonthSummary& summary(const std::string& month);
  // reserveMatches, computed once.
  const std::unordered_set<std::string>& reserveMatches();

  // One T per plan, made by T() on first use: lets computations built on the plan (balances, the
  // allowance) keep their own results for as long as the plan lives, without the plan knowing them.
  template <typename T>
  T& memo() {
    return *static_cast<T*>(memoSlot(typeid(T), [] { return std::shared_ptr<void>(std::make_shared<T>()); }).get());
  }

 private:
  std::shared_ptr<void> memoSlot(std::type_index type, std::shared_ptr<void> (*make)());
  struct Links;
  struct Cache;
  PlanBook& book_;
  std::unique_ptr<const TransactionIndex> variant_;
  std::shared_ptr<Links> links_;
  std::unique_ptr<Cache> cache_;
};

}  // namespace lorva
