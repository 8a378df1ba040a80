/*
 * Works out each account's current balance: the bank-synced figure while it is fresh, otherwise a
 * typed manual balance moved by what has happened since it was typed. The manual path builds a
 * Window from the typed day and the keys already counted in it. It adds the account's transactions
 * dated inside that window, plus payments marked in the application (bills, installments, incomes)
 * that no transaction carries and no unlinked statement line within 10 days already shows. Deltas
 * are memoized per plan by the account's JSON text, and accountDayKeys yields keys in the same
 * formats the Window checks.
 */
#include "engine/plan/balances.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/plan/card_cycle.h"
#include "engine/plan/counting.h"
#include "engine/plan/incomes.h"
#include "engine/plan/installments.h"

namespace lorva {
namespace {

// The YYYY-MM-DD prefix of a date or timestamp; shorter text is returned whole, and later
// isDateText checks reject it.
std::string_view dayPart(std::string_view stamp) { return stamp.substr(0, std::min<size_t>(10, stamp.size())); }

// Whether a stamp's day lies at most 7 days before today (a malformed stamp never does).
bool withinWeek(std::string_view stamp, std::string_view today) {
  std::string_view day = dayPart(stamp);
  return isDateText(day) && daysBetween(day, today) <= 7;
}

// An empty account id matches no record, even one with an empty institutionId.
bool belongsTo(const json::value& record, std::string_view accountId) {
  return !accountId.empty() && json::getText(record, "institutionId") == accountId;
}

// The installment indexes a purchase marks paid, within 0..count − 1.
std::set<int> paidIndexes(const json::object& purchase) {
  // Example: paid [0, 1.5, 3, 1] with 3 installments gives {0, 1}; fractions, out-of-range indexes
  // and non-numbers are dropped, and repeats collapse.
  std::set<int> out;
  int count = installmentCount(purchase);
  for (const json::value& v : json::getArray(purchase, "paid")) {
    if (!json::isNumber(v)) continue;
    double d = json::toNumber(v);
    if (d == std::floor(d) && d >= 0 && d < count) out.insert(static_cast<int>(d));
  }
  return out;
}

// A payment marked in the application that may have moved the account.
struct Marked {
  // The direction and the card-payment flag must both agree with a statement line before that line
  // can show this payment.
  bool income = false;
  bool cardPayment = false;
  double amount = 0;
  std::string date;
};

// The time after a typed manual balance: since_ is its day and seen_ the keys already included in
// it on that day. It holds today only as a view, so the text it was built from must outlive the
// window.
class Window {
 public:
  Window(const json::value& account, std::string_view today)
      : since_(dayPart(json::getText(account, "manualBalanceAt"))),
        today_(today),
        sinceKey_(dateKey(since_)),
        todayKey_(dateKey(today)) {
    for (const json::value& v : json::getArray(account, "manualBalanceSeen"))
      if (v.is_string()) seen_.insert(std::string(v.get_string()));
  }
  bool valid() const { return isDateText(since_); }
  const std::string& since() const { return since_; }
  bool seen(std::string_view key) const { return seen_.count(key) > 0; }
  // Dated after the balance was typed (or that day and not already in it), and not in the future.
  bool isNew(std::string_view date, std::string_view key) const {
    date = dayPart(date);
    if (!isDateText(date) || date > today_) return false;
    return date > since_ || (date == since_ && !seen(key));
  }
  // The same for a transaction, on its day number when its date is a plain date (thousands per account).
  bool isNew(const TxFacts& tx) const {
    // A day key of 0 means the date is not a plain date, so the text comparison is used; otherwise
    // integer keys avoid parsing text for each of thousands of transactions.
    if (!tx.dayKey || !todayKey_) return isNew(tx.date, tx.id);
    if (tx.dayKey > todayKey_) return false;
    return tx.dayKey > sinceKey_ || (tx.dayKey == sinceKey_ && !seen(tx.id));
  }

 private:
  // The day part of manualBalanceAt; when the account has no typed date this is not a date, and
  // valid() reports false.
  std::string since_;
  std::string_view today_;
  std::uint32_t sinceKey_, todayKey_;
  // Keys from manualBalanceSeen: transaction ids, bill and installment keys, and income keys
  // already counted in the typed balance on its day.
  std::set<std::string, std::less<>> seen_;
};

// The payments marked in the application for this account that no transaction carries.
std::vector<Marked> markedPayments(MonthPlan& plan, const json::value& account, const Window& window) {
  const json::value& doc = plan.document();
  std::string_view id = json::getText(account, "id");
  std::vector<Marked> out;
  // Bills: each paid occurrence dated inside the window and not settled by a transaction, valued
  // from its payable; the category "c-fatura" marks it as a card payment.
  for (const json::value& bill : json::getArray(doc, "bills")) {
    if (!belongsTo(bill, id) || !touchesAccount(json::getText(bill, "method"))) continue;
    for (const auto& [occurrence, date] : json::getObject(bill, "paid")) {
      std::string key = "bill:" + std::string(json::getText(bill, "id")) + ":" + std::string(occurrence);
      if (!date.is_string() || !window.isNew(date.get_string(), key) || plan.settledBy(key)) continue;
      std::string month = monthOf(occurrence);
      // The occurrence must name a real month, or its payables cannot be looked up.
      if (!isDateText(month + "-01")) continue;
      for (const Payable& p : plan.payables(month))
        if (p.key == key && !p.envelope)
          out.push_back({false, json::getText(bill, "categoryId") == "c-fatura", effectiveAmount(p),
                         std::string(dayPart(date.get_string()))});
    }
  }
  // Installments: an index marked paid with a paidAt date follows the window's rules; without one,
  // its due date counts when it falls on or after the typed day and its key was not seen.
  for (const json::value& v : json::getArray(doc, "purchases")) {
    if (!v.is_object() || !belongsTo(v, id) || !touchesAccount(json::getText(v, "method"))) continue;
    const json::object& purchase = v.get_object();
    const json::object& paidAt = json::getObject(purchase, "paidAt");
    for (int i : paidIndexes(purchase)) {
      std::string key = "inst:" + std::string(json::getText(purchase, "id")) + ":" + std::to_string(i);
      if (plan.settledBy(key)) continue;
      std::string_view at = json::getText(paidAt, std::to_string(i));
      std::string date;
      if (!at.empty()) {
        if (!window.isNew(at, key)) continue;
        date = dayPart(at);
      } else {
        date = installmentDueDate(purchase, i, plan.book());
        if (date < window.since() || window.seen(key)) continue;
      }
      out.push_back({false, false, installmentValue(purchase, i), date});
    }
  }
  // Income keys already carried by some transaction's receives link; those incomes are on the
  // statement and must not be added twice.
  std::set<std::string_view> received;
  for (const TxFacts* tx : plan.transactions().all())
    if (!tx->receives.empty()) received.insert(tx->receives);
  for (const json::value& income : json::getArray(doc, "incomes")) {
    if (!belongsTo(income, id) || !touchesAccount(json::getText(income, "method"))) continue;
    for (const auto& [month, date] : json::getObject(income, "received")) {
      std::string key = incomeKey(income, month);
      if (!date.is_string() || !window.isNew(date.get_string(), key) || received.count(key)) continue;
      out.push_back({true, false, netFor(income, month), std::string(dayPart(date.get_string()))});
    }
  }
  return out;
}

}  // namespace

// Fresh needs an external id, a numeric bank balance, a balance or sync day within the last week,
// and a connection with the account's item id whose bank update is within the week or unknown. No
// matching connection, or an empty item id, means stale.
bool balanceIsFresh(const json::value& document, const json::value& account, std::string_view today) {
  const json::value* balance = json::field(account, "balance");
  if (!json::hasText(account, "externalId") || !balance || !json::isNumber(*balance)) return false;
  std::string_view at = dayPart(json::getText(account, "balanceAt")),
                   synced = dayPart(json::getText(account, "syncedAt"));
  // ISO day text compares in date order, so max picks the later day, and an empty part loses to a
  // real date.
  if (!withinWeek(std::max(at, synced), today)) return false;
  std::string_view itemId = json::getText(account, "itemId");
  // A named reference: a conditional between the field and a temporary would copy the settings into a
  // temporary that dies before the loop runs.
  const json::array& connections =
      json::getArray(json::getObject(json::getObject(document, "settings"), "openFinance"), "items");
  for (const json::value& connection : connections) {
    if (itemId.empty() || json::getText(connection, "id") != itemId) continue;
    std::string_view updated = json::getText(connection, "bankUpdatedAt");
    return updated.empty() || withinWeek(updated, today);
  }
  return false;
}

// Methods other than "credito" and "terceiro" move the account's own money.
bool touchesAccount(std::string_view method) { return method != "credito" && method != "terceiro"; }

// Lists the keys of everything dated on the given day for the account, in the formats Window::seen
// and markedPayments use. An installment without paidAt is listed when its due date is on or after
// the day. This matches markedPayments, which counts such an installment from the typed day on
// unless its key was seen.
json::array accountDayKeys(MonthPlan& plan, const json::value& account, std::string_view date) {
  const json::value& doc = plan.document();
  std::string_view id = json::getText(account, "id");
  json::array out;
  if (!id.empty())
    for (const TxFacts* tx : plan.transactions().ofInstitution(id))
      if (tx->date == date) out.emplace_back(tx->id);
  for (const json::value& bill : json::getArray(doc, "bills")) {
    if (!belongsTo(bill, id)) continue;
    for (const auto& [occurrence, at] : json::getObject(bill, "paid"))
      if (at.is_string() && dayPart(at.get_string()) == date)
        out.emplace_back("bill:" + std::string(json::getText(bill, "id")) + ":" + std::string(occurrence));
  }
  for (const json::value& income : json::getArray(doc, "incomes")) {
    if (!belongsTo(income, id)) continue;
    for (const auto& [month, at] : json::getObject(income, "received"))
      if (at.is_string() && dayPart(at.get_string()) == date) out.emplace_back(incomeKey(income, month));
  }
  for (const json::value& v : json::getArray(doc, "purchases")) {
    if (!v.is_object() || !belongsTo(v, id)) continue;
    const json::object& purchase = v.get_object();
    const json::object& paidAt = json::getObject(purchase, "paidAt");
    for (int i : paidIndexes(purchase)) {
      std::string_view at = json::getText(paidAt, std::to_string(i));
      bool that = at.empty() ? installmentDueDate(purchase, i, plan.book()) >= date : dayPart(at) == date;
      if (that) out.emplace_back("inst:" + std::string(json::getText(purchase, "id")) + ":" + std::to_string(i));
    }
  }
  return out;
}

namespace {
// Each delta scans every transaction; the cash functions ask for the same accounts many times per plan.
struct DeltaMemo {
  // Identical account JSON shares an entry, and an edited account record gets a new key.
  std::map<std::string, double, std::less<>> byAccount;  // keyed by the account record's JSON text
};
double computeManualBalanceDelta(MonthPlan& plan, const json::value& account);
}  // namespace

double manualBalanceDelta(MonthPlan& plan, const json::value& account) {
  auto& memo = plan.memo<DeltaMemo>().byAccount;
  std::string key = json::stringify(account);
  if (auto it = memo.find(key); it != memo.end()) return it->second;
  double delta = computeManualBalanceDelta(plan, account);
  memo.emplace(std::move(key), delta);
  return delta;
}

namespace {
// Returns 0 when the typed day is not a date or the account has no id.
double computeManualBalanceDelta(MonthPlan& plan, const json::value& account) {
  Window window(account, plan.today());
  if (!window.valid()) return 0;
  std::string_view id = json::getText(account, "id");
  if (id.empty()) return 0;
  double delta = 0;
  // Only a statement line within 10 days of a marked payment can stand for it, and marked payments are
  // never older than the typed balance: older lines need not be kept (years of them, on a real account).
  const std::string earliest = addDays(window.since(), -10);
  const std::uint32_t earliestKey = dateKey(earliest);
  std::vector<const TxFacts*> unlinked;
  for (const TxFacts* tx : plan.transactions().ofInstitution(id)) {
    // Removed transactions never move the balance; the rest count only when dated inside the
    // window, incomes up and expenses down.
    if (!tx->isTrue(TxFlag::gone) && window.isNew(*tx)) {
      if (tx->isIncome()) delta += tx->amount;
      else if (tx->isExpense()) delta -= tx->amount;
    }
    // Uses integer keys when both are known, else compares the day text.
    bool recent = tx->dayKey && earliestKey ? tx->dayKey >= earliestKey : dayPart(tx->date) >= earliest;
    // Only lines with no settles or receives link that are not a transfer, reversal or reserve may
    // show a marked payment.
    if (recent && tx->settles.empty() && tx->receives.empty() && !tx->isTrue(TxFlag::transfer) &&
        !tx->isTrue(TxFlag::reversal) && !tx->isTrue(TxFlag::reserve))
      unlinked.push_back(tx);
  }
  std::vector<bool> used(unlinked.size(), false);
  for (const Marked& m : markedPayments(plan, account, window)) {
    // Zero, negative and NaN amounts are ignored.
    if (!(m.amount > 0)) continue;
    // The statement may already hold this payment without a link: the closest such transaction stands
    // for it and is not used again.
    int best = -1, bestDays = 0;
    for (size_t i = 0; i < unlinked.size(); ++i) {
      const TxFacts& tx = *unlinked[i];
      std::string_view date = dayPart(tx.date);
      if (used[i] || !isDateText(date) || tx.isIncome() != m.income ||
          tx.isTrue(TxFlag::cardPayment) != m.cardPayment ||
          std::abs(tx.amount - m.amount) > std::max(0.5, m.amount * 0.02))
        continue;
      int days = std::abs(daysBetween(date, m.date));
      // The strict comparison keeps the earlier line when two lie the same number of days away.
      if (days <= 10 && (best < 0 || days < bestDays)) best = static_cast<int>(i), bestDays = days;
    }
    if (best >= 0) {
      // The line is used up, so a second equal payment needs its own line or is added to the
      // delta.
      used[best] = true;
      continue;
    }
    // No statement line shows it, so the marked payment moves the balance itself.
    delta += m.income ? m.amount : -m.amount;
  }
  return roundCents(delta);
}
}  // namespace

json::value toJson(const AccountBalance& b) {
  return json::object{{"id", b.accountId}, {"name", b.name}, {"value", b.value}, {"source", b.source}, {"at", b.at}};
}

// The bank figure is used when the account has an external id and a numeric balance, unless a
// manual balance exists and the bank one is stale. Otherwise the manual balance plus the delta is
// used; with neither there is nothing. Example: a stale bank balance, a typed 500.00 and a delta
// of −120.00 give 380.00 with source "manual".
std::optional<AccountBalance> accountBalance(MonthPlan& plan, const json::value& account) {
  AccountBalance out;
  out.accountId = json::getText(account, "id");
  out.name = json::getText(account, "name");
  const json::value* bank = json::field(account, "balance");
  const json::value* manual = json::field(account, "manualBalance");
  bool hasManual = manual && json::isNumber(*manual);
  if (json::hasText(account, "externalId") && bank && json::isNumber(*bank) &&
      (!hasManual || balanceIsFresh(plan.document(), account, plan.today()))) {
    out.value = roundCents(json::toNumber(*bank));
    out.source = "openfinance";
    out.at = json::getText(account, "balanceAt");
    return out;
  }
  if (!hasManual) return std::nullopt;
  out.value = roundCents(json::toNumber(*manual) + manualBalanceDelta(plan, account));
  out.source = "manual";
  out.at = json::getText(account, "manualBalanceAt");
  return out;
}

std::vector<AccountBalance> accountBalances(MonthPlan& plan) {
  std::vector<AccountBalance> out;
  // Only institutions of kind "bank" or "wallet" are read.
  for (const json::value& inst : json::getArray(plan.document(), "institutions")) {
    std::string_view kind = json::getText(inst, "kind");
    if (kind != "bank" && kind != "wallet") continue;
    if (std::optional<AccountBalance> b = accountBalance(plan, inst)) out.push_back(std::move(*b));
  }
  return out;
}

// Accounts with no known balance add nothing to the total.
double cashTotal(MonthPlan& plan) {
  double sum = 0;
  for (const AccountBalance& b : accountBalances(plan)) sum += b.value;
  return roundCents(sum);
}

}  // namespace lorva
