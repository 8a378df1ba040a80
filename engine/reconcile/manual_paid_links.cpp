// A candidate is chosen only when it is the single one that names the bill or its bank, or the single
// one at all to the cent: a hand mark says "paid", not "paid by this debit".
#include "engine/reconcile/manual_paid_links.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/capture/edit_log.h"
#include "engine/core/dates.h"
#include "engine/core/text.h"
#include "engine/plan/card_text.h"
#include "engine/plan/counting.h"
#include "engine/plan/month_payables.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/plan_book.h"
#include "engine/reconcile/match_words.h"
#include "engine/reconcile/reconcile_scope.h"

namespace lorva {
namespace {

struct Candidate {
  const json::object* tx;
  std::string id, date;
  double amount;
};

std::string_view paidDate(const json::object& bill, std::string_view occurrence) {
  const json::value* mark = json::field(json::getObject(bill, "paid"), occurrence);
  return mark && mark->is_string() ? std::string_view(mark->get_string()) : std::string_view{};
}

bool hasDateMark(const json::object& bill) {
  for (const auto& [occurrence, mark] : json::getObject(bill, "paid"))
    if (mark.is_string() && isDateText(mark.get_string())) return true;
  return false;
}

bool refuses(const json::object& tx, std::string_view billId) {
  std::string prefix = "bill:" + std::string(billId) + ":";
  for (const json::value& k : json::getArray(tx, "notSettles"))
    if (k.is_string() && std::string_view(k.get_string()).starts_with(prefix)) return true;
  return false;
}

}  // namespace

std::vector<PaidLink> manualPaidLinks(const json::value& document, std::string_view today) {
  const json::object& doc = document.get_object();
  const json::array& bills = json::getArray(doc, "bills");
  if (std::none_of(bills.begin(), bills.end(),
                   [](const json::value& b) { return b.is_object() && hasDateMark(b.get_object()); }))
    return {};
  ReconcileScope scope(doc, today);
  LiveLinks live(document);
  std::vector<Candidate> candidates;
  std::unordered_set<std::string> taken;
  for (const json::value& v : json::getArray(doc, "transactions")) {
    if (!v.is_object()) continue;
    const json::object& tx = v.get_object();
    std::string_view key = json::getText(tx, "settles"), date = json::getText(tx, "date");
    if (!key.empty() && live(key)) {
      taken.insert(std::string(key));
      continue;
    }
    double amount = json::getNumber(tx, "amount");
    if (json::getText(tx, "type") != "expense" || isNeutral(v) || !json::hasText(tx, "id") || !isDateText(date) ||
        date < scope.windowStart() || scope.isCard(json::getText(tx, "institutionId")) || !(amount >= 1))
      continue;
    candidates.push_back({&tx, json::getString(tx, "id"), std::string(date), amount});
  }
  if (candidates.empty()) return {};
  // By amount: a hand mark looks only at payments of about its amount (which one is chosen does not
  // depend on their order: only a single fitting one is).
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.amount < b.amount; });

  PlanBook book(document, std::string(today));
  MonthPlan plan(book);
  std::vector<PaidLink> out;
  std::unordered_set<std::string> used;
  std::string last = addMonths(monthOf(today), 1);
  // Only bills carry hand marks: the month's other payables (installments, card invoices) are not read.
  std::vector<const json::value*> marked;
  for (const json::value& v : json::getArray(plan.document(), "bills")) {
    const json::object* first = v.is_object() ? recordIn(doc, "bills", json::getText(v, "id")) : nullptr;
    // A card's invoice bill gives reminders only (its card's figures are what count).
    if (first && hasDateMark(*first) && !plan.cardForBill(v.get_object())) marked.push_back(&v);
  }
  if (marked.empty()) return {};
  for (std::string month = addMonths(monthOf(today), -kLookBackMonths); month <= last; month = addMonths(month, 1)) {
    std::vector<Payable> payables;
    for (const json::value* bill : marked)
      for (Payable& p : billPayables(plan, *bill, month)) payables.push_back(std::move(p));
    // In the month's order (by due date, bills as listed), so the first hand mark takes its payment first.
    std::stable_sort(payables.begin(), payables.end(),
                     [](const Payable& a, const Payable& b) { return a.dueDate < b.dueDate; });
    for (Payable& p : payables) {
      if (p.source != "bill" || p.reminder || p.envelope || taken.count(p.key)) continue;
      const json::object* bill = recordIn(doc, "bills", p.refId);
      if (!bill) continue;
      std::string occurrence = p.key.substr(p.key.rfind(':') + 1);
      std::string_view paidOn = paidDate(*bill, occurrence);
      if (!isDateText(paidOn)) continue;
      std::string_view bank = scope.brandOf(json::getText(*bill, "institutionId"));
      WordSet nameWords = matchWords(foldText(p.name));
      std::vector<const Candidate*> near, preferred;
      double reach = std::max(0.05, 0.02 * p.amount);
      auto from = std::lower_bound(candidates.begin(), candidates.end(), p.amount - reach - 0.01,
                                   [](const Candidate& c, double amount) { return c.amount < amount; });
      for (auto it = from; it != candidates.end() && it->amount <= p.amount + reach + 0.01; ++it) {
        const Candidate& c = *it;
        if (std::fabs(c.amount - p.amount) > reach) continue;
        if (std::abs(daysBetween(c.date, paidOn)) > 3 || std::abs(daysBetween(c.date, p.dueDate)) > 15) continue;
        if (used.count(c.id) || refuses(*c.tx, p.refId)) continue;
        near.push_back(&c);
        std::string folded = foldText(json::getText(*c.tx, "description"));
        bool namesBank = false;
        if (!bank.empty() && bank != "generic")
          for (const std::string& b : banksMentioned(folded)) namesBank = namesBank || b == bank;
        bool namesBill = false;
        for (const std::string& w : matchWords(folded)) namesBill = namesBill || nameWords.count(w);
        if (namesBank || namesBill) preferred.push_back(&c);
      }
      const Candidate* chosen = nullptr;
      if (preferred.size() == 1) chosen = preferred.front();
      else if (preferred.empty() && near.size() == 1 && std::fabs(near.front()->amount - p.amount) <= 0.01)
        chosen = near.front();
      if (!chosen) continue;
      used.insert(chosen->id);
      taken.insert(p.key);
      const json::value* own = json::field(json::getObject(*bill, "overrides"), month);
      bool writeAmount = !(own && json::isNumber(*own)) && std::fabs(chosen->amount - p.amount) > 0.004;
      out.push_back({chosen->id, std::move(p), writeAmount});
    }
  }
  return out;
}

}  // namespace lorva
