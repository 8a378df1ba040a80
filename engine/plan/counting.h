// How a transaction counts in the month's totals: the rules that keep a payment or a deposit from being
// counted twice (as spending or extra income and as the payable it pays or the registered income it
// receives) and keep transfers, card payments, reserves and loans out of the totals. Pure; safe from any
// thread. A LiveLinks holds views into its document: keep the document alive and unchanged.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/json.h"
#include "engine/plan/transaction_facts.h"

namespace lorva {

// JavaScript truthiness of a flag field: pair ids (`transfer`, `reversal`, `loanPair`) are texts, the
// role flags true.
bool isFlagSet(const json::value& record, std::string_view name);
// The same of a value: true, a non-empty text, a non-zero number, an object or a list.
bool isTruthy(const json::value& v);

// Whether the transaction carries a neutral flag (`transfer`, `reversal`, `loan`, `cardPayment`,
// `reserve`, `gone`): it is then neither spending nor income.
bool isNeutral(const json::value& transaction);

// A scheduled transaction (`pending`) dated after today: it does not count yet.
bool isFuturePending(const json::value& transaction, std::string_view today);

// Whether an income-month key "inc:{incomeId}:{month}" names an income of the document that is active
// in that month. Any other key is dead.
bool isLiveIncomeLink(const json::value& document, std::string_view key);

// The test of link keys (`isLiveLink`): a key is live when it names something that exists —
// "bill:{id}:{YYYY-MM}[#n]" a bill whose active range (start to end; to start for "once") holds the
// month, with n from 2 to the bill's `times`; "inst:{id}:{i}" a purchase with 0 ≤ i < count;
// "inc:{id}:{YYYY-MM}" an income active in the month. Anything else is dead.
class LiveLinks {
 public:
  explicit LiveLinks(const json::value& document);
  explicit LiveLinks(json::value&& document) = delete;  // the views would outlive a temporary
  bool operator()(std::string_view key) const;

 private:
  std::unordered_map<std::string_view, const json::object*> bills_, purchases_, incomes_;
};

// One key against a document (builds the index each time: prefer LiveLinks for many keys).
bool isLiveLink(const json::value& document, std::string_view key);

// countsAsExpense: an expense, not neutral, not a future pending one, whose `settles` is not a live
// link (the payable it pays is counted instead).
bool countsAsExpense(const json::value& transaction, const LiveLinks& live, std::string_view today);
// countsAsIncome with a prepared test of keys.
bool countsAsIncome(const json::value& transaction, const LiveLinks& live, std::string_view today);
// The same two on a transaction's extracted facts.
bool countsAsExpense(const TxFacts& transaction, const LiveLinks& live, std::string_view today);
bool countsAsIncome(const TxFacts& transaction, const LiveLinks& live, std::string_view today);

// countsAsIncome: an income, not neutral, not a future pending one, whose `receives` is not a live
// income link (the registered income is counted instead).
bool countsAsIncome(const json::value& document, const json::value& transaction, std::string_view today);

// The transactions whose date lies in the month, in document order (pointers into the document).
std::vector<const json::object*> monthTransactions(const json::value& document, std::string_view month);
std::vector<const json::object*> monthTransactions(json::value&& document, std::string_view month) = delete;

}  // namespace lorva
