// The fields of a document's transactions that the plan reads, taken out of each record once. A large
// household has tens of thousands of transactions and every month figure scans them; looking each field
// up in each record again on every scan cost more than all the arithmetic. Views point into the
// document, which must outlive the index and stay unchanged. Immutable once built; safe to read from
// any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

// The flags a transaction may carry.
enum class TxFlag : std::uint8_t { transfer, reversal, loan, cardPayment, reserve, gone, pending };

struct TxFacts {
  const json::object* record = nullptr;
  // Texts as json::getText reads them ("" when absent or not a text).
  std::string_view id, date, type, institutionId, categoryId, settles, receives, description;
  double amount = 0;         // as json::getNumber reads it (0 when absent or not a finite number)
  std::uint32_t dayKey = 0;  // YYYYMMDD when `date` is a valid date text, else 0

  // JavaScript truthiness of the flag (isFlagSet).
  bool has(TxFlag f) const { return truthy_ & bit(f); }
  // The flag is exactly true (json::isTrue).
  bool isTrue(TxFlag f) const { return exactlyTrue_ & bit(f); }
  // The flag is a non-empty text (json::hasText).
  bool isText(TxFlag f) const { return text_ & bit(f); }
  std::string_view month() const { return date.substr(0, 7); }
  // `type` is "expense" / "income" (kept beside the text: most scans ask only this).
  bool isExpense() const { return kind_ == 1; }
  bool isIncome() const { return kind_ == 2; }

 private:
  friend class TransactionIndex;
  static std::uint8_t bit(TxFlag f) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(f)); }
  std::uint8_t truthy_ = 0, exactlyTrue_ = 0, text_ = 0, kind_ = 0;
};

// YYYYMMDD for a valid date text ("YYYY-MM-DD"), else 0: compares as the texts do.
std::uint32_t dateKey(std::string_view date);

// A quick hash for the short ids the index keys by.
struct ShortTextHash {
  std::size_t operator()(std::string_view text) const;
};

// isNeutral, isFuturePending on the extracted facts (same rules as counting.h).
bool isNeutral(const TxFacts& tx);
bool isFuturePending(const TxFacts& tx, std::string_view today);

class TransactionIndex {
 public:
  using List = std::vector<const TxFacts*>;

  // Every object of the document's `transactions`, in list order.
  explicit TransactionIndex(const json::value& document);
  explicit TransactionIndex(json::value&& document) = delete;  // the views would outlive a temporary
  // The base index with some transactions counted now (no longer `pending`) and some left out. Only
  // the months and institutions those touch get lists of their own; the rest are the base's, which
  // must outlive this index.
  TransactionIndex(const TransactionIndex& base, const std::unordered_set<const json::object*>& countedNow,
                   const std::unordered_set<const json::object*>& leftOut);
  TransactionIndex(const TransactionIndex&) = delete;
  TransactionIndex& operator=(const TransactionIndex&) = delete;

  const List& all() const { return all_; }
  // How many elements of the document's `transactions` are no sound transaction (not an object, or no
  // real date: recordProblem's rule for transactions), counted in the same pass. 0 for a variant.
  std::size_t unreadable() const { return unreadable_; }
  // The transactions of an institution (by `institutionId`), in list order.
  const List& ofInstitution(std::string_view id) const;
  // The transactions whose date text starts with the month, in list order.
  const List& inMonth(std::string_view month) const;
  // Whether this is a variant whose list for the institution differs from the document's.
  bool changes(std::string_view institutionId) const;

 private:
  void add(const TxFacts* tx);
  const List& inMonthKey(std::uint32_t key) const;

  const TransactionIndex* base_ = nullptr;
  std::vector<TxFacts> own_;  // facts this index made (all of them, or a variant's changed ones)
  List all_;
  std::size_t unreadable_ = 0;
  std::unordered_map<std::uint32_t, List> byMonth_;  // by YYYYMM; a variant's holds only what it changed
  std::unordered_map<std::string_view, List, ShortTextHash> byInstitution_;  // likewise
};

// The list's transactions that have a valid date, ascending by date (stable).
TransactionIndex::List datedByDate(const TransactionIndex::List& transactions);

}  // namespace lorva
