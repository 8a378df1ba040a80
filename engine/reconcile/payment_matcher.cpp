// Pairs are kept with where they came from (expense, month shift, place in the month's list), so that
// sorting them by sureness, score and then that place gives the order a single fresh scoring gives.
#include "engine/reconcile/payment_matcher.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/capture/edit_log.h"
#include "engine/core/dates.h"
#include "engine/plan/counting.h"
#include "engine/plan/month_payables.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/plan_book.h"
#include "engine/reconcile/match_score.h"
#include "engine/reconcile/pass_transactions.h"
#include "engine/reconcile/reconcile_scope.h"

namespace lorva {
namespace {

std::string_view refIdOf(std::string_view key) {
  size_t first = key.find(':'), last = key.rfind(':');
  if (first == std::string_view::npos || last == first) return {};
  return key.substr(first + 1, last - first - 1);
}

// The widest gap between an expense and a payable amount that matchScore does not refuse on the amount
// alone (a difference up to R$ 2 or 30 % of the payable), a little wider for rounding.
double amountReach(double payable) { return std::max({2.0, 0.3 * payable, 0.03 * payable}) + 0.01; }

struct Candidate {
  MatchTx tx;
  std::unordered_set<std::string> refused;  // refIds the person said it does not pay
  bool taken = false;
};

struct Slot {
  MatchPayable facts;
  bool free = true;
};

// What the first look at a pair reads of its payable, packed apart from the payable so that the long
// loop over a month's payables stays in the cache. It lets through every pair mayFit lets through.
struct FirstLook {
  static constexpr int kNoDay = INT_MIN;
  std::uint64_t words;  // the name's and the payees' words (wordMask)
  int chargeDay;        // kNoDay when day numbers do not tell the distance
  int institution;      // MatchContext::institutionKey
  bool anySign;         // a service, a lent card or an installment number: always scored

  explicit FirstLook(const MatchPayable& f)
      : words(f.nameMask | (f.payee && *f.payee ? (*f.payee)->mask : 0)),
        chargeDay(!f.payable.noDue && f.chargeDay ? *f.chargeDay : kNoDay),
        institution(f.institutionKey),
        anySign(!f.service.empty() || f.lentCard || f.taggedInstallment) {}

  bool worthScoring(const MatchTx& tx) const {
    if (chargeDay != kNoDay && tx.day && std::abs(chargeDay - *tx.day) > kMatchDays) return false;
    return anySign || (tx.wordMask & words) || (tx.institutionKey != 0 && tx.institutionKey == institution) ||
           tx.paymentLike;
  }
};

// A month's free payables, and their order by amount: an expense is scored only against those whose
// amount it could match (scoring every pair of a large household took seconds).
struct MonthCandidates {
  std::vector<Slot> slots;
  std::vector<std::pair<double, size_t>> byAmount;
  std::vector<FirstLook> firstLooks;  // in the order of byAmount

  void index() {
    byAmount.clear();
    firstLooks.clear();
    for (size_t i = 0; i < slots.size(); ++i) byAmount.emplace_back(slots[i].facts.payable.amount, i);
    std::sort(byAmount.begin(), byAmount.end());
    for (const auto& [amount, place] : byAmount) firstLooks.emplace_back(slots[place].facts);
  }
  // The positions in byAmount of the payables an expense of `amount` could match on the amount (pairs
  // keep their place and are put in order when picked).
  std::pair<size_t, size_t> near(double amount) const {
    double lo = std::min({amount - 2, amount / 1.3, amount / 0.7}) - 0.01;
    double hi = std::max({amount + 2, amount / 1.3, amount / 0.7}) + 0.01;
    auto from = std::lower_bound(byAmount.begin(), byAmount.end(), std::make_pair(lo, size_t{0}));
    auto to = std::upper_bound(from, byAmount.end(), std::make_pair(hi, SIZE_MAX));
    return {static_cast<size_t>(from - byAmount.begin()), static_cast<size_t>(to - byAmount.begin())};
  }
};

struct Pair {
  size_t candidate;
  int shift;
  size_t place;
  MonthCandidates* month;
  Match match;
};

}  // namespace

struct PaymentMatcher::State {
  State(const json::value& d, std::string_view t, PassTransactions* r)
      : document(d), today(t), reading(r), scope(d.get_object(), t), context(d.get_object(), scope) {}

  const json::value& document;
  std::string today;
  PassTransactions* reading;  // the pass's reading of the transactions, when given
  ReconcileScope scope;
  MatchContext context;
  bool read = false;
  std::vector<Candidate> candidates;
  std::unordered_map<std::string, size_t> candidateById;
  std::map<std::string, std::vector<std::pair<double, size_t>>> candidatesByMonth;  // by amount
  std::unordered_set<std::string> settled;
  PaymentHistory history;
  std::unique_ptr<PlanBook> book;
  std::unique_ptr<MonthPlan> plan;
  std::map<std::string, MonthCandidates> months;
  std::vector<Pair> pairs;
  std::set<std::string> billsLinked;
  bool installmentLinked = false;

  void scan();
  void addCandidate(const json::object& tx);
  void planAnew();
  MonthCandidates& month(const std::string& m);
  void score(size_t c, int shift, MonthCandidates& month, size_t place);
  // The facts of a payable, with its payee history looked up once for all its pairs (a link that
  // starts a history re-reads its payables: see linked()).
  MatchPayable facts(Payable p);
  void scoreAll();
  // The linked bills' payables read again; false when they no longer fit their places.
  bool refreshBills();
  void scoreBills();
  PaymentMatches pick();
};

void PaymentMatcher::State::scan() {
  LiveLinks live(document);
  auto take = [&](std::string_view key, std::string_view description) {
    settled.insert(std::string(key));
    history[std::string(refIdOf(key))].add(context.wordsOf(description));
  };
  if (reading) {
    for (const PassTx& tx : reading->all()) {
      if (!tx.record) continue;
      if (!tx.settles.empty() && live(tx.settles)) take(tx.settles, tx.description);
      else if (tx.date >= scope.windowStart() && tx.datedOk && tx.isExpense() && !tx.neutral() && !tx.id.empty())
        addCandidate(*tx.record);
    }
  } else {
    for (const json::value& v : json::getArray(document.get_object(), "transactions")) {
      if (!v.is_object()) continue;
      const json::object& tx = v.get_object();
      std::string_view key = json::getText(tx, "settles"), date = json::getText(tx, "date");
      if (!key.empty() && live(key)) take(key, json::getText(tx, "description"));
      // The window first: it leaves out most of a long history at the cost of one field.
      else if (date >= scope.windowStart() && isDateText(date) && json::getText(tx, "type") == "expense" &&
               !isNeutral(v) && json::hasText(tx, "id"))
        addCandidate(tx);
    }
  }
  for (auto& [m, list] : candidatesByMonth) std::sort(list.begin(), list.end());
}

void PaymentMatcher::State::addCandidate(const json::object& tx) {
  Candidate c{MatchTx(tx, context), {}, false};
  for (const json::value& k : json::getArray(tx, "notSettles"))
    if (k.is_string()) c.refused.insert(std::string(refIdOf(k.get_string())));
  candidateById.try_emplace(c.tx.id, candidates.size());
  candidatesByMonth[c.tx.month].emplace_back(c.tx.amount, candidates.size());
  candidates.push_back(std::move(c));
}

void PaymentMatcher::State::planAnew() {
  months.clear();
  plan.reset();
  book = std::make_unique<PlanBook>(document, today);
  plan = std::make_unique<MonthPlan>(*book);
}

MonthCandidates& PaymentMatcher::State::month(const std::string& m) {
  auto [it, fresh] = months.try_emplace(m);
  if (fresh) {
    for (Payable& p : monthPayables(*plan, m))
      if ((p.source == "bill" || p.source == "installment") && !settled.count(p.key))
        it->second.slots.push_back({facts(std::move(p)), true});
    it->second.index();
  }
  return it->second;
}

MatchPayable PaymentMatcher::State::facts(Payable p) {
  MatchPayable out(std::move(p), context);
  auto h = history.find(out.payable.refId);
  out.payee = h == history.end() ? nullptr : &h->second;
  return out;
}

void PaymentMatcher::State::score(size_t c, int shift, MonthCandidates& m, size_t place) {
  const Candidate& candidate = candidates[c];
  const Slot& slot = m.slots[place];
  if (candidate.taken || !slot.free || tooFarApart(candidate.tx, slot.facts) ||
      !mayFit(candidate.tx, slot.facts, history) || candidate.refused.count(slot.facts.payable.refId))
    return;
  if (std::optional<Match> match = matchScore(candidate.tx, slot.facts, history, context))
    pairs.push_back({c, shift, place, &m, std::move(*match)});
}

void PaymentMatcher::State::scoreAll() {
  pairs.clear();
  for (size_t c = 0; c < candidates.size(); ++c) {
    if (candidates[c].taken) continue;
    for (int shift = -1; shift <= 2; ++shift) {
      MonthCandidates& m = month(addMonths(candidates[c].tx.month, shift));
      auto [from, to] = m.near(candidates[c].tx.amount);
      for (size_t i = from; i < to; ++i)
        if (m.firstLooks[i].worthScoring(candidates[c].tx)) score(c, shift, m, m.byAmount[i].second);
    }
  }
}

bool PaymentMatcher::State::refreshBills() {
  const json::object& doc = document.get_object();
  for (auto& [m, list] : months) {
    std::map<std::string, std::vector<Payable>> fresh;  // by bill
    for (Slot& slot : list.slots) {
      const Payable& p = slot.facts.payable;
      if (p.source != "bill" || !billsLinked.count(p.refId)) continue;
      if (settled.count(p.key)) {
        slot.free = false;
        continue;
      }
      auto [bill, read] = fresh.try_emplace(p.refId);
      if (read) {
        // The record itself, not a copy: the plan remembers each bill's card by its address.
        const json::array& bills = json::getArray(doc, "bills");
        auto record = std::find_if(bills.begin(), bills.end(),
                                   [&](const json::value& b) { return json::getText(b, "id") == p.refId; });
        if (record == bills.end()) return false;
        bill->second = billPayables(*plan, *record, m);
      }
      auto same =
          std::find_if(bill->second.begin(), bill->second.end(), [&](const Payable& q) { return q.key == p.key; });
      if (same == bill->second.end()) return false;
      // The month's own steps (paid by a savings move, envelope spending, who settles it) stay as first
      // read: neither scoring nor linking reads them.
      Payable next = std::move(*same);
      next.paid = p.paid;
      next.paidBy = p.paidBy;
      next.settledBy = p.settledBy;
      next.spent = p.spent;
      slot.facts = facts(std::move(next));
    }
    list.index();
  }
  return true;
}

void PaymentMatcher::State::scoreBills() {
  std::erase_if(pairs, [&](const Pair& p) {
    const Payable& payable = p.month->slots[p.place].facts.payable;
    return candidates[p.candidate].taken || !p.month->slots[p.place].free ||
           (payable.source == "bill" && billsLinked.count(payable.refId));
  });
  for (auto& [m, list] : months) {
    for (size_t place = 0; place < list.slots.size(); ++place) {
      const Payable& p = list.slots[place].facts.payable;
      if (!list.slots[place].free || p.source != "bill" || !billsLinked.count(p.refId)) continue;
      double reach = amountReach(p.amount);
      for (int shift = -1; shift <= 2; ++shift) {
        auto in = candidatesByMonth.find(addMonths(m, -shift));
        if (in == candidatesByMonth.end()) continue;
        auto from = std::lower_bound(in->second.begin(), in->second.end(), std::make_pair(p.amount - reach, size_t{0}));
        for (auto it = from; it != in->second.end() && it->first <= p.amount + reach; ++it)
          score(it->second, shift, list, place);
      }
    }
  }
}

PaymentMatches PaymentMatcher::State::pick() {
  std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
    if (a.match.sure != b.match.sure) return a.match.sure;
    if (a.match.score != b.match.score) return a.match.score > b.match.score;
    return std::tie(a.candidate, a.shift, a.place) < std::tie(b.candidate, b.shift, b.place);
  });
  PaymentMatches out;
  std::unordered_set<std::string_view> txTaken, keyTaken;
  for (const Pair& p : pairs) {
    const Match& m = p.match;
    if (txTaken.count(m.txId) || keyTaken.count(m.payable.key)) continue;
    txTaken.insert(m.txId);
    keyTaken.insert(m.payable.key);
    (m.sure ? out.sure : out.maybe).push_back(m);
  }
  return out;
}

PaymentMatcher::PaymentMatcher(const json::value& document, std::string_view today, PassTransactions* reading)
    : state_(std::make_unique<State>(document, today, reading)) {}

PaymentMatcher::~PaymentMatcher() = default;

PaymentMatches PaymentMatcher::matches() {
  State& s = *state_;
  if (!s.read) {
    s.read = true;
    s.scan();
    s.planAnew();
    s.scoreAll();
  } else if (s.installmentLinked || !s.billsLinked.empty()) {
    // A book working on a copy (the document has damaged records) does not see the links.
    bool own = &s.book->document() == &s.document;
    if (s.installmentLinked || !own || !s.refreshBills()) {
      s.planAnew();
      s.scoreAll();
    } else {
      s.scoreBills();
    }
  }
  s.billsLinked.clear();
  s.installmentLinked = false;
  return s.pick();
}

void PaymentMatcher::forEachExpense(const std::function<void(const MatchTx&)>& fn) const {
  for (const Candidate& c : state_->candidates) fn(c.tx);
}

const std::unordered_set<std::string>& PaymentMatcher::settledKeys() const { return state_->settled; }

MonthPlan& PaymentMatcher::plan() { return *state_->plan; }

void PaymentMatcher::linked(std::string_view txId, const Payable& p) {
  State& s = *state_;
  auto c = s.candidateById.find(std::string(txId));
  std::string description;
  if (c != s.candidateById.end()) {
    s.candidates[c->second].taken = true;
    description = s.candidates[c->second].tx.description;
  } else if (const json::object* tx = recordIn(s.document.get_object(), "transactions", txId)) {
    description = json::getText(*tx, "description");
  }
  s.settled.insert(p.key);
  const WordSet& words = s.context.wordsOf(description);
  s.history[std::string(refIdOf(p.key))].add(words);
  if (p.source == "bill") s.billsLinked.insert(p.refId);
  else s.installmentLinked = true;
}

}  // namespace lorva
