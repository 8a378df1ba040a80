// The transactions as one reconciliation pass reads them: each record's members are read once into
// plain fields, and its description is folded once, on first use, for all the steps. Walking tens of
// thousands of records member by member in every step cost more than the rules themselves.
// The texts are views into the document's records: a record edited through the EditLog must be read
// again (refresh, or sync with the log) before its entry is used, so that a step sees what the steps
// before it wrote. The pass adds and removes no transaction; should the list change length or order,
// sync reads it all again. Not thread-safe: one pass, on the store thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/capture/edit_log.h"
#include "engine/core/json.h"
#include "engine/reconcile/reconcile_scope.h"

namespace lorva {

// The flags a pass asks of a transaction: the neutral ones and pending are read with the truthiness
// of isFlagSet, the refusals (`not…`), settlesPaid and settlesAmount only when exactly true (json::isTrue).
enum class PassFlag : std::uint8_t {
  transfer,
  reversal,
  loan,
  cardPayment,
  reserve,
  gone,
  pending,
  notReversal,
  notReserve,
  notTransfer,
  notReceives,
  notLoan,
  notCardPayment,
  settlesPaid,
  settlesAmount,
};

// Every step walks all the entries: what the steps filter on comes first.
struct PassTx {
  const json::object* record = nullptr;  // nullptr for an element of the list that is not an object
  double amount = 0;                     // as json::getNumber reads it

 private:
  friend class PassTransactions;
  static constexpr std::uint32_t bit(PassFlag f) { return 1u << static_cast<unsigned>(f); }
  std::uint32_t flags_ = 0;
  std::uint8_t kind_ = 0;  // 1 expense, 2 income

 public:
  bool datedOk = false;  // `date` is a real date text (isDateText)
  // The scope's answers for `institution` (institutionExists, isCard).
  bool knownInstitution = false, onCard = false;
  // Texts as json::getText reads them ("" when absent or not a text).
  std::string_view id, settles, receives, date, institution, category, reversal, description;
  const json::value* value = nullptr;       // the element of the list that holds the record
  const json::array* notSettles = nullptr;  // the refused payables, when a list

  bool is(PassFlag f) const { return flags_ & bit(f); }
  // The record's `type` is "expense" / "income".
  bool isExpense() const { return kind_ == 1; }
  bool isIncome() const { return kind_ == 2; }
  // A transfer, reversal, loan, card payment, reserve or gone transaction (isNeutral).
  bool neutral() const {
    return flags_ & (bit(PassFlag::transfer) | bit(PassFlag::reversal) | bit(PassFlag::loan) |
                     bit(PassFlag::cardPayment) | bit(PassFlag::reserve) | bit(PassFlag::gone));
  }

 private:
  const std::string* folded_ = nullptr;  // into PassTransactions::foldedTexts_
};

class PassTransactions {
 public:
  // Reads every element of the document's `transactions`, in list order. Both must outlive the reading.
  PassTransactions(const json::object& doc, const ReconcileScope& scope);
  PassTransactions(const PassTransactions&) = delete;
  PassTransactions& operator=(const PassTransactions&) = delete;

  // One entry per element of the list, in list order (non-objects included, with no record).
  std::vector<PassTx>& all() { return txs_; }
  // The folded description (foldedDescription), computed once per distinct text.
  const std::string& folded(PassTx& tx);
  // Reads the entry's record again (after an edit of it).
  void refresh(PassTx& tx);
  // Reads again every transaction the log has noted as edited: call before use when code that does not
  // know the reading may have edited transactions.
  void sync(const EditLog& log);

 private:
  const json::array& list() const;
  void refresh(size_t at);
  void readAll();
  // Fills a fresh entry from the list's element.
  void read(PassTx& tx, const json::value& v);
  const json::object& doc_;
  const ReconcileScope& scope_;
  std::vector<PassTx> txs_;
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  // Statements repeat their texts: each distinct description is folded once.
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> foldedTexts_;
};

}  // namespace lorva
