// Loan money passed on: a loan or personal credit lands in an account and leaves it again the same day
// or the next for the same amount (lent to someone, or a bill of someone else). Neither is the
// person's income or spending: both get `loan` and a shared `loanPair`. Money drawn from a card's credit
// line counts only when the card shows the charge for it. Refused transactions (`notLoan`) and anything
// already neutral or linked are left alone. Store thread (through the EditLog); the readers are pure.
#pragma once

#include "engine/capture/edit_log.h"
#include "engine/core/json.h"
#include "engine/reconcile/pass_transactions.h"

namespace lorva {

// An income reading as a loan or personal credit ("ccb", "empréstimo", "crédito pessoal", "dinheiro
// extra"), not as money received from someone, a refund or an installment payment.
bool isLoanCreditText(const json::object& tx);
// An income reading as money drawn on a card's credit line ("saque no crédito", "pix no crédito" …),
// not as money received from someone or a refund.
bool isCreditLineText(const json::object& tx);

// Pairs each loan income with the expense that passed it on; returns the number of pairs made.
int pairLoans(EditLog& log, PassTransactions& txs);

}  // namespace lorva
