/*
 * Reads, fills and saves the installment purchase form. readPurchaseForm validates the raw form
 * into PurchaseFormValues and throws UserError naming the offending field. purchaseFormOf gives
 * the form's starting values from a stored purchase or defaults. purchaseFormFacts derives the
 * hints, the catch-up offer and the summary shown beside the form, using the book's today and card
 * cycle. savePurchaseForm checks the values again and writes them into a copy of the stored record
 * or a new one. In running mode, the first due date is the next due date moved back by the
 * installments already paid.
 */
#include "engine/plan/purchase_editor.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/plan/card_cycle.h"
#include "engine/plan/installments.h"

namespace lorva {
namespace {

// Upper bound on installments, matching the form's 1 to 480 message.
constexpr int kMaxCount = 480;
constexpr double kMaxAmount = 99999999999.0;

// A missing or null field reads as empty. Any other non-string value, or text longer than limit
// bytes, throws with the field's key.
std::string textField(const json::object& form, std::string_view key, size_t limit) {
  const json::value* v = json::field(form, key);
  if (!v || v->is_null()) return "";
  if (!v->is_string()) throw UserError("Valor inválido.", std::string(key));
  std::string text(v->as_string());
  if (text.size() > limit) throw UserError("Texto longo demais.", std::string(key));
  return text;
}

// A missing or null field returns 0 even when low is 1; readPurchaseForm then lifts a zero count
// back to 1.
double numberField(const json::object& form, std::string_view key, double low, double high, const char* message) {
  const json::value* v = json::field(form, key);
  if (!v || v->is_null()) return 0;
  if (!json::isNumber(*v)) throw UserError(message, std::string(key));
  double x = json::toNumber(*v);
  if (!std::isfinite(x) || x < low || x > high) throw UserError(message, std::string(key));
  return x;
}

std::string dateField(const json::object& form, std::string_view key) {
  // A limit of 10 fits YYYY-MM-DD; an empty date is still allowed.
  std::string text = textField(form, key, 10);
  if (!text.empty() && !isDateText(text)) throw UserError("Informe uma data válida.", std::string(key));
  return text;
}

std::string trimmed(std::string_view s) {
  // Trims spaces, tabs and line breaks at both ends; an all-blank string gives empty.
  size_t a = s.find_first_not_of(" \t\n\r"), b = s.find_last_not_of(" \t\n\r");
  return a == std::string_view::npos ? "" : std::string(s.substr(a, b - a + 1));
}

// The first due date the form means: derived from the next due date in "running" mode.
std::string firstDueOf(const PurchaseFormValues& f) {
  // With 3 installments paid, the first due date is nextDue moved back 3 months; an empty nextDue
  // gives no date.
  if (f.running) return f.nextDue.empty() ? "" : addMonthsToDate(f.nextDue, -f.paidCount);
  return f.firstDue;
}

// A plan read by due date with this first due date, for the dates the form shows.
json::object draftPlan(const PurchaseFormValues& f, const std::string& firstDue) {
  // billing is fixed to due, so the preview places installments on invoice due dates, as a saved
  // running plan does.
  json::object p{{"id", "draft"},        {"count", f.count}, {"total", f.total},
                 {"firstDue", firstDue}, {"billing", "due"}, {"method", f.method.empty() ? "credito" : f.method}};
  if (!f.institutionId.empty()) p["institutionId"] = f.institutionId;
  return p;
}

const json::object* cardOfForm(PlanBook& book, const PurchaseFormValues& f) {
  // Same rule as PlanBook::cardOf, applied to the form's values instead of a stored record.
  const json::object* inst = book.institution(f.institutionId);
  if (!inst || json::getText(*inst, "kind") != "card") return nullptr;
  return f.method.empty() || f.method == "credito" ? inst : nullptr;
}

// Installments whose nominal dates are before today: the catch-up a new plan offers to mark paid.
int pastDue(const PurchaseFormValues& f, const std::string& today) {
  // Counts from installment 0 while its nominal date is before today, stopping at count; an empty
  // firstDue offers no catch-up.
  if (f.firstDue.empty()) return 0;
  int n = 0;
  while (n < f.count && addMonthsToDate(f.firstDue, n) < today) ++n;
  return n;
}

double installmentOf(const PurchaseFormValues& f) {
  if (f.interest) return roundCents(f.installment);
  // Without interest, the total in cents is split evenly and floored: 100.00 over 3 gives
  // floor(10000/3) = 3333 cents, 33.33. A zero count gives 0.
  return f.count > 0 ? std::floor(std::round(f.total * 100) / f.count) / 100 : 0;
}

double totalOf(const PurchaseFormValues& f) {
  // With interest, the total follows the installment: 33.50 × 3 gives 100.50.
  return f.interest ? roundCents(f.installment * f.count) : roundCents(f.total);
}

void setOrDrop(json::object& record, std::string_view key, const std::string& value) {
  // Empty values remove the key instead of storing an empty string.
  if (value.empty()) json::removeMember(record, key);
  else record[key] = value;
}

}  // namespace

PurchaseFormValues readPurchaseForm(const json::object& form) {
  PurchaseFormValues f;
  std::string id = textField(form, "id", 200);
  if (!id.empty()) f.id = id;
  std::string mode = textField(form, "mode", 20);
  // Empty mode counts as new; any other value besides new and running throws.
  if (!mode.empty() && mode != "new" && mode != "running") throw UserError("Modo inválido.", "mode");
  f.running = mode == "running";
  f.name = trimmed(textField(form, "name", 200));
  f.method = textField(form, "method", 40);
  f.institutionId = textField(form, "institutionId", 200);
  f.payer = trimmed(textField(form, "payer", 120));
  // The range check runs before rounding, so 0.6 is rejected while 2.6 becomes 3.
  f.count = static_cast<int>(std::lround(numberField(form, "count", 1, kMaxCount, "Informe de 1 a 480 parcelas.")));
  f.firstDue = dateField(form, "firstDue");
  f.nextDue = dateField(form, "nextDue");
  f.paidCount = static_cast<int>(
      std::lround(numberField(form, "paidCount", 0, kMaxCount, "Informe quantas parcelas já pagou (de 0 a 479).")));
  f.interest = json::isTrue(form, "interest");
  f.installment = numberField(form, "installment", 0, kMaxAmount, "Valor fora do limite.");
  f.total = numberField(form, "total", 0, kMaxAmount, "Valor fora do limite.");
  f.categoryId = textField(form, "categoryId", 200);
  f.kind = textField(form, "kind", 40);
  f.icon = textField(form, "icon", 40);
  f.color = textField(form, "color", 40);
  f.note = textField(form, "note", 2000);
  const json::value* catchUp = json::field(form, "catchUp");
  // Only an explicit false turns catch-up off; a missing or non-boolean value counts as true.
  f.catchUp = !catchUp || !catchUp->is_bool() || catchUp->as_bool();
  if (f.count < 1) f.count = 1;
  return f;
}

json::object purchaseFormOf(const json::object* stored, const std::string& today) {
  // A new purchase defaults to its first due date one month after today. A stored record always
  // opens in new mode with paidCount 0, and interest is on only when installmentAmount is a
  // positive number, which then fills the installment field.
  if (!stored)
    return json::object{{"mode", "new"},
                        {"name", ""},
                        {"method", "credito"},
                        {"institutionId", ""},
                        {"payer", ""},
                        {"count", 1},
                        {"firstDue", addMonthsToDate(today, 1)},
                        {"paidCount", 0},
                        {"nextDue", today},
                        {"interest", false},
                        {"installment", 0},
                        {"total", 0},
                        {"categoryId", ""},
                        {"kind", ""},
                        {"icon", ""},
                        {"color", ""},
                        {"note", ""},
                        {"catchUp", true}};
  const json::object& p = *stored;
  bool interest =
      json::isNumber(json::field(p, "installmentAmount") ? *json::field(p, "installmentAmount") : json::value()) &&
      json::getNumber(p, "installmentAmount") > 0;
  return json::object{{"id", json::getString(p, "id")},
                      {"mode", "new"},
                      {"name", json::getString(p, "name")},
                      {"method", json::getString(p, "method")},
                      {"institutionId", json::getString(p, "institutionId")},
                      {"payer", json::getString(p, "payer")},
                      {"count", installmentCount(p)},
                      {"firstDue", json::getString(p, "firstDue")},
                      {"paidCount", 0},
                      {"nextDue", today},
                      {"interest", interest},
                      {"installment", interest ? json::getNumber(p, "installmentAmount") : 0},
                      {"total", json::getNumber(p, "total")},
                      {"categoryId", json::getString(p, "categoryId")},
                      {"kind", json::getString(p, "kind")},
                      {"icon", json::getString(p, "icon")},
                      {"color", json::getString(p, "color")},
                      {"note", json::getString(p, "note")},
                      {"catchUp", true}};
}

// Display-only facts; the record is not changed here.
json::value purchaseFormFacts(PlanBook& book, const json::object* stored, const PurchaseFormValues& f) {
  const std::string& today = book.today();
  json::object out;
  out["title"] = stored ? "Editar: " + json::getString(*stored, "name") : std::string("Compra parcelada");
  out["countHint"] = f.count == 1 ? json::value("Quantas vezes no total. Ex.: 10 para 10×.") : json::value(nullptr);
  const json::object* card = cardOfForm(book, f);
  out["firstDueHint"] = card ? "Vencimento da fatura do " + json::getString(*card, "name") +
                                   " em que cai a 1ª parcela. As parcelas entram juntas na fatura."
                             : std::string("Pode ser uma data passada.");
  // cardFirstDue is the due date of the invoice a charge made today would join, or null without a
  // card or when no date comes back.
  std::optional<std::string> cardDue = card ? invoiceDueForDate(json::value(*card), today) : std::nullopt;
  out["cardFirstDue"] = cardDue ? json::value(*cardDue) : json::value(nullptr);
  out["runningNote"] = "Para cadastrar uma compra antiga: diga quantas parcelas já pagou e quando vence a próxima.";
  // The current installment is paidCount + 1, capped at count: 3 paid of 10 reads "4 of 10".
  out["runningHint"] = "Você está na parcela " + std::to_string(std::min(f.paidCount + 1, f.count)) + " de " +
                       std::to_string(f.count) + ".";
  std::string first = firstDueOf(f);
  if (f.running && !first.empty()) {
    json::object draft = draftPlan(f, first);
    // The last date comes from the draft plan through the book, so it follows the card's invoices
    // when the form names a card.
    out["derivedHint"] = "1ª parcela calculada: " + formatDate(first) +
                         " · última: " + formatDate(installmentDueDate(draft, f.count - 1, book));
  } else {
    out["derivedHint"] = nullptr;
  }
  // Catch-up is offered only for a new purchase in new mode.
  int late = !stored && !f.running ? pastDue(f, today) : 0;
  out["catchUp"] = late == 0
                       ? json::value(nullptr)
                       : json::object{{"count", late},
                                      {"label", late == 1 ? std::string("Marcar como paga a parcela que já venceu")
                                                          : "Marcar como pagas as " + std::to_string(late) +
                                                                " parcelas que já venceram"}};
  out["summary"] = json::object{{"count", f.count}, {"installment", installmentOf(f)}, {"total", totalOf(f)}};
  return out;
}

PurchaseSaved savePurchaseForm(PlanBook& book, const json::object* stored, const PurchaseFormValues& f,
                               const std::string& newId) {
  const std::string& today = book.today();
  // Running mode applies only to new purchases; when editing, the flag is ignored and f.firstDue
  // is used.
  bool running = f.running && !stored;
  if (f.name.empty()) throw UserError("Informe o que foi comprado", "name");
  if (f.interest && f.installment <= 0) throw UserError("Informe o valor de cada parcela", "installment");
  if (!f.interest && f.total <= 0) throw UserError("Informe o valor total da compra", "total");
  if (running && f.paidCount >= f.count) throw UserError("Precisa faltar pelo menos 1 parcela", "paidCount");
  std::string first = running ? firstDueOf(f) : f.firstDue;
  if (first.empty())
    throw UserError(running ? "Informe o vencimento da próxima parcela." : "Informe o vencimento da 1ª parcela.",
                    running ? "nextDue" : "firstDue");

  // Edits start from a copy of the stored record, so fields the form does not cover are kept.
  json::object p = stored ? *stored : json::object{{"id", newId}};
  std::string oldFirst = stored ? json::getString(*stored, "firstDue") : "";
  bool firstChanged = !stored || oldFirst != first;
  p["name"] = f.name;
  p["count"] = f.count;
  p["firstDue"] = first;
  // The day every installment falls on: kept while the first due date stands, else the new date's.
  if (running) p["dueDay"] = dayOf(f.nextDue);
  else if (firstChanged || !json::field(p, "dueDay")) p["dueDay"] = dayOf(first);
  if (f.interest) {
    // Interest plans store the rounded installment and derive the total; other plans drop
    // installmentAmount and store the total.
    p["installmentAmount"] = roundCents(f.installment);
    p["total"] = roundCents(f.installment * f.count);
  } else {
    json::removeMember(p, "installmentAmount");
    p["total"] = roundCents(f.total);
  }
  // billing is reset to due for new records, running saves and a moved first due date; otherwise
  // an edit keeps the stored billing, which may be absent.
  if (!stored || running || firstChanged) p["billing"] = "due";
  p["method"] = f.method.empty() ? "credito" : f.method;
  setOrDrop(p, "institutionId", f.institutionId);
  // payer is kept only for method terceiro; any other method drops it.
  setOrDrop(p, "payer", p["method"].as_string() == "terceiro" ? f.payer : "");
  setOrDrop(p, "categoryId", f.categoryId);
  setOrDrop(p, "kind", f.kind);
  setOrDrop(p, "icon", f.icon);
  setOrDrop(p, "color", f.color);
  setOrDrop(p, "note", f.note);

  // Paid marks: the installments already paid in "running" mode, the catch-up of a new plan, or the
  // stored marks that still name an installment; their dates go with them.
  json::array paid;
  json::object paidAt;
  if (running) {
    // Running mode marks installments 0 to paidCount−1 as paid and starts with an empty paidAt.
    for (int i = 0; i < f.paidCount; ++i) paid.push_back(i);
  } else if (!stored) {
    if (f.catchUp)
      for (int i = 0; i < pastDue(f, today); ++i) paid.push_back(i);
  } else {
    std::set<long> kept;
    for (const json::value& v : json::getArray(*stored, "paid"))
      if (json::isNumber(v)) {
        double x = json::toNumber(v);
        // The set drops duplicates and orders the marks. Fractional and negative marks are
        // dropped, and so are marks at or past the new count: with count shrunk to 10, mark 10
        // goes.
        if (x >= 0 && x < f.count && x == std::floor(x)) kept.insert(static_cast<long>(x));
      }
    for (long i : kept) paid.push_back(i);
    for (const auto& kv : json::getObject(*stored, "paidAt")) {
      char* end = nullptr;
      std::string key(kv.key());
      long i = std::strtol(key.c_str(), &end, 10);
      // The whole key must parse as an index in range, so "3" is kept while "3a" or an empty key
      // is not.
      if (!key.empty() && *end == '\0' && i >= 0 && i < f.count) paidAt[kv.key()] = kv.value();
    }
  }
  p["paid"] = std::move(paid);
  p["paidAt"] = std::move(paidAt);

  PurchaseSaved out;
  // A new record's toast shows the first installment's value as installmentValue computes it for
  // the saved record.
  double firstValue = installmentValue(p, 0);
  if (stored) {
    out.toastText = "Compra atualizada.";
    out.toastParts = json::array{json::object{{"t", out.toastText}}};
  } else {
    std::string head = "Compra cadastrada: " + f.name + " · " + std::to_string(f.count) + "× de ";
    out.toastText = head + formatMoney(firstValue) + ".";
    // toastParts carries the same message as toastText, split into text pieces (t) and one money
    // piece (m).
    out.toastParts = json::array{json::object{{"t", head}}, json::object{{"m", firstValue}}, json::object{{"t", "."}}};
  }
  out.record = std::move(p);
  return out;
}

}  // namespace lorva
