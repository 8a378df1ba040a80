// A card refund rarely names the installment it gives back: it is matched by the shop's words and by
// amount, either against one charge or against a whole installment plan whose installments add up to it.
// Only the reversals themselves (few) are walked; the charges they may refund are found by a date window
// on each card's charges, so the step stays linear in the transactions.
#include "engine/reconcile/card_reversals.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/counting.h"
#include "engine/plan/installment_tag.h"
#include "engine/reconcile/installment_names.h"
#include "engine/reconcile/reconcile_text.h"
#include "engine/reconcile/reversal_pairs.h"

namespace lorva {
namespace {

constexpr double kSameAmount = 0.005;
constexpr double kInstallmentSlack = 0.10;  // installments of one plan differ by rounding
constexpr double kEpsilon = 1e-9;
constexpr int kSoleChargeDays = 60, kDaysBefore = 60, kDaysAfter = 400;

struct CardTx {
  PassTx* pass = nullptr;
  const json::object* record = nullptr;
  std::string id, date, institution, reversal;
  double amount = 0;
  bool income = false, pending = false;
  // Read on first use: most charges are never looked at.
  bool read = false;
  std::string folded, base;
  std::optional<InstallmentTag> tag;
  std::unordered_set<std::string> words;
};

class CardReversals {
 public:
  CardReversals(EditLog& log, PassTransactions& pass, const json::value& document, const ReconcileScope& scope)
      : log_(log), pass_(pass), scope_(scope) {
    LiveLinks live(document);
    for (PassTx& tx : pass.all()) {
      if (!tx.record) continue;
      std::string_view inst = tx.institution;
      if (!tx.onCard || (!tx.isIncome() && !tx.isExpense()) || tx.id.empty() || !tx.datedOk ||
          tx.is(PassFlag::notReversal) || tx.is(PassFlag::transfer) || tx.is(PassFlag::gone) || !tx.receives.empty() ||
          (!tx.settles.empty() && live(tx.settles)))
        continue;
      CardTx c;
      c.pass = &tx;
      c.record = tx.record;
      c.id = std::string(tx.id);
      c.date = std::string(tx.date);
      c.institution = std::string(inst);
      c.reversal = tx.is(PassFlag::reversal) ? std::string(tx.reversal) : "";
      c.amount = tx.amount;
      c.income = tx.isIncome();
      c.pending = tx.is(PassFlag::pending);
      txs_.push_back(std::move(c));
    }
    for (size_t i = 0; i < txs_.size(); ++i)
      if (!txs_[i].income) charges_[txs_[i].institution].push_back(i);
    for (auto& [inst, list] : charges_)
      std::stable_sort(list.begin(), list.end(), [&](size_t a, size_t b) { return txs_[a].date < txs_[b].date; });
  }

  int pairAll() {
    std::vector<size_t> backs;
    for (size_t i = 0; i < txs_.size(); ++i)
      if (txs_[i].income && hasReversalWords(readText(txs_[i]).folded)) backs.push_back(i);
    std::stable_sort(backs.begin(), backs.end(), [&](size_t a, size_t b) { return txs_[a].date < txs_[b].date; });
    int fresh = 0;
    for (size_t b : backs) {
      std::vector<size_t> winners = txs_[b].words.empty() ? soleCharge(b) : refunded(b);
      if (!winners.empty() && pair(winners, b)) ++fresh;
    }
    return fresh;
  }

  // An installment announced by the bank (pending) joins the refund of an earlier installment of its
  // purchase, unless a later installment was already charged without being refunded.
  void joinAnnounced() {
    for (size_t i = 0; i < txs_.size(); ++i) {
      CardTx& paired = txs_[i];
      if (paired.income || paired.reversal.empty() || !readText(paired).tag) continue;
      const InstallmentTag tag = *paired.tag;
      std::vector<size_t> same;
      for (size_t k :
           window(paired.institution, paired.date, addMonthsToDate(paired.date, tag.count - tag.current + 1))) {
        const CardTx& x = readText(txs_[k]);
        if (k != i && x.tag && x.tag->count == tag.count && x.tag->current > tag.current && x.base == paired.base)
          same.push_back(k);
      }
      bool laterCharged =
          std::any_of(same.begin(), same.end(), [&](size_t k) { return !txs_[k].pending && txs_[k].reversal.empty(); });
      if (laterCharged) continue;
      for (size_t k : same) {
        const CardTx& x = txs_[k];
        if (x.pending && x.reversal.empty() && std::fabs(x.amount - paired.amount) <= kInstallmentSlack + kEpsilon &&
            x.date <= addMonthsToDate(paired.date, x.tag->current - tag.current + 1))
          mark(k, paired.reversal);
      }
    }
  }

 private:
  CardTx& readText(CardTx& c) {
    if (c.read) return c;
    c.read = true;
    c.folded = pass_.folded(*c.pass);
    c.tag = parseInstallmentTag(c.pass->description, true);
    c.base = trimText(withoutInstallmentTag(c.folded));
    auto [bank, fresh] = bankWords_.try_emplace(c.institution);
    if (fresh) bank->second = bankWordsOf(scope_.brandOf(c.institution));
    c.words = reversalTextWords(c.folded, bank->second);
    return c;
  }

  // The card's charges dated from `from` to `to`, by date.
  std::vector<size_t> window(const std::string& institution, const std::string& from, const std::string& to) {
    auto it = charges_.find(institution);
    if (it == charges_.end()) return {};
    const std::vector<size_t>& list = it->second;
    auto first = std::lower_bound(list.begin(), list.end(), from,
                                  [&](size_t i, const std::string& d) { return txs_[i].date < d; });
    auto last =
        std::upper_bound(first, list.end(), to, [&](const std::string& d, size_t i) { return d < txs_[i].date; });
    return {first, last};
  }

  // A refund naming nothing pairs only with a charge of its amount that is alone in its 60 days.
  std::vector<size_t> soleCharge(size_t b) {
    const CardTx& back = txs_[b];
    if (!back.reversal.empty()) return {};
    std::vector<size_t> found;
    for (size_t k : window(back.institution, addDays(back.date, -kSoleChargeDays), back.date))
      if (txs_[k].reversal.empty() && std::fabs(txs_[k].amount - back.amount) <= kSameAmount) found.push_back(k);
    return found.size() == 1 ? found : std::vector<size_t>{};
  }

  int sharedWords(const std::vector<size_t>& members, const std::unordered_set<std::string>& words) {
    std::set<std::string> shared;
    for (size_t k : members)
      for (const std::string& w : txs_[k].words)
        if (words.count(w)) shared.insert(w);
    return static_cast<int>(shared.size());
  }

  // The charges a refund naming a shop gives back: the one installment plan of that shop whose
  // installments add up to it, else its latest single charge of the same amount.
  std::vector<size_t> refunded(size_t b) {
    const CardTx& back = txs_[b];
    std::map<std::pair<int, std::string>, std::vector<size_t>> groups;
    for (size_t k : window(back.institution, addDays(back.date, -kDaysBefore), addDays(back.date, kDaysAfter))) {
      CardTx& x = readText(txs_[k]);
      if (!x.reversal.empty() && x.reversal != back.reversal) continue;
      bool shares =
          std::any_of(x.words.begin(), x.words.end(), [&](const std::string& w) { return back.words.count(w); });
      if (shares) groups[{x.tag ? x.tag->count : 1, x.base}].push_back(k);
    }
    std::optional<size_t> single;
    std::vector<std::vector<size_t>> best;
    int bestScore = -1;
    for (auto& [key, members] : groups) {
      int count = key.first;
      if (count == 1) {
        for (size_t k : members)
          if (txs_[k].date <= back.date && std::fabs(txs_[k].amount - back.amount) <= kSameAmount &&
              (!single || txs_[k].date > txs_[*single].date))
            single = k;
        continue;
      }
      std::stable_sort(members.begin(), members.end(),
                       [&](size_t a, size_t c) { return txs_[a].amount < txs_[c].amount; });
      for (size_t from = 0; from < members.size();) {
        size_t to = from;
        while (to < members.size() &&
               txs_[members[to]].amount - txs_[members[from]].amount <= kInstallmentSlack + kEpsilon)
          ++to;
        std::vector<size_t> cluster(members.begin() + from, members.begin() + to);
        from = to;
        std::set<int> numbers;
        double sum = 0;
        for (size_t k : cluster) numbers.insert(txs_[k].tag->current), sum += txs_[k].amount;
        if (numbers.size() != cluster.size()) continue;
        double whole = sum / static_cast<double>(cluster.size()) * count;
        if (std::fabs(whole - back.amount) > count * kInstallmentSlack + kEpsilon) continue;
        int score = sharedWords(cluster, back.words);
        if (score > bestScore) best.clear(), bestScore = score;
        if (score == bestScore) best.push_back(std::move(cluster));
      }
    }
    if (best.size() == 1) return best.front();
    if (best.empty() && single) return {*single};
    return {};
  }

  void mark(size_t k, const std::string& id) {
    CardTx& c = txs_[k];
    if (c.reversal == id && !json::isTrue(*c.record, "cardPayment")) return;
    if (json::object* tx = log_.edit("transactions", c.id)) {
      (*tx)["reversal"] = id;
      json::removeMember(*tx, "cardPayment");
    }
    pass_.refresh(*c.pass);
    c.reversal = id;
  }

  // Returns whether the pair got a new id.
  bool pair(const std::vector<size_t>& winners, size_t b) {
    bool fresh = txs_[b].reversal.empty();
    std::string id = fresh ? newId() : txs_[b].reversal;
    for (size_t k : winners) mark(k, id);
    mark(b, id);
    return fresh;
  }

  EditLog& log_;
  PassTransactions& pass_;
  const ReconcileScope& scope_;
  std::vector<CardTx> txs_;
  std::unordered_map<std::string, std::vector<size_t>> charges_;  // per card, by date
  std::unordered_map<std::string, std::unordered_set<std::string>> bankWords_;
};

// Whether any card transaction can take part: an income reading as a reversal, or a charge already
// paired (announced installments may join it). Most households have none, so this comes before anything
// is built.
bool anyCardReversal(PassTransactions& txs) {
  for (PassTx& tx : txs.all()) {
    if (!tx.record || !tx.onCard) continue;
    if ((tx.isExpense() && !tx.reversal.empty()) || (tx.isIncome() && hasReversalWords(txs.folded(tx)))) return true;
  }
  return false;
}

}  // namespace

int pairCardReversals(EditLog& log, PassTransactions& txs, const json::value& document, const ReconcileScope& scope) {
  txs.sync(log);
  if (!anyCardReversal(txs)) return 0;
  CardReversals reversals(log, txs, document, scope);
  int fresh = reversals.pairAll();
  reversals.joinAnnounced();
  return fresh;
}

}  // namespace lorva
