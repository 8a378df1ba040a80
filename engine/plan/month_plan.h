// The month plan: what a household has to pay in a month (bill occurrences, installments, card
// invoices), what is paid, late and left, what was spent beyond the plan and put aside, and the one
// write that marks a payable paid or unpaid. Payables are computed, never stored.
//
// Everything is a pure function of (document, month, today). A MonthPlan keeps the per-document work
// (reserve pairing, live links, each month's payables and summary) for one PlanBook, so it may live as
// long as the book's document revision and day. Not thread-safe: only the book's thread uses a MonthPlan
// (the store thread, for the engine's own). Records are read tolerantly; a malformed date or month in
// the document or in an argument throws UserError.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/json.h"
#include "engine/plan/counting.h"
#include "engine/plan/plan_book.h"

namespace lorva {

class Store;

// One payable of a month. JSON field order follows this declaration; absent optionals and false
// card/envelope-only flags are left out, as the face expects.
struct Payable {
  std::string key;     // "bill:{id}:{YYYY-MM}[#n]", "inst:{purchaseId}:{index}", "card:{cardId}:{due}"
  std::string source;  // "bill", "installment" or "card"
  std::string refId;
  std::optional<int> index;  // installments
  std::string name;
  double amount = 0;  // rounded to cents
  std::string dueDate;
  std::optional<std::string> chargeDate;  // installments charged on another day than due
  bool fromBank = false;
  bool noDue = false;  // no fixed day; dueDate is then the month's last day
  std::optional<std::string> kind;
  bool reminder = false;  // shown, not counted
  bool envelope = false;
  bool paid = false;
  std::optional<std::string> paidBy;     // "bank" or "reserve"
  std::optional<std::string> settledBy;  // transaction id
  std::string categoryId, institutionId, method, payer, service, icon, color;
  std::optional<std::string> progress;
  std::optional<std::string> cardId;  // installments carried by a card with a cycle
  bool autoPaid = false;              // `auto`: the bank decides the paid state
  std::optional<double> spent;        // envelopes
  // Card invoices only.
  std::vector<Payable> items;
  std::optional<double> cardSpend, prepaid;
  std::optional<json::value> bankBill;  // the bank's invoice record

  bool isCard() const { return source == "card"; }
  bool hasFixedDay() const { return !noDue; }
};

json::value toJson(const Payable& p);
json::array toJson(const std::vector<Payable>& list);
// A payable as toJson writes it, read tolerantly (for payables handed back by a caller).
Payable payableFromJson(const json::value& v);
// Copies the fields a payable shows as they are on its record (bill, purchase or payable): category,
// institution, method, payer, service, icon, color.
void copyLook(const json::value& record, Payable& p);

// ---- Bills ----------------------------------------------------------------------------------------

// The bill's price in the month: with a `priceHistory`, the amount of the latest entry whose `from` is
// not after the month (entries by `from`), or of the earliest when all are later; else `amount`.
double priceFor(const json::value& bill, std::string_view month);
// The month's `overrides` entry when present, else priceFor.
double billAmountFor(const json::value& bill, std::string_view month);

struct LoyaltyStatus {
  std::string from, last;  // months
  int left = 0;            // months from the month to last, plus 1, not below 0
  bool done = false;       // left is 0
};
// Nothing without `loyaltyMonths` (or a malformed start); from = `loyaltyFrom` or `start`.
std::optional<LoyaltyStatus> loyaltyStatus(const json::value& bill, std::string_view month);
json::value toJson(const LoyaltyStatus& s);

// The transactions whose date lies in the month, in document order.
std::vector<const json::object*> monthTransactions(const json::value& document, std::string_view month);

// ---- The plan -------------------------------------------------------------------------------------

struct MonthSummary {
  double gross = 0, deductions = 0, net = 0, extraIncome = 0, income = 0;
  double payables = 0, paid = 0, pending = 0, overdue = 0, spent = 0, contributions = 0, expenses = 0,
         balance = 0;
  std::vector<std::pair<std::string, double>> byCategory;  // largest first; "" for no category
  double essenciais = 0, lazer = 0, futuro = 0;             // byGroup
  double fixed = 0, essential = 0, nonessential = 0, none = 0;  // byKind
};
json::value toJson(const MonthSummary& s);

struct CardMonthSummary {
  double committed = 0, invoice = 0, invoiceInstallments = 0, invoiceTx = 0, invoiceBills = 0, credits = 0,
         used = 0;
};
json::value toJson(const CardMonthSummary& s);

struct DueAlert {
  Payable payable;
  int days = 0;       // from today to the due date
  std::string level;  // "overdue", "today", "soon" or "upcoming"
};
json::value toJson(const DueAlert& a);

class MonthPlan {
 public:
  // The book gives the document and today; it must outlive the plan.
  explicit MonthPlan(PlanBook& book);
  // A variant of `parent` that counts the transactions of `transactions` (a variant of the parent's:
  // scheduled expenses counted now, or plain spending left out). It shares the parent's book and its
  // reading of links (live keys, which transaction settles a key, the reserve pairing), which neither
  // change can alter. Card figures come from the book and so still see every transaction: exact for a
  // variant that only counts scheduled expenses (card figures ignore `pending`); from a variant that
  // leaves spending out, read only month totals. The parent must outlive the variant.
  MonthPlan(MonthPlan& parent, std::unique_ptr<const TransactionIndex> transactions);
  ~MonthPlan();
  MonthPlan(const MonthPlan&) = delete;
  MonthPlan& operator=(const MonthPlan&) = delete;

  PlanBook& book() { return book_; }
  const json::value& document() const { return book_.document(); }
  const std::string& today() const { return book_.today(); }
  // The transactions this plan counts: the book's, or the variant's.
  const TransactionIndex& transactions();
  // The card's transactions among them (with a date), ascending by date.
  const TransactionIndex::List& cardTransactions(const json::object& card);
  const LiveLinks& liveLinks();
  // The linked card a card-invoice bill stands for (cardForBill), or nullptr; remembered per bill.
  const json::object* cardForBill(const json::value& bill);
  // The id of the transaction whose `settles` is the key (the later one in list order), or nothing.
  std::optional<std::string> settledBy(std::string_view key);
  // The budget group of a category id ("essenciais", "lazer", "futuro"): the document's category, else
  // the catalogue's; unknown or missing ids are "essenciais".
  std::string_view categoryGroup(std::string_view categoryId);

  // Cached monthPayables / groupCardInvoices(…, month) / monthSummary of the month's own payables.
  const std::vector<Payable>& payables(const std::string& month);
  const std::vector<Payable>& grouped(const std::string& month);
  const MonthSummary& summary(const std::string& month);
  // reserveMatches, computed once.
  const std::unordered_set<std::string>& reserveMatches();

  // One T per plan, made by T() on first use: lets computations built on the plan (balances, the
  // allowance) keep their own results for as long as the plan lives, without the plan knowing them.
  template <typename T>
  T& memo() {
    return *static_cast<T*>(memoSlot(typeid(T), [] { return std::shared_ptr<void>(std::make_shared<T>()); }).get());
  }

 private:
  std::shared_ptr<void> memoSlot(std::type_index type, std::shared_ptr<void> (*make)());
  struct Links;
  struct Cache;
  PlanBook& book_;
  std::unique_ptr<const TransactionIndex> variant_;
  std::shared_ptr<Links> links_;
  std::unique_ptr<Cache> cache_;
};

// The month's payables sorted by due date (stable): active bills (occurrences split by `times`,
// card-matched bills as reminders with the bank invoice's figures), installments due in the month
// (indexes k−2..k+1 around the nominal one, with the bank's verdict), settledBy, "futuro" bills paid by
// a savings move of the same amount, envelopes with their spending. Throws UserError for a malformed
// month or purchase date.
std::vector<Payable> monthPayables(MonthPlan& plan, std::string_view month);

// The payables with card installments grouped into card-invoice payables ("card:{id}:{due}"); with a
// month, linked cards get their invoices of that month even without installments. Sorted by due date.
std::vector<Payable> groupCardInvoices(MonthPlan& plan, const std::vector<Payable>& payables,
                                       const std::optional<std::string>& month);

// An envelope counts the larger of its amount and what was spent; anything else its amount.
double effectiveAmount(const Payable& p);

// Reserve expense transactions paired with an investment contribution of the same amount at most 3
// days away (closest pairs first): the paired transaction ids.
std::unordered_set<std::string> reserveMatches(const json::value& document);
// The same over transactions already read.
std::unordered_set<std::string> reserveMatches(const json::value& document, const TransactionIndex& transactions);

// Money put aside in the month, net of withdrawals, not below 0, without what planned "futuro"
// payables already count. Rounded to cents.
double monthContributions(MonthPlan& plan, std::string_view month, const std::vector<Payable>& payables);

// The month's figures from the ungrouped payables of that month.
MonthSummary monthSummary(MonthPlan& plan, std::string_view month, const std::vector<Payable>& payables);

// "future", "auto", or nothing; a payable with a hint cannot be toggled.
std::optional<std::string> payableHint(const Payable& p, std::string_view today);

// An unpaid bill or card payable, not a reminder, with a fixed day, whose institution's `itemId` is an
// Open Finance connection still in the settings.
bool isBankWatched(const json::value& document, const Payable& p);
// isBankWatched and today not after the due date.
bool awaitingBank(const json::value& document, const Payable& p, std::string_view today);

// Unpaid card-grouped payables with a fixed day from five months before the current one to one after,
// by days ascending. The window is the largest `settings.alertDays` (default [7, 3, 1, 0]), at least 0.
std::vector<DueAlert> dueAlerts(MonthPlan& plan);

// The month's unpaid card-grouped payables that are not reminders.
std::vector<Payable> openPayables(MonthPlan& plan, std::string_view month);
// What is still to pay in the month: for the current month, when an account has a known balance, the
// cash forecast's `due`; otherwise the open payables' amounts, an envelope only its unspent part.
// Rounded to cents.
double leftToPay(MonthPlan& plan, std::string_view month);

// "Luz · mar/25" for a bill key, "Geladeira · parcela 3/10" for an installment key; nothing for
// another or unknown key.
std::optional<std::string> linkLabel(const json::value& document, std::string_view key);

// The card's committed remainder, its invoice of the month (installments, statement-window spending,
// bills, credits) and the limit used. Throws UserError when the card does not exist.
CardMonthSummary cardMonthSummary(MonthPlan& plan, std::string_view cardId, std::string_view month);

// An explicit shape check of a whole document (collections are lists of objects, settings and
// profile objects, dates and months well formed where the plan needs them), then the due alerts,
// the summaries of the five months around today's and every card's statement. Throws UserError
// "Os dados têm campos inválidos ou de uma versão que este app não lê (…). Nada foi alterado."
void validateData(const json::value& document, std::string_view today);

// ---- Marking paid --------------------------------------------------------------------------------

struct ToggleResult {
  bool changed = false;
  std::optional<std::string> refused;  // "future", "auto", "bank", "reserve" or "empty" when nothing happened
};

// Marks the payable with this key paid, or unpaid when it is paid, as one atomic store change (the
// bill's `paid`/`overrides`, the purchase's `paid`/`paidAt`, the transactions' links released or
// relinked); `updatedAt` is stamped only when something changed. The payable is recomputed from the
// store's current document (the caller's copy is never trusted): `month` names the month it is listed
// in when the key does not (installments; defaults to the installment's due month). Throws UserError
// for an unknown or malformed key. Store thread only.
ToggleResult togglePayable(Store& store, std::string_view key, std::string_view today,
                           const std::optional<std::string>& month = std::nullopt);

}  // namespace lorva
