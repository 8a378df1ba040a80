/*
 * Builds the transaction editor's offers from a month plan and two copies of the transaction: the
 * working copy and the copy at opening. payablesOffered collects payables from the date's month −1
 * to +2 and filters them by the link rules. suggestedPayable picks one from that list.
 * editorOffers puts the link box, the candidates, the select texts, the incomes a deposit may
 * match and which role switches show into one JSON object. payableForKey finds the payable for the
 * box when the dialog changed the link. Every function reads the plan's caches, so calls stay on
 * the plan's thread.
 */
#include "engine/capture/editor_offers.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/capture/payment_links.h"
#include "engine/capture/record_builder.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/plan/card_text.h"
#include "engine/plan/counting.h"
#include "engine/plan/incomes.h"
#include "engine/plan/month_status.h"

namespace lorva {
namespace {

bool flag(const json::object& o, std::string_view name) { return isFlagSet(json::value(o), name); }

// The date a payable is ranked and matched by: its charge date when it has one, else its due date.
std::string_view whenOf(const Payable& p) {
  return p.chargeDate ? std::string_view(*p.chargeDate) : std::string_view(p.dueDate);
}

// Compares only the settles text, so a link swapped and then swapped back reads as unchanged.
bool linkChanged(const json::object& working, const json::object& initial) {
  return json::getText(working, "settles") != json::getText(initial, "settles");
}

// One select entry; the label joins the name, the due day and month, and the formatted amount.
json::object payableJson(const Payable& p) {
  std::string due = formatDayMonth(p.dueDate);
  return json::object{{"key", p.key},
                      {"name", p.name},
                      {"due", due},
                      {"amount", roundCents(p.amount)},
                      {"label", p.name + " · vence " + due + " · " + formatMoney(p.amount)}};
}

}  // namespace

bool invoiceMode(const json::object& working) {
  return json::isTrue(working, "cardPayment") || isCardPaymentText(json::value(working));
}

std::vector<Payable> payablesOffered(MonthPlan& plan, const json::object& working, const json::object& initial) {
  std::vector<Payable> out;
  std::string date(json::getText(working, "date"));
  // Only an expense with a valid date gets offers; an income or a missing date returns the empty
  // list.
  if (json::getText(working, "type") != "expense" || !isDateText(date)) return out;
  json::value w(working);
  bool card = json::isTrue(working, "cardPayment");
  // A neutral transaction may link only as a card payment that is not also flagged transfer,
  // reserve or gone.
  bool neutralOk =
      !isNeutral(w) || (card && !flag(working, "transfer") && !flag(working, "reserve") && !flag(working, "gone"));
  if (!neutralOk) return out;
  std::string current(json::getText(working, "settles"));
  bool validLink = !current.empty() && plan.liveLinks()(current);
  // A live link the dialog has not touched is kept, and nothing is offered. A card payment is the
  // exception, since it may always switch invoice.
  if (validLink && !linkChanged(working, initial) && !card) return out;

  bool invoice = invoiceMode(working);
  std::string id(json::getText(working, "id"));
  const json::object& doc = plan.document().as_object();
  std::set<std::string> seen;
  // The same payable can appear under more than one month; seen keeps its first listing, and card
  // payables are skipped.
  for (int shift = -1; shift <= 2; ++shift) {
    for (const Payable& p : plan.payables(addMonths(monthOf(date), shift))) {
      if (p.source == "card" || !seen.insert(p.key).second) continue;
      // In invoice mode, an invoice payable qualifies when it is the current link or when
      // faturaLinkable finds it still below the paid share without this transaction's amount.
      bool asInvoice = invoice && isInvoicePayable(p) && (p.key == current || faturaLinkable(doc, p, id));
      bool ok = asInvoice;
      // Outside card payments, a payable qualifies when it is unpaid or the current link, is
      // neither reminder nor envelope, and is settled by no other transaction.
      if (!ok && !card) {
        std::optional<std::string> by = plan.settledBy(p.key);
        ok = (!p.paid || p.key == current) && !p.reminder && !p.envelope && (!by || *by == id);
      }
      if (ok) out.push_back(p);
    }
  }
  // stable_sort keeps the plan's order among equal distances; a payable 3 days away sorts before
  // one 5 days away, before or after the date.
  std::stable_sort(out.begin(), out.end(), [&](const Payable& a, const Payable& b) {
    return std::abs(daysBetween(date, whenOf(a))) < std::abs(daysBetween(date, whenOf(b)));
  });
  // Cut after sorting, so the 40 nearest stay.
  if (out.size() > 40) out.resize(40);
  return out;
}

std::optional<Payable> suggestedPayable(const std::vector<Payable>& offered, const json::object& working,
                                        const json::object& initial) {
  // No suggestion once a link is set, when the dialog changed the link (removing it included), or
  // for a card payment.
  if (json::hasText(working, "settles") || linkChanged(working, initial) || json::isTrue(working, "cardPayment"))
    return std::nullopt;
  std::string key = descriptionKey(json::getText(working, "description"));
  // The name match runs first and returns the first hit in offered order, which is the nearest
  // date.
  if (key.size() >= 4)
    for (const Payable& p : offered) {
      std::string name = descriptionKey(p.name);
      if (name.size() >= 4 && (key.find(name) != std::string::npos || name.find(key) != std::string::npos)) return p;
    }
  double amount = json::getNumber(working, "amount");
  // Written as !(amount > 0), so zero, negative and NaN amounts all stop here.
  if (!(amount > 0)) return std::nullopt;
  std::string date(json::getText(working, "date"));
  std::string_view category = json::getText(working, "categoryId");
  const Payable* best = nullptr;
  double bestDiff = 0;
  for (const Payable& p : offered) {
    double diff = std::fabs(amount - p.amount);
    bool near = std::abs(daysBetween(date, whenOf(p))) <= 10;
    bool compatible = category.empty() || p.categoryId.empty() || category == p.categoryId;
    // Example: 105 against a payable of 100 gives a diff of 5, within the limit of 10. The 1e-9
    // lets exactly 10% pass despite rounding. The strict < keeps the earlier of two equal diffs.
    if (near && compatible && diff <= 0.1 * p.amount + 1e-9 && (!best || diff < bestDiff)) best = &p, bestDiff = diff;
  }
  return best ? std::optional<Payable>(*best) : std::nullopt;
}

// Same window as payablesOffered but unfiltered; the first payable with the key wins.
std::optional<Payable> payableForKey(MonthPlan& plan, std::string_view key, std::string_view date) {
  if (key.empty() || !isDateText(date)) return std::nullopt;
  for (int shift = -1; shift <= 2; ++shift)
    for (const Payable& p : plan.payables(addMonths(monthOf(date), shift)))
      if (p.key == key) return p;
  return std::nullopt;
}

json::object editorOffers(MonthPlan& plan, const json::object& working, const json::object& initial) {
  json::value w(working), i(initial);
  bool income = json::getText(working, "type") == "income";
  bool card = json::isTrue(working, "cardPayment");
  std::string current(json::getText(working, "settles"));
  bool validLink = !current.empty() && plan.liveLinks()(current);
  bool changed = linkChanged(working, initial);
  json::object out;

  // The box over the link: what the current link does, or the suggestion.
  std::vector<Payable> offered = payablesOffered(plan, working, initial);
  // Three cases fill the box: an untouched live link explains itself; a changed live link on a
  // non-card payment describes the chosen payable, and stays null if the key is not found in the
  // window; otherwise a suggestion, if there is one.
  json::value box = nullptr;
  if (!income && !flag(working, "transfer") && validLink && !changed) {
    std::string label = linkLabel(plan.document(), current).value_or(current);
    box = json::object{{"kind", "linked"}, {"text", "É o pagamento de " + label + ". Não conta de novo como gasto."}};
  } else if (!income && validLink && changed && !card) {
    if (std::optional<Payable> p = payableForKey(plan, current, json::getText(working, "date")))
      box = json::object{{"kind", "chosen"},
                         {"text", "Pagamento de " + p->name + " (vence " + formatDayMonth(p->dueDate) +
                                      "): a conta fica paga e não conta duas vezes."}};
  } else if (std::optional<Payable> s = suggestedPayable(offered, working, initial)) {
    box = json::object{
        {"kind", "suggestion"},
        {"key", s->key},
        {"text", "Parece o pagamento de " + s->name + " (vence " + formatDayMonth(s->dueDate) + "). Ligar?"}};
  }
  out["linkBox"] = box;

  json::array candidates;
  for (const Payable& p : offered) candidates.push_back(payableJson(p));
  out["candidates"] = std::move(candidates);
  // A card expense shows the select even with no offers, so its invoice question and its no-link
  // choice stay reachable.
  bool showSelect = !offered.empty() || (!income && card);
  out["linkSelect"] = showSelect;
  out["linkSelectLabel"] =
      card ? (json::hasText(working, "settles") ? "Trocar de fatura" : "De qual fatura é este pagamento?")
           : "É o pagamento de uma conta ou parcela?";
  out["linkHint"] =
      card ? "Uma fatura pode ser paga em partes: ela fica paga quando a soma chega a 85% do valor."
           : "Ligue quando o app não reconheceu sozinho: a conta fica paga, o valor real vale para o mês e o "
             "lançamento não conta duas vezes.";
  out["noLinkLabel"] = card ? "Não ligar a uma fatura" : "Não, é um gasto avulso";

  // The registered incomes this deposit may be.
  json::array incomes;
  std::string date(json::getText(working, "date"));
  // Only a non-neutral income with a valid date is offered incomes, taken from months −1 to +1 and
  // kept once per id.
  if (income && !isNeutral(w) && isDateText(date)) {
    std::set<std::string> seen;
    for (int shift : {-1, 0, 1})
      for (const json::object* inc : activeIncomes(plan.document(), addMonths(monthOf(date), shift))) {
        std::string id(json::getText(*inc, "id"));
        if (seen.insert(id).second) incomes.push_back(json::object{{"id", id}, {"name", json::getText(*inc, "name")}});
      }
  }
  out["incomes"] = std::move(incomes);

  // Which role switches show.
  bool transfer = flag(working, "transfer");
  bool incomeLink =
      json::hasText(working, "receives") && isLiveIncomeLink(plan.document(), json::getText(working, "receives"));
  bool billLink = validLink;
  json::object roles;
  // Reserve hides for transfers, card payments, and transactions linked to a bill or an income.
  roles["reserve"] = !transfer && !card && !billLink && !incomeLink;
  // The card-payment switch hides once a bill link exists, unless the transaction already is a
  // card payment.
  roles["cardPayment"] = !income && !transfer && !flag(working, "reserve") && (!billLink || card);
  // Also checks the initial copy, so unticking loan in the dialog keeps its switch visible.
  roles["loan"] = income || flag(working, "loan") || flag(initial, "loan");
  roles["reversal"] = json::hasText(initial, "reversal");
  roles["transfer"] = true;
  roles["kind"] = !income && !transfer;
  out["roles"] = std::move(roles);
  out["optionsSubtitle"] = optionsSubtitle(working);
  // The options section opens when the initial copy already used one of them.
  out["optionsOpen"] = flag(initial, "transfer") || flag(initial, "reserve") || flag(initial, "cardPayment") ||
                       json::hasText(initial, "icon");
  return out;
}

}  // namespace lorva
