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

}  // namespace

std::vector<Payable> groupCardInvoices(MonthPlan& plan, const std::vector<Payable>& payables,
                                       const std::optional<std::string>& month) {
  PlanBook& book = plan.book();
  std::vector<Payable> out;
  std::vector<Group> groups;
  auto groupFor = [&](const json::object* card, const std::string& due) -> Group& {
    for (Group& g : groups)
      if (g.card == card && g.due == due) return g;
    return groups.emplace_back(Group{card, due, {}});
  };
  for (const Payable& p : payables) {
    const json::object* card = p.source == "installment" && p.cardId ? book.institution(*p.cardId) : nullptr;
    if (card) groupFor(card, p.dueDate).items.push_back(p);
    else out.push_back(p);
  }
  if (month) {
    for (const json::value& v : json::getArray(plan.document(), "institutions")) {
      const json::object* card = book.institution(json::getText(v, "id"));
      if (!card || json::getText(*card, "kind") != "card" || !book.isLinked(*card)) continue;
      const CardCycle* cycle = book.cycle(*card);
      if (!cycle) continue;
      for (const std::string& due : invoiceDuesInMonth(*cycle, *month)) groupFor(card, due);
    }
  }

  for (Group& g : groups) {
    const InvoiceFigures* f = book.figures(*g.card, g.due);
    if (!f) {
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
    if (g.items.empty() && (basis <= kCent + 1e-9 || (!verdict && g.due < plan.today()))) continue;

    // The card-invoice bill that stands for this card in the same month is shown as this invoice.
    std::optional<Payable> reminder;
    std::string_view cardId = json::getText(*g.card, "id");
    for (auto it = out.begin(); it != out.end(); ++it) {
      if (it->source != "bill" || !it->reminder || it->dueDate.substr(0, 7) != g.due.substr(0, 7)) continue;
      const json::object* bill = findRecord(plan.document(), "bills", it->refId);
      const json::object* matched = bill ? plan.cardForBill(*bill) : nullptr;
      if (!matched || json::getText(*matched, "id") != cardId) continue;
      reminder = std::move(*it);
      out.erase(it);
      break;
    }

    Payable inv;
    if (verdict) {
      inv.paid = *verdict;
    } else if (linked && f->prepaid > 0 && f->net <= kCent) {
      inv.paid = true;
    } else if (!g.items.empty()) {
      inv.paid = std::all_of(g.items.begin(), g.items.end(), [](const Payable& i) { return i.paid; });
    } else {
      inv.paid = reminder && reminder->paid;
    }
    inv.key = "card:" + std::string(cardId) + ":" + g.due;
    inv.source = "card";
    inv.refId = std::string(cardId);
    inv.name = "Fatura " + cardShortName(json::value(*g.card));
    inv.amount = !inv.paid && (f->bank || f->prepaid > 0) ? f->net : roundCents(basis);
    inv.dueDate = g.due;
    inv.fromBank = f->bank != nullptr;
    inv.kind = "fixed";
    inv.reminder = g.items.empty();
    if (verdict.value_or(false) && f->bank) inv.paidBy = "bank";
    inv.settledBy = plan.settledBy(inv.key);
    if (!inv.settledBy && reminder) inv.settledBy = reminder->settledBy;
    inv.categoryId = "c-fatura";
    inv.institutionId = std::string(cardId);
    inv.method = "credito";
    inv.color = json::getString(*g.card, "color");
    inv.autoPaid = verdict.has_value() || g.items.empty();
    std::stable_sort(g.items.begin(), g.items.end(), [](const Payable& a, const Payable& b) { return a.name < b.name; });
    inv.items = std::move(g.items);
    inv.cardSpend = f->spend;
    if (f->prepaid > 0) inv.prepaid = f->prepaid;
    if (f->bank) inv.bankBill = json::value(f->bank->record);
    out.push_back(std::move(inv));
  }
  std::stable_sort(out.begin(), out.end(), [](const Payable& a, const Payable& b) { return a.dueDate < b.dueDate; });
  return out;
}

}  // namespace lorva
