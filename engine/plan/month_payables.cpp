/*
 * Builds the list of what is to be paid in a month: bill occurrences and card-purchase
 * installments whose due date falls in it. Each first gets its own paid mark or the bank's
 * verdict. Then each payable gets its settlement, unpaid planned savings are matched to the
 * month's savings moves, and envelope bills get the category spending they absorb. Savings
 * matching looks only at still-unpaid bills, so it must run after paid flags are set. The final
 * stable sort by due date keeps bills ahead of installments on the same day.
 */
#include "engine/plan/month_payables.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/catalogue.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/plan/bill_amounts.h"
#include "engine/plan/card_cycle.h"
#include "engine/plan/installments.h"
#include "engine/plan/savings_moves.h"

namespace lorva {
namespace {

constexpr double kCent = 0.01;

std::string occurrenceKey(std::string_view month, int n) {
  std::string key(month);
  // The first occurrence is keyed by the month alone and later ones as "month#n". The same key
  // reads the bill's paid map.
  if (n > 1) key += "#" + std::to_string(n);
  return key;
}

// The bank's invoice of a linked card whose due date lies in the month.
const BankBill* bankInvoiceInMonth(PlanBook& book, const json::object& card, std::string_view month) {
  const CardCycle* cycle = book.cycle(card);
  if (!cycle) return nullptr;
  for (const BankBill& b : cycle->bills)
    if (std::string_view(b.dueDate).substr(0, 7) == month) return &b;
  return nullptr;
}

// `bill` is an object (the record as the document holds it).
void addBill(MonthPlan& plan, const json::value& bill, std::string_view month, std::vector<Payable>& out) {
  const json::array& categories = json::getArray(plan.document(), "categories");
  std::string_view start = json::getText(bill, "start");
  bool once = json::getText(bill, "recurrence") == "once";
  // A one-time bill lives only in its start month.
  std::string_view end = once ? start : json::getText(bill, "end");
  if (!inMonthRange(month, start, end)) return;

  const json::object* card = plan.cardForBill(bill.get_object());
  const json::value* override = json::field(json::getObject(bill, "overrides"), month);
  bool hasOverride = override && json::isNumber(*override);
  // A numeric override for the month takes precedence, so the bank's invoice is not consulted.
  const BankBill* bank = card && !hasOverride ? bankInvoiceInMonth(plan.book(), *card, month) : nullptr;
  // A bank payment within a cent of the total counts as fully paid.
  bool bankPaid = bank && bank->paid >= bank->total - kCent;
  double total = bank ? bank->total : billAmountFor(bill, month);

  double times = json::getNumber(bill, "times", 1);
  // Repeats within the month apply only to bills not tied to a card. The count is rounded and
  // capped at 31.
  int count = !card && std::isfinite(times) && times > 1 ? static_cast<int>(std::min(31.0, mathRound(times))) : 1;
  double share = roundCents(total / count);
  bool noDue = json::isTrue(bill, "noDueDay");
  std::string due = bank ? bank->dueDate : dateInMonth(month, noDue ? 31.0 : 0.0);
  // The date computed just above is replaced here when neither the bank nor noDueDay sets it.
  if (!bank && !noDue) due = dateInMonth(month, json::field(bill, "dueDay"));
  std::string kind = billKind(bill, categories);
  const json::object& paidMap = json::getObject(bill, "paid");

  for (int n = 1; n <= count; ++n) {
    Payable p;
    std::string occurrence = occurrenceKey(month, n);
    p.key = "bill:" + json::getString(bill, "id") + ":" + occurrence;
    p.source = "bill";
    p.refId = json::getString(bill, "id");
    p.name = json::getString(bill, "name");
    // Earlier shares are rounded and the last takes the remainder, so they add up to the total.
    // 100 in 3 gives 33.33, 33.33 and 34.34 → correction: 33.33, 33.33 and 33.34.
    p.amount = n < count ? share : roundCents(total - share * (count - 1));
    p.dueDate = due;
    p.fromBank = bank != nullptr;
    p.noDue = noDue;
    p.kind = kind;
    p.reminder = card != nullptr;
    // An envelope is a recurring, non-fixed bill with no due day and a category; fillEnvelopes
    // later sets what it has spent.
    p.envelope = kind != "fixed" && !once && noDue && json::hasText(bill, "categoryId");
    const json::value* mark = json::field(paidMap, occurrence);
    // Any mark counts as paid except null, false and the empty string.
    bool marked = mark && !mark->is_null() && !(mark->is_bool() && !mark->get_bool()) &&
                  !(mark->is_string() && mark->get_string().empty());
    p.paid = marked || bankPaid;
    // paidBy names the bank only when the user's own mark does not already cover the occurrence.
    if (bankPaid && !marked) p.paidBy = "bank";
    copyLook(bill, p);
    if (count > 1) {
      p.progress = std::to_string(n) + "ª de " + std::to_string(count) + " no mês";
    } else if (!once && !end.empty() && !start.empty()) {
      // For a recurring bill with both ends, shows the months since start over the months it
      // spans, each counted from 1.
      p.progress =
          std::to_string(monthsBetween(start, month) + 1) + "/" + std::to_string(monthsBetween(start, end) + 1);
    }
    out.push_back(std::move(p));
  }
}

void addBills(MonthPlan& plan, std::string_view month, std::vector<Payable>& out) {
  for (const json::value& bill : json::getArray(plan.document(), "bills"))
    if (bill.is_object()) addBill(plan, bill, month, out);
}

// The bank's word on installment i, as bankInstallmentPaid gives it, for one index.
std::optional<bool> bankVerdict(PlanBook& book, const json::object& purchase, const json::object* card,
                                const std::string& due) {
  if (!card || !book.isLinked(*card)) return std::nullopt;
  const CardCycle* cycle = book.cycle(*card);
  std::optional<std::string> open = book.openDue(*card);
  // Dues past the open invoice get no bank verdict yet.
  if (!cycle || !open || due > *open) return std::nullopt;
  std::string first;
  for (const BankBill& b : cycle->bills)
    if (first.empty() || b.dueDate < first) first = b.dueDate;
  if (first.empty() && cycle->next) first = cycle->next->dueDate;
  // An installment due before the earliest bank invoice counts as paid. When no bank invoices are
  // listed, the next invoice's due is used instead.
  if (due < first) return true;
  return book.bankInvoiceStatus(*card, due);
}

void addInstallments(MonthPlan& plan, std::string_view month, std::vector<Payable>& out) {
  PlanBook& book = plan.book();
  const json::array& categories = json::getArray(plan.document(), "categories");
  for (const json::value& v : json::getArray(plan.document(), "purchases")) {
    if (!v.is_object()) continue;
    const json::object& purchase = v.get_object();
    int count = installmentCount(purchase);
    int k = monthsBetween(json::getText(purchase, "firstDue").substr(0, 7), month);
    // A due date can land up to two months after the nominal month (a later card invoice) or one month
    // before it (an invoice that closes before the charge's month ends).
    int from = std::max(0, k - 2), to = std::min(count - 1, k + 1);
    if (from > to) continue;
    const json::object* card = book.cardOf(purchase);
    const CardCycle* cycle = card ? book.cycle(*card) : nullptr;
    std::vector<int> paidList;
    for (const json::value& i : json::getArray(purchase, "paid"))
      if (json::isNumber(i)) paidList.push_back(static_cast<int>(json::toNumber(i)));
    for (int i = from; i <= to; ++i) {
      std::string due = book.installmentDueDate(purchase, i);
      // Only installments whose computed due date falls in this month are kept, whatever their
      // nominal month.
      if (std::string_view(due).substr(0, 7) != month) continue;
      Payable p;
      p.key = "inst:" + json::getString(purchase, "id") + ":" + std::to_string(i);
      p.source = "installment";
      p.refId = json::getString(purchase, "id");
      p.index = i;
      p.name = json::getString(purchase, "name");
      p.amount = installmentValue(purchase, i);
      std::string charge = installmentChargeDate(purchase, i);
      // chargeDate is set only when the charge date and the due date differ.
      if (charge != due) p.chargeDate = charge;
      p.dueDate = due;
      p.kind = itemKind(v, categories);
      copyLook(v, p);
      if (cycle) p.cardId = json::getString(*card, "id");
      std::optional<bool> verdict = bankVerdict(book, purchase, card, due);
      // autoPaid records that the bank gave a verdict at all, even an unpaid one. The user's marks
      // count only when the bank did not say paid.
      p.autoPaid = verdict.has_value();
      if (verdict.value_or(false)) {
        p.paid = true;
        p.paidBy = "bank";
      } else {
        p.paid = std::find(paidList.begin(), paidList.end(), i) != paidList.end();
      }
      p.progress = std::to_string(i + 1) + "/" + std::to_string(count);
      out.push_back(std::move(p));
    }
  }
}

void paySavings(MonthPlan& plan, std::string_view month, std::vector<Payable>& list) {
  std::vector<SavingsMove> moves = savingsMoves(plan, month);
  std::vector<bool> used(moves.size());
  for (Payable& p : list) {
    if (p.source != "bill" || p.paid || !isPlannedSaving(plan, p)) continue;
    for (size_t m = 0; m < moves.size(); ++m) {
      // Each outgoing savings move pays at most one bill, matched by amount in list order.
      // Incoming moves never pay one.
      if (used[m] || moves[m].income || !sameAmount(moves[m].amount, p.amount)) continue;
      used[m] = true;
      p.paid = true;
      p.paidBy = "reserve";
      break;
    }
  }
}

void fillEnvelopes(MonthPlan& plan, std::string_view month, std::vector<Payable>& list) {
  std::map<std::string, std::vector<Payable*>> byCategory;
  for (Payable& p : list)
    if (p.envelope) byCategory[p.categoryId].push_back(&p);
  if (byCategory.empty()) return;
  std::map<std::string, double, std::less<>> spending;
  for (const TxFacts* tx : plan.transactions().inMonth(month)) {
    auto it = byCategory.find(std::string(tx->categoryId));
    if (it == byCategory.end()) continue;
    // Only transactions that count as an expense for the month add to a category's spending.
    if (countsAsExpense(*tx, plan.liveLinks(), plan.today())) spending[it->first] += tx->amount;
  }
  for (auto& [category, envelopes] : byCategory) {
    double left = roundCents(spending[category]);
    for (size_t i = 0; i < envelopes.size(); ++i) {
      bool last = i + 1 == envelopes.size();
      // Envelopes of one category take spending in list order up to their own amount, and the last
      // takes whatever remains, even beyond its amount. Spending 150 with envelopes of 100 and 30
      // gives 100 and 50.
      double taken = last ? left : std::min(left, envelopes[i]->amount);
      taken = std::max(0.0, roundCents(taken));
      envelopes[i]->spent = taken;
      left = roundCents(left - taken);
    }
  }
}

}  // namespace

std::vector<Payable> billPayables(MonthPlan& plan, const json::value& bill, std::string_view month) {
  // requireMonth rejects a malformed month before any work; a non-object bill yields an empty
  // list.
  requireMonth(month);
  std::vector<Payable> out;
  if (bill.is_object()) addBill(plan, bill, month, out);
  return out;
}

std::vector<Payable> monthPayables(MonthPlan& plan, std::string_view month) {
  requireMonth(month);
  std::vector<Payable> list;
  addBills(plan, month, list);
  addInstallments(plan, month, list);
  for (Payable& p : list) p.settledBy = plan.settledBy(p.key);
  paySavings(plan, month, list);
  fillEnvelopes(plan, month, list);
  std::stable_sort(list.begin(), list.end(), [](const Payable& a, const Payable& b) { return a.dueDate < b.dueDate; });
  return list;
}

}  // namespace lorva
