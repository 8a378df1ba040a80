/*
 * Folds statement-created purchases that describe the same installment plan into one. Candidates
 * are grouped by card, count and name key; their linked transactions become charges, and those of
 * the first installment's value mark which installment numbers each purchase has seen. In each
 * group the purchase with the lowest seen number is kept, each fitting other is absorbed into it,
 * writePaid rewrites its paid list, and the absorbed purchases are removed at the end.
 */
#include "engine/reconcile/purchase_merges.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/core/dates.h"
#include "engine/plan/installment_tag.h"
#include "engine/plan/installments.h"
#include "engine/reconcile/installment_counts.h"
#include "engine/reconcile/installment_names.h"

namespace lorva {
namespace {

constexpr std::string_view kFromStatement = "Criada a partir do extrato";
constexpr double kSameInstallment = 0.10;
// Sorts plans with no charge of the first installment's value after all others.
constexpr int kNoneSeen = 99;

struct Charge {
  std::string id, date;
  int index = 0;  // in its purchase
  double amount = 0;
  std::optional<InstallmentTag> tag;  // read as on the purchase's card
};

// record points into the purchases array and stays valid only until a purchase is removed.
struct Plan {
  const json::object* record = nullptr;
  std::string id, firstDue;
  int count = 1;
  double first = 0;  // the first installment's value
  std::vector<Charge> charges;
  std::set<int> seen;  // installment numbers of the charges of the installment's value
};

// The installment number a charge stands for: its tag's, else its link's.
int numberOf(const Charge& c, int count) { return c.tag && c.tag->count == count ? c.tag->current : c.index + 1; }

// The 1e-9 slack keeps a gap of exactly 0.10, as 100.00 against 100.10, counted as equal despite
// rounding in doubles.
bool sameValue(double a, double b) { return std::fabs(a - b) <= kSameInstallment + 1e-9; }

void dropLink(EditLog& log, const std::string& txId) {
  if (json::object* tx = log.edit("transactions", txId))
    for (const char* field : {"settles", "settlesPaid", "settlesAmount"}) json::removeMember(*tx, field);
}

// Moves the absorbed plan's charges and attachments onto `kept` (its paid list in `paid`).
void absorb(EditLog& log, Plan& kept, const Plan& other, std::set<int>& paid, std::map<int, std::string>& holders,
            std::map<int, std::string>& paidDates) {
  int shift = monthsBetween(monthOf(kept.firstDue), monthOf(other.firstDue));
  auto matches = [&](double amount, int i) { return sameValue(amount, installmentValue(*kept.record, i)); };
  std::unordered_map<std::string, double> amounts;
  for (const Charge& c : kept.charges) amounts[c.id] = c.amount;
  for (const Charge& c : other.charges) {
    // A tag with kept's count wins, so 4 of 5 gives index 3; otherwise the link index moves by
    // shift, and count 5, index 4, shift 1 gives 5, whose link is then dropped.
    int i = c.tag && c.tag->count == kept.count ? c.tag->current - 1 : c.index + shift;
    if (i < 0 || i >= kept.count) {
      dropLink(log, c.id);
      continue;
    }
    bool heldPaid = false;
    if (auto h = holders.find(i); h != holders.end()) {
      // A held installment changes hands only when the incoming amount fits its value and the
      // holder's does not; the holder's paid mark is then carried over.
      if (!matches(c.amount, i) || matches(amounts[h->second], i)) {
        dropLink(log, c.id);
        continue;
      }
      const json::object* holder = recordIn(log.doc(), "transactions", h->second);
      heldPaid = holder && json::isTrue(*holder, "settlesPaid");
      dropLink(log, h->second);
    }
    json::object* tx = log.edit("transactions", c.id);
    if (!tx) continue;
    (*tx)["settles"] = "inst:" + kept.id + ":" + std::to_string(i);
    (*tx)["settlesPaid"] = heldPaid || !paid.count(i);
    // Only a newly paid installment gets a date, the charge's own.
    if (!paid.count(i)) paidDates[i] = c.date;
    paid.insert(i);
    holders[i] = c.id;
    amounts[c.id] = c.amount;
    // One-based, like seen, so later plans overlapping these installments are skipped.
    kept.seen.insert(i + 1);
  }
  std::vector<std::string> attachments;
  for (const json::value& a : json::getArray(log.doc(), "attachments"))
    if (json::getText(a, "owner") == "purchase:" + other.id) attachments.push_back(json::getString(a, "id"));
  for (const std::string& id : attachments)
    if (json::object* a = log.edit("attachments", id)) (*a)["owner"] = "purchase:" + kept.id;
}

// The paid list is rewritten in ascending order; paidAt gains dates only for installments without
// one, and is reset if it is not an object.
void writePaid(EditLog& log, const Plan& kept, const std::set<int>& paid, const std::map<int, std::string>& dates) {
  json::object* purchase = log.edit("purchases", kept.id);
  if (!purchase) return;
  json::array list;
  for (int i : paid) list.emplace_back(i);
  (*purchase)["paid"] = std::move(list);
  json::value& at = (*purchase)["paidAt"];
  if (!at.is_object()) at = json::object();
  for (const auto& [i, date] : dates)
    if (!at.get_object().contains(std::to_string(i))) at.get_object()[std::to_string(i)] = date;
}

}  // namespace

bool mergeDuplicatePurchases(EditLog& log, const ReconcileScope& scope) {
  std::map<std::tuple<std::string, int, std::string>, std::vector<Plan>> groups;
  for (const json::value& v : json::getArray(log.doc(), "purchases")) {
    if (!v.is_object() || !json::hasText(v, "id")) continue;
    const json::object& p = v.get_object();
    if (json::getText(p, "note") != kFromStatement || !json::hasText(p, "institutionId") ||
        !isDateText(json::getText(p, "firstDue")))
      continue;
    Plan plan;
    plan.record = &p;
    plan.id = json::getString(p, "id");
    plan.firstDue = json::getString(p, "firstDue");
    plan.count = installmentCount(p);
    plan.first = installmentValue(p, 0);
    groups[{json::getString(p, "institutionId"), plan.count, purchaseNameKey(json::getText(p, "name"))}].push_back(
        std::move(plan));
  }
  // With no group of two or more, nothing is edited and false is returned.
  std::erase_if(groups, [](const auto& g) { return g.second.size() < 2; });
  if (groups.empty()) return false;

  // Used only before the sort, which moves the plans behind these pointers and keys.
  std::unordered_map<std::string_view, Plan*> byId;
  for (auto& [key, plans] : groups)
    for (Plan& p : plans) byId[p.id] = &p;
  for (const json::value& v : json::getArray(log.doc(), "transactions")) {
    std::optional<InstKey> link = readInstKey(json::getText(v, "settles"));
    if (!link || !json::hasText(v, "id")) continue;
    auto it = byId.find(link->purchaseId);
    if (it == byId.end()) continue;
    Plan& plan = *it->second;
    const json::object& tx = v.get_object();
    Charge c{json::getString(tx, "id"), json::getString(tx, "date"), link->index, json::getNumber(tx, "amount"),
             parseInstallmentTag(json::getText(tx, "description"), onPurchaseCard(tx, *plan.record, scope))};
    // Numbered by tag when its count matches, else by link index plus one.
    if (sameValue(c.amount, plan.first)) plan.seen.insert(numberOf(c, plan.count));
    plan.charges.push_back(std::move(c));
  }

  std::vector<std::string> gone;  // removed last: a removal moves the purchases the plans point to
  for (auto& [key, plans] : groups) {
    // Ties go to the earlier firstDue text, then to document order.
    std::stable_sort(plans.begin(), plans.end(), [](const Plan& a, const Plan& b) {
      int la = a.seen.empty() ? kNoneSeen : *a.seen.begin(), lb = b.seen.empty() ? kNoneSeen : *b.seen.begin();
      return std::tie(la, a.firstDue) < std::tie(lb, b.firstDue);
    });
    Plan& kept = plans.front();
    std::set<int> paid;
    for (const json::value& v : json::getArray(*kept.record, "paid"))
      if (json::isNumber(v)) paid.insert(static_cast<int>(json::toNumber(v)));
    std::map<int, std::string> holders, paidDates;
    size_t before = gone.size();
    // The first kept charge at each index holds that installment.
    for (const Charge& c : kept.charges) holders.try_emplace(c.index, c.id);
    for (size_t k = 1; k < plans.size(); ++k) {
      const Plan& other = plans[k];
      // kept.seen grows with each absorb, so kept seen {1,2,3} takes {4,5} and then skips a plan
      // with {5}.
      bool overlap = std::any_of(other.seen.begin(), other.seen.end(), [&](int n) { return kept.seen.count(n); });
      if (std::abs(monthsBetween(monthOf(kept.firstDue), monthOf(other.firstDue))) > 1 ||
          !sameValue(kept.first, other.first) || overlap)
        continue;
      absorb(log, kept, other, paid, holders, paidDates);
      gone.push_back(other.id);
    }
    if (gone.size() > before) writePaid(log, kept, paid, paidDates);
  }
  // Edits happen only in absorbs that precede a removal, so true means something changed.
  for (const std::string& id : gone) log.remove("purchases", id);
  return !gone.empty();
}

}  // namespace lorva
