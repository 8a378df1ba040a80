// The MonthPlan's per-document memory: live links, card-bill matches, settling transactions, category
// groups, the reserve pairing and each month's payables, card-grouped payables and summary.
#include "engine/plan/month_plan.h"

#include <map>
#include <unordered_map>

#include "engine/core/catalogue.h"
#include "engine/plan/card_text.h"

namespace lorva {

struct MonthPlan::Cache {
  std::optional<std::unordered_map<std::string_view, TransactionIndex::List>> byCard;
  std::optional<LiveLinks> live;
  std::optional<CardForBill> cardForBill;
  std::unordered_map<const json::value*, const json::object*> billCards;
  std::optional<std::unordered_map<std::string_view, std::string_view>> settled;
  std::optional<std::unordered_map<std::string_view, std::string_view>> groups;
  std::optional<std::unordered_set<std::string>> reserve;
  std::map<std::string, std::vector<Payable>, std::less<>> payables, grouped;
  std::map<std::string, MonthSummary, std::less<>> summaries;
  std::map<std::type_index, std::shared_ptr<void>> memos;
};

MonthPlan::MonthPlan(PlanBook& book) : book_(book), cache_(std::make_unique<Cache>()) {}
MonthPlan::MonthPlan(PlanBook& book, std::unique_ptr<const TransactionIndex> transactions)
    : book_(book), variant_(std::move(transactions)), cache_(std::make_unique<Cache>()) {}
MonthPlan::~MonthPlan() = default;

const TransactionIndex& MonthPlan::transactions() { return variant_ ? *variant_ : book_.transactions(); }

const TransactionIndex::List& MonthPlan::cardTransactions(const json::object& card) {
  if (!variant_) return book_.cardTransactions(card);
  if (!cache_->byCard) cache_->byCard = datedByInstitution(variant_->all());
  static const TransactionIndex::List none;
  auto it = cache_->byCard->find(json::getText(card, "id"));
  return it == cache_->byCard->end() ? none : it->second;
}

std::shared_ptr<void> MonthPlan::memoSlot(std::type_index type, std::shared_ptr<void> (*make)()) {
  std::shared_ptr<void>& slot = cache_->memos[type];
  if (!slot) slot = make();
  return slot;
}

const LiveLinks& MonthPlan::liveLinks() {
  if (!cache_->live) cache_->live.emplace(document());
  return *cache_->live;
}

const json::object* MonthPlan::cardForBill(const json::value& bill) {
  if (!cache_->cardForBill) cache_->cardForBill.emplace(document());
  auto [it, fresh] = cache_->billCards.try_emplace(&bill, nullptr);
  if (fresh) it->second = (*cache_->cardForBill)(bill);
  return it->second;
}

std::optional<std::string> MonthPlan::settledBy(std::string_view key) {
  if (!cache_->settled) {
    cache_->settled.emplace();
    for (const TxFacts* tx : transactions().all())
      if (!tx->settles.empty()) (*cache_->settled)[tx->settles] = tx->id;
  }
  auto it = cache_->settled->find(key);
  if (it == cache_->settled->end()) return std::nullopt;
  return std::string(it->second);
}

std::string_view MonthPlan::categoryGroup(std::string_view categoryId) {
  if (!cache_->groups) {
    cache_->groups.emplace();
    // The document's own categories win over the catalogue's of the same id.
    for (const json::array* list : {&json::getArray(document(), "categories"), &categoryCatalogue()})
      for (const json::value& c : *list) {
        std::string_view id = json::getText(c, "id");
        std::string_view group = json::getText(c, "group");
        if (!id.empty() && (group == "essenciais" || group == "lazer" || group == "futuro"))
          cache_->groups->try_emplace(id, group);
      }
  }
  auto it = cache_->groups->find(categoryId);
  return it == cache_->groups->end() ? std::string_view("essenciais") : it->second;
}

const std::unordered_set<std::string>& MonthPlan::reserveMatches() {
  if (!cache_->reserve) cache_->reserve = lorva::reserveMatches(document(), transactions());
  return *cache_->reserve;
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
