/*
 * Turns the debt form into a debt record and, when it is linked, into the fixed monthly bill that
 * stands for its installment. compute reads the form through FormReader and builds a Plan. The
 * Plan holds the debt merged over the stored one, where untouched fields keep their stored values,
 * plus the installments left and total, a possible reopening, the months to mark paid and any
 * price change. saveDebtForm runs compute strictly and applies the Plan to a new or copied bill,
 * or stops the bill when the link is dropped. debtFormPreview runs it leniently and turns the same
 * figures into the form's texts. Neither function changes the document: the save returns the
 * records to write.
 */
#include "engine/plan/debt_editor.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/find_record.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/bill_amounts.h"
#include "engine/plan/debt_link.h"
#include "engine/plan/loans.h"

namespace lorva {
namespace {

// Reads the form's values. Strict (the save): a value of the wrong type or out of range throws with its
// field; lenient (the preview): it counts as absent.
class FormReader {
 public:
  // The form is held by reference, so it must outlive the reader.
  FormReader(const json::object& form, bool strict) : form_(form), strict_(strict) {}

  const json::value* present(std::string_view key) const {
    const json::value* v = json::field(form_, key);
    // Null and whitespace-only texts read as absent, so a cleared field behaves like a missing
    // one.
    if (!v || v->is_null() || (v->is_string() && trimText(v->get_string()).empty())) return nullptr;
    return v;
  }
  std::string text(std::string_view key) const {
    const json::value* v = present(key);
    if (!v) return "";
    // When lenient, fail returns and the comma operator yields the fallback; when strict, the
    // throw leaves first.
    if (!v->is_string()) return fail(key, "Texto inválido."), "";
    return trimText(v->get_string());
  }
  std::optional<double> amount(std::string_view key, const char* negative) const {
    const json::value* v = present(key);
    if (!v) return std::nullopt;
    // NaN or infinity fails like a value of the wrong type.
    if (!json::isNumber(*v) || !std::isfinite(json::toNumber(*v))) return fail(key, "Informe um número."), std::nullopt;
    double x = json::toNumber(*v);
    // Zero passes; the caller decides where 0 is not enough, as with the balance of a new debt.
    if (x < 0) return fail(key, negative), std::nullopt;
    return x;
  }
  std::optional<int> whole(std::string_view key, int low, int high, const char* message) const {
    const json::value* v = present(key);
    if (!v) return std::nullopt;
    double x = json::isNumber(*v) ? json::toNumber(*v) : NAN;
    // For the due day, 2.5, 0 and 32 fail, while 31 passes.
    if (!std::isfinite(x) || x != std::floor(x) || x < low || x > high) return fail(key, message), std::nullopt;
    return static_cast<int>(x);
  }
  bool flag(std::string_view key, bool def) const {
    const json::value* v = json::field(form_, key);
    // Only a real boolean counts; a truthy text or number gives the default.
    return v && v->is_bool() ? v->get_bool() : def;
  }

 private:
  void fail(std::string_view key, const std::string& message) const {
    // A lenient reader ignores the problem, leaving the caller's fallback in place.
    if (strict_) throw UserError(message, std::string(key));
  }
  const json::object& form_;
  bool strict_;
};

// Every figure the save and the preview share.
struct Plan {
  json::object debt;
  // Points into the document; it is null for a new debt, or in a preview for an id that was not
  // found.
  const json::object* stored = nullptr;
  bool person = false;
  bool link = false;
  double payment = 0;
  int dueDay = 10;
  DebtLink was;  // the stored debt's bill and link
  // The month of the installment being paid now, as given by installmentMonth.
  std::string instMonth;
  std::optional<LoanProgress> progress;
  std::optional<int> total, left;
  // Set when the person links again a bill whose end lies before the installment month, so the
  // bill must run again.
  bool reopening = false;
  std::vector<std::string> catchUp;  // months to mark paid
  std::optional<double> oldPayment;  // the existing bill's payment before this save
  bool paymentChanged = false;
  // Set when the payment changed and the bill began before the installment month, so earlier
  // months keep their old price.
  bool priceChange = false;
  // The count of existing price-history entries, which chooses the preview's note.
  int historySize = 0;
};

// The three overloads keep absent values out of the record instead of storing null or empty text.
void setOrRemove(json::object& o, std::string_view key, const std::optional<double>& v) {
  if (v) o[key] = *v;
  else json::removeMember(o, key);
}
void setOrRemove(json::object& o, std::string_view key, const std::optional<int>& v) {
  if (v) o[key] = *v;
  else json::removeMember(o, key);
}
void setOrRemove(json::object& o, std::string_view key, const std::string& v) {
  if (!v.empty()) o[key] = v;
  else json::removeMember(o, key);
}

std::optional<int> countOf(const json::object& o, std::string_view key) {
  const json::value* v = json::field(o, key);
  if (!v || !json::isNumber(*v) || !std::isfinite(json::toNumber(*v))) return std::nullopt;
  // Rounded and clamped so the cast cannot overflow: 12.6 gives 13, and 1e9 gives 1000000.
  return static_cast<int>(std::clamp(std::round(json::toNumber(*v)), -1e6, 1e6));
}

bool inRange(const json::object& bill, std::string_view month) {
  std::string_view start = json::getText(bill, "start"), end = json::getText(bill, "end");
  // A missing or malformed start or end leaves that side open; zero-padded month texts compare
  // correctly as strings.
  return (!isMonthText(start) || start <= month) && (!isMonthText(end) || month <= end);
}

// Strict mode throws UserError on the first invalid field; lenient mode clears the field or treats
// it as absent and carries on.
Plan compute(const json::value& document, const json::object& form, std::string_view today, bool strict) {
  FormReader in(form, strict);
  Plan p;
  std::string id = in.text("id");
  if (!id.empty()) {
    p.stored = findRecord(document, "debts", id);
    // In a preview an unknown id just behaves like a new debt.
    if (!p.stored && strict) throw UserError("Dívida não encontrada.", "id");
  }
  std::set<std::string> touched;
  for (const json::value& t : json::getArray(form, "touched"))
    if (t.is_string()) touched.insert(std::string(t.get_string()));
  // A field comes from the stored record only when editing and the form's `touched` list does not
  // name it.
  auto fromStore = [&](std::string_view key) { return p.stored && !touched.count(std::string(key)); };

  p.person = in.text("kind") == "person";
  std::string creditor = in.text("creditor"), name = in.text("name"), institution = in.text("institutionId");
  if (p.person && creditor.empty() && strict) throw UserError("Informe para quem você deve", "creditor");
  if (!p.person && name.empty() && strict) throw UserError("Informe o nome da dívida", "name");
  // A person debt with no name is named after its creditor.
  if (name.empty() && p.person && !creditor.empty()) name = "Dívida com " + creditor;

  std::optional<double> balance = in.amount("balance", "O saldo devedor não pode ser negativo.");
  std::optional<double> rate = in.amount("monthlyRate", "Os juros ao mês não podem ser negativos.");
  std::optional<double> payment = in.amount("minPayment", "O valor da parcela não pode ser negativo.");
  std::optional<double> contract = in.amount("contractAmount", "O valor pego não pode ser negativo.");
  std::optional<int> dueDay = in.whole("dueDay", 1, 31, "O dia da parcela vai de 1 a 31.");
  std::optional<int> left =
      in.whole("installmentsLeft", 0, kMaxDebtInstallments, "As parcelas que faltam vão de 0 a 600.");
  std::optional<int> total =
      in.whole("totalInstallments", 1, kMaxDebtInstallments, "O total de parcelas vai de 1 a 600.");
  std::string startDate = in.text("startDate"), firstDue = in.text("firstDue");
  if (!startDate.empty() && !isDateText(startDate)) {
    if (strict) throw UserError("Data inválida.", "startDate");
    startDate.clear();
  }
  // Date texts compare in date order, so a start after today is refused on save and cleared in a
  // preview.
  if (!startDate.empty() && startDate > today) {
    if (strict) throw UserError("A data em que pegou não pode ser depois de hoje.", "startDate");
    startDate.clear();
  }
  if (!firstDue.empty() && !isMonthText(firstDue)) {
    if (strict) throw UserError("Mês inválido.", "firstDue");
    firstDue.clear();
  }
  // Only a new debt needs a positive balance; an edit may keep the stored one or set 0.
  if (!p.stored && balance.value_or(0) <= 0 && strict)
    throw UserError(p.person ? "Informe quanto você deve hoje" : "Informe o saldo devedor de hoje", "balance");

  // The record as stored now, with what the person changed on top.
  p.debt = p.stored ? *p.stored : json::object{{"id", std::string()}};
  json::object& d = p.debt;
  d["name"] = name;
  if (p.person) {
    d["creditor"] = creditor;
    json::removeMember(d, "institutionId");
  } else {
    setOrRemove(d, "institutionId", institution);
    json::removeMember(d, "creditor");
  }
  // The name and minPayment always follow the form, touched or not.
  d["minPayment"] = payment.value_or(0);
  setOrRemove(d, "dueDay", dueDay);
  // The balance and the installments left move together: touching any of these three fields makes
  // both come from the form, so a stored balance never pairs with a newly typed count.
  bool balanceFromStore = fromStore("balance") && fromStore("installmentsLeft") && fromStore("minPayment");
  if (!balanceFromStore) d["balance"] = balance.value_or(0);
  if (!fromStore("monthlyRate")) d["monthlyRate"] = rate.value_or(0);
  if (!fromStore("contractAmount")) setOrRemove(d, "contractAmount", contract);
  if (!fromStore("totalInstallments")) setOrRemove(d, "totalInstallments", total);
  if (!fromStore("startDate")) setOrRemove(d, "startDate", startDate);
  if (!fromStore("firstDue")) setOrRemove(d, "firstDue", firstDue);
  if (!balanceFromStore) setOrRemove(d, "installmentsLeft", left);

  // Installments left and the total, from the calendar when the contract says when it began.
  p.progress = loanProgress(d, today);
  bool contractSame =
      fromStore("contractAmount") && fromStore("totalInstallments") && fromStore("startDate") && fromStore("firstDue");
  // The stored count stays when nothing feeding it changed, or when there is no calendar;
  // otherwise the calendar's count wins, and the typed count is used only when the calendar gives
  // none.
  if (balanceFromStore && (contractSame || !p.progress)) {
    p.left = countOf(d, "installmentsLeft");
  } else if (p.progress && p.progress->left) {
    p.left = *p.progress->left;
  } else {
    p.left = left;
  }
  setOrRemove(d, "installmentsLeft", p.left);
  p.total = countOf(d, "totalInstallments");
  // A stored total of 0 or less counts as unknown.
  if (p.total && *p.total <= 0) p.total.reset();
  // With 10 paid and 14 left, the total is 24.
  if (!p.total && p.progress && p.progress->left) p.total = p.progress->paid + *p.progress->left;
  // A total built from the calendar can exceed the form's limit; the save refuses it and the
  // preview caps it at the limit.
  if (p.total && *p.total > kMaxDebtInstallments) {
    if (strict) throw UserError("O total de parcelas vai de 1 a 600.", "totalInstallments");
    p.total = kMaxDebtInstallments;
  }
  setOrRemove(d, "totalInstallments", p.total);
  // The progress is computed again because installmentsLeft and totalInstallments may have changed
  // above.
  p.progress = loanProgress(d, today);

  p.payment = payment.value_or(0);
  p.dueDay = dueDay.value_or(10);
  if (p.stored) p.was = debtLink(document, *p.stored);
  // The `link` default keeps the current state, and is on for a new debt.
  p.link = in.flag("link", p.was.linked || !p.stored);
  p.instMonth = installmentMonth(d, p.was.bill, today);
  const json::object* bill = p.was.bill;
  if (bill) {
    std::string_view end = json::getText(*bill, "end");
    // Reopening needs a bill that ended before the installment month and was not linked before
    // this save.
    p.reopening = p.link && !p.was.linked && isMonthText(end) && end < p.instMonth;
  }

  // Installments already due that nothing marks paid.
  auto consider = [&](const std::string& month) {
    // Months that the bill marks paid or still shows within its range are skipped, so only months
    // outside its range are caught up.
    if (bill && (json::getObject(*bill, "paid").contains(month) || inRange(*bill, month))) return;
    p.catchUp.push_back(month);
  };
  if (p.progress) {
    // With a calendar, each paid installment from the first month is considered: a first month M
    // with 3 paid gives M, M+1 and M+2.
    for (int i = 0; i < p.progress->paid; ++i) consider(addMonths(p.progress->first, i));
  } else if (p.reopening) {
    json::value day(p.dueDay);
    // Without a calendar, a reopening bill catches up each month after its end, up to this month,
    // whose due day is already past.
    for (std::string m = addMonths(json::getText(*bill, "end"), 1); m <= monthOf(today); m = addMonths(m, 1))
      if (dateInMonth(m, &day) < today) consider(m);
  }

  if (bill && p.link && p.payment > 0) {
    // The old amount is the bill's price in the installment month when reopening, and the stored
    // minimum payment otherwise.
    double old = p.reopening ? priceFor(*bill, p.instMonth) : json::getNumber(*p.stored, "minPayment");
    std::string start = p.progress                      ? p.progress->first
                        : json::hasText(*bill, "start") ? std::string(json::getText(*bill, "start"))
                                                        : p.instMonth;
    p.oldPayment = old;
    // Differences up to 0.004 are noise: 100.00 against 100.004 is no change.
    p.paymentChanged = std::abs(old - p.payment) > 0.004;
    p.priceChange = p.paymentChanged && start < p.instMonth;
    p.historySize = static_cast<int>(json::getArray(*bill, "priceHistory").size());
  }
  return p;
}

// The bill's price history with the new payment: from the installment month, or in place of the last
// entry when the old amount was a mistake; neighbours with the same amount merged.
json::array newHistory(const json::object& bill, const std::string& start, const std::string& instMonth, double payment,
                       bool wrong) {
  // Entries whose `from` is not a month text are dropped; the stable sort keeps same-month entries
  // in their stored order.
  std::vector<std::pair<std::string, double>> entries;
  for (const json::value& e : json::getArray(bill, "priceHistory"))
    if (isMonthText(json::getText(e, "from")))
      entries.emplace_back(json::getText(e, "from"), json::getNumber(e, "amount"));
  std::stable_sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.first < b.first; });
  // A bill without history starts one entry with its current amount at the start month.
  if (entries.empty()) entries.emplace_back(start, json::getNumber(bill, "amount"));
  if (wrong) {
    // A wrong old amount is corrected in place in the last period instead of opening a new one.
    entries.back().second = payment;
  } else {
    // Otherwise every entry from the installment month on is dropped, and the new amount starts
    // there.
    std::erase_if(entries, [&](auto& e) { return e.first >= instMonth; });
    entries.emplace_back(instMonth, payment);
  }
  json::array out;
  double last = NAN;
  for (auto& [from, amount] : entries) {
    // Amounts 100, 100 and 120 leave two entries, 100 then 120; the first entry is always kept,
    // because comparing with NaN is false.
    if (!out.empty() && std::abs(amount - last) <= 0.004) continue;
    out.push_back(json::object{{"from", from}, {"amount", amount}});
    last = amount;
  }
  return out;
}

}  // namespace

DebtSave saveDebtForm(const json::value& document, const json::object& form, std::string_view today) {
  // compute throws on invalid input before anything is built.
  Plan p = compute(document, form, today, true);
  FormReader in(form, true);
  DebtSave out;
  json::object& d = p.debt;
  // A new debt gets its id only on save; the preview keeps the empty one.
  if (!p.stored) d["id"] = newId();
  const json::object* bill = p.was.bill;

  if (p.link && p.payment > 0) {
    // The bill is a copy of the linked bill or a new one, so the document is not changed.
    json::object b =
        bill ? *bill : json::object{{"id", newId()}, {"priceHistory", json::array()}, {"overrides", json::object()}};
    out.billCreated = !bill;
    std::string start = p.progress                              ? p.progress->first
                        : bill && json::hasText(*bill, "start") ? std::string(json::getText(*bill, "start"))
                                                                : p.instMonth;
    // Existing paid marks stay, and each catch-up month is added, dated on that month's due day.
    json::object paid = bill ? json::getObject(*bill, "paid") : json::object();
    if (in.flag("catchUp", true)) {
      json::value day(p.dueDay);
      for (const std::string& m : p.catchUp) paid[m] = dateInMonth(m, &day);
    }
    if (p.priceChange && bill) {
      json::array history = newHistory(*bill, start, p.instMonth, p.payment, in.flag("priceWasWrong", false));
      // The history is written only for a bill that began before the installment month and now has
      // more than one entry; otherwise the single amount below covers it.
      if (start < p.instMonth && history.size() > 1) b["priceHistory"] = std::move(history);
    }
    bool paymentChanged = !bill || p.paymentChanged;
    b["name"] = "Parcela: " + std::string(json::getText(d, "name"));
    // An unchanged payment keeps the bill's stored amount, so a difference within 0.004 does not
    // rewrite it.
    b["amount"] = paymentChanged ? p.payment : json::getNumber(*bill, "amount");
    b["dueDay"] = p.dueDay;
    b["categoryId"] = kLoanCategory;
    if (json::hasText(d, "institutionId")) b["institutionId"] = d["institutionId"];
    else json::removeMember(b, "institutionId");
    b["kind"] = "fixed";
    b["recurrence"] = "monthly";
    b["start"] = start;
    std::optional<std::string> end;
    // The end is taken, in order, from the first month plus the total minus one (first month M
    // with a total of 24 gives M+23), the calendar's last month, the installment month plus those
    // left, or the bill's own end unless reopening; without any of these the bill runs on.
    if (p.total && p.progress) end = addMonths(p.progress->first, *p.total - 1);
    else if (p.progress && p.progress->last) end = p.progress->last;
    else if (p.left && *p.left > 0) end = addMonths(p.instMonth, *p.left - 1);
    else if (bill && json::hasText(*bill, "end") && !p.reopening) end = std::string(json::getText(*bill, "end"));
    if (end) b["end"] = *end;
    else json::removeMember(b, "end");
    b["paid"] = std::move(paid);
    // service is set only when missing, so a value already on the bill stays.
    if (!b.contains("service")) b["service"] = "none";
    d["billId"] = b["id"];
    json::removeMember(d, "billOff");
    out.bill = std::move(b);
  } else if (!p.link && p.was.linked && bill) {
    json::object b = *bill;
    BillStop stop = stopBill(b, today);
    if (stop == BillStop::removed) {
      out.removedBill = std::string(json::getText(b, "id"));
      json::removeMember(d, "billId");
      json::removeMember(d, "billOff");
    } else {
      if (stop == BillStop::ended) out.bill = b;
      d["billId"] = b["id"];
      d["billOff"] = true;
    }
  }
  std::string name(json::getText(d, "name"));
  out.toast = p.stored ? "Dívida atualizada." : "Dívida \"" + name + "\" cadastrada.";
  if (out.billCreated) out.toast += " A parcela entrou em Despesas (fixas) e aparece todo mês em Contas do mês.";
  out.debt = std::move(d);
  return out;
}

json::value debtFormPreview(const json::value& document, const json::object& form, std::string_view today) {
  Plan p = compute(document, form, today, false);
  FormReader in(form, false);
  const json::object& d = p.debt;
  const json::object* bill = p.was.bill;

  json::value progressText = nullptr;
  // The progress line needs a calendar, a total and a last month; when nothing is left it says
  // that every installment is already due.
  if (p.progress && p.total && p.progress->last) {
    if (p.progress->left && *p.progress->left > 0)
      progressText = "Próxima: parcela " + std::to_string(p.progress->current) + " de " + std::to_string(*p.total) +
                     " · faltam " + std::to_string(*p.progress->left) + " · termina em " +
                     monthLabel(*p.progress->last);
    else
      progressText = "Todas as " + std::to_string(*p.total) + " parcelas já venceram (a última em " +
                     monthLabel(*p.progress->last) + ").";
  }
  json::value totalText = nullptr;
  double contract = json::getNumber(d, "contractAmount");
  // The total paid adds each month's price when the bill's price has changed and a calendar
  // exists; otherwise it estimates payment × total: 500 × 24 = 12000 against 10000 taken shows
  // 2000 of interest and fees.
  if (contract > 0 && p.payment > 0 && p.total) {
    bool history = bill && json::getArray(*bill, "priceHistory").size() > 1 && p.progress;
    double sum = 0;
    if (history) {
      for (int i = 0; i < *p.total; ++i) sum += billAmountFor(*bill, addMonths(p.progress->first, i));
    } else {
      sum = p.payment * *p.total;
    }
    sum = roundCents(sum);
    // The text is a list of parts, `t` for plain text and `m` for an amount, so the form can
    // format the money.
    totalText = json::array{
        json::object{{"t", history ? "Total pago no fim: "
                                   : "Total pago no fim (estimativa, parcela atual × total de parcelas): "}},
        json::object{{"m", sum}},
        json::object{{"t", " por "}},
        json::object{{"m", roundCents(contract)}},
        json::object{{"t", " pegos ("}},
        json::object{{"m", roundCents(sum - contract)}},
        json::object{{"t", " de juros e tarifas)."}}};
  }

  json::value preview = nullptr;
  if (p.link && p.payment > 0) {
    std::string range;
    if (p.progress) {
      range =
          "desde " + monthLabel(p.progress->first) + (p.progress->last ? " até " + monthLabel(*p.progress->last) : "");
    } else if (bill) {
      range = "desde " +
              (json::hasText(*bill, "start") ? monthLabel(json::getText(*bill, "start")) : monthLabel(p.instMonth));
      // A reopening bill shows no end, since it runs again every month.
      if (p.reopening) range += ", volta a aparecer todo mês";
      else if (json::hasText(*bill, "end")) range += " até " + monthLabel(json::getText(*bill, "end"));
    } else {
      range = "a partir de " + monthLabel(p.instMonth);
      // With 12 left from installment month M, the range ends at M+11.
      if (p.left && *p.left > 0) range += " até " + monthLabel(addMonths(p.instMonth, *p.left - 1));
    }
    std::string name(json::getText(d, "name"));
    preview = json::object{{"name", "Parcela: " + (name.empty() ? std::string("…") : name)},
                           {"line", "Despesa fixa · todo dia " + std::to_string(p.dueDay) + " · " + range},
                           {"amount", roundCents(p.payment)}};
  }
  json::value catchUp = nullptr;
  // The catch-up offer appears only when a bill will be written, and its count matches the months
  // the save would mark.
  if (p.link && p.payment > 0 && !p.catchUp.empty()) {
    size_t n = p.catchUp.size();
    catchUp =
        json::object{{"count", n},
                     {"label", n == 1 ? std::string("Marcar como paga a parcela que já venceu")
                                      : "Marcar como pagas as " + std::to_string(n) + " parcelas que já venceram"}};
  }
  json::value priceChange = nullptr;
  if (p.priceChange) {
    bool wrong = in.flag("priceWasWrong", false);
    // Without the flag, the new amount starts at the installment month; with it, it replaces the
    // last history entry, which covers every month when the history has at most one entry.
    std::string note = !wrong ? "O novo valor vale a partir de " + monthLabel(p.instMonth) +
                                    "; os meses anteriores mantêm o valor antigo."
                       : p.historySize > 1 ? "O novo valor substitui o período atual do histórico de preço."
                                           : "O novo valor vale para todos os meses da parcela.";
    priceChange = json::object{
        {"label", json::array{json::object{{"t", "O valor anterior ("}}, json::object{{"m", roundCents(*p.oldPayment)}},
                              json::object{{"t", ") estava errado"}}}},
        {"note", note}};
  }
  bool external = json::hasText(d, "externalId");
  std::string closing =
      p.person ? "Quando pagar uma parte, atualize quanto ainda deve."
      : external
          ? "Este empréstimo veio do Open Finance: o saldo e as parcelas que faltam atualizam a cada sincronização."
          : "Se o banco estiver conectado no Open Finance, os empréstimos dele entram sozinhos aqui.";
  // A first-due default, the month after the start date, is offered only when the form has no
  // first due of its own.
  bool hasFirst = in.present("firstDue") != nullptr;
  return json::object{
      {"installmentMonth", p.instMonth},
      {"installmentMonthLabel", monthLabel(p.instMonth)},
      {"progressText", progressText},
      {"totalText", totalText},
      {"showLeftField", progressText.is_null()},
      {"leftHint",
       p.progress
           ? json::value(nullptr)
           : json::value("Ou informe a data em que pegou e o total de parcelas em \"Contrato\" para o app calcular.")},
      {"firstDueDefault", !hasFirst && json::hasText(d, "startDate")
                              ? json::value(addMonths(json::getText(d, "startDate").substr(0, 7), 1))
                              : json::value(nullptr)},
      {"billPreview", preview},
      {"needsPayment", p.link && p.payment <= 0},
      {"catchUp", catchUp},
      {"priceChange", priceChange},
      {"closingNote", closing},
      {"linked", p.was.linked || !p.stored},
      {"billName", bill ? json::value(json::getText(*bill, "name")) : json::value(nullptr)},
  };
}

}  // namespace lorva
