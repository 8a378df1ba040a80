// Invoice payments told by the figures a connected card's bank reports, whatever the debit's text says:
// a debit of exactly a bank invoice's amount (to the cent: a round amount is as likely a transfer), or
// a few debits that together make what the bank says was paid. A debit answered by an income of the
// same amount in another of the person's accounts is a transfer, not a payment.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/dates.h"
#include "engine/reconcile/card_payment_scanner.h"

namespace lorva {
namespace {

constexpr double kCent = 0.01;
// Beyond this many debits near one invoice, any pair or triple adding up to its payment is chance.
constexpr size_t kMaxSplitCandidates = 12;

bool hasCents(double amount) { return std::fabs(amount - std::round(amount)) > 0.004; }
bool sameCents(double a, double b) { return std::fabs(a - b) < 0.005; }

}  // namespace

bool CardPaymentScanner::bankReminders() {
  std::vector<ScanInvoice*> reminders;
  std::string last = addMonths(monthOf(scope_.today()), 1);
  for (std::string m = monthOf(scope_.windowStart()); m <= last; m = addMonths(m, 1))
    for (ScanInvoice& inv : invoicesOf(m))
      if (inv.payable.reminder && inv.payable.fromBank) reminders.push_back(&inv);
  if (reminders.empty()) return false;
  std::unordered_map<long long, std::vector<ScanInvoice*>> byCents;
  for (ScanInvoice* r : reminders) byCents[centsOf(r->payable.amount)].push_back(r);
  bool decided = false;
  for (ScanDebit& d : debits_) {
    if (!d.onAccount || d.marked || d.linked) continue;
    ScanInvoice* only = nullptr;
    int matching = 0;
    long long cents = centsOf(d.amount);
    for (long long c = cents - 1; c <= cents + 1; ++c) {
      auto near = byCents.find(c);
      if (near == byCents.end()) continue;
      for (ScanInvoice* r : near->second) {
        if (r->payments > 0 || d.refused.count(r->payable.refId)) continue;
        if (std::fabs(d.amount - r->payable.amount) > kCent + 1e-9) continue;
        if (std::abs(daysBetween(r->payable.dueDate, d.date)) > 10 || !(hasCents(d.amount) || r->paid)) continue;
        only = r;
        ++matching;
      }
    }
    if (matching != 1 || isSubscription(d) || looksLikeTransfer(d)) continue;
    link(d, *only);
    decided = true;
  }
  return decided;
}

bool CardPaymentScanner::bankFigures() {
  if (bankInvoices_.empty()) return false;
  std::unordered_set<long long> figures;
  for (const BankInvoice& b : bankInvoices_) {
    figures.insert(centsOf(b.total));
    if (b.paid > 0) figures.insert(centsOf(b.paid));
  }
  bool decided = false;
  for (ScanDebit& d : debits_) {
    if (!d.onAccount || d.marked || d.linked || !hasCents(d.amount) || !figures.count(centsOf(d.amount))) continue;
    std::vector<std::string> brands = otherBrands(d);
    if (brands.size() != 1 || !connectedBrands_.count(brands.front())) continue;
    bool pays = std::any_of(bankInvoices_.begin(), bankInvoices_.end(), [&](const BankInvoice& b) {
      if (b.brand != brands.front() || covered(b)) return false;
      int late = daysBetween(b.due, d.date);
      return (sameCents(d.amount, b.total) && late >= -12 && late <= 5) ||
             (b.paid > 0 && sameCents(d.amount, b.paid) && std::abs(late) <= 15);
    });
    if (!pays || isSubscription(d) || looksLikeTransfer(d)) continue;
    mark(d);
    decided = true;
  }
  return decided;
}

bool CardPaymentScanner::splitPayments() {
  bool decided = false;
  for (const BankInvoice& b : bankInvoices_) {
    if (b.paid <= 0 || covered(b)) continue;
    std::vector<ScanDebit*> parts;
    for (ScanDebit* d : debitsBetween(addDays(b.due, -20), addDays(b.due, 20))) {
      if (!d->onAccount || d->marked || d->linked || !hasCents(d->amount) || d->amount >= b.paid) continue;
      const std::vector<std::string>& named = banksOf(*d);
      if (named.size() != 1 || named.front() != b.brand || isSubscription(*d) || looksLikeTransfer(*d)) continue;
      parts.push_back(d);
    }
    if (parts.size() > kMaxSplitCandidates) continue;
    auto adds = [&](double sum) { return std::fabs(sum - b.paid) <= kCent + 1e-9; };
    std::vector<ScanDebit*> found;
    size_t n = parts.size();
    for (size_t i = 0; i < n && found.empty(); ++i)
      for (size_t j = i + 1; j < n && found.empty(); ++j)
        if (adds(parts[i]->amount + parts[j]->amount)) found = {parts[i], parts[j]};
    for (size_t i = 0; i < n && found.empty(); ++i)
      for (size_t j = i + 1; j < n && found.empty(); ++j)
        for (size_t k = j + 1; k < n && found.empty(); ++k)
          if (adds(parts[i]->amount + parts[j]->amount + parts[k]->amount)) found = {parts[i], parts[j], parts[k]};
    for (ScanDebit* d : found) mark(*d);
    decided = decided || !found.empty();
  }
  return decided;
}

}  // namespace lorva
