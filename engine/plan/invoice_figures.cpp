// The figures of one invoice: its period, installments and transactions, what it amounts to, what is
// already paid and what is left; for a linked card's invoice the bank has not reported yet, an estimate
// from card payments, the previous invoices and the used balance the bank reports. Every recursion goes
// to a strictly earlier due date.
#include <algorithm>
#include <cmath>

#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/plan/plan_book.h"
#include "engine/plan/plan_book_state.h"

namespace lorva {
namespace {

// One cent: the margin for treating a refund surplus as a bank credit, and for telling whether the
// balance cap really lowered an estimate.
constexpr double kCent = 0.01;

// The purchase id of a settles key "inst:{purchaseId}:{index}", or empty.
std::string_view installmentPurchase(std::string_view settles) {
  // Keys without the prefix settle no installment. For "inst:p7:3" the last colon sits at 7, so
  // the id is "p7". An id holding colons stays whole because the last colon is taken. A key with
  // no colon after the prefix gives empty.
  if (settles.substr(0, 5) != "inst:") return {};
  size_t colon = settles.rfind(':');
  return colon <= 4 ? std::string_view{} : settles.substr(5, colon - 5);
}

std::string previousDue(const CardCycle& cycle, const std::string& due, int months) {
  // Steps back by cycle months rather than calendar days, so the earlier due date follows the
  // cycle's rule for that month.
  return invoiceDueForMonth(cycle, addMonths(cycleMonth(due, cycle.dueDay), -months));
}

}  // namespace

double PlanBook::periodSpend(const json::object& card, const std::string& after, const std::string& upTo,
                             std::vector<const json::object*>* items) {
  // The upper_bound below relies on this list being in date order.
  const TransactionIndex::List& txs = cardTransactions(card);
  cardInstallments(card);  // fills the card's purchase ids
  const std::set<std::string, std::less<>>& ownPurchases = state(card).purchaseIds;
  // Finds the first transaction dated after `after`. The period excludes its start date and
  // includes `upTo`, so consecutive periods sharing a close date never count a day twice.
  auto it = std::upper_bound(txs.begin(), txs.end(), after,
                             [](const std::string& d, const TxFacts* tx) { return d < tx->date; });
  double spend = 0;
  for (; it != txs.end(); ++it) {
    const TxFacts& tx = **it;
    // Dates after today are left out even inside the period, so a future-dated charge joins the
    // invoice only once its day comes.
    if (tx.date > upTo || tx.date > today_) break;
    if (tx.isTrue(TxFlag::gone) || tx.isTrue(TxFlag::cardPayment) || tx.isTrue(TxFlag::reserve)) continue;
    std::string_view paidPurchase = installmentPurchase(tx.settles);
    // A payment of an installment of this card's own purchase is skipped. That installment is
    // already counted by due date in owed and computeFigures, so counting the payment too would
    // charge it twice.
    if (!paidPurchase.empty() && ownPurchases.count(paidPurchase)) continue;
    if (tx.isExpense()) {
      spend += tx.amount;
    } else if (tx.isIncome()) {
      // Income such as a refund lowers the spend, which can end negative. Anything that is neither
      // expense nor income is skipped and never listed.
      spend -= tx.amount;
    } else {
      continue;
    }
    if (items) items->push_back(tx.record);
  }
  return roundCents(spend);
}

// Yields the same raw amount as computeFigures: installments due on this date plus the period's
// spend. It builds no figures, bank link or estimate, so estimateUnreported can ask about earlier
// invoices without recursing into figures. The result is memoized per due in the card state.
double PlanBook::owed(const json::object& card, const std::string& due) {
  CardState& s = state(card);
  auto cached = s.owed.find(due);
  if (cached != s.owed.end()) return cached->second;
  const CardCycle& cycle = *this->cycle(card);
  std::string close = invoiceCloseDate(cycle, due);
  std::string start = invoiceCloseDate(cycle, previousDue(cycle, due, 1));
  double installments = 0;
  const std::vector<CardInstallment>& all = cardInstallments(card);
  // equal_range compares due only, so cardInstallments must be ordered by due; the probe's other
  // fields are ignored.
  auto range = std::equal_range(all.begin(), all.end(), CardInstallment{nullptr, 0, 0, due},
                                [](const CardInstallment& a, const CardInstallment& b) { return a.due < b.due; });
  for (auto it = range.first; it != range.second; ++it) installments += it->amount;
  double result = roundCents(roundCents(installments) + periodSpend(card, start, close, nullptr));
  s.owed[due] = result;
  return result;
}

const InvoiceFigures* PlanBook::figures(const json::object& card, const std::string& due) {
  const CardCycle* c = cycle(card);
  if (!c) return nullptr;
  requireDate(due);
  CardState& s = state(card);
  auto cached = s.figures.find(due);
  if (cached != s.figures.end()) return cached->second.get();
  std::string key = std::string(json::getText(card, "id")) + "|" + due;
  // computeFigures can reach figures again through estimateUnreported, and each such call goes to
  // an earlier due. A key still being computed therefore means the data loops, and the caller gets
  // null instead of endless recursion.
  if (inProgress_.count(key)) return nullptr;  // only circular data gets here
  inProgress_.insert(key);
  auto f = std::make_unique<InvoiceFigures>();
  computeFigures(card, due, *f);
  inProgress_.erase(key);
  // The unique_ptr keeps the figures' address fixed, so pointers already handed out stay valid
  // while the cache grows.
  return (state(card).figures[due] = std::move(f)).get();
}

void PlanBook::computeFigures(const json::object& card, const std::string& due, InvoiceFigures& f) {
  const CardCycle& cycle = *this->cycle(card);
  bool linked = isLinked(card);
  f.due = due;
  f.close = invoiceCloseDate(cycle, due);
  f.start = invoiceCloseDate(cycle, previousDue(cycle, due, 1));
  f.bank = bankInvoiceFor(cycle, due);

  const std::vector<CardInstallment>& all = cardInstallments(card);
  auto range = std::equal_range(all.begin(), all.end(), CardInstallment{nullptr, 0, 0, due},
                                [](const CardInstallment& a, const CardInstallment& b) { return a.due < b.due; });
  double installments = 0;
  for (auto it = range.first; it != range.second; ++it) {
    f.installments.push_back(*it);
    installments += it->amount;
  }
  f.installmentsSum = roundCents(installments);
  f.spend = periodSpend(card, f.start, f.close, &f.txs);
  f.raw = roundCents(f.installmentsSum + f.spend);

  // A credit needs a bank invoice with zero minimum and refunds beyond charges by more than a
  // cent. Then the absolute value of the bank's total is the credit and nothing is owed.
  f.inCredit = f.bank && f.bank->zeroMinimum && f.raw < -kCent;
  f.credit = f.inCredit ? std::abs(f.bank->total) : 0;
  if (f.bank) {
    f.gross = f.inCredit ? 0 : std::max(0.0, f.bank->total);
  } else {
    // A manual card's refunds beyond its charges leave nothing to pay; they are not a credit to carry.
    f.gross = linked ? f.raw : std::max(0.0, f.raw);
  }

  double carried = 0;
  const BankBill* latest = cycle.bills.empty() ? nullptr : &cycle.bills.back();
  // Estimation applies only to a linked card whose invoice the bank has not reported and whose due
  // falls after the last entry of cycle.bills, or when there are none. estimateUnreported sets
  // prepaid and carried and may lower gross.
  if (linked && !f.bank && (!latest || due > latest->dueDate)) estimateUnreported(card, f, carried);

  if (f.inCredit) {
    f.net = 0;
  } else if (f.bank) {
    // With a bank invoice, net is its total less what paidToward counts as paid toward it, never
    // below zero.
    f.net = std::max(0.0, roundCents(f.bank->total - paidToward(card, *f.bank).paid));
  } else {
    f.net = std::max(0.0, roundCents(f.gross - f.prepaid));
  }
  // Once something was prepaid, a remainder under one unit counts as settled. Gross 100 with 99.50
  // prepaid leaves 0.50, shown as 0.
  if (f.prepaid > 0 && f.net < 1) f.net = 0;
  // Outside a bank credit, creditLeft is the carried credit this invoice did not use up. A
  // following invoice estimated past the latest bill takes it as carried.
  f.creditLeft = f.inCredit ? f.credit : std::max(0.0, roundCents(carried - f.gross));
  f.gross = roundCents(f.gross);
}

void PlanBook::estimateUnreported(const json::object& card, InvoiceFigures& f, double& carried) {
  const CardCycle& cycle = *this->cycle(card);
  const BankBill* latest = cycle.bills.empty() ? nullptr : &cycle.bills.back();
  std::string previous = previousDue(cycle, f.due, 1);
  // A single bank bill listing payments is enough to use the payment-based reckoning below.
  bool listsPayments =
      std::any_of(cycle.bills.begin(), cycle.bills.end(), [](const BankBill& b) { return b.listsPayments; });
  double prepaid = 0, back = 0;
  if (latest) {
    double overpaid;
    if (listsPayments) {
      double over = std::max(0.0, paidToward(card, *latest).paid - latest->total);
      double bankOver = std::max(0.0, bankPaymentsFor(card, *latest) - latest->total);
      double seen = pay(card, addDays(latest->closeDate, -1), today_);
      // Overpayment is what was paid toward the latest bill beyond its total, less the part of the
      // bank's own excess not yet seen among card payments since the day before it closed.
      // Example: over 50, bankOver 50, seen 30 gives 50 − 20 = 30.
      overpaid = std::max(0.0, over - std::max(0.0, bankOver - seen));
    } else {
      overpaid = paidToward(card, *latest).ahead;
    }
    // Only the invoice right after the latest bill gets that overpayment and that bill's credit.
    // One further on takes the previous invoice's creditLeft instead, a recursion to an earlier
    // due. Otherwise carried stays 0.
    bool follows = f.start == latest->closeDate;
    if (follows) {
      prepaid = overpaid;
      if (const InvoiceFigures* l = figures(card, latest->dueDate)) carried = l->credit;
    } else if (previous > latest->dueDate) {
      if (const InvoiceFigures* p = figures(card, previous)) carried = p->creditLeft;
    }
    back = overpaid;
  } else {
    // Payments within 3 days after a due date pay that invoice; in the next 20 days they first cover what
    // it still owed, and only the rest counts for the next one.
    std::string p1 = previous, p2 = previousDue(cycle, f.due, 2), p3 = previousDue(cycle, f.due, 3);
    auto plus = [](const std::string& d, int n) { return addDays(d, n); };
    // Payments in the 20 days after p2's due first settle what p2 still owed after the payments of
    // its own window. late2 is the part so used.
    double late2 = std::min(std::max(0.0, owed(card, p2) - pay(card, plus(p3, 3), plus(p2, 3))),
                            pay(card, plus(p2, 3), plus(p2, 20)));
    // open1 is what p1 still owed after its window's payments, leaving out those already spent on
    // p2.
    double open1 = std::max(0.0, owed(card, p1) - std::max(0.0, pay(card, plus(p2, 3), plus(p1, 3)) - late2));
    double late1 = std::min(open1, pay(card, plus(p1, 3), plus(p1, 20)));
    double early = pay(card, plus(p1, 3), plus(f.due, 3));
    // Late payments count only up to what this invoice still owes after early payments, less the
    // part that went to p1. Example: raw 500, early 400, late1 0 and 150 paid late give lateNow
    // 100 and prepaid 500.
    double lateNow = std::min(std::max(0.0, f.raw - early + late1), pay(card, plus(f.due, 3), plus(f.due, 20)));
    prepaid = std::max(0.0, early - late1) + lateNow;
    // back is every payment since the previous due's window; it is added to the balance below.
    back = pay(card, plus(previous, 3), today_);
  }

  const json::value* balance = json::field(card, "balance");
  if (balance && json::isNumber(*balance)) {
    double unpaidLatest = 0;
    // The latest bank bill's net is subtracted only while its due date has not passed and the bank
    // does not report it paid.
    if (latest && latest->dueDate >= today_ && bankInvoiceStatus(card, latest->dueDate) != std::optional<bool>(true))
      if (const InvoiceFigures* l = figures(card, latest->dueDate)) unpaidLatest = l->net;
    // The unreported invoices before this one: those of the installments and the open one.
    std::string after = latest ? latest->dueDate : (cycle.next ? addDays(cycle.next->dueDate, -1) : "");
    std::set<std::string> earlierDues;
    for (const CardInstallment& inst : cardInstallments(card))
      if (inst.due > after && inst.due < f.due) earlierDues.insert(inst.due);
    if (std::optional<std::string> open = openDue(card); open && *open > after && *open < f.due)
      earlierDues.insert(*open);
    double earlier = 0;
    for (const std::string& d : earlierDues)
      if (const InvoiceFigures* e = figures(card, d)) earlier += latest ? e->gross : e->gross - e->prepaid;
    double later = 0;
    for (const CardInstallment& inst : cardInstallments(card))
      if (inst.due > f.due) later += inst.amount;
    later += std::max(0.0, periodSpend(card, f.close, today_, nullptr));
    // The reported balance plus payments since (back), less the shares of the latest bill, earlier
    // unreported invoices and later charges, bounds this invoice. Example: balance 1000, back 0,
    // unpaidLatest 300, earlier 0, later 100 give cap 600, so a raw of 800 becomes 600.
    double cap = json::toNumber(*balance) + back - unpaidLatest - earlier - later;
    double capped = std::max(0.0, std::min(f.raw, cap));
    // When the cap lowered the estimate by more than a cent, the carried credit is dropped rather
    // than added to prepaid.
    if (f.gross - capped > kCent) carried = 0;
    f.gross = capped;
  }
  f.prepaid = roundCents(prepaid + carried);
}

}  // namespace lorva
