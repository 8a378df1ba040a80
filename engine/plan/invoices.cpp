/*
 * Answers card-invoice questions for the month view and cards page from PlanBook's figures, cached
 * per card and due. invoiceSummary decides whether an invoice counts as paid and what it still
 * asks for. cardStatement pairs the open invoice with the card's latest bank invoice record, and
 * upcomingInvoices walks due months forward from the open one. The figures pointers read here are
 * owned by the book's cache. cardShortName and the text helpers only scan the bytes of a card's
 * name.
 */
#include "engine/plan/invoices.h"

#include <algorithm>

#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/month_payables.h"

namespace lorva {
namespace {

// Copies each record, so the answer does not point into the document.
json::array recordsOf(const std::vector<const json::object*>& items) {
  json::array out;
  for (const json::object* item : items) out.emplace_back(*item);
  return out;
}

bool isMarkedPaid(const CardInstallment& inst) {
  // Only numeric entries of the purchase's "paid" list count, compared exactly with the
  // installment index.
  for (const json::value& v : json::getArray(*inst.purchase, "paid"))
    if (json::isNumber(v) && json::toNumber(v) == inst.index) return true;
  return false;
}

// Returns the byte length of the whitespace ending at `end`: 1 for an ASCII space character, 2 for
// the two-byte sequence tested below, 0 otherwise. This lets callers step backwards one character
// at a time.
size_t spaceBefore(std::string_view s, size_t end) {
  if (end >= 1 && std::string_view(" \t\n\r\f\v").find(s[end - 1]) != std::string_view::npos) return 1;
  if (end >= 2 && s.substr(end - 2, 2) == "\xC2\xA0") return 2;
  return 0;
}
size_t spaceAt(std::string_view s, size_t pos) {
  if (pos < s.size() && std::string_view(" \t\n\r\f\v").find(s[pos]) != std::string_view::npos) return 1;
  if (s.substr(pos, 2) == "\xC2\xA0") return 2;
  return 0;
}

// The length of "cartao"/"cartão" in any case at pos, or 0.
size_t cartaoAt(std::string_view s, size_t pos) {
  // Accepts a letter in lower or upper case, since ASCII upper case lies 32 below lower.
  auto is = [&](size_t i, char c) { return i < s.size() && (s[i] == c || s[i] == c - 32); };
  if (!is(pos, 'c') || !is(pos + 1, 'a') || !is(pos + 2, 'r') || !is(pos + 3, 't')) return 0;
  size_t p = pos + 4;
  if (is(p, 'a')) {
    ++p;
  } else if (s.substr(p, 2) == "\xC3\xA3" || s.substr(p, 2) == "\xC3\x83") {
    p += 2;
  } else {
    return 0;
  }
  return is(p, 'o') ? p + 1 - pos : 0;
}

// Whether the month lists a paid card-invoice bill (a reminder) that stands for this card, as the
// month view shows the invoice paid. Only those bills are read, not the whole month.
bool paidCardBillFor(MonthPlan& plan, const json::object& card, const std::string& month) {
  std::string_view cardId = json::getText(card, "id");
  for (const json::value& bill : json::getArray(plan.document(), "bills")) {
    if (!bill.is_object() || json::getText(bill, "categoryId") != "c-fatura") continue;
    const json::object* matched = plan.cardForBill(bill.get_object());
    if (!matched || json::getText(*matched, "id") != cardId) continue;
    // billPayables marks an occurrence paid by its own mark or by a fully paid bank invoice, so
    // either one makes the invoice paid.
    for (const Payable& p : billPayables(plan, bill, month))
      if (p.paid) return true;
  }
  return false;
}

}  // namespace

json::value figuresToJson(const InvoiceFigures& f) {
  json::array installments;
  for (const CardInstallment& inst : f.installments)
    installments.push_back(json::object{{"purchase", *inst.purchase}, {"index", inst.index}, {"amount", inst.amount}});
  json::object out{{"due", f.due}, {"close", f.close}, {"start", f.start}};
  out["bank"] = f.bank ? json::value(f.bank->record) : json::value(nullptr);
  out["installments"] = std::move(installments);
  out["txs"] = recordsOf(f.txs);
  out["spend"] = f.spend;
  out["raw"] = f.raw;
  out["gross"] = f.gross;
  out["prepaid"] = f.prepaid;
  out["net"] = f.net;
  out["credit"] = f.credit;
  out["creditLeft"] = f.creditLeft;
  return out;
}

std::optional<json::value> invoiceSummary(MonthPlan& plan, const json::object& card, const std::string& due) {
  PlanBook& book = plan.book();
  const InvoiceFigures* f = book.figures(card, due);
  if (!f) return std::nullopt;
  bool linked = book.isLinked(card);
  std::optional<bool> verdict = linked ? book.bankInvoiceStatus(card, due) : std::nullopt;
  bool paid;
  // The tests run in order and the first that applies decides: bank verdict, a prepayment leaving
  // at most a cent, all installments marked, then a paid reminder bill. A manual card without
  // installments is never paid here.
  if (verdict) {
    paid = *verdict;
  } else if (linked && f->prepaid > 0 && f->net <= 0.01) {
    paid = true;
  } else if (!f->installments.empty()) {
    paid = std::all_of(f->installments.begin(), f->installments.end(), isMarkedPaid);
  } else {
    paid = linked && paidCardBillFor(plan, card, monthOf(due));
  }
  double unpaidInstallments = 0;
  for (const CardInstallment& inst : f->installments)
    if (!isMarkedPaid(inst)) unpaidInstallments += inst.amount;
  // A manual invoice whose refunds exceed its charges amounts to nothing (never a negative amount).
  double total = linked ? f->gross : std::max(0.0, roundCents(f->installmentsSum + f->spend));
  // An unpaid invoice with a prepayment shows what is left after it; otherwise the full total.
  double amount = !paid && f->prepaid > 0 ? f->net : total;
  double left = 0;
  if (!paid) {
    // A manual card's left counts only installments not marked paid. Installments of 100 (marked)
    // and 50 with spend 20 leave 70.
    left = linked ? (f->bank || f->prepaid > 0 ? f->net : f->gross)
                  : std::max(0.0, roundCents(unpaidInstallments + f->spend));
  }
  return json::value(json::object{{"due", f->due},
                                  {"figures", figuresToJson(*f)},
                                  {"installments", f->installmentsSum},
                                  {"spend", f->spend},
                                  {"total", total},
                                  {"amount", amount},
                                  {"left", left},
                                  {"paid", paid}});
}

json::value cardStatement(PlanBook& book, const json::object& card) {
  json::object out{{"open", nullptr}, {"closed", nullptr}};
  if (std::optional<std::string> open = book.openDue(card)) {
    if (const InvoiceFigures* f = book.figures(card, *open)) {
      out["open"] = json::object{{"start", f->start},
                                 {"close", f->close},
                                 {"due", f->due},
                                 {"total", f->net},
                                 {"gross", f->gross},
                                 {"prepaid", f->prepaid},
                                 {"items", recordsOf(f->txs)},
                                 {"installments", f->installments.size()}};
    }
  }
  if (book.isLinked(card)) {
    const json::value* closed = nullptr;
    for (const json::value& b : json::getArray(card, "bills")) {
      std::string_view due = json::getText(b, "dueDate");
      // Date text in this form compares in date order as strings, so the greatest is the latest.
      // Entries without a valid date are skipped.
      if (isDateText(due) && (!closed || due > json::getText(*closed, "dueDate"))) closed = &b;
    }
    if (closed) out["closed"] = *closed;
  }
  return out;
}

std::vector<const InvoiceFigures*> upcomingInvoices(PlanBook& book, const json::object& card, int n, int skip) {
  std::vector<const InvoiceFigures*> out;
  const CardCycle* cycle = book.cycle(card);
  std::optional<std::string> open = book.openDue(card);
  if (!cycle || !open) return out;
  // Steps by cycle month from the open invoice's month, so each due is the cycle's due date for
  // that month.
  std::string first = cycleMonth(*open, cycle->dueDay);
  for (int k = 0; k < n; ++k) {
    // An invoice whose figures come back null is skipped, so fewer than n can be returned.
    if (const InvoiceFigures* f = book.figures(card, invoiceDueForMonth(*cycle, addMonths(first, skip + k))))
      out.push_back(f);
  }
  return out;
}

std::string cardShortName(const json::value& card) {
  std::string name = json::getString(card, "name");
  std::string_view s = name;
  // Each occurrence of the two-byte separator is tried in turn, stepping past its two bytes. Only
  // one followed by the card word is cut.
  for (size_t dot = s.find("\xC2\xB7"); dot != std::string_view::npos; dot = s.find("\xC2\xB7", dot + 2)) {
    size_t from = dot;
    while (size_t n = spaceBefore(s, from)) from -= n;
    size_t p = dot + 2;
    while (size_t n = spaceAt(s, p)) p += n;
    if (size_t len = cartaoAt(s, p)) {
      // Cuts from the spaces before the separator through the end of the word. "Casa · Cartão
      // Extra" gives "Casa" + " Extra", trimmed to "Casa Extra".
      std::string shortName = trimText(name.substr(0, from) + name.substr(p + len));
      return shortName.empty() ? name : shortName;
    }
  }
  // With no cut, returns the trimmed name, or the name itself when trimming empties it.
  return trimText(name).empty() ? name : trimText(name);
}

}  // namespace lorva
