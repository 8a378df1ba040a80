// The book's indexes: institutions, card cycles, card transactions, card payments, purchases by card,
// installment due dates and the purchases the statement proved. Invoice figures live in
// invoice_figures.cpp and bank payments in bank_payments.cpp.
#include "engine/plan/plan_book.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/dates.h"
#include "engine/core/record_shape.h"
#include "engine/plan/card_text.h"
#include "engine/plan/installment_tag.h"
#include "engine/plan/installments.h"
#include "engine/plan/plan_book_state.h"

namespace lorva {
namespace {

// Note that marks a purchase created from the statement; computeDueDate bills such purchases by
// charge date unless their first due day sits next to the card's due day.
constexpr std::string_view kFromStatementNote = "Criada a partir do extrato";

// Distance between two days of the month on a 31-day circle: days 30 and 1 are 2 apart (|30−1| =
// 29, and 31−29 = 2).
int circularDistance(int a, int b) {
  int d = std::abs(a - b);
  return std::min(d, 31 - d);
}

// Orders records by their date text; YYYY-MM-DD dates compare correctly as strings.
bool byDate(const json::object* a, const json::object* b) {
  return json::getText(*a, "date") < json::getText(*b, "date");
}

}  // namespace

// When the index finds unreadable transactions or another collection holds a damaged record, doc_
// switches to a repaired copy owned by sound_, and the index is dropped so transactions() rebuilds
// it from that copy. If no copy can be made, the book reads the original document.
PlanBook::PlanBook(const json::value& document, std::string today, const json::value* cardOverride)
    : doc_(&document),
      today_(std::move(today)),
      override_(cardOverride && cardOverride->is_object() ? cardOverride : nullptr),
      dueDates_(std::make_shared<DueDates>()) {
  // Transactions are checked by the index's own pass over them (every plan reads them through it); the
  // other collections here. A damaged record sends the book to a copy without it.
  auto index = std::make_shared<const TransactionIndex>(document);
  transactions_ = index;
  if (index->unreadable() > 0 || hasDamagedRecord(document, {"transactions"})) {
    if (std::optional<json::value> sound = withoutDamagedRecords(document)) {
      sound_ = std::make_shared<const json::value>(std::move(*sound));
      doc_ = sound_.get();
      transactions_.reset();  // read again, from the copy
    }
  }
  indexRecords();
}

// The shared_ptrs keep the earlier book's copy, transaction index and due-date cache alive after
// it is destroyed. Only the id maps are rebuilt; the per-card state and caches start empty because
// they may depend on the day.
PlanBook::PlanBook(const PlanBook& earlier, std::string today)
    : sound_(earlier.sound_),
      doc_(earlier.doc_),
      today_(std::move(today)),
      override_(earlier.override_),
      transactions_(earlier.transactions_),
      dueDates_(earlier.dueDates_) {
  indexRecords();
}

// For each id the first object wins; entries with an empty id and non-objects are skipped. The
// override is inserted last, so it replaces a document institution with the same id.
void PlanBook::indexRecords() {
  for (const json::value& v : json::getArray(*doc_, "institutions")) {
    if (!v.is_object()) continue;
    std::string_view id = json::getText(v, "id");
    if (!id.empty() && !institutions_.count(id)) institutions_[id] = &v.get_object();
  }
  for (const json::value& v : json::getArray(*doc_, "purchases")) {
    std::string_view id = json::getText(v, "id");
    if (v.is_object() && !id.empty() && !purchases_.count(id)) purchases_[id] = &v.get_object();
  }
  if (override_) institutions_[json::getText(*override_, "id")] = &override_->get_object();
}

PlanBook::~PlanBook() = default;

const json::object* PlanBook::institution(std::string_view id) const {
  auto it = institutions_.find(id);
  return it == institutions_.end() ? nullptr : it->second;
}

const json::object* PlanBook::purchase(std::string_view id) const {
  auto it = purchases_.find(id);
  return it == purchases_.end() ? nullptr : it->second;
}

const json::object* PlanBook::card(const json::value& given) const {
  // With an override, every card lookup returns it, whatever id the caller gives.
  if (override_) return &override_->get_object();
  std::string_view id = json::getText(given, "id");
  return id.empty() ? nullptr : institution(id);
}

const json::object* PlanBook::cardOf(const json::value& item) const {
  return item.is_object() ? cardOf(item.get_object()) : nullptr;
}

// Only a card institution carries an item, and only when the item's method is blank or credito;
// any other method yields nullptr.
const json::object* PlanBook::cardOf(const json::object& item) const {
  const json::object* inst = institution(json::getText(item, "institutionId"));
  if (!inst || json::getText(*inst, "kind") != "card") return nullptr;
  std::string_view method = json::getText(item, "method");
  return method.empty() || method == "credito" ? inst : nullptr;
}

// Creates the per-card state on first use, keyed by the card's id, so records sharing an id share
// one state.
PlanBook::CardState& PlanBook::state(const json::object& card) {
  std::unique_ptr<CardState>& s = cards_[json::getText(card, "id")];
  if (!s) s = std::make_unique<CardState>();
  return *s;
}

// cycleDone also caches a missing cycle, so cardCycleOf runs at most once per card id.
const CardCycle* PlanBook::cycle(const json::object& card) {
  CardState& s = state(card);
  if (!s.cycleDone) {
    s.cycle = cardCycleOf(card);
    s.cycleDone = true;
  }
  return s.cycle ? &*s.cycle : nullptr;
}

// The answer is remembered even when it is empty, which happens when today is not a date or the
// card has no cycle.
std::optional<std::string> PlanBook::openDue(const json::object& card) {
  CardState& s = state(card);
  if (!s.openDone) {
    const CardCycle* c = cycle(card);
    if (c && isDateText(today_)) s.open = invoiceDueForDate(*c, today_);
    s.openDone = true;
  }
  return s.open;
}

// Accepts settles of the form inst:<purchase id>:<digits>, e.g. inst:p1:3 for purchase p1 gives
// index 3. At most six digits keeps atoi in range. The index must be below the count and the
// transaction must be on the purchase's institution. Both dates must be real. The description's
// installment tag must agree (loosely when the purchase's card is that institution). The
// transaction date must fall within 3 days of the installment's charge date.
bool PlanBook::provesChargeDate(const TxFacts& tx, const json::object& p) {
  std::string_view settles = tx.settles;
  std::string_view id = json::getText(p, "id");
  // The length check guarantees at least one character after the second colon: 5 for the prefix,
  // the id, then the colon.
  if (settles.size() <= 6 + id.size() || settles.substr(0, 5) != "inst:" || settles.substr(5, id.size()) != id ||
      settles[5 + id.size()] != ':')
    return false;
  std::string_view indexText = settles.substr(6 + id.size());
  if (indexText.size() > 6 || indexText.find_first_not_of("0123456789") != std::string_view::npos) return false;
  int index = std::atoi(std::string(indexText).c_str());
  if (index >= installmentCount(p)) return false;
  std::string_view where = tx.institutionId;
  if (where != json::getText(p, "institutionId")) return false;
  std::string_view date = tx.date;
  if (!isDateText(date) || !isDateText(json::getText(p, "firstDue"))) return false;
  const json::object* card = cardOf(p);
  bool loose = card && json::getText(*card, "id") == where;
  if (installmentTagMismatch(tx.description, p, index, loose)) return false;
  return std::abs(daysBetween(date, installmentChargeDate(p, index))) <= 3;
}

// Built once per book. Each inst: reference is split at its last colon to find the purchase id;
// ids already proven are skipped, and an id is kept once any transaction proves its charge date.
const std::set<std::string>& PlanBook::statementLinked() {
  if (statementLinked_) return *statementLinked_;
  statementLinked_.emplace();
  for (const TxFacts* tx : transactions().all()) {
    std::string_view settles = tx->settles;
    if (settles.substr(0, 5) != "inst:") continue;
    size_t colon = settles.rfind(':');
    // A last colon at position 4 is the prefix's own, so there is no id part.
    if (colon <= 4) continue;
    auto it = purchases_.find(settles.substr(5, colon - 5));
    if (it == purchases_.end() || statementLinked_->count(std::string(it->first))) continue;
    if (provesChargeDate(*tx, *it->second)) statementLinked_->insert(std::string(it->first));
  }
  return *statementLinked_;
}

// The document's own record uses the cached set. A copy passed by value, even with a known id,
// scans every transaction itself.
bool PlanBook::hasStatementLinks(const json::object& purchase) {
  std::string_view id = json::getText(purchase, "id");
  if (id.empty()) return false;
  auto it = purchases_.find(id);
  if (it != purchases_.end() && it->second == &purchase) return statementLinked().count(std::string(id)) > 0;
  // A purchase given by value: read the statement for it alone.
  for (const TxFacts* tx : transactions().all())
    if (provesChargeDate(*tx, purchase)) return true;
  return false;
}

std::string PlanBook::installmentDueDate(const json::object& purchase, int i) {
  // Only the document's own purchases are remembered: a caller's record (a simulation) may reuse an
  // address with other contents.
  if (i < 0 || i > kMaxRememberedInstallment || this->purchase(json::getText(purchase, "id")) != &purchase)
    return computeDueDate(purchase, i);
  // resize fills new slots with empty optionals, so each index is computed at most once and then
  // shared with books of other days.
  std::vector<std::optional<std::string>>& known = (*dueDates_)[&purchase];
  if (known.size() <= static_cast<size_t>(i)) known.resize(i + 1);
  if (!known[i]) known[i] = computeDueDate(purchase, i);
  return *known[i];
}

// Without a card cycle, the charge date is the due date. A billing of due or charge decides
// directly. Any other value means billing by due date unless the statement proves the charge date;
// purchases with the statement note count as due-billed only when firstDue's day is within one
// circular day of the cycle's due day. By due, installment i joins the invoice i months after
// firstDue's cycle month; by charge, the invoice its charge date joins.
std::string PlanBook::computeDueDate(const json::object& purchase, int i) {
  std::string charge = installmentChargeDate(purchase, i);
  const json::object* card = cardOf(purchase);
  const CardCycle* c = card ? cycle(*card) : nullptr;
  if (!c) return charge;
  std::string_view billing = json::getText(purchase, "billing");
  std::string_view firstDue = json::getText(purchase, "firstDue");
  bool byDue = billing == "due";
  if (billing != "due" && billing != "charge") {
    byDue = !hasStatementLinks(purchase) && (json::getText(purchase, "note") != kFromStatementNote ||
                                             circularDistance(dayOf(firstDue), c->dueDay) <= 1);
  }
  if (byDue) return invoiceDueForMonth(*c, addMonths(cycleMonth(firstDue, c->dueDay), i));
  return invoiceDueForDate(*c, charge);
}

const TransactionIndex& PlanBook::transactions() {
  // Rebuilt lazily after the constructor dropped the index in favour of a repaired copy.
  if (!transactions_) transactions_ = std::make_shared<const TransactionIndex>(*doc_);
  return *transactions_;
}

const TransactionIndex::List& PlanBook::cardTransactions(const json::object& card) {
  std::string_view id = json::getText(card, "id");
  auto it = txByInstitution_.find(id);
  // Cached per institution id, so each dated, sorted list is built once.
  if (it == txByInstitution_.end())
    it = txByInstitution_.emplace(id, datedByDate(transactions().ofInstitution(id))).first;
  return it->second;
}

const std::vector<CardInstallment>& PlanBook::cardInstallments(const json::object& card) {
  CardState& s = state(card);
  if (s.installments) return *s.installments;
  // Filling the list also records in purchaseIds every id of the card's purchases, including those
  // whose firstDue is not a date and which add no installments.
  s.installments.emplace();
  std::string_view cardId = json::getText(card, "id");
  bool linked = isLinked(card);
  std::optional<std::string> open = openDue(card);
  for (const json::value& v : json::getArray(*doc_, "purchases")) {
    if (!v.is_object()) continue;
    const json::object* carrier = cardOf(v);
    if (!carrier || json::getText(*carrier, "id") != cardId) continue;
    s.purchaseIds.insert(std::string(json::getText(v, "id")));
    if (!isDateText(json::getText(v, "firstDue"))) continue;
    const json::object& p = v.get_object();
    int count = installmentCount(p);
    std::set<int> paid;
    // Only whole numbers count as paid marks; 2.5 or text is ignored.
    for (const json::value& k : json::getArray(v, "paid"))
      if (json::isNumber(k) && json::toNumber(k) == static_cast<int>(json::toNumber(k)))
        paid.insert(static_cast<int>(json::toNumber(k)));
    for (int i = 0; i < count; ++i) {
      std::string due = installmentDueDate(p, i);
      // Paid ahead: it no longer weighs on any invoice of a linked card.
      if (linked && open && due > *open && paid.count(i)) continue;
      s.installments->push_back(CardInstallment{&v.get_object(), i, installmentValue(p, i), std::move(due)});
    }
  }
  // stable_sort keeps document and index order among installments due on the same day.
  std::stable_sort(s.installments->begin(), s.installments->end(),
                   [](const CardInstallment& a, const CardInstallment& b) { return a.due < b.due; });
  return *s.installments;
}

// Payments are attributed only when the attribution cannot be ambiguous. The brand must be set and
// not generic, and this card must be the first linked card of that brand in document order. When
// the brand has several linked cards, all of them must share this card's non-empty limitGroup.
// Otherwise the list stays empty.
const std::vector<const json::object*>& PlanBook::cardPayments(const json::object& card) {
  CardState& s = state(card);
  if (s.payments) return *s.payments;
  s.payments.emplace();
  std::string_view brand = json::getText(card, "brand");
  if (!isLinked(card) || brand.empty() || brand == "generic") return *s.payments;
  std::vector<const json::object*> candidates;
  for (const json::value& v : json::getArray(*doc_, "institutions")) {
    if (!v.is_object()) continue;
    // Looked up through institution(), so an override stands in for the document's record.
    const json::object* inst = institution(json::getText(v, "id"));
    if (inst && json::getText(*inst, "kind") == "card" && isLinked(*inst) && json::getText(*inst, "brand") == brand)
      candidates.push_back(inst);
  }
  if (candidates.empty() || json::getText(*candidates.front(), "id") != json::getText(card, "id")) return *s.payments;
  std::string_view group = json::getText(card, "limitGroup");
  for (const json::object* other : candidates)
    if (candidates.size() > 1 && (group.empty() || json::getText(*other, "limitGroup") != group)) return *s.payments;
  for (const TxFacts* tx : transactions().all()) {
    // Skips transactions that are not card payments, not expenses, gone, reversals (by text or by
    // flag) or undated.
    if (!tx->isTrue(TxFlag::cardPayment) || !tx->isExpense() || tx->isTrue(TxFlag::gone) ||
        tx->isText(TxFlag::reversal) || tx->isTrue(TxFlag::reversal) || !isDateText(tx->date))
      continue;
    // If the description names banks, the brand alone decides. Otherwise the payment must come
    // from a non-card account of the same brand.
    std::vector<std::string> named = banksMentioned(tx->description);
    bool mine;
    if (!named.empty()) {
      mine = std::find(named.begin(), named.end(), brand) != named.end();
    } else {
      const json::object* account = institution(tx->institutionId);
      mine = account && json::getText(*account, "kind") != "card" && json::getText(*account, "brand") == brand;
    }
    if (mine) s.payments->push_back(tx->record);
  }
  // stable_sort keeps transaction order among payments on the same date.
  std::stable_sort(s.payments->begin(), s.payments->end(), byDate);
  return *s.payments;
}

}  // namespace lorva
