/*
 * Projects the month's cash position. outflowsDue collects the money still to leave the accounts:
 * unpaid payables, manual card invoices and scheduled account payments. incomesToCome collects the
 * income still expected. Both lists are computed once per month and kept in the plan's CashMemo.
 * cashForecast totals them against current cash. cashTimeline orders them by date, moving past
 * dates to today, and lowestPoint and shortfall walk that timeline starting from the cash total.
 */
#include "engine/plan/cash_forecast.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/dates.h"
#include "engine/core/find_record.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/balances.h"
#include "engine/plan/card_cycle.h"
#include "engine/plan/counting.h"
#include "engine/plan/incomes.h"
#include "engine/plan/invoices.h"

namespace lorva {
namespace {

// A balance that rounds to zero cents, such as -0.004, does not count as a shortfall.
constexpr double kHalfCent = 0.005;

std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  // The extra space at the end pushes out the last word.
  for (char c : foldText(text) + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += c;
    } else if (!word.empty()) {
      out.push_back(std::move(word));
      word.clear();
    }
  }
  return out;
}

bool hasWord(const std::vector<std::string>& words, std::string_view w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

// A card's words that can name it in a bill: not its brand tier, network or the word for invoice.
std::vector<std::string> significantCardWords(const json::value& card) {
  static const std::set<std::string, std::less<>> kCommon = {
      "platinum", "gold", "black",  "infinite", "grafite", "visa",  "mastercard",    "master",  "elo",
      "amex",     "card", "cartao", "credito",  "fatura",  "final", "internacional", "nacional"};
  std::vector<std::string> out;
  for (std::string& w : wordsOf(cardShortName(card)))
    if (w.size() > 1 && !std::all_of(w.begin(), w.end(), ::isdigit) && !kCommon.count(w)) out.push_back(std::move(w));
  return out;
}

// The manual card a card-invoice bill stands for: the bill's own institution, else the card whose
// significant words all appear in the bill's name (the one with most words, only when strictly ahead).
const json::object* cardStoodFor(const json::object& bill, const std::vector<const json::object*>& manualCards) {
  // A card that is the bill's own institution wins outright, before any word matching.
  for (const json::object* card : manualCards)
    if (json::getText(*card, "id") == json::getText(bill, "institutionId")) return card;
  std::vector<std::string> billWords = wordsOf(json::getText(bill, "name"));
  const json::object* best = nullptr;
  size_t bestCount = 0, secondCount = 0;
  for (const json::object* card : manualCards) {
    std::vector<std::string> words = significantCardWords(json::value(*card));
    if (words.empty() ||
        !std::all_of(words.begin(), words.end(), [&](const std::string& w) { return hasWord(billWords, w); }))
      continue;
    // The best and second-best counts are both kept. Matches of 2 and 1 words pick the 2-word
    // card. Two cards matching 2 words each leave secondCount equal to bestCount, so the result is
    // nullptr.
    if (words.size() > bestCount) {
      secondCount = bestCount;
      bestCount = words.size();
      best = card;
    } else {
      secondCount = std::max(secondCount, words.size());
    }
  }
  return best && bestCount > secondCount ? best : nullptr;
}

bool namesBillPayment(std::string_view name) {
  std::string folded = foldText(name);
  std::vector<std::string> words = wordsOf(name);
  // A Pix, TED or transfer is never taken as a bill payment, even when it also says "fatura".
  if (hasWord(words, "pix") || hasWord(words, "ted") || folded.find("transferencia") != std::string::npos) return false;
  for (std::string_view cue : {"boleto", "debito automatico", "deb aut", "debito em conta", "convenio",
                               "pagamento de conta", "fatura", "pagamento agendado", "pagto agendado"})
    if (folded.find(cue) != std::string::npos) return true;
  return false;
}

bool shareAWord(std::string_view a, std::string_view b) {
  std::vector<std::string> wa = wordsOf(a), wb = wordsOf(b);
  // Only words longer than two characters count, so "de" or "do" alone do not tie two names
  // together.
  return std::any_of(wa.begin(), wa.end(), [&](const std::string& w) { return w.size() > 2 && hasWord(wb, w); });
}

// The amounts of the expenses that settle each key, in list order (read once per plan).
struct PaymentsTowards {
  // The map is filled on the first call to of() and kept with the plan's memo. Its keys view the
  // transactions' own settles text.
  std::optional<std::unordered_map<std::string_view, std::vector<double>>> byKey;
  const std::vector<double>& of(MonthPlan& plan, std::string_view key) {
    if (!byKey) {
      byKey.emplace();
      for (const TxFacts* tx : plan.transactions().all())
        if (tx->isExpense() && !tx->settles.empty()) (*byKey)[tx->settles].push_back(tx->amount);
    }
    // A key that no payment settles gets a shared empty list, so callers can loop without
    // checking.
    static const std::vector<double> none;
    auto it = byKey->find(key);
    return it == byKey->end() ? none : it->second;
  }
};

std::vector<const json::object*> manualCardsWithCycle(MonthPlan& plan) {
  std::vector<const json::object*> out;
  for (const json::value& inst : json::getArray(plan.document(), "institutions"))
    if (inst.is_object() && json::getText(inst, "kind") == "card" && !json::hasText(inst, "externalId") &&
        plan.book().cycle(inst.get_object()))
      out.push_back(&inst.get_object());
  return out;
}

}  // namespace

json::value toJson(const CashItem& item) {
  json::object out{{"date", item.date}, {"name", item.name}, {"amount", item.amount}};
  // The scheduled and linked fields are written only for scheduled items.
  if (item.scheduled) {
    out["scheduled"] = true;
    out["linked"] = item.linked;
  }
  return out;
}
json::array toJson(const std::vector<CashItem>& items) {
  json::array out;
  for (const CashItem& i : items) out.push_back(toJson(i));
  return out;
}

std::vector<CashItem> scheduledPayments(MonthPlan& plan, std::string_view month) {
  const json::value& doc = plan.document();
  std::unordered_set<const json::object*> paysLinkedCard;
  // These are the account transactions that the book counts as payments of a linked card.
  for (const json::value& inst : json::getArray(doc, "institutions"))
    if (inst.is_object() && json::getText(inst, "kind") == "card" && plan.book().isLinked(inst.get_object()))
      for (const json::object* tx : plan.book().cardPayments(inst.get_object())) paysLinkedCard.insert(tx);
  std::vector<CashItem> out;
  for (const TxFacts* tx : plan.transactions().inMonth(month)) {
    // Only pending expenses dated after today that are not marked gone are kept; anything dated
    // today is excluded.
    if (!tx->isExpense() || !tx->isTrue(TxFlag::pending) || tx->date <= plan.today() || tx->isTrue(TxFlag::gone))
      continue;
    bool cardPayment = tx->isTrue(TxFlag::cardPayment);
    // A neutral move is skipped unless it pays a card, because an invoice payment still leaves the
    // account.
    if (isNeutral(*tx) && !cardPayment) continue;
    const json::object* inst = plan.book().institution(tx->institutionId);
    // Charges made on a card are left out here because they reach the accounts through the card's
    // invoice.
    if (inst && json::getText(*inst, "kind") == "card") continue;
    bool attributed = cardPayment && paysLinkedCard.count(tx->record);
    // Linked items either settle a live link or pay a linked card. addScheduled never treats them
    // as duplicates.
    bool settles = !tx->settles.empty() && plan.liveLinks()(tx->settles);
    out.push_back(
        {std::string(tx->date), std::string(tx->description), roundCents(tx->amount), true, settles || attributed});
  }
  return out;
}

namespace {
// The forecast, the low point and the shortfall each walk the same outflows and incomes.
struct CashMemo {
  // Each map holds one list per month asked for. std::map nodes stay where they are, so a returned
  // reference stays valid while other months are added.
  std::map<std::string, std::vector<CashItem>, std::less<>> outflows, incomes;
};

std::vector<CashItem> computeOutflowsDue(MonthPlan& plan, std::string_view month);
std::vector<CashItem> computeIncomesToCome(MonthPlan& plan, std::string_view month);

template <typename Compute>
const std::vector<CashItem>& remembered(std::map<std::string, std::vector<CashItem>, std::less<>>& memo,
                                        MonthPlan& plan, std::string_view month, Compute compute) {
  auto it = memo.find(month);
  // The list is computed on the first request for a month, and later requests return the stored
  // list. The public functions return copies of it.
  if (it == memo.end()) it = memo.emplace(std::string(month), compute(plan, month)).first;
  return it->second;
}
}  // namespace

std::vector<CashItem> outflowsDue(MonthPlan& plan, std::string_view month) {
  return remembered(plan.memo<CashMemo>().outflows, plan, month, computeOutflowsDue);
}

std::vector<CashItem> incomesToCome(MonthPlan& plan, std::string_view month) {
  return remembered(plan.memo<CashMemo>().incomes, plan, month, computeIncomesToCome);
}

namespace {
// Last month's leftovers (unpaid, not envelopes, with a fixed day, due before today, no card
// installments, card invoices only of linked cards), then this month's unpaid card-grouped payables.
std::vector<const Payable*> unpaidPayables(MonthPlan& plan, const std::string& month) {
  std::vector<const Payable*> out;
  for (const Payable& p : plan.grouped(addMonths(month, -1))) {
    if (p.paid || p.envelope || !p.hasFixedDay() || p.dueDate >= plan.today() ||
        (p.source == "installment" && p.cardId))
      continue;
    if (p.isCard()) {
      const json::object* card = plan.book().institution(p.refId);
      if (!card || !plan.book().isLinked(*card)) continue;
    }
    out.push_back(&p);
  }
  for (const Payable& p : plan.grouped(month))
    if (!p.paid) out.push_back(&p);
  return out;
}

// The manual cards a card-invoice bill of the month already stands for.
std::set<std::string_view> cardsStoodFor(MonthPlan& plan, const std::string& month,
                                         const std::vector<const json::object*>& manualCards) {
  std::set<std::string_view> out;
  for (const Payable& p : plan.payables(month)) {
    // Only card-invoice bills can stand for a card.
    if (p.source != "bill" || p.categoryId != "c-fatura") continue;
    if (const json::object* bill = findRecord(plan.document(), "bills", p.refId))
      if (const json::object* card = cardStoodFor(*bill, manualCards)) out.insert(json::getText(*card, "id"));
  }
  return out;
}

// What a payable still takes out of the accounts, or nothing when something else counts it: a reminder
// whose card has a cycle (the invoice is listed), a manual card's invoice a bill stands for.
std::optional<CashItem> payableOutflow(MonthPlan& plan, const Payable& p, const std::set<std::string_view>& stoodFor) {
  // A reminder bill for a card that has a cycle is dropped, because that cycle's invoice is listed
  // separately.
  if (p.source == "bill" && p.reminder) {
    const json::object* bill = findRecord(plan.document(), "bills", p.refId);
    const json::object* card = bill ? plan.cardForBill(*bill) : nullptr;
    if (card && plan.book().cycle(*card)) return std::nullopt;
  }
  // A manual card's invoice payable is dropped when a bill stands for that card, because the bill
  // already carries the amount.
  if (p.isCard() && stoodFor.count(p.refId)) {
    const json::object* card = plan.book().institution(p.refId);
    if (card && !plan.book().isLinked(*card)) return std::nullopt;
  }
  double amount = p.amount;
  if (p.envelope) {
    amount = effectiveAmount(p) - p.spent.value_or(0);
  } else if (p.source == "bill") {
    // A bill is reduced by the expenses that settle its key: a 500 bill with 200 paid leaves 300,
    // and an overpaid bill leaves 0.
    for (double paid : plan.memo<PaymentsTowards>().of(plan, p.key)) amount -= paid;  // partial payments
  }
  return CashItem{p.dueDate, p.name, roundCents(std::max(0.0, amount))};
}

// The invoices of manual cards no bill stands for that are due from today on in the month and have no
// card payable yet: their spending.
std::vector<CashItem> manualCardInvoices(MonthPlan& plan, const std::string& month,
                                         const std::vector<const json::object*>& manualCards,
                                         const std::set<std::string_view>& stoodFor) {
  std::set<std::string> listedCards;
  for (const Payable& p : plan.grouped(month))
    if (p.isCard()) listedCards.insert(p.key);
  std::vector<CashItem> out;
  for (const json::object* card : manualCards) {
    std::string id(json::getText(*card, "id"));
    if (stoodFor.count(id)) continue;
    // manualCards holds only cards whose cycle exists, so dereferencing the cycle here is sound.
    for (const std::string& due : invoiceDuesInMonth(*plan.book().cycle(*card), month)) {
      // Invoices due before today are skipped. An invoice already listed as the grouped payable
      // "card:{id}:{due}" is also skipped, so it appears only once.
      if (due < plan.today() || listedCards.count("card:" + id + ":" + due)) continue;
      const InvoiceFigures* figures = plan.book().figures(*card, due);
      // Invoices with spending of one cent or less are not listed.
      if (figures && figures->spend > 0.01)
        out.push_back({due, "Fatura " + cardShortName(json::value(*card)), roundCents(figures->spend)});
    }
  }
  return out;
}

// The month's scheduled payments, except an unlinked one that is an outflow already listed (a bill paid
// by a scheduled slip): close in amount and date, and named like a bill payment or sharing a word.
void addScheduled(MonthPlan& plan, std::string_view month, std::vector<CashItem>& out) {
  // used marks listed outflows that are already matched, so each listed outflow absorbs at most
  // one scheduled payment.
  std::vector<bool> used(out.size(), false);
  for (CashItem& s : scheduledPayments(plan, month)) {
    bool duplicate = false;
    if (!s.linked) {
      bool billLike = namesBillPayment(s.name);
      for (size_t i = 0; i < out.size() && !duplicate; ++i) {
        const CashItem& o = out[i];
        // A scheduled payment matches when its amount is within max(1, 2%) of the outflow, so an
        // outflow of 300 allows 6. The dates must be at most 5 days apart, and the name must read
        // like a bill payment or share a word with the outflow.
        if (used[i] || o.scheduled || std::abs(s.amount - o.amount) > std::max(1.0, o.amount * 0.02) ||
            std::abs(daysBetween(s.date, o.date)) > 5 || !(billLike || shareAWord(s.name, o.name)))
          continue;
        used[i] = true;
        duplicate = true;
      }
    }
    if (!duplicate) {
      out.push_back(std::move(s));
      // used grows with out, so their indexes stay aligned.
      used.push_back(false);
    }
  }
}

std::vector<CashItem> computeOutflowsDue(MonthPlan& plan, std::string_view monthText) {
  std::string month(monthText);
  std::vector<const json::object*> manualCards = manualCardsWithCycle(plan);
  std::set<std::string_view> stoodFor = cardsStoodFor(plan, month, manualCards);
  // Manual card invoices come first, then payables, then scheduled payments. addScheduled checks
  // for duplicates in that order, and the timeline's stable sort keeps it among items with equal
  // date and amount.
  std::vector<CashItem> out = manualCardInvoices(plan, month, manualCards, stoodFor);
  for (const Payable* p : unpaidPayables(plan, month))
    if (std::optional<CashItem> item = payableOutflow(plan, *p, stoodFor)) out.push_back(std::move(*item));
  addScheduled(plan, month, out);
  return out;
}

std::vector<CashItem> computeIncomesToCome(MonthPlan& plan, std::string_view month) {
  const std::string& today = plan.today();
  std::vector<CashItem> out;
  for (const json::object* income : activeIncomes(plan.document(), month)) {
    json::value record(*income);
    double net = netFor(record, month);
    std::string payDay = payDate(record, month);
    std::string name(json::getText(*income, "name"));
    if (!isReceived(record, month)) {
      // An income not yet received is expected in full on its pay day and is marked as income.
      out.push_back({payDay, name, roundCents(net), false, false, true});
      continue;
    }
    // An income whose netAuto is true for the month is skipped, so no remainder is expected from
    // it.
    if (json::isTrue(json::getObject(*income, "netAuto"), month)) continue;
    std::string key = incomeKey(record, month);
    double deposited = 0;
    int deposits = 0;
    for (const TxFacts* tx : plan.transactions().all())
      if (tx->receives == key && !isNeutral(*tx)) {
        deposited += tx->amount;
        ++deposits;
      }
    // The remainder is the net less the deposits tied to the income's key: net 5000 with deposits
    // of 4200 leaves 800.
    double rest = roundCents(net - deposited);
    // Once today is more than 15 days past the pay day, a remainder is no longer expected.
    if (daysBetween(payDay, today) > 15) continue;
    // A remainder is listed only when at least one deposit arrived and more than 1 is left. It is
    // dated no earlier than today.
    if (deposits > 0 && rest > 1) out.push_back({std::max(payDay, today), name, rest, false, false, true});
  }
  return out;
}

}  // namespace

double scheduledTotal(MonthPlan& plan, std::string_view month) {
  double sum = 0;
  for (const CashItem& i : outflowsDue(plan, month))
    if (i.scheduled) sum += i.amount;
  return roundCents(sum);
}

json::value toJson(const CashForecast& f) {
  return json::object{
      {"cash", f.cash}, {"due", f.due}, {"overdue", f.overdue}, {"incoming", f.incoming}, {"end", f.end}};
}

std::optional<CashForecast> cashForecast(MonthPlan& plan, std::string_view month) {
  // With no account balances there is no cash to project from, so there is no forecast.
  if (accountBalances(plan).empty()) return std::nullopt;
  CashForecast f;
  f.cash = cashTotal(plan);
  for (const CashItem& o : outflowsDue(plan, month)) {
    f.due += o.amount;
    // overdue is a part of due, not an amount added to it.
    if (o.date < plan.today()) f.overdue += o.amount;
  }
  for (const CashItem& i : incomesToCome(plan, month)) f.incoming += i.amount;
  f.due = roundCents(f.due);
  f.overdue = roundCents(f.overdue);
  f.incoming = roundCents(f.incoming);
  // For example, cash 2000 less 1500 due plus 800 incoming ends at 1300.
  f.end = roundCents(f.cash - f.due + f.incoming);
  return f;
}

std::optional<std::vector<CashItem>> cashTimeline(MonthPlan& plan, std::string_view month) {
  if (accountBalances(plan).empty()) return std::nullopt;
  const std::string& today = plan.today();
  std::vector<CashItem> out = incomesToCome(plan, month);
  for (CashItem& o : outflowsDue(plan, month))
    if (o.amount > 0) {
      o.amount = -o.amount;
      out.push_back(std::move(o));
    }
  for (CashItem& i : out)
    if (i.date < today) i.date = today;
  std::stable_sort(out.begin(), out.end(), [](const CashItem& a, const CashItem& b) {
    // On the same day larger amounts come first: incomes before outflows, and -50 before -300.
    return a.date != b.date ? a.date < b.date : a.amount > b.amount;
  });
  return out;
}

json::value toJson(const LowestPoint& p) { return json::object{{"value", p.value}, {"date", p.date}}; }

std::optional<LowestPoint> lowestPoint(MonthPlan& plan, std::string_view month) {
  std::optional<std::vector<CashItem>> timeline = cashTimeline(plan, month);
  if (!timeline) return std::nullopt;
  double balance = cashTotal(plan);
  // The walk starts at today with current cash, and only outflows can set a new low.
  LowestPoint low{balance, plan.today()};
  for (const CashItem& i : *timeline) {
    // Rounding at each step keeps the running balance in whole cents.
    balance = roundCents(balance + i.amount);
    if (!i.income && balance < low.value) low = {balance, i.date};
  }
  return low;
}

json::value toJson(const Shortfall& s) {
  json::array names;
  for (const std::string& n : s.names) names.emplace_back(n);
  return json::object{{"date", s.date},
                      {"until", s.until},
                      {"missing", s.missing},
                      {"names", std::move(names)},
                      {"arrives", s.arrives ? json::value(*s.arrives) : json::value(nullptr)}};
}

std::optional<Shortfall> shortfall(MonthPlan& plan, std::string_view month) {
  std::optional<std::vector<CashItem>> timeline = cashTimeline(plan, month);
  if (!timeline) return std::nullopt;
  double balance = cashTotal(plan);
  std::optional<Shortfall> out;
  // When cash is already negative, the shortfall starts today.
  if (balance < -kHalfCent) out = Shortfall{plan.today(), plan.today(), roundCents(-balance), {}, std::nullopt};
  for (size_t i = 0; i < timeline->size(); ++i) {
    const CashItem& item = (*timeline)[i];
    balance = roundCents(balance + item.amount);
    if (!out) {
      if (item.income || balance >= -kHalfCent) continue;
      out = Shortfall{item.date, item.date, roundCents(-balance), {}, std::nullopt};
      // Earlier outflows on the same date are named along with the one that opened the deficit.
      for (size_t j = 0; j < i; ++j)
        if ((*timeline)[j].date == item.date && !(*timeline)[j].income) out->names.push_back((*timeline)[j].name);
      out->names.push_back(item.name);
      continue;
    }
    // The first positive income after the deficit ends the walk and sets arrives, whether or not
    // it covers the gap.
    if (item.income) {
      // An income of nothing brings no money: it neither ends the shortfall nor is something to pay.
      if (item.amount <= 0) continue;
      out->arrives = item.date;
      break;
    }
    out->names.push_back(item.name);
    // missing keeps the deepest deficit seen, and until keeps the date of that deficit.
    if (-balance > out->missing) {
      out->missing = roundCents(-balance);
      out->until = item.date;
    }
  }
  return out;
}

}  // namespace lorva
