/*
 * Builds the JSON view for one month's cards page. It covers card limit groups with their
 * invoices, bank history and coming invoices, plus installment plans split between the person's
 * own cards and other people's cards. cardsView checks the month and runs CardsPage::build. build
 * reads the card institutions from the plan document, folds them into limit groups, sums each
 * group's invoices due in the month and its used limit, then renders each group through groupView
 * and cardDetail. Purchases become Plan rows once, in plansOf, and feed the header totals,
 * ownPlans and otherPlans. invoiceBadge and compositionLine sit outside the anonymous namespace
 * and turn an invoice summary into a status badge and a breakdown line.
 */
#include "engine/api/views/view_cards.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "engine/api/views/payable_view.h"
#include "engine/api/views/texts.h"
#include "engine/core/banks.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/card_cycle.h"
#include "engine/plan/card_limits.h"
#include "engine/plan/card_month.h"
#include "engine/plan/installments.h"
#include "engine/plan/invoices.h"
#include "engine/plan/payable.h"

namespace lorva::views {
namespace {

// Tolerance for comparing money amounts: values within one cent count as equal. For example, left
// 99.995 against total 100 is not "partial", because 99.995 < 99.99 is false.
constexpr double kCent = 0.01;
// Threshold below which an amount is treated as zero. Every use tests "> kHalfCent" or "<=
// kHalfCent", so 0.004 itself counts as nothing.
constexpr double kHalfCent = 0.004;

// Concatenates segment arrays by copying each element of more onto the end of out; more is left
// untouched.
void append(json::array& out, const json::array& more) {
  for (const json::value& v : more) out.push_back(v);
}

// The after text is added only when non-empty, so callers that omit it get exactly two segments:
// the before text and the money.
json::array moneyText(std::string_view before, double amount, std::string_view after = "") {
  Segments s;
  s.text(before).money(amount);
  if (!after.empty()) s.text(after);
  return s.take();
}

json::array plainText(std::string_view text) { return Segments().text(text).take(); }

// "5 de janeiro".
std::string dayAndMonth(std::string_view date) {
  return std::to_string(dayNumber(date)) + " de " + monthName(monthOf(date));
}

// "A, B e C".
std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    // Only the separator before the last name is " e "; earlier ones are ", ". For {A, B, C}, i=1
    // adds ", " and i=2 adds " e ". A single name comes back alone and an empty list gives "".
    if (i > 0) out += i + 1 == names.size() ? " e " : ", ";
    out += names[i];
  }
  return out;
}

std::string capitalised(std::string text) {
  // Changes only the first byte; the cast to unsigned char keeps negative char values out of
  // std::toupper.
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// A badge is an object with a parts segment array and a tone; the tones used in this file are
// neutral, good, warn and bad.
json::object badge(json::array parts, std::string_view tone) {
  return json::object{{"parts", std::move(parts)}, {"tone", tone}};
}

// What a purchase's installments owe to: the person named as payer for a third party's card, else nobody
// (the person's own card).
std::optional<std::string> ownerOf(const json::object& purchase) {
  if (json::getText(purchase, "method") != "terceiro") return std::nullopt;
  std::string payer = trimText(json::getText(purchase, "payer"));
  // A blank or whitespace-only payer still marks the purchase as someone else's, under the generic
  // "Outra pessoa", so it gets its own owner group in otherPlans.
  return payer.empty() ? "Outra pessoa" : payer;
}

// The index is the zero-based installment index. Entries of the purchase's "paid" array that are
// not numbers are ignored, and a missing array yields false.
bool markedPaid(const json::object& purchase, int index) {
  for (const json::value& v : json::getArray(purchase, "paid"))
    if (json::isNumber(v) && json::toNumber(v) == index) return true;
  return false;
}

// One purchase as seen by this page, computed once per build. purchase points into the plan
// document, so a Plan is only usable while that document is unchanged.
struct Plan {
  const json::object* purchase;
  PurchaseProgress progress;
  std::optional<std::string> owner;
  // The installment falling in the month: index, due date, paid.
  std::optional<int> inMonth;
  std::string inMonthDue;
  bool inMonthPaid = false;
  int count = 1;
};

// For each purchase, scans installments in index order and stops at the first whose due month is
// not before the page month. It records that installment only if it falls in the month. With dues
// Jan, Feb, Mar and month Feb, i=0 is skipped, i=1 is recorded and the loop breaks. With month Dec
// before them, the loop breaks at i=0 with inMonth empty.
std::vector<Plan> plansOf(MonthPlan& plan, const std::string& month) {
  PlanBook& book = plan.book();
  std::vector<Plan> out;
  for (const json::value& v : json::getArray(plan.document(), "purchases")) {
    if (!v.is_object()) continue;
    const json::object& p = v.get_object();
    Plan row{&p, purchaseProgressChecked(p, book), ownerOf(p), std::nullopt, "", false, installmentCount(p)};
    std::vector<std::optional<bool>> bank;
    for (int i = 0; i < row.count; ++i) {
      std::string due = book.installmentDueDate(p, i);
      if (monthOf(due) < month) continue;
      if (monthOf(due) == month) {
        // Bank payment flags are fetched lazily, only for purchases that have an installment in
        // the month, and at most once per purchase.
        if (bank.empty()) bank = bankInstallmentPaid(p, book);
        row.inMonth = i;
        row.inMonthDue = due;
        // The bank's answer for the installment wins when it has one; otherwise the purchase's own
        // "paid" list decides.
        row.inMonthPaid = bank[static_cast<size_t>(i)].value_or(markedPaid(p, i));
      }
      break;
    }
    out.push_back(std::move(row));
  }
  // By next due date; plans without one last, in document order.
  std::stable_sort(out.begin(), out.end(), [](const Plan& a, const Plan& b) {
    // Plans with a next due date sort before plans without one. Among dated plans, dates are
    // compared as strings. Two undated plans compare false both ways, which lets stable_sort keep
    // them in document order.
    if (a.progress.nextDue.has_value() != b.progress.nextDue.has_value()) return a.progress.nextDue.has_value();
    return a.progress.nextDue && *a.progress.nextDue < *b.progress.nextDue;
  });
  return out;
}

// The installment shown as the plan's current one: the one falling in the month, else the next unpaid,
// else the first.
int currentIndex(const Plan& p) { return p.inMonth.value_or(p.progress.nextIndex.value_or(0)); }

// One shown invoice of a card.
struct Shown {
  std::string title;
  // The JSON returned by invoiceSummary; its "due" field is the key later used to fetch the
  // invoice's figures and bank history exclusions.
  json::value summary;
};

// Holds the state of a single page build: the plan, its book, the page month, today, whether the
// page month is today's month, and a cache of card month summaries. The current_ flag switches
// shownInvoices between the open/previous pair and the month's own invoices, and controls the
// group "Em aberto" note.
class CardsPage {
 public:
  // Members are declared in the same order as this list, so month_ and today_ are already set when
  // current_ compares them.
  CardsPage(MonthPlan& plan, std::string month)
      : plan_(plan),
        book_(plan.book()),
        month_(std::move(month)),
        today_(plan.today()),
        current_(month_ == monthOf(today_)) {}

  json::value build();

 private:
  // One limit group as rendered. bill and left are summed over the invoices its cards have due in
  // the page month, and due is the earliest of those dues. informed becomes true as soon as any
  // member card has a cycle.
  struct Group {
    LimitGroup limits;
    std::vector<const json::object*> cards;
    bool informed = false;
    double bill = 0, left = 0, used = 0, free = 0;
    std::string due;
  };

  // Memoises cardMonthSummary under the key "id|month", computing it only on a miss. The returned
  // reference stays valid because inserting into a std::map does not move existing entries.
  const CardMonthSummary& monthSummary(const json::object& card, const std::string& month) {
    std::string key = json::getString(card, "id") + "|" + month;
    auto at = summaries_.find(key);
    if (at == summaries_.end())
      at = summaries_.emplace(key, cardMonthSummary(plan_, json::getText(card, "id"), month)).first;
    return at->second;
  }
  // The card's bills of the month that its invoice carries (envelopes by their unspent part), as the
  // card's month summary counts them, without the rest of that summary.
  double cardBills(std::string_view cardId, const std::string& month) {
    double sum = 0;
    for (const Payable& p : plan_.payables(month))
      if (p.source == "bill" && !p.reminder && p.institutionId == cardId && (p.method.empty() || p.method == "credito"))
        sum += p.envelope ? std::max(0.0, effectiveAmount(p) - p.spent.value_or(0)) : p.amount;
    return roundCents(sum);
  }
  std::vector<Shown> shownInvoices(const json::object& card);
  json::object invoiceView(const json::object& card, const Shown& shown);
  json::object cardDetail(const json::object& card);
  json::array bankHistory(const json::object& card, const std::vector<Shown>& shown);
  json::object upcoming(const json::object& card);
  json::object groupView(const Group& g);
  json::object ownPlans(const std::vector<Plan>& plans);
  json::array otherPlans(const std::vector<Plan>& plans);

  MonthPlan& plan_;
  PlanBook& book_;
  std::string month_;
  std::string today_;
  bool current_;
  std::map<std::string, CardMonthSummary> summaries_;
};

// Returns nothing when the card has no cycle, which makes cardDetail show its "informe o dia"
// message. The add helper drops any due for which invoiceSummary yields nothing.
std::vector<Shown> CardsPage::shownInvoices(const json::object& card) {
  std::vector<Shown> out;
  const CardCycle* cycle = book_.cycle(card);
  if (!cycle) return out;
  auto add = [&](std::string title, const std::string& due) {
    if (std::optional<json::value> s = invoiceSummary(plan_, card, due)) out.push_back({std::move(title), *s});
  };
  // For the current month, it shows the invoice that today's date falls into, marked "(aberta)",
  // followed by the first invoice that upcomingInvoices returns for arguments 1 and -1, without
  // the mark.
  if (current_) {
    std::string open = invoiceDueForDate(*cycle, today_);
    add("Fatura de " + monthName(monthOf(open)) + " (aberta)", open);
    std::vector<const InvoiceFigures*> previous = upcomingInvoices(book_, card, 1, -1);
    if (!previous.empty()) add("Fatura de " + monthName(monthOf(previous.front()->due)), previous.front()->due);
  } else {
    // For any other month, every invoice whose due falls in that month is shown, all with the same
    // short-month title.
    for (const std::string& due : invoiceDuesInMonth(*cycle, month_)) add("Fatura de " + monthShort(month_), due);
  }
  return out;
}

// Builds one invoice card. Its facts line reads like "estimada · fecha <day> · vence <day>", where
// "estimada" appears only for cards not linked to a bank. A bank-reported minimum payment is
// appended when the bank record has a numeric "minimum".
json::object CardsPage::invoiceView(const json::object& card, const Shown& shown) {
  const json::value& s = shown.summary;
  std::string due = json::getString(s, "due");
  const InvoiceFigures* f = book_.figures(card, due);
  bool linked = book_.isLinked(card);
  std::vector<std::string> facts;
  if (!linked) facts.push_back("estimada");
  // Dates are compared as text. A closing date equal to today still reads "fecha", because the
  // invoice has not closed yet.
  facts.push_back((f->close >= today_ ? "fecha " : "fechou ") + formatDayMonth(f->close));
  facts.push_back("vence " + formatDayMonth(due));
  std::string factText;
  for (const std::string& fact : facts) factText += (factText.empty() ? "" : " · ") + fact;
  json::array factLine = plainText(factText);
  if (f->bank)
    if (const json::value* min = json::field(f->bank->record, "minimum"); min && json::isNumber(*min))
      append(factLine, moneyText(" · mínimo ", json::toNumber(*min)));

  double total = json::getNumber(s, "total"), left = json::getNumber(s, "left");
  bool paid = json::isTrue(s, "paid");
  json::object b = invoiceBadge(plan_, card, s);
  json::value payment = nullptr;
  // A payment line appears only for an unpaid invoice of which more than a cent is already paid.
  // For total 500 and left 200, it reads "Pago 300 · falta 200".
  if (!paid && left < total - kCent) {
    Segments line;
    line.text("Pago ").money(total - left).text(" · falta ").money(left);
    payment = line.take();
  }
  return json::object{{"title", shown.title},
                      {"due", due},
                      {"badge", b},
                      {"facts", std::move(factLine)},
                      {"amount", roundCents(json::getNumber(s, "amount"))},
                      {"bad", json::getText(b, "tone") == "bad"},
                      {"composition", compositionLine(s, linked, cardBills(json::getText(card, "id"), monthOf(due)))},
                      {"payment", std::move(payment)}};
}

// Lists at most three bank-reported bills from the card's "bills" array, in array order. Entries
// without a valid due date, or whose due is already among the shown invoices, are skipped.
json::array CardsPage::bankHistory(const json::object& card, const std::vector<Shown>& shown) {
  json::array out;
  std::set<std::string> dues;
  for (const Shown& s : shown) dues.insert(json::getString(s.summary, "due"));
  for (const json::value& bill : json::getArray(card, "bills")) {
    if (out.size() == 3) break;
    std::string due = json::getString(bill, "dueDate");
    if (!isDateText(due) || dues.count(due)) continue;
    double total = roundCents(json::getNumber(bill, "total"));
    const InvoiceFigures* f = book_.figures(card, due);
    json::object row{{"due", "vence " + formatDayMonth(due)}, {"total", total}};
    // Bills the figures mark as in credit show the credit balance instead of a payment badge.
    if (f && f->inCredit) {
      row["credit"] = moneyText("Saldo a favor ", f->credit);
      row["badge"] = nullptr;
      out.push_back(std::move(row));
      continue;
    }
    // Paid amount is the larger of what the figures imply (total minus net still owed) and the
    // bill's own "paid" field. With total 800, net 300 and paid 400, the result is max(500, 400) =
    // 500. Without figures, the first term is zero.
    double paidSoFar = std::max(total - (f ? f->net : total), json::getNumber(bill, "paid"));
    std::optional<bool> verdict = book_.bankInvoiceStatus(card, due);
    json::object b = badge(plainText("Em aberto"), "neutral");
    // With no bank verdict, or a zero total, the bill stays "Em aberto". With a positive verdict,
    // the badge reads "Paga" when fully paid, "Pagamento não informado" when nothing is paid, and
    // otherwise the reported amount. With a negative verdict, a warn badge shows any partial
    // payment; if nothing is paid, the bill stays "Em aberto".
    if (verdict && total > kCent) {
      if (*verdict && paidSoFar >= total - kCent) b = badge(plainText("Paga"), "good");
      else if (*verdict)
        b = paidSoFar <= kCent ? badge(plainText("Pagamento não informado pelo banco"), "neutral")
                               : badge(moneyText("Banco informou ", paidSoFar, " pago"), "good");
      else if (paidSoFar > kCent) b = badge(moneyText("Pago ", paidSoFar), "warn");
    }
    row["credit"] = nullptr;
    row["badge"] = std::move(b);
    out.push_back(std::move(row));
  }
  return out;
}

// Renders the invoices that upcomingInvoices returns for arguments 6 and 0, skipping those whose
// gross rounds to nothing. Each row lists its installments and transactions.
json::object CardsPage::upcoming(const json::object& card) {
  json::array rows;
  std::optional<std::string> open = book_.openDue(card);
  for (const InvoiceFigures* f : upcomingInvoices(book_, card, 6, 0)) {
    if (f->gross <= kHalfCent) continue;
    // The invoice whose due matches the book's open due gets an "aberta · " prefix.
    std::string facts = (open && f->due == *open ? "aberta · " : "") + std::string("vence ") + formatDayMonth(f->due);
    size_t n = f->installments.size();
    if (n > 0) facts += n == 1 ? " · 1 parcela" : " · " + std::to_string(n) + " parcelas";
    json::array factLine = plainText(facts);
    if (std::abs(f->spend) > kHalfCent) append(factLine, moneyText(" · compras ", f->spend));
    json::array items;
    for (const CardInstallment& inst : f->installments)
      items.push_back(json::object{
          {"text", json::getString(*inst.purchase, "name") + " · parcela " + std::to_string(inst.index + 1) + "/" +
                       std::to_string(installmentCount(*inst.purchase))},
          {"amount", roundCents(inst.amount)}});
    for (const json::object* tx : f->txs) {
      double amount = json::getNumber(*tx, "amount");
      items.push_back(json::object{{"text", json::getString(*tx, "description")},
                                   {"amount", roundCents(json::getText(*tx, "type") == "income" ? -amount : amount)}});
    }
    // Marks invoices whose gross falls more than a cent below installments plus purchases. For
    // example, 400 + 100 against a gross of 450 is adjusted, because the bank's debt balance
    // lowered it.
    bool adjusted = f->gross < f->installmentsSum + f->spend - kCent;
    rows.push_back(json::object{{"due", f->due},
                                {"label", capitalised(monthShort(monthOf(f->due)))},
                                {"facts", std::move(factLine)},
                                {"gross", roundCents(f->gross)},
                                {"items", std::move(items)},
                                {"adjusted", adjusted ? json::value("Ajustado pelo saldo devedor informado pelo banco.")
                                                      : json::value(nullptr)},
                                {"empty", f->installments.empty() && f->txs.empty() ? json::value("Nada lançado ainda.")
                                                                                    : json::value(nullptr)}});
  }
  json::value empty =
      rows.empty() ? json::value("Nenhuma parcela ou compra nos próximos meses.") : json::value(nullptr);
  return json::object{{"title", "Próximas faturas"}, {"rows", std::move(rows)}, {"empty", std::move(empty)}};
}

// Assembles one card: its shown invoices and bank balance, the items of the first shown invoice,
// its monthly bills, its bank history, the amount committed to future installments and its coming
// invoices.
json::object CardsPage::cardDetail(const json::object& card) {
  std::string id = json::getString(card, "id");
  std::string name = json::getString(card, "name");
  std::vector<Shown> shown = shownInvoices(card);
  json::array invoices;
  for (const Shown& s : shown) invoices.push_back(invoiceView(card, s));

  json::value balance = nullptr;
  // The bank debt balance is shown only for linked cards whose "balance" is numeric.
  if (book_.isLinked(card))
    if (const json::value* b = json::field(card, "balance"); b && json::isNumber(*b))
      balance = moneyText("Saldo devedor no banco: ", json::toNumber(*b), " (inclui parcelas futuras).");

  json::value items = nullptr;
  // Items come from the first shown invoice, which in the current month is the open one.
  if (!shown.empty()) {
    std::string due = json::getString(shown.front().summary, "due");
    const InvoiceFigures* f = book_.figures(card, due);
    json::array installments, txs;
    for (const CardInstallment& inst : f->installments)
      installments.push_back(json::object{
          {"purchase", json::getString(*inst.purchase, "id")},
          {"name", json::getString(*inst.purchase, "name")},
          {"mark", markOf(plan_.document(), "", json::getText(*inst.purchase, "categoryId"),
                          json::getText(*inst.purchase, "icon"), json::getText(*inst.purchase, "color"))},
          {"number", std::to_string(inst.index + 1) + "/" + std::to_string(installmentCount(*inst.purchase))},
          {"amount", roundCents(inst.amount)}});
    for (const json::object* tx : f->txs) {
      double amount = json::getNumber(*tx, "amount");
      txs.push_back(json::object{{"id", json::getString(*tx, "id")},
                                 {"description", json::getString(*tx, "description")},
                                 {"date", formatDayMonth(json::getText(*tx, "date"))},
                                 {"amount", roundCents(json::getText(*tx, "type") == "income" ? -amount : amount)}});
    }
    bool nothing = installments.empty() && txs.empty();
    items = json::object{{"title", "Itens da fatura que vence em " + formatDayMonth(due)},
                         {"installments", std::move(installments)},
                         {"txs", std::move(txs)},
                         {"empty", nothing ? json::value("Nada lançado nesta fatura ainda.") : json::value(nullptr)}};
  }

  json::array bills;
  // Uses the same filter as cardBills, but lists each bill with its raw amount instead of a
  // rounded sum.
  for (const Payable& p : plan_.payables(month_))
    if (p.source == "bill" && !p.reminder && p.institutionId == id && (p.method.empty() || p.method == "credito"))
      bills.push_back(json::object{{"name", p.name}, {"amount", p.amount}});

  return json::object{
      {"id", id},
      {"name", name},
      {"editLabel", "Editar " + name},
      {"invoices", std::move(invoices)},
      {"balance", std::move(balance)},
      {"noInvoice", shown.empty() ? json::value("Informe o dia de fechamento e de vencimento para ver a fatura.")
                                  : json::value(nullptr)},
      {"items", std::move(items)},
      {"bills", std::move(bills)},
      {"billsNote", "Aparecem à parte em Contas do mês, fora do valor da fatura acima."},
      {"bankHistory", bankHistory(card, shown)},
      {"committed", moneyText("Comprometido em parcelas futuras: ", monthSummary(card, month_).committed)},
      {"upcoming", upcoming(card)}};
}

// Renders a group from its cards. The name comes from the first card. For groups of more than one
// card whose first card has a catalogue bank brand, the bank's name is used instead.
json::object CardsPage::groupView(const Group& g) {
  const json::object& first = *g.cards.front();
  size_t n = g.cards.size();
  std::string name = json::getString(first, "name");
  if (n > 1) {
    std::string_view brand = json::getText(first, "brand");
    if (isCatalogueBank(brand)) name = json::getString(bankOf(brand), "name");
  }
  std::string subtitle = g.due.empty() ? "Vencimento não informado" : "Vence " + dayAndMonth(g.due);
  if (n > 1) subtitle += " · " + std::to_string(n) + " cartões";
  double limit = g.limits.limit;
  // The percentage is 0 when the limit is not positive. The label rounds the raw value while
  // "percent" is clamped to 0–100. For example, used 1200 of a 1000 limit reads "120%" while the
  // bar gets 100.
  double percent = limit > 0 ? g.used / limit * 100 : 0;
  json::array members;
  for (const json::object* c : g.cards) members.push_back(cardDetail(*c));
  Segments committed;
  committed.text("Comprometido ").money(g.used).text(" (" + std::to_string(std::lround(percent)) + "%)");
  Segments usedLabel;
  usedLabel.text("Limite usado: ").money(g.used).text(" de ").money(limit);
  Segments billLabel;
  billLabel.text("Fatura de " + name + ": ").money(g.bill).text(". Ver compras");
  return json::object{{"key", g.limits.key},
                      {"name", name},
                      {"mark", markOf(plan_.document(), json::getText(first, "id"), "", json::getText(first, "icon"),
                                      json::getText(first, "color"))},
                      {"subtitle", subtitle},
                      {"firstCard", json::getString(first, "id")},
                      {"informed", g.informed},
                      {"bill", roundCents(g.bill)},
                      {"left", roundCents(g.left)},
                      {"openNote", current_ && g.left > kHalfCent ? json::value("Em aberto") : json::value(nullptr)},
                      {"limit", roundCents(limit)},
                      {"used", roundCents(g.used)},
                      {"free", roundCents(g.free)},
                      {"percent", std::clamp(percent, 0.0, 100.0)},
                      {"usedLabel", usedLabel.take()},
                      {"committed", committed.take()},
                      {"freeLine", moneyText("Livre ", g.free)},
                      {"limitLine", moneyText("Limite ", limit)},
                      {"billLabel", billLabel.take()},
                      {"cards", std::move(members)}};
}

// Covers only purchases with no owner. The month total and count include every in-month
// installment, even those of plans already fully paid. Rows are listed only for plans with
// installments remaining.
json::object CardsPage::ownPlans(const std::vector<Plan>& plans) {
  PlanBook& book = book_;
  double total = 0;
  int count = 0;
  std::vector<const Plan*> paidOnes;
  json::array rows;
  for (const Plan& p : plans) {
    if (p.owner) continue;
    if (p.inMonth) {
      total += installmentValue(*p.purchase, *p.inMonth);
      ++count;
      if (p.inMonthPaid) paidOnes.push_back(&p);
    }
    if (p.progress.remaining <= 0) continue;
    const json::object& purchase = *p.purchase;
    int current = currentIndex(p);
    std::string sub;
    // The subtitle is the institution's name followed by "próxima <day> de <month>"; either part
    // may be missing.
    if (const json::object* inst = book.institution(json::getText(purchase, "institutionId")))
      sub = json::getString(*inst, "name");
    if (p.progress.nextDue)
      sub += (sub.empty() ? "" : " · ") + std::string("próxima ") + dayAndMonth(*p.progress.nextDue);
    std::string name = json::getString(purchase, "name");
    rows.push_back(json::object{{"id", json::getString(purchase, "id")},
                                {"name", name},
                                {"sub", sub},
                                {"number", std::to_string(current + 1) + " de " + std::to_string(p.count)},
                                {"share", static_cast<double>(p.progress.paidCount) / p.count},
                                {"barLabel", name + ": " + std::to_string(p.progress.paidCount) + " de " +
                                                 std::to_string(p.count) + " parcelas pagas"},
                                {"value", installmentValue(purchase, current)},
                                {"total", purchaseTotal(purchase)},
                                {"remaining", p.progress.remainingValue}});
  }
  json::value line = nullptr;
  // The sentence reads like "Cai em março: <total> somando as 2 parcelas, X (<value>) já paga."
  // Paid installments are named after the total, with singular or plural wording by count.
  if (count > 0) {
    Segments s;
    s.text("Cai em " + monthName(month_) + ": ")
        .money(total)
        .text(count == 1 ? " somando a parcela" : " somando as " + std::to_string(count) + " parcelas");
    for (size_t i = 0; i < paidOnes.size(); ++i) {
      const Plan& p = *paidOnes[i];
      s.text(", " + json::getString(*p.purchase, "name") + " (")
          .money(installmentValue(*p.purchase, *p.inMonth))
          .text(")");
    }
    if (!paidOnes.empty()) s.text(paidOnes.size() == 1 ? " já paga" : " já pagas");
    s.text(".");
    line = s.take();
  }
  json::value empty =
      rows.empty() ? json::value("Nenhuma compra parcelada em aberto no seu cartão.") : json::value(nullptr);
  return json::object{{"title", "Parcelas no seu cartão"},
                      {"line", std::move(line)},
                      {"rows", std::move(rows)},
                      {"empty", std::move(empty)}};
}

// Groups third-party plans by owner, with owners in order of first appearance among the sorted
// plans. Each group has a note, its open plans and its paid-off plans.
json::array CardsPage::otherPlans(const std::vector<Plan>& plans) {
  std::vector<std::string> owners;
  for (const Plan& p : plans)
    if (p.owner && std::find(owners.begin(), owners.end(), *p.owner) == owners.end()) owners.push_back(*p.owner);
  json::array out;
  std::string name = monthName(month_);
  for (const std::string& owner : owners) {
    json::value note = nullptr;
    json::array open, done;
    for (const Plan& p : plans) {
      // Comparing the optional owner with a string is false for plans without an owner, so the
      // person's own plans never enter these groups.
      if (p.owner != owner) continue;
      const json::object& purchase = *p.purchase;
      // The group note is the first non-blank trimmed note among that owner's plans.
      if (note.is_null() && !trimText(json::getText(purchase, "note")).empty())
        note = trimText(json::getText(purchase, "note"));
      std::string title = json::getString(purchase, "name");
      if (p.progress.remaining <= 0) {
        // The payoff month starts at the last due date and is moved to any later month found among
        // the purchase's "paidAt" dates. "when" is left empty if no valid date results.
        std::string last = p.progress.lastDue;
        for (const auto& [index, at] : json::getObject(purchase, "paidAt"))
          if (at.is_string() && isDateText(at.get_string()) && monthOf(at.get_string()) > monthOf(last))
            last = std::string(at.get_string());
        Segments line;
        line.text(title + " · " + std::to_string(p.count) + " de " + std::to_string(p.count) + " pagas · " +
                  std::to_string(p.count) + " × ")
            .money(installmentValue(purchase, 0));
        done.push_back(json::object{{"id", json::getString(purchase, "id")},
                                    {"line", line.take()},
                                    {"when", isDateText(last) ? "Quitado em " + monthShort(monthOf(last)) : ""}});
        continue;
      }
      int current = currentIndex(p);
      json::value monthLine = nullptr;
      if (p.inMonth) monthLine = p.inMonthPaid ? "parcela de " + name + " já paga" : "parcela que cai em " + name;
      std::string facts = std::to_string(p.count) + " parcelas";
      if (p.progress.nextDue) facts = "Todo dia " + std::to_string(dayNumber(*p.progress.nextDue)) + " · " + facts;
      std::string initial;
      for (char c : title)
        if (!std::isspace(static_cast<unsigned char>(c))) {
          initial = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
          break;
        }
      open.push_back(json::object{
          {"id", json::getString(purchase, "id")},
          {"initial", initial},
          {"name", title},
          {"facts", facts},
          {"value", installmentValue(purchase, current)},
          {"number", std::to_string(current + 1) + " de " + std::to_string(p.count)},
          {"monthLine", std::move(monthLine)},
          {"share", static_cast<double>(p.progress.paidCount) / p.count},
          {"barLabel",
           title + ": " + std::to_string(p.progress.paidCount) + " de " + std::to_string(p.count) + " parcelas pagas"},
          {"next", p.progress.nextDue ? json::value("Próxima parcela em " + formatDayMonth(*p.progress.nextDue) + ".")
                                      : json::value(nullptr)}});
    }
    out.push_back(json::object{{"owner", owner},
                               {"title", "Cartão: " + owner},
                               {"note", std::move(note)},
                               {"plans", std::move(open)},
                               {"paidOff", std::move(done)}});
  }
  return out;
}

// Runs in four steps. It collects the card institutions, builds limit groups with their month
// totals, renders the groups while accumulating header totals, then derives plans for the
// installment sections.
json::value CardsPage::build() {
  const json::value& doc = plan_.document();
  json::array cards;
  std::map<std::string, const json::object*> byId;
  for (const json::value& i : json::getArray(doc, "institutions"))
    if (i.is_object() && json::getText(i, "kind") == "card" && json::hasText(i, "id")) {
      cards.push_back(i);
      byId[json::getString(i, "id")] = &i.get_object();
    }

  std::vector<Group> groups;
  for (LimitGroup& lg : limitGroups(cards)) {
    Group g{std::move(lg), {}, false, 0, 0, 0, 0, ""};
    double usedSum = 0;
    for (const std::string& id : g.limits.cards) {
      const json::object* card = byId[id];
      g.cards.push_back(card);
      const CardCycle* cycle = book_.cycle(*card);
      if (cycle) {
        g.informed = true;
        // Every invoice due in the page month adds to the group's bill and amount left. The group
        // due is the earliest such date.
        for (const std::string& due : invoiceDuesInMonth(*cycle, month_))
          if (std::optional<json::value> s = invoiceSummary(plan_, *card, due)) {
            g.bill += json::getNumber(*s, "amount");
            g.left += json::getNumber(*s, "left");
            if (g.due.empty() || due < g.due) g.due = due;
          }
      }
      // Used amount is summed from every card's month summary, whether or not the card has a
      // cycle.
      usedSum += monthSummary(*card, month_).used;
    }
    // When the group reports an available amount, used is the limit minus that, floored at 0. For
    // example, limit 5000 and available 3200 give 1800. Otherwise the cards' own used amounts are
    // summed.
    g.used = g.limits.available ? std::max(0.0, g.limits.limit - *g.limits.available) : usedSum;
    g.free = std::max(0.0, g.limits.limit - g.used);
    groups.push_back(std::move(g));
  }

  double invoicesTotal = 0, freeTotal = 0;
  int informed = 0;
  std::vector<std::string> missing;
  json::array groupRows, shared;
  for (const Group& g : groups) {
    json::object row = groupView(g);
    // Only groups with a cycle add to the invoices total. Groups without one are named as missing,
    // by their displayed name.
    if (g.informed) {
      invoicesTotal += g.bill;
      ++informed;
    } else {
      missing.push_back(json::getString(row, "name"));
    }
    freeTotal += g.free;
    if (g.cards.size() > 1) {
      std::vector<std::string> names;
      for (const json::object* c : g.cards) names.push_back(json::getString(*c, "name"));
      // A space segment separates the notes of successive shared-limit groups.
      if (!shared.empty()) shared.push_back(json::object{{"t", " "}});
      append(shared, moneyText("Os cartões " + joinNames(names) + " dividem o mesmo limite de ", g.limits.limit,
                               " e contam uma vez só."));
    }
    groupRows.push_back(std::move(row));
  }

  std::vector<Plan> plans = plansOf(plan_, month_);
  double installmentsTotal = 0;
  int openPlans = 0;
  // The installment total spans every plan with installments remaining, the person's own and other
  // people's alike.
  for (const Plan& p : plans)
    if (p.progress.remaining > 0) {
      installmentsTotal += p.progress.remainingValue;
      ++openPlans;
    }

  size_t n = groups.size();
  // For example, 2 of 3 groups informed reads "2 de 3 informadas", extended with the missing group
  // names when any exist.
  std::string counted = std::to_string(informed) + " de " + std::to_string(n) + " informadas";
  std::string monthWord = monthName(month_);
  json::object head{
      {"invoices",
       json::object{{"title", "Faturas de " + monthWord},
                    {"total", roundCents(invoicesTotal)},
                    {"notePhone", missing.empty() ? counted : counted + ", sem " + joinNames(missing)},
                    {"noteWide", missing.empty() ? counted : counted + ". Falta a fatura de " + joinNames(missing)}}},
      {"free",
       json::object{{"title", "Limite disponível"},
                    {"total", roundCents(freeTotal)},
                    {"notePhone", "Soma dos " + std::to_string(n) + (n == 1 ? " banco" : " bancos")},
                    {"noteWide", "Soma do limite livre dos " + std::to_string(n) + (n == 1 ? " cartão" : " cartões")}}},
      {"installments",
       json::object{{"title", "Total a pagar nas parcelas"},
                    {"total", roundCents(installmentsTotal)},
                    {"note", "Soma das " + std::to_string(openPlans) + " compras parceladas em aberto."}}}};

  json::value empty = nullptr;
  if (groups.empty())
    empty = json::object{{"phone",
                          "Cadastre seus cartões com limite, dia de fechamento e vencimento. Compras parceladas e "
                          "lançamentos vinculados entram na fatura."},
                         {"wide", "Nenhum cartão cadastrado."}};

  return json::object{
      {"month", month_},
      {"monthName", monthWord},
      {"current", current_},
      {"head", std::move(head)},
      {"groups", std::move(groupRows)},
      {"billColumn", "Fatura de " + monthWord},
      {"sharedNote", shared.empty() ? json::value(nullptr) : json::value(std::move(shared))},
      {"tableNote",
       "Limite comprometido = fatura + parcelas futuras + compras ainda não faturadas, por isso pode ser maior que a "
       "fatura."},
      {"empty", std::move(empty)},
      {"newCard", json::object{{"kind", "card"}, {"closingDay", 1}, {"dueDay", 10}, {"limit", 0}}},
      {"own", ownPlans(plans)},
      {"others", otherPlans(plans)}};
}

}  // namespace

// Checks run in order and the first match wins. First, a paid invoice. Then past due (negative
// days): a manual card with no installments gets a neutral "Venceu", otherwise "Atrasada", with
// the amount left when partial. Next come partial payment and an invoice not yet closed, which
// reads "Aberta até" if it started before today and "Prevista" otherwise. Last are due today, due
// within 7 days (e.g. 3 gives "Vence em 3 dias"), and "A pagar".
json::object invoiceBadge(MonthPlan& plan, const json::object& card, const json::value& summary) {
  PlanBook& book = plan.book();
  const std::string& today = plan.today();
  std::string due = json::getString(summary, "due");
  const InvoiceFigures* f = book.figures(card, due);
  double total = json::getNumber(summary, "total"), left = json::getNumber(summary, "left");
  if (json::isTrue(summary, "paid"))
    return total <= kCent && !(f && f->bank) ? badge(plainText("Sem compras"), "neutral")
                                             : badge(plainText("Paga"), "good");
  int days = daysBetween(today, due);
  bool partial = left < total - kCent;
  if (days < 0) {
    if (!book.isLinked(card) && (!f || f->installments.empty())) return badge(plainText("Venceu"), "neutral");
    return partial ? badge(moneyText("Atrasada · falta ", left), "bad") : badge(plainText("Atrasada"), "bad");
  }
  if (partial) return badge(plainText("Pago parcial"), "warn");
  if (f && f->close >= today)
    return f->start < today ? badge(plainText("Aberta até " + formatDayMonth(f->close)), "neutral")
                            : badge(plainText("Prevista"), "neutral");
  if (days == 0) return badge(plainText("Vence hoje"), "warn");
  if (days <= 7) return badge(plainText("Vence em " + std::to_string(days) + (days == 1 ? " dia" : " dias")), "warn");
  return badge(plainText("A pagar"), "neutral");
}

// Joins parts like "Parcelas 300 + compras 50". Refunds show as " − estornos 20" when spend is
// negative. The first word is capitalised and later ones take their joiner.
json::array compositionLine(const json::value& summary, bool linked, double cardBills) {
  double installments = json::getNumber(summary, "installments");
  double spend = json::getNumber(summary, "spend");
  double total = json::getNumber(summary, "total");
  json::array parts;
  int count = 0;
  auto part = [&](std::string_view joiner, std::string word, double amount) {
    std::string before = count > 0 ? std::string(joiner) + word : capitalised(std::move(word));
    append(parts, moneyText(before, amount));
    ++count;
  };
  if (installments > kHalfCent) part("", "parcelas ", installments);
  if (spend > kHalfCent) part(" + ", "compras ", spend);
  if (spend < -kHalfCent) part(" − ", "estornos ", std::abs(spend));

  json::array line;
  const json::value* figures = json::field(summary, "figures");
  bool bankReported = figures && json::field(*figures, "bank") && !json::field(*figures, "bank")->is_null();
  // When installments plus spend match the total within a cent, the parts alone are shown, with "=
  // total" only for two or more parts. For example, 300 + 50 against 350 gives "Parcelas 300 +
  // compras 50 = 350".
  if (std::abs(roundCents(installments + spend) - total) <= kCent) {
    if (count == 0) line = plainText("Nada lançado ainda");
    else {
      line = parts;
      if (count >= 2) append(line, moneyText(" = ", total));
    }
  } else if (bankReported) {
    line = moneyText("Fechada pelo banco em ", total);
    if (count > 0) {
      line.push_back(json::object{{"t", " (no app: "}});
      append(line, parts);
      line.push_back(json::object{{"t", ")"}});
    }
  } else if (!linked) {
    // A manual card has no bank balance: its invoice only differs from its parts when refunds exceed the
    // charges (it never amounts to less than nothing), so the parts alone say it.
    line = parts;
  } else {
    // A linked card without bank figures shows its parts, or "Nada lançado", and then the total
    // adjusted to the bank debt balance.
    line = count > 0 ? parts : plainText("Nada lançado");
    append(line, moneyText(", ajustado para ", total, " pelo saldo devedor do banco"));
  }
  // Card bills are appended last, whichever case was chosen, since they sit outside the invoice
  // amount.
  if (cardBills > kHalfCent) append(line, moneyText(" + contas no cartão ", cardBills, " (à parte em Contas do mês)"));
  return line;
}

json::value cardsView(MonthPlan& plan, const std::string& month) {
  // The month is checked before building. Each call builds a fresh CardsPage, so the summary cache
  // lasts only for one call.
  requireMonth(month);
  return CardsPage(plan, month).build();
}

}  // namespace lorva::views
