// What saving the bill editor writes: the earlier months it may mark paid, the one-month charges merged
// with what changed elsewhere meanwhile, a moved one-month bill's paid mark and the payments that settle
// it, and the history. The caller stores the bill and the relinked transactions as one change. Pure;
// safe from any thread. Throws UserError (with the field at fault) for a bill it cannot save.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/capture/bill_history.h"
#include "engine/core/json.h"

namespace lorva {

// The earlier months saving may mark paid. Months run from the start to: the start (one-month bill),
// the end when it is before the current month, else the current month (at most 240); a month counts when
// its due date (the due day, or the month's last day without one) is before today. New bill: all of them
// (one-month) or those before the current month (monthly). Existing bill: those before the stored start
// when the start moved earlier; else none.
std::vector<std::string> monthsToMarkPaid(const json::value& working, const json::value* stored,
                                          std::string_view today);
// The switch's default: on, except for a one-month bill whose month is the current month or later.
bool markPaidByDefault(const json::value& working, std::string_view today);

struct BillEdit {
  json::value working;                // the editor's copy
  json::value initial;                // the copy at opening
  std::optional<json::value> stored;  // the bill as the document holds it now; none for a new bill
  double amountAtOpening = 0;
  bool amountEdited = false;
  PriceChange change = PriceChange::Reajuste;
  std::string changeFrom;        // month a "Reajuste" applies from
  std::optional<bool> markPaid;  // the person's choice; none: the default
};

struct BillSaved {
  json::object bill;
  // A one-month bill that moved: the payable keys of the old month and their new keys.
  std::vector<std::pair<std::string, std::string>> relink;
};

// The record to store and the links to move. `today` is "YYYY-MM-DD".
BillSaved billToSave(const BillEdit& edit, std::string_view today);

// Moves `settles` of the transactions that name an old key to its new key; returns how many changed.
int relinkSettles(json::array& transactions, const std::vector<std::pair<std::string, std::string>>& relink);

}  // namespace lorva
