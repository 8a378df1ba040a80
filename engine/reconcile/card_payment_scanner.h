// The working state of one card-payment scan, shared by its steps: the debits that may pay an invoice
// (read once), the person's invoice payables month by month with the payments linked so far, the
// invoices the bank reported for connected cards, and what the scan has decided. Decisions update the
// state at once, so a later step (or a later round) sees the document as it will be once applied.
// Internal to the reconciliation pass; not thread-safe.
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/json.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/plan_book.h"
#include "engine/reconcile/card_payment_scan.h"
#include "engine/reconcile/match_score.h"
#include "engine/reconcile/pass_transactions.h"

namespace lorva {

inline long long centsOf(double amount) { return std::llround(amount * 100); }

// A debit the scan may take for an invoice payment.
struct ScanDebit {
  std::string id;
  std::string_view date, description, institutionId;
  double amount = 0;
  bool onAccount = false;                           // on an institution of the person's that is not a card
  bool cardText = false;                            // reads as paying a card invoice
  std::optional<bool> subscription;                 // the guard's answer, once asked
  const std::vector<std::string>* banks = nullptr;  // banks its text names, once asked
  bool marked = false;                              // flagged `cardPayment`, before or by this scan
  bool linked = false;                              // settles something, before or by this scan
  std::set<std::string, std::less<>> refused;       // bill ids of `notSettles`
};

// The payments linked to one payable key.
struct LinkTotals {
  double total = 0;
  int payments = 0;
  bool wrote = false;  // one of them wrote the month's value (`settlesAmount`)
};

// An invoice payable with the payments linked to it so far.
struct ScanInvoice {
  Payable payable;
  double base = 0;   // the bill's value in the month without its one-month value
  double total = 0;  // linked payments, to the cent
  int payments = 0;
  bool wrote = false;  // a linked payment wrote the month's value
  bool paid = false;
  std::vector<std::string> brands;  // banks its name names, else its card's brand
  std::string accountBrand;         // the brand of the account an invoice bill is kept on

  // The value the invoice rules measure payments against.
  double value() const;
  bool open() const;
};

// An invoice a connected card's bank reported.
struct BankInvoice {
  std::string brand, due;
  double total = 0, paid = 0;
};

class CardPaymentScanner {
 public:
  // `txs` reads the document's transactions, current; its texts must stay put while the scanner lives.
  CardPaymentScanner(const json::value& document, PassTransactions& txs, const ReconcileScope& scope);
  CardPaymentScanner(const CardPaymentScanner&) = delete;
  CardPaymentScanner& operator=(const CardPaymentScanner&) = delete;
  ~CardPaymentScanner();

  // Each step returns whether it decided anything.
  bool textPayments();   // debits that read as invoice payments
  bool bankReminders();  // debits of exactly a bank invoice reminder's amount
  bool bankFigures();    // debits of a connected card's invoice total or paid amount
  bool splitPayments();  // two or three debits adding up to a bank invoice's paid amount

  CardPaymentScan result() && { return std::move(result_); }

 private:
  const std::vector<std::string>& banksOf(std::string_view text);
  const std::vector<std::string>& banksOf(ScanDebit& d);
  // The banks a debit names, else its account's brand.
  std::vector<std::string> paymentBrands(ScanDebit& d);
  // The brands a debit names besides its own account's.
  std::vector<std::string> otherBrands(ScanDebit& d);
  // The month's invoice payables (computed once per month).
  std::vector<ScanInvoice>& invoicesOf(const std::string& month);
  bool isSubscription(ScanDebit& d);
  // An income of the same amount reached another of the person's accounts within 2 days.
  bool looksLikeTransfer(const ScanDebit& d) const;
  bool covered(const BankInvoice& b) const;
  // The debits dated from `from` to `to` (inclusive), in the document's order.
  std::vector<ScanDebit*> debitsBetween(const std::string& from, const std::string& to);
  void mark(ScanDebit& d);
  void link(ScanDebit& d, ScanInvoice& invoice);
  ScanInvoice* chooseInvoice(const ScanDebit& d, const std::vector<ScanInvoice*>& kept,
                             const std::vector<std::string>& brands);

  const json::value& document_;
  const ReconcileScope& scope_;
  MatchContext context_;
  std::vector<ScanDebit> debits_;
  std::vector<size_t> byDate_;  // indexes into debits_, by date
  std::set<std::string, std::less<>> connectedBrands_;
  std::vector<BankInvoice> bankInvoices_;
  // Card payments (flagged or marked) by the brand they name: date and amount.
  std::map<std::string, std::vector<std::pair<std::string, double>>, std::less<>> paymentsByBrand_;
  std::unordered_map<long long, std::vector<std::pair<std::string_view, std::string_view>>> incomesByCents_;
  std::unordered_map<std::string_view, const json::value*> invoiceBills_;
  std::unordered_map<std::string, LinkTotals> linkedByKey_;
  std::unordered_map<std::string, std::vector<std::string>> banksCache_;
  json::value planned_;  // what the invoice plan reads: cards, categories, invoice bills
  std::unique_ptr<PlanBook> book_;
  std::unique_ptr<MonthPlan> plan_;
  std::map<std::string, std::vector<ScanInvoice>> invoices_;
  std::optional<std::set<std::string, std::less<>>> billServices_;
  CardPaymentScan result_;
};

}  // namespace lorva
