// One payable of a month: a bill occurrence, an installment or a card invoice, as the month plan
// computes it (payables are never stored), written for the operations and read back from a caller.
// Pure; safe from any thread on values the caller owns.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

// JSON field order follows this declaration; absent optionals and false card/envelope-only flags are
// left out, as the face expects.
struct Payable {
  std::string key;     // "bill:{id}:{YYYY-MM}[#n]", "inst:{purchaseId}:{index}", "card:{cardId}:{due}"
  std::string source;  // "bill", "installment" or "card"
  std::string refId;
  std::optional<int> index;  // installments
  std::string name;
  double amount = 0;  // rounded to cents
  std::string dueDate;
  std::optional<std::string> chargeDate;  // installments charged on another day than due
  bool fromBank = false;
  bool noDue = false;  // no fixed day; dueDate is then the month's last day
  std::optional<std::string> kind;
  bool reminder = false;  // shown, not counted
  bool envelope = false;
  bool paid = false;
  std::optional<std::string> paidBy;     // "bank" or "reserve"
  std::optional<std::string> settledBy;  // transaction id
  std::string categoryId, institutionId, method, payer, service, icon, color;
  std::optional<std::string> progress;
  std::optional<std::string> cardId;  // installments carried by a card with a cycle
  bool autoPaid = false;              // `auto`: the bank decides the paid state
  std::optional<double> spent;        // envelopes
  // Card invoices only.
  std::vector<Payable> items;
  std::optional<double> cardSpend, prepaid;
  std::optional<json::value> bankBill;  // the bank's invoice record

  bool isCard() const { return source == "card"; }
  bool hasFixedDay() const { return !noDue; }
};

json::value toJson(const Payable& p);
json::array toJson(const std::vector<Payable>& list);
// A payable as toJson writes it, read tolerantly (for payables handed back by a caller).
Payable payableFromJson(const json::value& v);
// Copies the fields a payable shows as they are on its record (bill, purchase or payable): category,
// institution, method, payer, service, icon, color.
void copyLook(const json::value& record, Payable& p);

// An envelope counts the larger of its amount and what was spent; anything else its amount.
double effectiveAmount(const Payable& p);

}  // namespace lorva
