// A debit that reads as an invoice payment is tied to the invoice it names; with several candidates it
// takes the one whose remaining value it completes, else the only one nobody paid yet. Unsure, it is
// still flagged when it names a connected card's bank: the bank's own figures then tell the invoice.
#include "engine/reconcile/card_payment_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/capture/payment_links.h"
#include "engine/core/dates.h"
#include "engine/reconcile/card_payment_scanner.h"

namespace lorva {
namespace {

// Decisions only add (a flag, a link), so rounds end; a round can open the way for another (an invoice
// that took a payment leaves one candidate fewer for the next debit), and the next pass must find
// nothing left to do.
constexpr int kRounds = 8;

bool meets(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::any_of(a.begin(), a.end(),
                     [&](const std::string& x) { return std::find(b.begin(), b.end(), x) != b.end(); });
}

bool plausible(const ScanDebit& d, const ScanInvoice& inv) {
  return std::fabs(d.amount - inv.payable.amount) <= std::max(2.0, 0.15 * inv.payable.amount);
}

}  // namespace

ScanInvoice* CardPaymentScanner::chooseInvoice(const ScanDebit& d, const std::vector<ScanInvoice*>& kept,
                                               const std::vector<std::string>& brands) {
  const WordSet& words = context_.wordsOf(d.description);
  std::vector<ScanInvoice*> named;
  for (ScanInvoice* inv : kept) {
    const WordSet& nameWords = context_.wordsOf(inv->payable.name);
    bool sharesWord =
        std::any_of(nameWords.begin(), nameWords.end(), [&](const std::string& w) { return words.count(w); });
    bool accountBrand = !inv->accountBrand.empty() && plausible(d, *inv) &&
                        std::find(brands.begin(), brands.end(), inv->accountBrand) != brands.end();
    if (sharesWord || meets(inv->brands, brands) || accountBrand) named.push_back(inv);
  }
  std::vector<ScanInvoice*> completing, unpaid;
  for (ScanInvoice* inv : named) {
    double value = inv->value();
    if (inv->payments == 0) unpaid.push_back(inv);
    else if ((!inv->paid || inv->payable.fromBank) &&
             std::fabs(value - inv->total - d.amount) <= std::max(2.0, 0.15 * value))
      completing.push_back(inv);
  }
  if (completing.size() == 1) return completing.front();
  if (unpaid.size() == 1) return unpaid.front();
  if (unpaid.empty() && named.size() == 1) return named.front();
  if (named.empty() && brands.empty() && kept.size() == 1 && plausible(d, *kept.front())) return kept.front();
  return nullptr;
}

bool CardPaymentScanner::textPayments() {
  bool decided = false;
  for (ScanDebit& d : debits_) {
    if (d.linked || !d.cardText || isSubscription(d)) continue;
    std::vector<std::string> brands = paymentBrands(d);
    std::string month = monthOf(d.date);
    std::vector<ScanInvoice*> window;
    for (int shift = -2; shift <= 1; ++shift)
      for (ScanInvoice& inv : invoicesOf(addMonths(month, shift)))
        if ((inv.payments == 0 || inv.open()) && !d.refused.count(inv.payable.refId)) window.push_back(&inv);
    std::vector<ScanInvoice*> kept;
    for (ScanInvoice* inv : window) {
      int late = daysBetween(inv->payable.dueDate, d.date);
      if (std::abs(late) <= 15) {
        kept.push_back(inv);
        continue;
      }
      // The late completion of an earlier invoice, unless a later one of the same bill is what it pays.
      if (inv->payments == 0 || !inv->open() || late < 1 || late > 45) continue;
      bool laterOpen = std::any_of(window.begin(), window.end(), [&](const ScanInvoice* other) {
        return other != inv && other->payable.refId == inv->payable.refId && other->open() &&
               other->payable.dueDate > inv->payable.dueDate &&
               std::abs(daysBetween(other->payable.dueDate, d.date)) <= 20;
      });
      if (!laterOpen) kept.push_back(inv);
    }
    ScanInvoice* chosen = chooseInvoice(d, kept, brands);
    bool connected =
        std::any_of(brands.begin(), brands.end(), [&](const std::string& b) { return connectedBrands_.count(b) > 0; });
    if (chosen) link(d, *chosen);
    else if (connected && !d.marked) mark(d);
    else continue;
    decided = true;
  }
  return decided;
}

CardPaymentScan cardPaymentScan(const json::value& document, const ReconcileScope& scope) {
  PassTransactions txs(document.get_object(), scope);
  return cardPaymentScan(document, txs, scope);
}

CardPaymentScan cardPaymentScan(const json::value& document, PassTransactions& txs, const ReconcileScope& scope) {
  CardPaymentScanner scanner(document, txs, scope);
  for (int round = 0; round < kRounds; ++round) {
    bool decided = scanner.textPayments();
    decided = scanner.bankReminders() || decided;
    decided = scanner.bankFigures() || decided;
    decided = scanner.splitPayments() || decided;
    if (!decided) break;
  }
  return std::move(scanner).result();
}

int applyCardPayments(EditLog& log, const CardPaymentScan& scan) {
  int marked = 0;
  for (const std::string& id : scan.marks)
    if (json::object* tx = log.edit("transactions", id)) {
      (*tx)["cardPayment"] = true;
      ++marked;
    }
  for (const CardPaymentLink& l : scan.links) linkPayment(log, l.txId, l.invoice);
  return marked;
}

}  // namespace lorva
