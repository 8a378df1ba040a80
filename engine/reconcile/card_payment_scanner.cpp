/*
 * Builds the scan's working state and keeps it current as decisions are made. The constructor
 * reads the invoice bills, the connected card institutions with the bills their banks reported,
 * and each transaction once: link totals per payable key, incomes by cents, flagged card payments
 * by brand, and the candidate debits ordered by date. A month's invoice payables are built on
 * first request from a reduced plan and overlaid with those link totals. mark and link write into
 * the same maps and invoices the steps read, and link always ends by calling mark.
 */
#include "engine/reconcile/card_payment_scanner.h"

#include <algorithm>
#include <cmath>

#include "engine/capture/payment_links.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/core/services.h"
#include "engine/core/text.h"
#include "engine/plan/bill_amounts.h"
#include "engine/plan/card_text.h"
#include "engine/plan/counting.h"
#include "engine/plan/month_payables.h"
#include "engine/reconcile/reconcile_text.h"

namespace lorva {
namespace {

constexpr std::string_view kInvoiceCategory = "c-fatura";

// Every pattern of an invoice payment holds "fat" (fatura) or "cart" (cartão): a cheap test first, so
// tens of thousands of ordinary debits never reach the patterns.
bool maySayCard(std::string_view text) {
  // Only ASCII letters are lowered, so "Pagto FATURA" passes as "pagto fatura", while accented
  // capitals stay as they are.
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower.find("fat") != std::string::npos || lower.find("cart") != std::string::npos;
}

// Takes the text between the first and last colon, so "bill:abc:x" gives "abc"; a key with fewer
// than two colons gives an empty view.
std::string_view refIdOf(std::string_view key) {
  size_t first = key.find(':'), last = key.rfind(':');
  if (first == std::string_view::npos || last == first) return {};
  return key.substr(first + 1, last - first - 1);
}

bool usableBrand(std::string_view brand) { return !brand.empty() && brand != "generic"; }

}  // namespace

// A reminder always measures against its payable amount; other invoices switch to the bill's base
// price once a linked payment wrote the month's value.
double ScanInvoice::value() const {
  if (payable.reminder) return payable.amount;
  return wrote ? base : payable.amount;
}

// With the 85 % share, an invoice valued 1000 holding 800 is still open, and at 850 it is not.
bool ScanInvoice::open() const { return total < kInvoicePaidShare * value(); }

CardPaymentScanner::CardPaymentScanner(const json::value& document, PassTransactions& txs, const ReconcileScope& scope)
    : document_(document), scope_(scope), context_(document.get_object(), scope) {
  // try_emplace keeps the first bill of a repeated id; the stored pointers point into `document`,
  // which must outlive the scanner.
  for (const json::value& bill : json::getArray(document, "bills"))
    if (bill.is_object() && json::getText(bill, "categoryId") == kInvoiceCategory && json::hasText(bill, "id"))
      invoiceBills_.try_emplace(json::getText(bill, "id"), &bill);
  // Only card institutions with an external id and a usable brand count as connected; their bills
  // need a valid due date to become bank invoices.
  for (const json::value& inst : json::getArray(document, "institutions")) {
    std::string_view brand = json::getText(inst, "brand");
    if (json::getText(inst, "kind") != "card" || !json::hasText(inst, "externalId") || !usableBrand(brand)) continue;
    connectedBrands_.emplace(brand);
    for (const json::value& b : json::getArray(inst, "bills"))
      if (isDateText(json::getText(b, "dueDate")))
        bankInvoices_.push_back({std::string(brand), json::getString(b, "dueDate"), json::getNumber(b, "total"),
                                 json::getNumber(b, "paid")});
  }

  // Keyed by views of the transaction texts, which is why those texts must stay put while the
  // scanner lives.
  std::unordered_map<std::string_view, bool> cardTexts;  // statements repeat their texts
  for (PassTx& tx : txs.all()) {
    if (!tx.record) continue;
    bool expense = tx.isExpense();
    if (!expense && !tx.isIncome()) continue;
    // Link totals are summed before the date, gone and window filters, so every linked expense or
    // income counts toward its payable.
    if (!tx.settles.empty() && tx.settles.starts_with("bill:") && invoiceBills_.count(refIdOf(tx.settles))) {
      LinkTotals& t = linkedByKey_[std::string(tx.settles)];
      t.total += tx.amount;
      ++t.payments;
      t.wrote = t.wrote || tx.is(PassFlag::settlesAmount);
    }
    if (!tx.datedOk || tx.is(PassFlag::gone)) continue;
    if (!expense) {
      // Incomes on the person's non-card institutions, indexed by cents for looksLikeTransfer.
      if (tx.knownInstitution && !tx.onCard) incomesByCents_[centsOf(tx.amount)].emplace_back(tx.date, tx.institution);
      continue;
    }
    // Already flagged card payments feed the per-brand sums that covered() checks against bank
    // invoices.
    if (tx.is(PassFlag::cardPayment))
      for (const std::string& brand : banksOf(tx.description))
        paymentsByBrand_[brand].emplace_back(std::string(tx.date), tx.amount);
    if (!tx.settles.empty() || tx.date < scope.windowStart() || tx.onCard || tx.id.empty() ||
        tx.is(PassFlag::notCardPayment) || tx.is(PassFlag::transfer) || tx.is(PassFlag::reversal) ||
        tx.is(PassFlag::reserve))
      continue;
    ScanDebit d;
    d.id = tx.id;
    d.date = tx.date;
    d.description = tx.description;
    d.institutionId = tx.institution;
    d.amount = tx.amount;
    d.onAccount = tx.knownInstitution;
    // isCardPaymentText runs at most once per distinct text, and only for texts holding "fat" or
    // "cart".
    if (maySayCard(d.description)) {
      auto [known, fresh] = cardTexts.try_emplace(d.description);
      if (fresh) known->second = isCardPaymentText(*tx.value);
      d.cardText = known->second;
    }
    d.marked = tx.is(PassFlag::cardPayment);
    if (tx.notSettles)
      for (const json::value& k : *tx.notSettles)
        if (k.is_string()) d.refused.emplace(refIdOf(k.get_string()));
    debits_.push_back(std::move(d));
  }
  // Rounded once, after every payment of a key has been summed.
  for (auto& [key, t] : linkedByKey_) t.total = roundCents(t.total);
  byDate_.resize(debits_.size());
  for (size_t i = 0; i < byDate_.size(); ++i) byDate_[i] = i;
  // A stable sort keeps document order among debits of the same date.
  std::stable_sort(byDate_.begin(), byDate_.end(),
                   [&](size_t a, size_t b) { return debits_[a].date < debits_[b].date; });
}

CardPaymentScanner::~CardPaymentScanner() = default;

const std::vector<std::string>& CardPaymentScanner::banksOf(std::string_view text) {
  auto [it, fresh] = banksCache_.try_emplace(std::string(text));
  if (fresh) it->second = banksMentioned(text);
  return it->second;
}

const std::vector<std::string>& CardPaymentScanner::banksOf(ScanDebit& d) {
  // The pointer refers to an unordered_map element, which later insertions of other keys do not
  // move.
  if (!d.banks) d.banks = &banksOf(d.description);
  return *d.banks;
}

std::vector<std::string> CardPaymentScanner::paymentBrands(ScanDebit& d) {
  std::vector<std::string> brands = banksOf(d);
  std::string_view own = scope_.brandOf(d.institutionId);
  // The account's own brand is a fallback only when the text names no bank at all.
  if (brands.empty() && usableBrand(own)) brands.emplace_back(own);
  return brands;
}

std::vector<std::string> CardPaymentScanner::otherBrands(ScanDebit& d) {
  std::vector<std::string> brands = banksOf(d);
  std::string_view own = scope_.brandOf(d.institutionId);
  std::erase_if(brands, [&](const std::string& b) { return b == own; });
  return brands;
}

bool CardPaymentScanner::isSubscription(ScanDebit& d) {
  // Memoised: the first call stores false before testing, then overwrites it with the final
  // answer.
  if (d.subscription) return *d.subscription;
  d.subscription = false;
  std::string folded = foldText(d.description);
  // A text naming a bank or saying cartão/card is never taken for a subscription.
  if (!banksOf(d).empty() || hasWholeWord(folded, "cartao") || hasWholeWord(folded, "cartoes") ||
      hasWholeWord(folded, "card"))
    return false;
  const std::string& service = context_.serviceOf(d.description);
  if (service.empty()) return false;
  // The set of services the person pays as non-invoice bills is built once, on first need; a bill
  // with service "none" opts out, and one without a service is judged by its name.
  if (!billServices_) {
    billServices_.emplace();
    for (const json::value& bill : json::getArray(document_, "bills")) {
      if (!bill.is_object() || json::getText(bill, "categoryId") == kInvoiceCategory) continue;
      std::string_view own = json::getText(bill, "service");
      if (own == "none") continue;
      billServices_->emplace(own.empty() ? context_.serviceOf(json::getText(bill, "name")) : std::string(own));
    }
  }
  // Some issuers are also services (an insurer's card, a marketplace's card): their name alone is no
  // subscription, unless the person pays such a service as a bill.
  bool cardIssuer = service == "porto" || service == "mercadolivre";
  d.subscription = billServices_->count(service) || (isCatalogueService(service) && !cardIssuer);
  return *d.subscription;
}

std::vector<ScanInvoice>& CardPaymentScanner::invoicesOf(const std::string& month) {
  auto [it, fresh] = invoices_.try_emplace(month);
  // try_emplace records the month even when there are no invoice bills, so such months stay empty
  // and are never rebuilt.
  if (!fresh || invoiceBills_.empty()) return it->second;
  if (!plan_) {
    // A bill's payables read the cards and categories, never the transactions: a plan of those alone
    // gives the same invoices without indexing tens of thousands of transactions.
    json::array bills;
    for (const json::value& bill : json::getArray(document_, "bills"))
      if (json::getText(bill, "categoryId") == kInvoiceCategory) bills.push_back(bill);
    planned_ = json::object{{"institutions", json::getArray(document_, "institutions")},
                            {"categories", json::getArray(document_, "categories")},
                            {"bills", std::move(bills)}};
    book_ = std::make_unique<PlanBook>(planned_, scope_.today());
    plan_ = std::make_unique<MonthPlan>(*book_);
  }
  // The plan's own copy: a damaged bill is left out there.
  for (const json::value& bill : json::getArray(book_->document(), "bills")) {
    for (Payable& p : billPayables(*plan_, bill, month)) {
      ScanInvoice inv;
      // The bill's price for the month, read once per payable, backs value() after a payment wrote
      // the month.
      inv.base = priceFor(bill, month);
      if (auto t = linkedByKey_.find(p.key); t != linkedByKey_.end())
        inv.total = t->second.total, inv.payments = t->second.payments, inv.wrote = t->second.wrote;
      inv.paid = p.paid;
      inv.brands = banksOf(p.name);
      // Brand fallback when the name names no bank: the bill's card brand, else the brand of the
      // institution it is kept on if that is a card.
      if (inv.brands.empty()) {
        const json::object* card = plan_->cardForBill(bill.get_object());
        std::string_view own = json::getText(bill, "institutionId");
        std::string_view brand = card ? json::getText(*card, "brand") : scope_.isCard(own) ? scope_.brandOf(own) : "";
        if (usableBrand(brand)) inv.brands.emplace_back(brand);
        // accountBrand is set only for a bill with no card that is kept on an existing non-card
        // institution with a usable brand.
        if (!card && scope_.institutionExists(own) && !scope_.isCard(own) && usableBrand(scope_.brandOf(own)))
          inv.accountBrand = scope_.brandOf(own);
      }
      inv.payable = std::move(p);
      it->second.push_back(std::move(inv));
    }
  }
  return it->second;
}

bool CardPaymentScanner::looksLikeTransfer(const ScanDebit& d) const {
  // Example: a 500.00 debit on the 3rd with a 500.00 income on another institution on the 5th
  // looks like a transfer; the same income on the debit's own institution does not.
  auto it = incomesByCents_.find(centsOf(d.amount));
  if (it == incomesByCents_.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](const auto& income) {
    return income.second != d.institutionId && std::abs(daysBetween(d.date, income.first)) <= 2;
  });
}

std::vector<ScanDebit*> CardPaymentScanner::debitsBetween(const std::string& from, const std::string& to) {
  // lower_bound finds the first debit dated `from` or later, the loop stops after `to`, and
  // sorting the indexes restores document order.
  auto first = std::lower_bound(byDate_.begin(), byDate_.end(), from,
                                [&](size_t i, const std::string& date) { return debits_[i].date < date; });
  std::vector<size_t> found;
  for (auto it = first; it != byDate_.end() && debits_[*it].date <= to; ++it) found.push_back(*it);
  std::sort(found.begin(), found.end());
  std::vector<ScanDebit*> out;
  for (size_t i : found) out.push_back(&debits_[i]);
  return out;
}

bool CardPaymentScanner::covered(const BankInvoice& b) const {
  // The bank's paid figure wins when positive; one cent below it still counts. Example: total
  // 1000, paid 0, payments of 600 three days before the due date and 399.99 two days after sum to
  // 999.99, which covers it.
  double target = (b.paid > 0 ? b.paid : b.total) - 0.01;
  double sum = 0;
  if (auto it = paymentsByBrand_.find(b.brand); it != paymentsByBrand_.end())
    for (const auto& [date, amount] : it->second) {
      int days = daysBetween(b.due, date);
      if (days >= -12 && days <= 5) sum += amount;
    }
  return sum >= target - 0.0001;
}

void CardPaymentScanner::mark(ScanDebit& d) {
  // Idempotent, so a debit marked before the scan or by an earlier step is never listed twice.
  if (d.marked) return;
  d.marked = true;
  result_.marks.push_back(d.id);
  for (const std::string& brand : banksOf(d)) paymentsByBrand_[brand].emplace_back(std::string(d.date), d.amount);
}

void CardPaymentScanner::link(ScanDebit& d, ScanInvoice& inv) {
  // The same arithmetic linkPayment does when the link is applied, so later decisions see its result.
  inv.total = roundCents(inv.total + d.amount);
  ++inv.payments;
  // Partial payments keep the invoice unpaid and, like reminders, never write the month's value.
  bool partial = inv.total < kInvoicePaidShare * inv.value();
  bool writes = !inv.payable.reminder && !partial;
  // A write counts only when the total differs from the payable amount by more than half a cent.
  inv.wrote = inv.wrote || (writes && std::fabs(inv.total - inv.payable.amount) > 0.004);
  // paid never reverts once set.
  inv.paid = inv.paid || !partial;
  d.linked = true;
  result_.links.push_back({d.id, inv.payable});
  mark(d);
}

}  // namespace lorva
