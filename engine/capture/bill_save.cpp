/*
 * Turns an edited bill into the bill to store and works out which earlier months to mark paid.
 * billToSave copies the working bill and validates and normalises it with check. It merges the
 * one-month charges three ways against the stored bill and moves a one-month bill's paid mark,
 * recording payment links to rewrite. It then adds paid marks for earlier months and settles end,
 * price history and loyalty. relinkSettles applies the recorded links to transactions.
 */
#include "engine/capture/bill_save.h"

#include <algorithm>
#include <cmath>

#include "engine/core/catalogue.h"
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/core/text.h"

namespace lorva {
namespace {

// Caps the month walk in monthsToMarkPaid at 240 months.
constexpr int kMaxMonths = 240;

bool isOnce(const json::value& bill) { return json::getText(bill, "recurrence") == "once"; }

// A bill without a due day is dated with day 31 of the month; otherwise the dueDay field is passed
// as it is, possibly absent.
std::string dueDateIn(const json::value& bill, std::string_view month) {
  if (json::isTrue(bill, "noDueDay")) return dateInMonth(month, 31.0);
  return dateInMonth(month, json::field(bill, "dueDay"));
}

// A mark counts unless it is absent, null, false or an empty string.
bool isMarked(const json::object& paid, std::string_view key) {
  const json::value* mark = json::field(paid, key);
  return mark && !mark->is_null() && !(mark->is_bool() && !mark->get_bool()) &&
         !(mark->is_string() && mark->get_string().empty());
}

// A finite value above 1 is rounded and capped at 10, else the count is 1; 2.6 gives 3 and 15
// gives 10.
int timesOf(const json::value& bill) {
  double times = json::getNumber(bill, "times", 1);
  return std::isfinite(times) && times > 1 ? static_cast<int>(std::min(10.0, mathRound(times))) : 1;
}

// The checks that keep a bill the plan can read; each names its field.
void check(json::object& bill) {
  // Checks read view and writes go to bill. Each throws on the first bad field. The name is
  // trimmed, and the amount must be a finite number of at least 0, rounded to cents. Recurrence
  // must be monthly or once, and start must be a month.
  json::value view(bill);
  if (!json::hasText(view, "id")) throw UserError("Despesa sem identificador.", "id");
  std::string name = trimText(json::getText(view, "name"));
  if (name.empty()) throw UserError("Informe a descrição.", "name");
  bill["name"] = name;
  const json::value* amount = json::field(view, "amount");
  if (!amount || !json::isNumber(*amount) || !std::isfinite(json::toNumber(*amount)) || json::toNumber(*amount) < 0)
    throw UserError("Informe um valor válido.", "amount");
  bill["amount"] = roundCents(json::toNumber(*amount));
  std::string_view recurrence = json::getText(view, "recurrence");
  if (recurrence != "monthly" && recurrence != "once") throw UserError("Escolha se a despesa se repete.", "recurrence");
  if (!isMonthText(json::getText(view, "start"))) throw UserError("Informe o mês.", "start");
  // A one-month bill ends where it starts; the stored end is rewritten on saving.
  if (recurrence == "monthly" && json::hasText(view, "end")) {
    if (!isMonthText(json::getText(view, "end"))) throw UserError("Informe um mês de fim válido.", "end");
    if (json::getText(view, "end") < json::getText(view, "start"))
      throw UserError("O fim não pode ser antes do início.", "end");
  }
  if (const json::value* kind = json::field(view, "kind");
      kind && !kind->is_null() && !isExpenseKind(json::getText(view, "kind")))
    throw UserError("Tipo de despesa desconhecido.", "kind");
  if (json::isTrue(view, "noDueDay")) {
    json::removeMember(bill, "dueDay");
  } else {
    // A missing dueDay means 10. The day is rounded and clamped, so 0 gives 1, 7.6 gives 8 and 45
    // gives 31.
    double day = json::getNumber(view, "dueDay", 10);
    if (!std::isfinite(day)) throw UserError("Informe o dia do vencimento.", "dueDay");
    bill["dueDay"] = std::clamp(mathRound(day), 1.0, 31.0);
    json::removeMember(bill, "noDueDay");
  }
  if (recurrence == "once" || timesOf(view) <= 1) json::removeMember(bill, "times");
  else bill["times"] = timesOf(view);
  // A loyaltyMonths that is not null must round to 1 through 60: 0.4 is rejected as 0 and 60.4 is
  // stored as 60.
  if (const json::value* months = json::field(view, "loyaltyMonths"); months && !months->is_null()) {
    double n = json::isNumber(*months) ? json::toNumber(*months) : NAN;
    if (!std::isfinite(n) || mathRound(n) < 1 || mathRound(n) > 60)
      throw UserError("A fidelidade vai de 1 a 60 meses.", "loyaltyMonths");
    bill["loyaltyMonths"] = mathRound(n);
    if (json::hasText(view, "loyaltyFrom") && !isMonthText(json::getText(view, "loyaltyFrom")))
      throw UserError("Informe o mês de início da fidelidade.", "loyaltyFrom");
  }
  // Every one-month charge needs a month key and a finite number of at least 0.
  for (const auto& [month, value] : json::getObject(view, "overrides"))
    if (!isMonthText(month) || !json::isNumber(value) || !std::isfinite(json::toNumber(value)) ||
        json::toNumber(value) < 0)
      throw UserError("Valor de um mês inválido: " + std::string(month) + ".", "overrides");
}

// Three-way merge of the one-month charges: what the person changed against the copy at opening is
// written over the stored ones; months changed elsewhere meanwhile stay.
json::object mergedOverrides(const json::value& base, const json::value& initial, const json::value& working) {
  // Example: stored A 10, B 20; opening A 10; working A 15 gives A 15, B 20. A month deleted since
  // opening is removed, and a month still equal to its opening value keeps the stored one.
  json::object out = json::getObject(base, "overrides");
  const json::object& before = json::getObject(initial, "overrides");
  const json::object& now = json::getObject(working, "overrides");
  for (const auto& [month, value] : now) {
    const json::value* was = json::field(before, month);
    if (!was || *was != value) out[month] = value;
  }
  for (const auto& [month, value] : before)
    if (!now.contains(month)) json::removeMember(out, month);
  return out;
}

}  // namespace

std::vector<std::string> monthsToMarkPaid(const json::value& working, const json::value* stored,
                                          std::string_view today) {
  std::string start = json::getString(working, "start");
  if (!isMonthText(start) || !isDateText(today)) return {};
  // The walk runs from start to the current month, to the start alone for a one-month bill, or to
  // an earlier end. It skips months whose due date is today or later, comparing "YYYY-MM-DD" text.
  std::string current = monthOf(today);
  std::string last = current;
  std::string end = json::getString(working, "end");
  if (isOnce(working)) last = start;
  else if (isMonthText(end) && end < current) last = end;
  std::vector<std::string> out;
  std::string month = start;
  for (int i = 0; i < kMaxMonths && month <= last; ++i, month = addMonths(month, 1)) {
    if (dueDateIn(working, month) >= today) continue;
    // For a stored bill only months before its stored start count, the ones the edit newly brought
    // in. For a new bill they are a one-month bill's own month, or a monthly bill's months before
    // the current one.
    if (stored) {
      if (month < json::getText(*stored, "start")) out.push_back(month);
    } else if (isOnce(working) || month < current) {
      out.push_back(month);
    }
  }
  return out;
}

// False only for a one-month bill in the current month or later.
bool markPaidByDefault(const json::value& working, std::string_view today) {
  return !(isOnce(working) && json::getText(working, "start") >= monthOf(today));
}

BillSaved billToSave(const BillEdit& edit, std::string_view today) {
  if (!edit.working.is_object()) throw UserError("Despesa inválida.", "bill");
  BillSaved out;
  out.bill = edit.working.get_object();
  check(out.bill);
  const json::value* stored = edit.stored ? &*edit.stored : nullptr;
  std::string id = json::getString(edit.working, "id");
  std::string start = json::getString(json::value(out.bill), "start");

  // 1. Paid marks start from the stored ones.
  json::object paid = json::getObject(stored ? *stored : edit.working, "paid");
  // 2. One-month charges.
  out.bill["overrides"] = stored ? mergedOverrides(*stored, edit.initial, edit.working)
                                 : json::value(json::getObject(edit.working, "overrides"));
  // 3. A stored one-month bill that moved takes its paid mark and its payments along.
  if (stored && isOnce(*stored) && isOnce(edit.working)) {
    std::string from = json::getString(*stored, "start");
    if (isMonthText(from) && from != start) {
      if (isMarked(paid, from)) {
        if (!isMarked(paid, start)) {
          json::value mark = paid.at(from);  // a copy: inserting may move the members
          paid[start] = std::move(mark);
        }
        json::removeMember(paid, from);
      }
      // The link is recorded whenever the month changed, marked or not. The old mark is dropped
      // even when the new month already had its own.
      out.relink.emplace_back("bill:" + id + ":" + from, "bill:" + id + ":" + start);
    }
  }
  // 4. Earlier months marked paid.
  json::value checked(out.bill);
  // Example with times 2: each month M gets marks M and M#2, each valued with M's due date, and
  // marks already present are kept. A one-month bill gets one mark.
  if (edit.markPaid.value_or(markPaidByDefault(checked, today))) {
    int times = isOnce(checked) ? 1 : timesOf(checked);
    for (const std::string& month : monthsToMarkPaid(checked, stored, today)) {
      std::string due = dueDateIn(checked, month);
      for (int t = 1; t <= times; ++t) {
        std::string key = t == 1 ? month : month + "#" + std::to_string(t);
        if (!isMarked(paid, key)) paid[key] = due;
      }
    }
  }
  out.bill["paid"] = std::move(paid);
  // 5. End and history.
  if (isOnce(checked)) {
    out.bill["end"] = start;
    json::removeMember(out.bill, "priceHistory");
  } else {
    if (!json::hasText(checked, "end")) json::removeMember(out.bill, "end");
    std::string current = monthOf(today);
    // A pending change needs changeFrom for a Reajuste and is built from the stored bill.
    // Otherwise the working amount, when above 0, becomes the newest entry's and the history is
    // normalised.
    if (priceChangePending(checked, stored, edit.amountEdited, edit.amountAtOpening, current)) {
      if (edit.change == PriceChange::Reajuste && !isMonthText(edit.changeFrom))
        throw UserError("Escolha a partir de quando vale o novo valor.", "changeFrom");
      applyPriceChange(out.bill, *stored, edit.amountAtOpening, edit.change, edit.changeFrom);
    } else {
      setHistory(out.bill, priceEntries(checked), json::getNumber(checked, "amount"));
    }
  }
  // loyaltyFrom defaults to the start; without loyaltyMonths both fields go.
  if (const json::value* loyalty = json::field(checked, "loyaltyMonths"); loyalty && !loyalty->is_null()) {
    if (!json::hasText(checked, "loyaltyFrom")) out.bill["loyaltyFrom"] = start;
  } else {
    json::removeMember(out.bill, "loyaltyMonths");
    json::removeMember(out.bill, "loyaltyFrom");
  }
  return out;
}

// Rewrites each transaction's settles to the first relink pair whose from it equals, skipping
// non-objects, and returns how many changed.
int relinkSettles(json::array& transactions, const std::vector<std::pair<std::string, std::string>>& relink) {
  int moved = 0;
  for (json::value& t : transactions) {
    if (!t.is_object()) continue;
    std::string_view settles = json::getText(t, "settles");
    for (const auto& [from, to] : relink) {
      if (settles == from) {
        t.get_object()["settles"] = to;
        ++moved;
        break;
      }
    }
  }
  return moved;
}

}  // namespace lorva
