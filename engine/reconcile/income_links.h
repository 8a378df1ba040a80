// Deposits of registered incomes found in the statement: an income transaction of the look-back window
// is linked (`receives`) to the income month it most likely pays (salary words, name words, amount
// against the month's net, distance to the pay day, same bank, 13th salary), so it does not count twice;
// a second deposit that completes a month joins it. The income months touched follow their deposits.
// Store thread (through the EditLog).
#pragma once

#include <string_view>

#include "engine/capture/edit_log.h"
#include "engine/core/json.h"
#include "engine/reconcile/pass_transactions.h"
#include "engine/reconcile/reconcile_scope.h"

namespace lorva {

// Whether the folded text reads as salary (salari, folha, proventos, holerite, pro-labore …).
bool hasSalaryWords(std::string_view folded);
// Whether the folded text names a 13th salary ("decimo terceiro", "13o sal", "adiant 13" …).
bool hasThirteenthWords(std::string_view folded);

// Links the deposits; returns how many were linked.
int linkIncomes(EditLog& log, PassTransactions& txs, const ReconcileScope& scope);

}  // namespace lorva
