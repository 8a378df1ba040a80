// The plan's working memory for one document and one day: the indexes and derived values that the card
// and installment computations share (card cycles, card transactions by date, card payments, each card's
// installments and due dates, the purchases the statement proved, invoice figures). Everything in it is
// a pure function of (document, today, card override), so a book may be kept for as long as the
// document revision and the day stay the same, and results are identical with or without keeping it.
// A record the plan cannot read (recordProblem: a purchase without `firstDue`, a transaction dated
// "ontem") is left out of everything the book gives: the book then works on a copy of the document
// without it, so one damaged record never takes a month down. Not thread-safe: one thread uses a book
// (the store thread, for the engine's own book). The document and the override card must outlive the
// book.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/json.h"
#include "engine/plan/card_cycle.h"
#include "engine/plan/transaction_facts.h"

namespace lorva {

// One installment of a purchase carried by a card.
struct CardInstallment {
  const json::object* purchase = nullptr;
  int index = 0;
  double amount = 0;
  std::string due;
};

struct InvoiceFigures {
  std::string due, close, start;
  const BankBill* bank = nullptr;
  std::vector<CardInstallment> installments;
  std::vector<const json::object*> txs;
  double installmentsSum = 0;  // rounded to cents
  double spend = 0, raw = 0, gross = 0, prepaid = 0, net = 0, credit = 0, creditLeft = 0;
  bool inCredit = false;
};

class PlanBook {
 public:
  // `today` is "YYYY-MM-DD". With `cardOverride`, that record stands for the institution of the same id
  // (or is added when the document has none), so a card given by value is computed as given.
  PlanBook(const json::value& document, std::string today, const json::value* cardOverride = nullptr);
  // The book points into its document: a temporary one would die first.
  PlanBook(json::value&& document, std::string today, const json::value* cardOverride = nullptr) = delete;
  // The book of another day for the same document, unchanged since `earlier` was made: it shares the
  // earlier book's reading of the transactions, its copy without damaged records and the installments'
  // due dates (none depends on the day), so a new day does not read tens of thousands of transactions
  // again. Answers are those of a book made afresh. The document and override must outlive both books;
  // `earlier` may go first.
  PlanBook(const PlanBook& earlier, std::string today);
  ~PlanBook();
  PlanBook(const PlanBook&) = delete;
  PlanBook& operator=(const PlanBook&) = delete;

  // The document the plan reads: the given one, or its copy without damaged records.
  const json::value& document() const { return *doc_; }
  const std::string& today() const { return today_; }

  // The institution with that id (the override first), or nullptr.
  const json::object* institution(std::string_view id) const;
  // The document's purchase with that id, or nullptr.
  const json::object* purchase(std::string_view id) const;
  // The record this book uses for a card given by the caller: the override, else the document's record
  // with its id, else nullptr.
  const json::object* card(const json::value& given) const;
  // The card carrying a purchase or bill: its institution when that is a card and the item's method is
  // empty or "credito".
  const json::object* cardOf(const json::value& item) const;
  const json::object* cardOf(const json::object& item) const;
  bool isLinked(const json::object& card) const { return json::hasText(card, "externalId"); }

  const CardCycle* cycle(const json::object& card);
  // The due date of the invoice a charge made today joins; nothing without a cycle.
  std::optional<std::string> openDue(const json::object& card);

  // Purchase rules that depend on the document.
  bool hasStatementLinks(const json::object& purchase);
  // Throws UserError when the purchase's firstDue is not a date.
  std::string installmentDueDate(const json::object& purchase, int i);

  // Every installment of the card's purchases with its due date, ascending by due date; for a linked card
  // without those paid ahead (due after the open invoice and marked paid).
  const std::vector<CardInstallment>& cardInstallments(const json::object& card);
  // The document's transactions, read once.
  const TransactionIndex& transactions();
  // The card's own transactions (by `institutionId`, with a date), ascending by date.
  const TransactionIndex::List& cardTransactions(const json::object& card);
  // The account transactions that pay this linked card, ascending by date; empty when they cannot be
  // attributed safely.
  const std::vector<const json::object*>& cardPayments(const json::object& card);

  // nullptr when the card has no cycle. Throws UserError for a malformed due date.
  const InvoiceFigures* figures(const json::object& card, const std::string& due);
  // The bank's verdict on the invoice due on `due`; nothing when the bank data cannot tell.
  std::optional<bool> bankInvoiceStatus(const json::object& card, const std::string& due);
  // What the bank reported as paid towards a bank invoice (payments in its window).
  double bankPaymentsFor(const json::object& card, const BankBill& bill);
  // What was paid towards a bank invoice, and what of the card payments since it closed went ahead.
  struct PaidToward {
    double paid = 0;
    double ahead = 0;
  };
  PaidToward paidToward(const json::object& card, const BankBill& bill);

 private:
  struct CardState;
  CardState& state(const json::object& card);
  void computeFigures(const json::object& card, const std::string& due, InvoiceFigures& f);
  void estimateUnreported(const json::object& card, InvoiceFigures& f, double& carried);
  double owed(const json::object& card, const std::string& due);
  double periodSpend(const json::object& card, const std::string& after, const std::string& upTo,
                     std::vector<const json::object*>* items);
  double pay(const json::object& card, const std::string& after, const std::string& upTo);
  const std::set<std::string>& statementLinked();
  // Whether the transaction settles installment of this purchase in a way that proves its charge date.
  bool provesChargeDate(const TxFacts& tx, const json::object& purchase);

  void indexRecords();
  std::string computeDueDate(const json::object& purchase, int i);
  // Installments past this are computed each time instead of remembered (a count read from bad data).
  static constexpr int kMaxRememberedInstallment = 480;

  std::shared_ptr<const json::value> sound_;  // the document without its damaged records, when it has some
  const json::value* doc_;                    // the given document or sound_
  std::string today_;
  const json::value* override_;
  // Keys are views into the document or the override.
  std::unordered_map<std::string_view, const json::object*> institutions_;
  std::unordered_map<std::string_view, const json::object*> purchases_;
  std::unordered_map<std::string_view, std::unique_ptr<CardState>> cards_;
  std::optional<std::set<std::string>> statementLinked_;
  std::shared_ptr<const TransactionIndex> transactions_;  // shared with books of other days
  // Keys are views into the document.
  std::unordered_map<std::string_view, TransactionIndex::List> txByInstitution_;  // dated, by date
  std::set<std::string> inProgress_;  // figures being computed: a guard against circular data
  // Due dates of the document's purchases, by installment: the pages ask for the same ones many times.
  // They do not depend on the day, so books of other days share them.
  using DueDates = std::unordered_map<const json::object*, std::vector<std::optional<std::string>>>;
  std::shared_ptr<DueDates> dueDates_;
};

}  // namespace lorva
