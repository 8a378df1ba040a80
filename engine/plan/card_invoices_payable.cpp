/*
 * Rebuilds a list of payables with card invoices in place of their installments. Card installments
 * are grouped by card and due date, and with a month given, linked cards also get that month's
 * invoices even without installments. Each group becomes one "card" payable built from the book's
 * invoice figures and, for linked cards, the bank's verdict. A reminder bill of the same card and
 * month is absorbed into that payable. Every other payable passes through, and the result is
 * ordered by due date.
 */
#include "engine/plan/card_invoices_payable.h"

#include <algorithm>

#include "engine/core/find_record.h"
#include "engine/core/money.h"
#include "engine/plan/invoices.h"

namespace lorva {
namespace {

constexpr double kCent = 0.01;

struct Group {
  const json::object* card;
  std::string due;
  std::vector<Payable> items;
};

// Card installments by card and due date (the rest passes to `out`); with a month, every linked card
// with a cycle also gets its invoices of that month, installments or not.
std::vector<Group> gatherGroups(MonthPlan& plan, const std::vector<Payable>& payables,
                                const std::optional<std::string>& month, std::vector<Payable>& out) {
  PlanBook& book = plan.book();
  std::vector<Group> groups;
  // Groups are matched by card pointer and due text. emplace_back can move earlier groups, so the
  // returned reference is used at once and not kept.
  auto groupFor = [&](const json::object* card, const std::string& due) -> Group& {
    for (Group& g : groups)
      if (g.card == card && g.due == due) return g;
    return groups.emplace_back(Group{card, due, {}});
  };
  for (const Payable& p : payables) {
    // Only installments whose card id resolves to an institution are grouped; everything else goes
    // straight to `out`.
    const json::object* card = p.source == "installment" && p.cardId ? book.institution(*p.cardId) : nullptr;
    if (card) groupFor(card, p.dueDate).items.push_back(p);
    else out.push_back(p);
  }
  if (!month) return groups;
  for (const json::value& v : json::getArray(plan.document(), "institutions")) {
    const json::object* card = book.institution(json::getText(v, "id"));
    if (!card || json::getText(*card, "kind") != "card" || !book.isLinked(*card)) continue;
    const CardCycle* cycle = book.cycle(*card);
    if (!cycle) continue;
    for (const std::string& due : invoiceDuesInMonth(*cycle, *month)) groupFor(card, due);
  }
  return groups;
}

// The card-invoice bill that stands for this card in the invoice's month, taken out of `out`: the
// invoice is shown in its place.
std::optional<Payable> takeReminder(MonthPlan& plan, std::vector<Payable>& out, const Group& g) {
  std::string_view cardId = json::getText(*g.card, "id");
  for (auto it = out.begin(); it != out.end(); ++it) {
    // A reminder bill matches by the calendar month of its due date (first seven characters) and
    // by the card that cardForBill names.
    if (it->source != "bill" || !it->reminder || it->dueDate.substr(0, 7) != g.due.substr(0, 7)) continue;
    const json::object* bill = findRecord(plan.document(), "bills", it->refId);
    const json::object* matched = bill ? plan.cardForBill(*bill) : nullptr;
    if (!matched || json::getText(*matched, "id") != cardId) continue;
    // The payable is moved out before erase, so the returned value outlives the erased element.
    std::optional<Payable> reminder = std::move(*it);
    out.erase(it);
    return reminder;
  }
  return std::nullopt;
}

// The bank's verdict; else a linked card's prepayment that leaves nothing; else every installment paid;
// without installments, the bill that stands for it.
bool invoicePaid(const Group& g, const InvoiceFigures& f, bool linked, std::optional<bool> verdict,
                 const std::optional<Payable>& reminder) {
  if (verdict) return *verdict;
  if (linked && f.prepaid > 0 && f.net <= kCent) return true;
  if (!g.items.empty()) return std::all_of(g.items.begin(), g.items.end(), [](const Payable& i) { return i.paid; });
  return reminder && reminder->paid;
}

Payable invoicePayable(MonthPlan& plan, Group& g, const InvoiceFigures& f, double basis, std::optional<bool> verdict,
                       const std::optional<Payable>& reminder) {
  bool linked = plan.book().isLinked(*g.card);
  std::string cardId(json::getText(*g.card, "id"));
  Payable inv;
  inv.paid = invoicePaid(g, f, linked, verdict, reminder);
  inv.key = "card:" + cardId + ":" + g.due;
  inv.source = "card";
  inv.refId = cardId;
  inv.name = "Fatura " + cardShortName(json::value(*g.card));
  // An unpaid invoice with bank figures or a prepayment shows its net; any other shows the basis
  // rounded to cents.
  inv.amount = !inv.paid && (f.bank || f.prepaid > 0) ? f.net : roundCents(basis);
  inv.dueDate = g.due;
  inv.fromBank = f.bank != nullptr;
  inv.kind = "fixed";
  inv.reminder = g.items.empty();
  if (verdict.value_or(false) && f.bank) inv.paidBy = "bank";
  inv.settledBy = plan.settledBy(inv.key);
  if (!inv.settledBy && reminder) inv.settledBy = reminder->settledBy;
  inv.categoryId = "c-fatura";
  inv.institutionId = cardId;
  inv.method = "credito";
  inv.color = json::getString(*g.card, "color");
  inv.autoPaid = verdict.has_value() || g.items.empty();
  // Items are sorted by name, with equal names kept in order. They are then moved out, so `g` must
  // not be used for its items afterwards.
  std::stable_sort(g.items.begin(), g.items.end(), [](const Payable& a, const Payable& b) { return a.name < b.name; });
  inv.items = std::move(g.items);
  inv.cardSpend = f.spend;
  if (f.prepaid > 0) inv.prepaid = f.prepaid;
  if (f.bank) inv.bankBill = json::value(f.bank->record);
  return inv;
}

}  // namespace

std::vector<Payable> groupCardInvoices(MonthPlan& plan, const std::vector<Payable>& payables,
                                       const std::optional<std::string>& month) {
  PlanBook& book = plan.book();
  std::vector<Payable> out;
  std::vector<Group> groups = gatherGroups(plan, payables, month, out);
  for (Group& g : groups) {
    const InvoiceFigures* f = book.figures(*g.card, g.due);
    if (!f) {
      // Without invoice figures, the group's installments go back to the list one by one.
      out.insert(out.end(), g.items.begin(), g.items.end());
      continue;
    }
    bool linked = book.isLinked(*g.card);
    std::optional<bool> verdict;
    if (linked) verdict = book.bankInvoiceStatus(*g.card, g.due);
    double installments = 0;
    for (const Payable& item : g.items) installments += item.amount;
    // A manual card's refunds beyond its charges leave nothing to pay, never a negative invoice.
    double basis = linked ? f->gross : std::max(0.0, roundCents(roundCents(installments) + f->spend));
    // A group without installments is dropped when nothing is owed or when, with no bank verdict,
    // its due date has already passed.
    if (g.items.empty() && (basis <= kCent + 1e-9 || (!verdict && g.due < plan.today()))) continue;
    // The reminder is taken only after the drop check, so a dropped group leaves its reminder bill
    // in the list.
    std::optional<Payable> reminder = takeReminder(plan, out, g);
    out.push_back(invoicePayable(plan, g, *f, basis, verdict, reminder));
  }
  std::stable_sort(out.begin(), out.end(), [](const Payable& a, const Payable& b) { return a.dueDate < b.dueDate; });
  return out;
}

}  // namespace lorva
