// A candidate is chosen only when it is the single one that names the bill or its bank, or the single
// one at all to the cent: a hand mark says "paid", not "paid by this debit".
#include "engine/reconcile/manual_paid_links.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/dates.h"
#include "engine/core/text.h"
#include "engine/plan/card_text.h"
#include "engine/plan/counting.h"
#include "engine/plan/month_payables.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/plan_book.h"
#include "engine/reconcile/match_score.h"
#include "engine/reconcile/match_words.h"
#include "engine/reconcile/payment_matcher.h"
#include "engine/reconcile/reconcile_scope.h"

namespace lorva {
namespace {

struct Candidate {
  const json::object* tx;
  std::string id, date;
  double amount;
  int day;                                     // days since 2000-01-01
  std::vector<std::string> refusedBills = {};  // bills the person said it does not pay
  bool linked = false;                         // linked since the statement was read
  // Read once, the first time the payment is near a hand mark.
  bool textRead = false;
  std::vector<std::string> banks = {};
  WordSet words = {};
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

std::vector<std::string> refusedBills(const json::object& tx) {
  std::vector<std::string> out;
  for (const json::value& k : json::getArray(tx, "notSettles")) {
    if (!k.is_string()) continue;
    std::string_view key = k.get_string();
    if (!key.starts_with("bill:")) continue;
    size_t end = key.find(':', 5);
    if (end != std::string_view::npos) out.emplace_back(key.substr(5, end - 5));
  }
  return out;
}

// Distances in days become subtractions; the dates were checked to read.
int dayNumber(std::string_view date) { return daysBetween("2000-01-01", date); }

// The months of a bill with a hand-marked occurrence whose payment is not linked yet: only they can
// give a link.
std::unordered_set<std::string> openMarkMonths(const json::object& bill, const std::unordered_set<std::string>& taken) {
  std::unordered_set<std::string> months;
  std::string prefix = "bill:" + std::string(json::getText(bill, "id")) + ":";
  for (const auto& [occurrence, mark] : json::getObject(bill, "paid"))
    if (mark.is_string() && isDateText(mark.get_string()) && !taken.count(prefix + std::string(occurrence)))
      months.insert(std::string(occurrence).substr(0, 7));
  return months;
}

Candidate& withText(Candidate& c) {
  if (!c.textRead) {
    std::string folded = foldText(json::getText(*c.tx, "description"));
    c.banks = banksMentioned(folded);
    c.words = matchWords(folded);
    c.textRead = true;
  }
  return c;
}

}  // namespace

struct ManualPaidFinder::State {
  State(const json::value& d, std::string_view t, PaymentMatcher* m)
      : document(d), today(t), scope(d.get_object(), t), matcher(m) {}

  const json::value& document;
  std::string today;
  ReconcileScope scope;
  PaymentMatcher* matcher;                   // the reading shared, when given
  std::unordered_set<std::string> linkedTx;  // reported before the statement was read
  bool read = false, anyMark = false;
  std::vector<Candidate> candidates;  // by amount
  std::unordered_map<std::string, size_t> candidateById;
  std::unordered_set<std::string> taken;  // payable keys settled by a payment
  std::unique_ptr<PlanBook> ownBook;
  std::unique_ptr<MonthPlan> ownPlan;
  MonthPlan* plan = nullptr;
  std::unordered_map<std::string, const json::object*> billById;
  // The bills as the plan reads them, in their order; the payables of those with hand marks per month,
  // read on first use and again after a link to the bill.
  std::vector<const json::value*> planned;
  std::vector<bool> marked;
  std::unordered_map<std::string, std::map<std::string, std::vector<Payable>>> payables;
  std::set<std::string> billsLinked;

  void scan();
  void addCandidate(const json::object& tx, std::string id, std::string date, double amount);
  // The matcher's plan while it reads the document itself, else one of this finder's own.
  bool sharedPlanUsable();
  void planAnew();
  bool isMarked(const json::value& planned) const;
  const std::vector<Payable>& billMonth(const json::value& bill, const std::string& month);
  std::vector<PaidLink> find();
};

void ManualPaidFinder::State::scan() {
  const json::object& doc = document.get_object();
  for (const json::value& b : json::getArray(doc, "bills"))
    if (b.is_object() && hasDateMark(b.get_object())) anyMark = true;
  // Without a hand mark nothing is read: most passes end here.
  if (!anyMark) return;
  if (matcher) {
    taken = matcher->settledKeys();
    matcher->forEachExpense([&](const MatchTx& tx) {
      if (isDateText(tx.date) && !tx.onCard && tx.amount >= 1) addCandidate(*tx.record, tx.id, tx.date, tx.amount);
    });
  } else {
    LiveLinks live(document);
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
      addCandidate(tx, json::getString(tx, "id"), std::string(date), amount);
    }
  }
  // By amount: a hand mark looks only at payments of about its amount (which one is chosen does not
  // depend on their order: only a single fitting one is).
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.amount < b.amount; });
  for (size_t i = 0; i < candidates.size(); ++i) candidateById.try_emplace(candidates[i].id, i);
  for (const json::value& b : json::getArray(doc, "bills"))
    if (b.is_object()) billById.try_emplace(json::getString(b, "id"), &b.get_object());
}

void ManualPaidFinder::State::addCandidate(const json::object& tx, std::string id, std::string date, double amount) {
  Candidate c{&tx, std::move(id), std::move(date), amount, 0};
  c.day = dayNumber(c.date);
  c.refusedBills = refusedBills(tx);
  c.linked = linkedTx.count(c.id) > 0;
  candidates.push_back(std::move(c));
}

bool ManualPaidFinder::State::sharedPlanUsable() {
  // A book working on a copy (the document has damaged records) does not see the links.
  if (!matcher || &matcher->plan().document() != &document) return false;
  plan = &matcher->plan();
  return true;
}

void ManualPaidFinder::State::planAnew() {
  payables.clear();
  if (!sharedPlanUsable()) {
    ownPlan.reset();
    ownBook = std::make_unique<PlanBook>(document, today);
    ownPlan = std::make_unique<MonthPlan>(*ownBook);
    plan = ownPlan.get();
  }
  planned.clear();
  marked.clear();
  for (const json::value& v : json::getArray(plan->document(), "bills")) {
    planned.push_back(&v);
    marked.push_back(isMarked(v));
  }
}

// Only bills carry hand marks; a card's invoice bill gives reminders only (its card's figures count).
bool ManualPaidFinder::State::isMarked(const json::value& v) const {
  if (!v.is_object()) return false;
  auto first = billById.find(std::string(json::getText(v, "id")));
  return first != billById.end() && hasDateMark(*first->second) && !plan->cardForBill(v.get_object());
}

const std::vector<Payable>& ManualPaidFinder::State::billMonth(const json::value& bill, const std::string& month) {
  auto& months = payables[std::string(json::getText(bill, "id"))];
  auto [it, fresh] = months.try_emplace(month);
  if (fresh) it->second = billPayables(*plan, bill, month);
  return it->second;
}

std::vector<PaidLink> ManualPaidFinder::State::find() {
  std::vector<PaidLink> out;
  std::unordered_set<std::string> used, takenNow;
  std::vector<std::unordered_set<std::string>> open(planned.size());
  for (size_t b = 0; b < planned.size(); ++b)
    if (marked[b])
      if (auto record = billById.find(std::string(json::getText(*planned[b], "id"))); record != billById.end())
        open[b] = openMarkMonths(*record->second, taken);
  std::string last = addMonths(monthOf(today), 1);
  for (std::string month = addMonths(monthOf(today), -kLookBackMonths); month <= last; month = addMonths(month, 1)) {
    std::vector<const Payable*> monthPayables;
    for (size_t b = 0; b < planned.size(); ++b)
      if (marked[b] && open[b].count(month))
        for (const Payable& p : billMonth(*planned[b], month)) monthPayables.push_back(&p);
    // In the month's order (by due date, bills as listed), so the first hand mark takes its payment first.
    std::stable_sort(monthPayables.begin(), monthPayables.end(),
                     [](const Payable* a, const Payable* b) { return a->dueDate < b->dueDate; });
    for (const Payable* payable : monthPayables) {
      const Payable& p = *payable;
      if (p.source != "bill" || p.reminder || p.envelope || taken.count(p.key) || takenNow.count(p.key)) continue;
      auto record = billById.find(p.refId);
      if (record == billById.end()) continue;
      const json::object& bill = *record->second;
      std::string occurrence = p.key.substr(p.key.rfind(':') + 1);
      std::string_view paidOn = paidDate(bill, occurrence);
      if (!isDateText(paidOn)) continue;
      int paidDay = dayNumber(paidOn), dueDay = dayNumber(p.dueDate);
      std::string_view bank = scope.brandOf(json::getText(bill, "institutionId"));
      WordSet nameWords = matchWords(foldText(p.name));
      std::vector<const Candidate*> near, preferred;
      double reach = std::max(0.05, 0.02 * p.amount);
      auto from = std::lower_bound(candidates.begin(), candidates.end(), p.amount - reach - 0.01,
                                   [](const Candidate& c, double amount) { return c.amount < amount; });
      for (auto it = from; it != candidates.end() && it->amount <= p.amount + reach + 0.01; ++it) {
        Candidate& c = *it;
        if (c.linked || std::fabs(c.amount - p.amount) > reach) continue;
        if (std::abs(c.day - paidDay) > 3 || std::abs(c.day - dueDay) > 15) continue;
        if (used.count(c.id) || std::count(c.refusedBills.begin(), c.refusedBills.end(), p.refId)) continue;
        near.push_back(&c);
        withText(c);
        bool namesBank = !bank.empty() && bank != "generic" && std::count(c.banks.begin(), c.banks.end(), bank);
        bool namesBill =
            std::any_of(c.words.begin(), c.words.end(), [&](const std::string& w) { return nameWords.count(w) > 0; });
        if (namesBank || namesBill) preferred.push_back(&c);
      }
      const Candidate* chosen = nullptr;
      if (preferred.size() == 1) chosen = preferred.front();
      else if (preferred.empty() && near.size() == 1 && std::fabs(near.front()->amount - p.amount) <= 0.01)
        chosen = near.front();
      if (!chosen) continue;
      used.insert(chosen->id);
      takenNow.insert(p.key);
      const json::value* own = json::field(json::getObject(bill, "overrides"), month);
      bool writeAmount = !(own && json::isNumber(*own)) && std::fabs(chosen->amount - p.amount) > 0.004;
      out.push_back({chosen->id, p, writeAmount});
    }
  }
  return out;
}

ManualPaidFinder::ManualPaidFinder(const json::value& document, std::string_view today)
    : state_(std::make_unique<State>(document, today, nullptr)) {}

ManualPaidFinder::ManualPaidFinder(const json::value& document, std::string_view today, PaymentMatcher& matcher)
    : state_(std::make_unique<State>(document, today, &matcher)) {}

ManualPaidFinder::~ManualPaidFinder() = default;

std::vector<PaidLink> ManualPaidFinder::links() {
  State& s = *state_;
  if (!s.read) {
    s.read = true;
    s.scan();
    if (s.anyMark && !s.candidates.empty()) s.planAnew();
  } else if (s.plan) {
    // The matcher makes its plan anew after a link to an installment: the current one is asked for
    // each time. A book working on a copy (the document has damaged records) does not see the links.
    bool shared = s.sharedPlanUsable();
    bool lostShared = !shared && s.plan != s.ownPlan.get();
    if (lostShared || (!shared && !s.billsLinked.empty() && &s.plan->document() != &s.document)) {
      s.planAnew();
    } else if (!s.billsLinked.empty()) {
      for (size_t b = 0; b < s.planned.size(); ++b) {
        std::string id(json::getText(*s.planned[b], "id"));
        if (!s.billsLinked.count(id)) continue;
        s.payables.erase(id);
        // A link writes its date as the paid mark: the bill may have become hand-marked.
        s.marked[b] = s.isMarked(*s.planned[b]);
      }
    }
  }
  s.billsLinked.clear();
  if (!s.plan) return {};
  return s.find();
}

void ManualPaidFinder::linked(std::string_view txId, const Payable& p) {
  State& s = *state_;
  if (auto c = s.candidateById.find(std::string(txId)); c != s.candidateById.end())
    s.candidates[c->second].linked = true;
  else if (!s.read) s.linkedTx.insert(std::string(txId));
  s.taken.insert(p.key);
  if (p.source == "bill") s.billsLinked.insert(p.refId);
}

std::vector<PaidLink> manualPaidLinks(const json::value& document, std::string_view today) {
  ManualPaidFinder finder(document, today);
  return finder.links();
}

}  // namespace lorva
