// Money put into or taken from savings and investments is neither spending nor income: such account
// movements get `reserve`. Store thread (through the EditLog); the reading of a text is pure.
#pragma once

#include "engine/capture/edit_log.h"
#include "engine/reconcile/pass_transactions.h"

namespace lorva {

// Flags the account transactions that read as reserve moves (isReserveText), or are expenses in the categories
// "c-investir" and "c-reserva", with `reserve` = true. Refused (`notReserve`), already neutral, linked
// or card transactions are left alone. Returns how many were flagged.
int flagReserves(EditLog& log, PassTransactions& txs);

}  // namespace lorva
