// Installment purchases the statement shows that the plan does not hold yet: expenses whose text carries
// an installment tag ("LOJA X 03/10"), grouped into one purchase per name, card or account, number of
// installments and first charge month. "Revisar extrato" offers each group still running to be added to
// the purchases (its installments seen become paid) or ignored. Pure over the document given; it holds
// no views into it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

struct StatementPurchase {
  // Folded base name (letters and digits only), institution id, count and first charge month, joined
  // by "|": what identifies the group between a listing and the answer to it.
  std::string key;
  std::string name;           // statementPurchaseName of the base name
  std::string institutionId;  // may be empty
  int count = 0;
  int current = 0;          // the latest installment seen (1-based)
  double amount = 0;        // that installment's amount
  std::string firstCharge;  // the date installment 1 was (or would have been) charged
  std::string categoryId;   // the latest installment's
  // One transaction per installment seen: (0-based index, transaction id), by index.
  std::vector<std::pair<int, std::string>> seen;
};

// The groups still running (current < count), largest installment amount first (ties in the order their
// first transaction stands). A candidate is an expense with an id and a valid date that is not neutral,
// not `notInstallment`, not tied by a live `settles` link, and whose description carries a tag: read
// loosely on a card, on anything else only a tag with "(" or "parc" (a date such as 10/12 is no tag).
// Texts that are nothing but the tag are left out (a purchase needs a name). `today` is "YYYY-MM-DD".
std::vector<StatementPurchase> statementPurchases(const json::value& document, std::string_view today);

}  // namespace lorva
