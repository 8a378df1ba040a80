/*
 * Writes a Payable to JSON and reads one back, plus two small helpers payables share. toJson
 * writes fields in declaration order: it leaves out absent optionals, writes "auto" only for
 * non-bill sources and writes card fields only for card invoices. payableFromJson reads the same
 * shape tolerantly, defaulting missing or wrongly typed fields and reading nested items the same
 * way. effectiveAmount gives the figure that envelope sums count.
 */
#include "engine/plan/payable.h"

#include <algorithm>
#include <cmath>

namespace lorva {
namespace {

std::optional<std::string> optText(const json::value& v, std::string_view key) {
  // A missing or non-text field gives nothing rather than an empty string.
  if (!json::hasText(v, key)) return std::nullopt;
  return json::getString(v, key);
}

}  // namespace

json::value toJson(const Payable& p) {
  json::object o;
  o["key"] = p.key;
  o["source"] = p.source;
  o["refId"] = p.refId;
  if (p.index) o["index"] = *p.index;
  o["name"] = p.name;
  o["amount"] = p.amount;
  o["dueDate"] = p.dueDate;
  if (p.chargeDate) o["chargeDate"] = *p.chargeDate;
  if (p.fromBank) o["fromBank"] = true;
  o["noDue"] = p.noDue;
  // `kind` is always written, as null when absent, unlike the other optionals, which are left out.
  o["kind"] = p.kind ? json::value(*p.kind) : json::value(nullptr);
  o["reminder"] = p.reminder;
  o["envelope"] = p.envelope;
  o["paid"] = p.paid;
  if (p.paidBy) o["paidBy"] = *p.paidBy;
  if (p.settledBy) o["settledBy"] = *p.settledBy;
  o["categoryId"] = p.categoryId;
  o["institutionId"] = p.institutionId;
  o["method"] = p.method;
  o["payer"] = p.payer;
  o["service"] = p.service;
  o["icon"] = p.icon;
  o["color"] = p.color;
  if (p.progress) o["progress"] = *p.progress;
  if (p.cardId) o["cardId"] = *p.cardId;
  // Bills never carry "auto"; installments and card invoices always do.
  if (p.source != "bill") o["auto"] = p.autoPaid;
  if (p.spent) o["spent"] = *p.spent;
  if (p.isCard()) {
    o["items"] = toJson(p.items);
    // A card invoice always has `cardSpend`, 0 when none was set.
    o["cardSpend"] = p.cardSpend.value_or(0);
    if (p.prepaid) o["prepaid"] = *p.prepaid;
    if (p.bankBill) o["bankBill"] = *p.bankBill;
  }
  return o;
}

json::array toJson(const std::vector<Payable>& list) {
  json::array out;
  out.reserve(list.size());
  for (const Payable& p : list) out.push_back(toJson(p));
  return out;
}

void copyLook(const json::value& v, Payable& p) {
  p.categoryId = json::getString(v, "categoryId");
  p.institutionId = json::getString(v, "institutionId");
  p.method = json::getString(v, "method");
  p.payer = json::getString(v, "payer");
  p.service = json::getString(v, "service");
  p.icon = json::getString(v, "icon");
  p.color = json::getString(v, "color");
}

Payable payableFromJson(const json::value& v) {
  Payable p;
  p.key = json::getString(v, "key");
  p.source = json::getString(v, "source");
  p.refId = json::getString(v, "refId");
  // The index is taken only from a finite number; the cast drops any fraction.
  if (const json::value* i = json::field(v, "index"); i && json::isNumber(*i) && std::isfinite(json::toNumber(*i)))
    p.index = static_cast<int>(json::toNumber(*i));
  p.name = json::getString(v, "name");
  p.amount = json::getNumber(v, "amount");
  // A non-finite amount reads as 0, so sums stay finite.
  if (!std::isfinite(p.amount)) p.amount = 0;
  p.dueDate = json::getString(v, "dueDate");
  p.chargeDate = optText(v, "chargeDate");
  p.fromBank = json::isTrue(v, "fromBank");
  p.noDue = json::isTrue(v, "noDue");
  p.kind = optText(v, "kind");
  p.reminder = json::isTrue(v, "reminder");
  p.envelope = json::isTrue(v, "envelope");
  p.paid = json::isTrue(v, "paid");
  p.paidBy = optText(v, "paidBy");
  p.settledBy = optText(v, "settledBy");
  copyLook(v, p);
  p.progress = optText(v, "progress");
  p.cardId = optText(v, "cardId");
  p.autoPaid = json::isTrue(v, "auto");
  if (const json::value* s = json::field(v, "spent"); s && json::isNumber(*s)) p.spent = json::toNumber(*s);
  // Items are read for any source, though toJson writes them only for card invoices.
  for (const json::value& item : json::getArray(v, "items")) p.items.push_back(payableFromJson(item));
  if (const json::value* s = json::field(v, "cardSpend"); s && json::isNumber(*s)) p.cardSpend = json::toNumber(*s);
  if (const json::value* s = json::field(v, "prepaid"); s && json::isNumber(*s)) p.prepaid = json::toNumber(*s);
  // `bankBill` is kept only when it is an object; any other value is left out.
  if (const json::value* b = json::field(v, "bankBill"); b && b->is_object()) p.bankBill = *b;
  return p;
}

double effectiveAmount(const Payable& p) {
  // With amount 100 and 130 spent it counts 130; with nothing spent it counts 100.
  if (p.envelope) return std::max(p.amount, p.spent.value_or(0));
  return p.amount;
}

}  // namespace lorva
