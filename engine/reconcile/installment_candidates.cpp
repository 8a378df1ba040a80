/*
 * Collects the installment purchases a statement shows but the plan does not hold yet. Each tagged
 * expense is keyed by its folded base name, institution, installment count and first charge month,
 * so every installment of one purchase lands in the same Group. Within a group each installment
 * index is kept once, and the highest installment seen supplies the amount, category and name.
 * Only groups still running are returned, largest amount first.
 */
#include "engine/reconcile/installment_candidates.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "engine/core/dates.h"
#include "engine/core/text.h"
#include "engine/plan/counting.h"
#include "engine/plan/installment_tag.h"
#include "engine/reconcile/reconcile_scope.h"
#include "engine/reconcile/statement_purchase_name.h"

namespace lorva {
namespace {

// Keeps only ASCII letters and digits, so spacing and punctuation differences between installments
// of one purchase do not split the key.
std::string lettersAndDigits(std::string_view folded) {
  std::string out;
  for (char c : folded)
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  return out;
}

struct Group {
  StatementPurchase purchase;
  std::string baseName;
  // The 1-based order in which the group was first created; used to break amount ties in the final
  // sort.
  size_t order = 0;
};

}  // namespace

std::vector<StatementPurchase> statementPurchases(const json::value& document, std::string_view today) {
  const json::object& doc = document.get_object();
  ReconcileScope scope(doc, today);
  LiveLinks live(document);
  std::unordered_map<std::string, Group> groups;
  for (const json::value& v : json::getArray(doc, "transactions")) {
    if (!v.is_object()) continue;
    const json::object& tx = v.get_object();
    std::string_view date = json::getText(tx, "date");
    // (Counting back from a date in the first years could leave the calendar.)
    if (json::getText(tx, "type") != "expense" || !json::hasText(tx, "id") || !isDateText(date) || date < "0005" ||
        isNeutral(v) || json::isTrue(tx, "notInstallment"))
      continue;
    // An expense already settling something that is still live belongs to a known purchase, so it
    // is not offered again.
    if (std::string_view link = json::getText(tx, "settles"); !link.empty() && live(link)) continue;
    std::string_view description = json::getText(tx, "description"), institution = json::getText(tx, "institutionId");
    bool loose = scope.isCard(institution);
    // Card descriptions are read loosely ("03/10" alone counts); anything else needs "(" or "parc"
    // so a date is not taken for a tag.
    std::optional<InstallmentTag> tag = parseInstallmentTag(description, loose);
    if (!tag) continue;
    std::string base = trimText(withoutInstallmentTag(description, loose));
    std::string folded = lettersAndDigits(foldText(base));
    if (folded.empty()) continue;
    // Installment 3 charged in month M was first charged in month M−2; every installment of a
    // purchase yields the same first charge month, which keeps them in one key.
    std::string firstCharge = addMonthsToDate(date, -(tag->current - 1));
    std::string key =
        folded + "|" + std::string(institution) + "|" + std::to_string(tag->count) + "|" + monthOf(firstCharge);
    auto [it, fresh] = groups.try_emplace(key);
    Group& g = it->second;
    StatementPurchase& p = g.purchase;
    if (fresh) {
      // The size right after insertion, so the first group gets 1, the second 2, and so on.
      g.order = groups.size();
      p.key = key;
      p.institutionId = institution;
      p.count = tag->count;
      p.firstCharge = firstCharge;
    }
    int index = tag->current - 1;
    bool taken = std::any_of(p.seen.begin(), p.seen.end(), [&](const auto& s) { return s.first == index; });
    if (taken) continue;  // one transaction per installment: the first one stands for it
    p.seen.emplace_back(index, std::string(json::getText(tx, "id")));
    // Only a strictly later installment replaces the amount, category and name; a tie keeps the
    // first one read.
    if (tag->current > p.current) {
      p.current = tag->current;
      p.amount = json::getNumber(tx, "amount");
      p.categoryId = json::getText(tx, "categoryId");
      g.baseName = std::move(base);
    }
  }

  std::vector<Group*> running;
  for (auto& [key, g] : groups)
    if (g.purchase.current < g.purchase.count) running.push_back(&g);
  std::sort(running.begin(), running.end(), [](const Group* a, const Group* b) {
    return a->purchase.amount != b->purchase.amount ? a->purchase.amount > b->purchase.amount : a->order < b->order;
  });
  std::vector<StatementPurchase> out;
  out.reserve(running.size());
  for (Group* g : running) {
    // Indexes are unique within a group, so this orders `seen` by installment index.
    std::sort(g->purchase.seen.begin(), g->purchase.seen.end());
    g->purchase.name = statementPurchaseName(g->baseName);
    out.push_back(std::move(g->purchase));
  }
  return out;
}

}  // namespace lorva
