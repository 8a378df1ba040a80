/*
 * Turns entry-form input into document records and keeps the editor's working transaction
 * consistent while the user changes type, roles and links. Prefill and autoFill look back over
 * past transactions, matched by a folded, whitespace-collapsed description key, to copy category,
 * kind, method, institution and payer. An `initial` copy of the record and a `memory` of
 * autofilled values let them tell typed fields from filled ones. Turning a role, link or income
 * off writes a `not…` marker, and buildEntryRecord validates a quick-entry form and decides
 * whether it becomes a transaction, an installment purchase or a bill.
 */
#include "engine/capture/record_builder.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/catalogue.h"
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/find_record.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/card_cycle.h"
#include "engine/plan/card_text.h"
#include "engine/plan/counting.h"

namespace lorva {
namespace {

const json::value& memberOr(const json::object& o, std::string_view name) {
  // A static null for a missing member lets callers compare or copy without a presence check; the
  // returned reference stays valid after the call.
  static const json::value kNull;
  const json::value* v = o.if_contains(name);
  return v ? *v : kNull;
}

// Sets a member, or removes it when the value is null (absent and null read the same everywhere).
void setOrDrop(json::object& o, std::string_view name, const json::value& v) {
  if (v.is_null()) json::removeMember(o, name);
  else o[name] = v;
}

bool outOfRoutine(const json::value& tx) {
  // Transfers, card payments and reserve moves are excluded when the lookups below learn from
  // history.
  return isFlagSet(tx, "transfer") || isFlagSet(tx, "cardPayment") || isFlagSet(tx, "reserve");
}

bool isManual(const json::value& tx) {
  // Manual means not imported (no externalId), not pending, not gone and not one of the
  // out-of-routine moves.
  return !outOfRoutine(tx) && !json::hasText(tx, "externalId") && !isFlagSet(tx, "pending") && !isFlagSet(tx, "gone");
}

template <typename Keep>
const json::object* latestWhere(const json::value& doc, Keep keep) {
  const json::object* best = nullptr;
  std::string_view bestDate;
  for (const json::value& v : json::getArray(doc, "transactions")) {
    if (!v.is_object() || !keep(v)) continue;
    std::string_view date = json::getText(v, "date");
    // Dates compare as plain strings; `>=` makes the last of equal-dated matches in list order
    // win.
    if (!best || date >= bestDate) best = &v.get_object(), bestDate = date;
  }
  return best;
}

}  // namespace

// Whitespace of "  ab \t cd  " collapses to "ab cd": runs become one space, leading and trailing
// whitespace vanish.
std::string descriptionKey(std::string_view description) {
  std::string folded = foldText(description), out;
  bool space = false;
  for (char c : folded) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      // A space is remembered only after some text was written, so leading whitespace is dropped;
      // trailing whitespace is never emitted because nothing follows it.
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

const json::object* latestManual(const json::value& doc, std::string_view type, std::string_view key, bool needMethod) {
  return latestWhere(doc, [&](const json::value& v) {
    if (json::getText(v, "type") != type || !isManual(v)) return false;
    if (needMethod && !json::hasText(v, "method")) return false;
    // An empty key matches every description, which prefillNew uses to take the latest manual
    // entry of the type whatever its text.
    return key.empty() || descriptionKey(json::getText(v, "description")) == key;
  });
}

const json::object* latestByKey(const json::value& doc, std::string_view type, std::string_view key) {
  return latestWhere(doc, [&](const json::value& v) {
    // Unlike latestManual, imported and pending records count here, so a category learned from a
    // bank import can fill a typed expense.
    return json::getText(v, "type") == type && !outOfRoutine(v) &&
           descriptionKey(json::getText(v, "description")) == key;
  });
}

json::object newTransaction(std::string id, std::string date, std::string_view type) {
  return json::object{{"id", std::move(id)},
                      {"date", std::move(date)},
                      {"description", ""},
                      {"amount", 0},
                      {"type", type == "income" ? "income" : "expense"}};
}

json::object prefillNew(const json::value& doc, json::object tx) {
  // A record that already has a method or an institution, or is a transfer, keeps what it has.
  if (json::hasText(tx, "method") || json::hasText(tx, "institutionId") || isFlagSet(json::value(tx), "transfer"))
    return tx;
  const json::object* last = latestManual(doc, json::getText(tx, "type"), {}, true);
  if (!last) return tx;
  // The three fields are copied as a set: one missing on the source is removed from tx, so a payer
  // never lingers beside another record's method.
  for (const char* f : {"method", "institutionId", "payer"}) setOrDrop(tx, f, memberOr(*last, f));
  return tx;
}

AutoFilled autoFill(const json::value& doc, json::object working, const json::object& initial, json::object memory) {
  std::string key = descriptionKey(json::getText(working, "description"));
  std::string_view type = json::getText(working, "type");
  const json::object* anyOrigin = key.empty() ? nullptr : latestByKey(doc, type, key);
  const json::object* manual = key.empty() ? nullptr : latestManual(doc, type, key, true);
  auto untouched = [&](std::string_view f) {
    const json::value& now = memberOr(working, f);
    // A field is untouched while it equals its initial value or the value autofill last put there;
    // anything else is the user's input and is never overwritten.
    return now == memberOr(initial, f) || (memory.contains(f) && now == memory.at(f));
  };
  auto fill = [&](std::initializer_list<const char*> fields, const json::object* source, bool usable) {
    // Every field of a group must be untouched, else the whole group is skipped, so method,
    // institution and payer never mix two sources.
    for (const char* f : fields)
      if (!untouched(f)) return;
    for (const char* f : fields) {
      // Without a usable source the fields return to their initial values and leave memory,
      // undoing an earlier autofill once the description stops matching.
      const json::value& v = source && usable ? memberOr(*source, f) : memberOr(initial, f);
      setOrDrop(working, f, v);
      if (source && usable) memory[f] = v;
      else json::removeMember(memory, f);
    }
  };
  if (type == "expense") {
    // Category and kind come from the latest matching expense of any origin that has the field;
    // method, institution and payer only from a manual match with a method.
    fill({"categoryId"}, anyOrigin, anyOrigin && json::hasText(*anyOrigin, "categoryId"));
    fill({"kind"}, anyOrigin, anyOrigin && json::hasText(*anyOrigin, "kind"));
  }
  fill({"method", "institutionId", "payer"}, manual, manual != nullptr);
  return {std::move(working), std::move(memory)};
}

json::object switchType(json::object working, const json::object& initial, std::string_view type) {
  std::string to = type == "income" ? "income" : "expense";
  if (json::getText(working, "type") == to) return working;
  working["type"] = to;
  // Link fields belong to one type, so every switch drops them; switching to expense keeps loan
  // only when the initial record was already a loan.
  for (const char* f : {"settles", "settlesPaid", "cardPayment", "receives"}) json::removeMember(working, f);
  if (to == "expense" && !json::isTrue(initial, "loan")) {
    json::removeMember(working, "loan");
    json::removeMember(working, "loanPair");
  }
  if (to == "income") {
    json::removeMember(working, "categoryId");
    json::removeMember(working, "kind");
  }
  return working;
}

json::object setRole(json::object working, const json::object& initial, std::string_view role, bool on,
                     std::string_view newPairId) {
  static const std::set<std::string_view> kRoles{"transfer", "cardPayment", "reserve", "loan", "reversal"};
  if (!kRoles.count(role)) throw UserError("Opção desconhecida: " + std::string(role) + ".", "role");
  // The refusal flag capitalizes the role's first letter: "cardPayment" gives "notCardPayment",
  // "loan" gives "notLoan".
  std::string notFlag = "not" + std::string(1, static_cast<char>(role[0] - 'a' + 'A')) + std::string(role.substr(1));
  if (on) {
    if (role == "transfer") {
      // A transfer keeps its pair id: an existing working id stays, else the initial record's,
      // else `newPairId`.
      if (!json::hasText(working, "transfer"))
        working["transfer"] =
            json::hasText(initial, "transfer") ? json::value(memberOr(initial, "transfer")) : json::value(newPairId);
    } else if (role == "reversal") {
      if (!json::hasText(initial, "reversal")) return working;  // the editor never makes a reversal
      working["reversal"] = memberOr(initial, "reversal");
    } else {
      working[role] = true;
    }
    // Turning a role on clears its refusal flag; turning it off removes the role (and a loan's
    // pair) and sets the flag.
    json::removeMember(working, notFlag);
  } else {
    json::removeMember(working, role);
    if (role == "loan") json::removeMember(working, "loanPair");
    working[notFlag] = true;
  }
  return working;
}

json::object refuseLink(json::object working) {
  std::string key(json::getText(working, "settles"));
  for (const char* f : {"settles", "settlesPaid", "released"}) json::removeMember(working, f);
  if (!key.empty()) {
    // The refused key is appended to `notSettles` only when not already there, so repeated
    // refusals add no duplicates.
    json::array list = json::getArray(working, "notSettles");
    if (std::none_of(list.begin(), list.end(),
                     [&](const json::value& v) { return v.is_string() && v.get_string() == key; }))
      list.emplace_back(key);
    working["notSettles"] = std::move(list);
  }
  // Refused, and its text does not read as an invoice payment: nothing says it pays an invoice any more.
  if (json::isTrue(working, "cardPayment") && !isCardPaymentText(json::value(working))) {
    json::removeMember(working, "cardPayment");
    working["notCardPayment"] = true;
  }
  return working;
}

json::object chooseLink(json::object working, const json::object& initial, std::string_view key) {
  // Removes one key from the refusal list and drops the list when it empties, so an empty array is
  // never stored.
  auto dropRefusal = [&](std::string_view k) {
    json::array kept;
    for (const json::value& v : json::getArray(working, "notSettles"))
      if (!(v.is_string() && v.get_string() == k)) kept.push_back(v);
    if (kept.empty()) json::removeMember(working, "notSettles");
    else working["notSettles"] = std::move(kept);
  };
  if (!key.empty()) {
    working["settles"] = key;
    json::removeMember(working, "settlesPaid");
    dropRefusal(key);
    return working;
  }
  // With no key given, the link falls back to the initial one, with its settlesPaid, unless the
  // record is now a card payment or that key was refused.
  std::string initialKey(json::getText(initial, "settles"));
  bool refused = false;
  for (const json::value& v : json::getArray(working, "notSettles"))
    refused = refused || (v.is_string() && v.get_string() == initialKey);
  if (!json::isTrue(working, "cardPayment") && !initialKey.empty() && !refused) {
    working["settles"] = initialKey;
    setOrDrop(working, "settlesPaid", memberOr(initial, "settlesPaid"));
  } else {
    json::removeMember(working, "settles");
    json::removeMember(working, "settlesPaid");
  }
  return working;
}

json::object chooseIncome(json::object working, std::string_view incomeId) {
  if (incomeId.empty()) {
    json::removeMember(working, "receives");
    working["notReceives"] = true;
  } else {
    // The key pairs the income with the month of the transaction's current date: income "sal"
    // gives "inc:sal:" followed by monthOf(date).
    working["receives"] = "inc:" + std::string(incomeId) + ":" + monthOf(json::getText(working, "date"));
    json::removeMember(working, "notReceives");
  }
  return working;
}

std::vector<FieldProblem> validateTransaction(const json::object& tx) {
  std::vector<FieldProblem> out;
  const json::value& amount = memberOr(tx, "amount");
  // `!(x > 0)` also rejects NaN; the upper bound matches buildEntryRecord's.
  if (!json::isNumber(amount) || !(json::toNumber(amount) > 0)) out.push_back({"amount", "Informe o valor"});
  else if (json::toNumber(amount) > 99999999999.0) out.push_back({"amount", "Valor grande demais"});
  if (trimText(json::getText(tx, "description")).empty()) out.push_back({"description", "Informe a descrição"});
  if (!isDateText(json::getText(tx, "date"))) out.push_back({"date", "Informe a data"});
  std::string_view type = json::getText(tx, "type");
  if (type != "expense" && type != "income") out.push_back({"type", "Escolha entre gasto e entrada"});
  return out;
}

std::string savedWhat(const json::object& tx) {
  json::value v(tx);
  bool income = json::getText(tx, "type") == "income";
  // The first matching flag decides: transfer, then reserve, loan and card payment.
  if (isFlagSet(v, "transfer")) return "Transferência lançada";
  if (isFlagSet(v, "reserve")) return income ? "Resgate da reserva lançado" : "Reserva lançada";
  if (isFlagSet(v, "loan")) return "Empréstimo lançado";
  if (isFlagSet(v, "cardPayment")) return "Pagamento de fatura lançado";
  // An income without `receives` is reported as extra.
  if (income) return json::hasText(tx, "receives") ? "Entrada lançada" : "Entrada extra lançada";
  return "Gasto lançado";
}

std::string optionsSubtitle(const json::object& tx) {
  json::value v(tx);
  std::vector<std::string> on;
  if (isFlagSet(v, "transfer")) on.push_back("Transferência");
  if (isFlagSet(v, "reversal")) on.push_back("Estorno");
  if (isFlagSet(v, "loan")) on.push_back("Empréstimo");
  if (isFlagSet(v, "cardPayment")) on.push_back("Pagamento de fatura");
  if (isFlagSet(v, "reserve")) on.push_back("Reserva");
  if (json::hasText(tx, "icon")) on.push_back("Ícone próprio");
  if (on.empty())
    return json::getText(tx, "type") == "income" ? "Ícone, reserva, empréstimo, transferência, comprovante"
                                                 : "Tipo, ícone, fatura, reserva, transferência, comprovante";
  std::string out;
  for (const std::string& s : on) out += (out.empty() ? "" : " · ") + s;
  return out;
}

std::vector<std::string> knownPayers(const json::value& doc) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const char* collection : {"purchases", "bills", "transactions"})
    for (const json::value& v : json::getArray(doc, collection)) {
      if (json::getText(v, "method") != "terceiro") continue;
      std::string payer = trimText(json::getText(v, "payer"));
      // Payers dedupe by folded text, keeping the first spelling met across purchases, then bills,
      // then transactions.
      if (payer.empty() || !seen.insert(foldText(payer)).second) continue;
      out.push_back(payer);
    }
  return out;
}

EntryRecord buildEntryRecord(const json::value& doc, const json::object& form, std::string_view fallbackName,
                             std::string id) {
  std::string kind(json::getText(form, "kind"));
  if (kind != "gasto" && kind != "entrada" && kind != "conta" && kind != "parcelada")
    throw UserError("Escolha o que lançar.", "kind");
  // Rounding comes before the checks, so an amount that rounds to zero is rejected; isfinite
  // rejects infinity, which passes `> 0`.
  double amount = roundCents(json::getNumber(form, "amount"));
  if (!(amount > 0) || !std::isfinite(amount)) {
    const char* message = kind == "entrada"     ? "Digite o valor da entrada."
                          : kind == "conta"     ? "Digite o valor da conta."
                          : kind == "parcelada" ? "Digite o valor total da compra."
                                                : "Digite o valor do gasto.";
    throw UserError(message, "amount");
  }
  if (amount > 99999999999.0) throw UserError("Valor grande demais.", "amount");
  std::string date(json::getText(form, "date"));
  if (!isDateText(date)) throw UserError("Escolha a data.", "date");
  std::string description = trimText(json::getText(form, "description"));
  // An empty description falls back to the caller's name, then to "Entrada" or, for every other
  // kind, "Gasto".
  if (description.empty()) description = std::string(fallbackName);
  if (description.empty()) description = kind == "entrada" ? "Entrada" : "Gasto";

  EntryRecord out;
  if (kind == "entrada") {
    // An income is a deposit, never a bill, whatever else the form carries.
    json::object tx = newTransaction(std::move(id), date, "income");
    tx["description"] = description;
    tx["amount"] = amount;
    if (json::hasText(form, "institutionId")) tx["institutionId"] = json::getText(form, "institutionId");
    out.collection = "transactions";
    out.record = std::move(tx);
    if (json::hasText(form, "incomeId")) out.incomeId = std::string(json::getText(form, "incomeId"));
    return out;
  }

  std::string pay(json::getText(form, "pay"));
  // Missing payment defaults to credit for an installment purchase and to pix otherwise.
  if (pay.empty()) pay = kind == "parcelada" ? "credito" : "pix";
  std::string method, institutionId, payer;
  const json::object* card = nullptr;
  if (pay == "pix" || pay == "debito") {
    method = pay;
  } else if (pay == "credito") {
    method = "credito";
    std::string cardId(json::getText(form, "cardId"));
    // Credit may go without a card only when the document has no card institution at all; then no
    // institutionId is set.
    bool anyCard = false;
    for (const json::value& i : json::getArray(doc, "institutions"))
      anyCard = anyCard || json::getText(i, "kind") == "card";
    if (!cardId.empty()) {
      card = findRecord(doc, "institutions", cardId);
      if (!card || json::getText(*card, "kind") != "card") throw UserError("Escolha o cartão.", "cardId");
      institutionId = cardId;
    } else if (anyCard) {
      throw UserError("Escolha o cartão.", "cardId");
    }
  } else if (pay == "terceiro") {
    method = "terceiro";
    payer = trimText(json::getText(form, "payer"));
    if (payer.empty()) throw UserError("Diga de quem é o cartão.", "payer");
  } else {
    throw UserError("Forma de pagamento desconhecida.", "pay");
  }
  std::string categoryId(json::getText(form, "categoryId"));
  if (!categoryId.empty() && !findRecord(doc, "categories", categoryId))
    throw UserError("Categoria não encontrada.", "categoryId");
  // The count rounds to a whole number of at least 1: 0, negative or missing gives 1, 2.4 gives 2.
  double count = std::max(1.0, std::round(json::getNumber(form, "installments", 1)));
  if (count > 120) throw UserError("No máximo 120 parcelas.", "installments");
  // A bill repeats unless the form says otherwise; other kinds repeat only with repeat explicitly
  // true.
  bool repeat = kind == "conta" ? json::getBool(form, "repeat", true) : json::isTrue(form, "repeat");
  auto look = [&](json::object& r) {
    if (!categoryId.empty()) r["categoryId"] = categoryId;
    r["method"] = method;
    if (!institutionId.empty()) r["institutionId"] = institutionId;
    if (!payer.empty()) r["payer"] = payer;
  };

  bool onCredit = pay == "credito" || pay == "terceiro";
  // A gasto becomes an installment purchase only when split (count > 1), not repeating and on
  // credit or a third party's card; a parcelada always does.
  if (kind == "parcelada" || (kind == "gasto" && !repeat && count > 1 && onCredit)) {
    json::object p{{"id", std::move(id)}, {"name", description}, {"total", amount}, {"count", count}};
    look(p);
    p["paid"] = json::array();
    // When cardCycleOf finds a cycle, the first due is the purchase date, billed by charge;
    // another card's is its due day (10 when none) next month, so a purchase on the 15th with due
    // day 5 gets the 5th of the next month; no card gives one month after the date.
    if (card && cardCycleOf(*card)) {
      p["firstDue"] = date;
      p["billing"] = "charge";
    } else if (card) {
      int due = cardDays(*card).due;
      p["firstDue"] = dateInMonth(addMonths(monthOf(date), 1), due > 0 ? due : 10);
      p["billing"] = "due";
    } else {
      p["firstDue"] = addMonthsToDate(date, 1);
      p["billing"] = "due";
    }
    out.collection = "purchases";
    out.record = std::move(p);
    return out;
  }
  // A conta or any repeating gasto becomes a bill; a non-repeating one ends in its start month, a
  // one-off.
  if (kind == "conta" || repeat) {
    std::string month = monthOf(date);
    json::object b{{"id", std::move(id)},
                   {"name", description},
                   {"amount", amount},
                   {"dueDay", std::stoi(date.substr(8, 2))},
                   {"recurrence", repeat ? "monthly" : "once"},
                   {"start", month}};
    if (!repeat) b["end"] = month;
    look(b);
    b["overrides"] = json::object();
    b["paid"] = json::object();
    out.collection = "bills";
    out.record = std::move(b);
    return out;
  }
  // What remains is a single expense transaction, not split or not on credit.
  json::object tx = newTransaction(std::move(id), date, "expense");
  tx["description"] = description;
  tx["amount"] = amount;
  look(tx);
  out.collection = "transactions";
  out.record = std::move(tx);
  return out;
}

}  // namespace lorva
