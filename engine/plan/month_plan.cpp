// The MonthPlan's per-document memory: live links, card-bill matches, settling transactions, category
// groups, the reserve pairing and each month's payables, card-grouped payables and summary.
#include "engine/plan/month_plan.h"

#include <map>
#include <unordered_map>

#include "engine/plan/card_invoices_payable.h"
#include "engine/plan/card_text.h"
#include "engine/plan/month_payables.h"
#include "engine/plan/savings_moves.h"

namespace lorva {

// What a variant shares with the plan it varies: readings of the document's links that neither counting
// a scheduled expense nor leaving out plain spending can change. Always read from the book's
// transactions, so the answers do not depend on which plan asked first.
struct MonthPlan::Links {
  // Each reading is built on first use and lives in the Links that a plan and all its variants
  // share, so whichever plan asks first, all of them see the same answer.
  std::optional<LiveLinks> live;
  std::optional<CardForBill> cardForBill;
  // Keyed by the bill object's address, so the document's objects must stay in place while the
  // plan lives. A nullptr entry records that the bill has no card.
  std::unordered_map<const json::object*, const json::object*> billCards;
  std::optional<std::unordered_map<std::string_view, std::string_view>> settled;
  std::optional<std::unordered_map<std::string_view, std::string_view>> groups;
  std::optional<std::unordered_set<std::string>> reserve;
};

// Each plan has its own cache: a variant counts other transactions, so its payables, summaries and
// memos differ from the parent's.
struct MonthPlan::Cache {
  // Only cards whose transactions the variant changes are held here; all others come from the
  // book.
  std::unordered_map<std::string_view, TransactionIndex::List> byCard;  // a variant's changed ones
  std::map<std::string, std::vector<Payable>, std::less<>> payables, grouped;
  std::map<std::string, MonthSummary, std::less<>> summaries;
  // The shared_ptr<void> keeps T's own deleter, so each memo is destroyed as its real type.
  std::map<std::type_index, std::shared_ptr<void>> memos;
};

MonthPlan::MonthPlan(PlanBook& book)
    : book_(book), links_(std::make_shared<Links>()), cache_(std::make_unique<Cache>()) {}
// A fresh cache, but the parent's Links pointer, so link readings are shared.
MonthPlan::MonthPlan(MonthPlan& parent, std::unique_ptr<const TransactionIndex> transactions)
    : book_(parent.book_),
      variant_(std::move(transactions)),
      links_(parent.links_),
      cache_(std::make_unique<Cache>()) {}
MonthPlan::~MonthPlan() = default;

const TransactionIndex& MonthPlan::transactions() { return variant_ ? *variant_ : book_.transactions(); }

const TransactionIndex::List& MonthPlan::cardTransactions(const json::object& card) {
  std::string_view id = json::getText(card, "id");
  if (!variant_ || !variant_->changes(id)) return book_.cardTransactions(card);
  auto it = cache_->byCard.find(id);
  // Built once per card id. References to unordered_map values survive rehashing, so the list
  // returned stays valid.
  if (it == cache_->byCard.end()) it = cache_->byCard.emplace(id, datedByDate(variant_->ofInstitution(id))).first;
  return it->second;
}

std::shared_ptr<void> MonthPlan::memoSlot(std::type_index type, std::shared_ptr<void> (*make)()) {
  // operator[] creates an empty slot on the first request, and make runs only then.
  std::shared_ptr<void>& slot = cache_->memos[type];
  if (!slot) slot = make();
  return slot;
}

const LiveLinks& MonthPlan::liveLinks() {
  if (!links_->live) links_->live.emplace(document());
  return *links_->live;
}

const json::object* MonthPlan::cardForBill(const json::object& bill) {
  if (!links_->cardForBill) links_->cardForBill.emplace(document());
  // `fresh` tells whether the lookup still has to run; a bill found to have no card is not asked
  // again.
  auto [it, fresh] = links_->billCards.try_emplace(&bill, nullptr);
  if (fresh) it->second = (*links_->cardForBill)(bill);
  return it->second;
}

std::optional<std::string> MonthPlan::settledBy(std::string_view key) {
  if (!links_->settled) {
    links_->settled.emplace();
    // Read from the book's transactions, not the variant's. A later transaction with the same
    // `settles` key overwrites the earlier one, so the last in list order wins.
    for (const TxFacts* tx : book_.transactions().all())
      if (!tx->settles.empty()) (*links_->settled)[tx->settles] = tx->id;
  }
  auto it = links_->settled->find(key);
  if (it == links_->settled->end()) return std::nullopt;
  return std::string(it->second);
}

std::string_view MonthPlan::categoryGroup(std::string_view categoryId) {
  if (!links_->groups) {
    links_->groups.emplace();
    // Only the document's categories: one the person deleted is no longer "futuro" or "lazer".
    for (const json::value& c : json::getArray(document(), "categories")) {
      std::string_view id = json::getText(c, "id");
      std::string_view group = json::getText(c, "group");
      // try_emplace keeps the first category listed with an id. Groups other than these three are
      // skipped and so read as "essenciais".
      if (!id.empty() && (group == "essenciais" || group == "lazer" || group == "futuro"))
        links_->groups->try_emplace(id, group);
    }
  }
  auto it = links_->groups->find(categoryId);
  return it == links_->groups->end() ? std::string_view("essenciais") : it->second;
}

const std::unordered_set<std::string>& MonthPlan::reserveMatches() {
  // Also read from the book's transactions, so every variant shares one pairing.
  if (!links_->reserve) links_->reserve = lorva::reserveMatches(document(), book_.transactions());
  return *links_->reserve;
}

const std::vector<Payable>& MonthPlan::payables(const std::string& month) {
  auto it = cache_->payables.find(month);
  if (it == cache_->payables.end()) it = cache_->payables.emplace(month, monthPayables(*this, month)).first;
  return it->second;
}

const std::vector<Payable>& MonthPlan::grouped(const std::string& month) {
  auto it = cache_->grouped.find(month);
  if (it == cache_->grouped.end())
    it = cache_->grouped.emplace(month, groupCardInvoices(*this, payables(month), month)).first;
  return it->second;
}

const MonthSummary& MonthPlan::summary(const std::string& month) {
  auto it = cache_->summaries.find(month);
  if (it == cache_->summaries.end())
    it = cache_->summaries.emplace(month, monthSummary(*this, month, payables(month))).first;
  return it->second;
}

}  // namespace lorva
