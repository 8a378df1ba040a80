/*
 * Decides whether a transaction counts as spending or income in the month. Neutral flags and
 * future pending entries are excluded first. Then the link key in `settles` or `receives` is
 * tested, so a payment of an existing bill occurrence, installment or active income is left to
 * that record. LiveLinks indexes bills, purchases and incomes by id once and parses each key
 * against those maps. isLiveIncomeLink makes the same income test for a single key by looking the
 * record up directly.
 */
#include "engine/plan/counting.h"

#include <algorithm>
#include <cmath>

#include "engine/core/dates.h"
#include "engine/core/find_record.h"
#include "engine/core/money.h"
#include "engine/plan/installments.h"

namespace lorva {
namespace {

// JavaScript truthiness of a flag field: pair ids are texts, the other flags true.
bool flagSet(const json::value& record, std::string_view name) {
  const json::value* v = json::field(record, name);
  return v && isTruthy(*v);
}

void indexById(const json::value& document, std::string_view collection,
               std::unordered_map<std::string_view, const json::object*>& out) {
  for (const json::value& v : json::getArray(document, collection)) {
    std::string_view id = json::getText(v, "id");
    // Entries that are not objects or have an empty id are skipped, so such records can never make
    // a key live.
    if (v.is_object() && !id.empty()) out.emplace(id, &v.get_object());  // the first of an id wins
  }
}

// A whole decimal number of at most six digits, or -1.
int smallNumber(std::string_view s) {
  // The six-digit cap keeps n inside int range; a sign, a space or an empty text gives -1.
  if (s.empty() || s.size() > 6) return -1;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// How many times a bill falls in a month: `times` rounded, 1 to 31.
int billTimes(const json::object& bill) {
  double t = json::getNumber(bill, "times", 1);
  // A missing, non-finite or at-most-1 value means once; 2.6 rounds to 3 and 40 is capped at 31.
  if (!std::isfinite(t) || t <= 1) return 1;
  return static_cast<int>(std::min(31.0, mathRound(t)));
}

}  // namespace

bool isFlagSet(const json::value& record, std::string_view name) { return flagSet(record, name); }

bool isTruthy(const json::value& v) {
  if (v.is_bool()) return v.get_bool();
  if (v.is_string()) return !v.get_string().empty();
  if (json::isNumber(v)) {
    double x = json::toNumber(v);
    // x == x rejects NaN, which JavaScript treats as false.
    return x == x && x != 0;
  }
  return v.is_object() || v.is_array();
}

bool isNeutral(const json::value& transaction) {
  for (std::string_view flag : {"transfer", "reversal", "loan", "cardPayment", "reserve", "gone"}) {
    if (flagSet(transaction, flag)) return true;
  }
  return false;
}

bool isFuturePending(const json::value& transaction, std::string_view today) {
  return flagSet(transaction, "pending") && json::getText(transaction, "date") > today;
}

LiveLinks::LiveLinks(const json::value& document) {
  indexById(document, "bills", bills_);
  indexById(document, "purchases", purchases_);
  indexById(document, "incomes", incomes_);
}

bool LiveLinks::operator()(std::string_view key) const {
  // rfind takes the last colon, so the id may contain colons; colon > 5 requires at least one id
  // character after "bill:".
  size_t colon = key.rfind(':');
  if (key.starts_with("bill:") && colon > 5) {
    auto it = bills_.find(key.substr(5, colon - 5));
    if (it == bills_.end()) return false;
    const json::object& bill = *it->second;
    std::string_view occurrence = key.substr(colon + 1);
    // For an occurrence "YYYY-MM#3" the month is the first seven characters and n is 3, valid only
    // when the bill's times is at least 3; a bare month is the first occurrence.
    std::string_view month = occurrence.substr(0, 7);
    if (!isMonthText(month)) return false;
    // The month part is what the range holds; a later occurrence must be one the bill has.
    if (occurrence.size() > 7) {
      if (occurrence[7] != '#') return false;
      int n = smallNumber(occurrence.substr(8));
      if (n < 2 || n > billTimes(bill)) return false;
    }
    std::string_view start = json::getText(bill, "start");
    // A one-off bill is live only in its start month.
    std::string_view end = json::getText(bill, "recurrence") == "once" ? start : json::getText(bill, "end");
    return inMonthRange(month, start, end);
  }
  if (key.starts_with("inst:") && colon > 5) {
    auto it = purchases_.find(key.substr(5, colon - 5));
    int index = smallNumber(key.substr(colon + 1));
    // Indexes are zero-based: a purchase of 3 installments has live indexes 0, 1 and 2 only.
    return it != purchases_.end() && index >= 0 && index < installmentCount(*it->second);
  }
  if (key.starts_with("inc:") && colon > 4) {
    auto it = incomes_.find(key.substr(4, colon - 4));
    std::string_view month = key.substr(colon + 1);
    return it != incomes_.end() && isMonthText(month) &&
           inMonthRange(month, json::getText(*it->second, "start"), json::getText(*it->second, "end"));
  }
  return false;
}

bool isLiveLink(const json::value& document, std::string_view key) { return LiveLinks(document)(key); }

// Each count function tests, in this order, the type, the neutral flags, a future pending date and
// then the link, which needs the key parsed.
bool countsAsExpense(const json::value& transaction, const LiveLinks& live, std::string_view today) {
  return json::getText(transaction, "type") == "expense" && !isNeutral(transaction) &&
         !isFuturePending(transaction, today) && !live(json::getText(transaction, "settles"));
}

bool countsAsIncome(const json::value& transaction, const LiveLinks& live, std::string_view today) {
  return json::getText(transaction, "type") == "income" && !isNeutral(transaction) &&
         !isFuturePending(transaction, today) && !live(json::getText(transaction, "receives"));
}

bool countsAsExpense(const TxFacts& tx, const LiveLinks& live, std::string_view today) {
  return tx.isExpense() && !isNeutral(tx) && !isFuturePending(tx, today) && !live(tx.settles);
}

bool countsAsIncome(const TxFacts& tx, const LiveLinks& live, std::string_view today) {
  return tx.isIncome() && !isNeutral(tx) && !isFuturePending(tx, today) && !live(tx.receives);
}

bool isLiveIncomeLink(const json::value& document, std::string_view key) {
  if (!key.starts_with("inc:")) return false;
  size_t colon = key.rfind(':');
  // Only the prefix's own colon was found; "inc::M" passes here but fails the empty-id check
  // below.
  if (colon <= 3) return false;
  std::string_view id = key.substr(4, colon - 4);
  std::string_view month = key.substr(colon + 1);
  if (id.empty() || !isMonthText(month)) return false;
  // Looks the income up directly instead of building a LiveLinks index, which suits a single key.
  const json::object* income = findRecord(document, "incomes", id);
  return income && inMonthRange(month, json::getText(*income, "start"), json::getText(*income, "end"));
}

bool countsAsIncome(const json::value& document, const json::value& transaction, std::string_view today) {
  return json::getText(transaction, "type") == "income" && !isNeutral(transaction) &&
         !isFuturePending(transaction, today) && !isLiveIncomeLink(document, json::getText(transaction, "receives"));
}

std::vector<const json::object*> monthTransactions(const json::value& document, std::string_view month) {
  std::vector<const json::object*> out;
  for (const json::value& tx : json::getArray(document, "transactions"))
    if (tx.is_object() && json::getText(tx, "date").substr(0, 7) == month) out.push_back(&tx.get_object());
  return out;
}

}  // namespace lorva
