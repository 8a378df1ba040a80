// Payments of card invoices found among account debits: a debit that pays a card invoice must not count
// as spending, because the card's purchases already do. The scan recognises them by their text (linked
// to the person's invoice bill they pay, partial payments included), by the exact figure of an invoice
// the bank reported for a connected card, and as a pair or triple of debits that add up to what the bank
// says was paid. Subscriptions are never taken for invoice payments, nor are transfers between the
// person's own accounts. Pure over the document given (the scan); the apply step edits through an
// EditLog. Not thread-safe: one thread, one document.
#pragma once

#include <string>
#include <vector>

#include "engine/capture/edit_log.h"
#include "engine/core/json.h"
#include "engine/plan/payable.h"
#include "engine/reconcile/pass_transactions.h"
#include "engine/reconcile/reconcile_scope.h"

namespace lorva {

struct CardPaymentLink {
  std::string txId;
  Payable invoice;  // a card-invoice payable (category "c-fatura")
};

struct CardPaymentScan {
  std::vector<std::string> marks;      // transactions to flag `cardPayment` (not flagged yet)
  std::vector<CardPaymentLink> links;  // in the order they were decided: each counts the ones before
};

// What the scan finds in `document` (its transactions, bills and connected cards) for the day and
// look-back window of `scope`. A second scan over the applied result finds nothing new.
CardPaymentScan cardPaymentScan(const json::value& document, const ReconcileScope& scope);
// The same over a pass's reading of the document's transactions (brought up to date with `sync` first).
CardPaymentScan cardPaymentScan(const json::value& document, PassTransactions& txs, const ReconcileScope& scope);

// Flags the marked transactions `cardPayment` and links each link's transaction to its invoice
// (partial payments below 85 % leave the invoice unpaid; the amount is written into the month unless
// the invoice is a reminder or the payment partial). Returns how many transactions became card payments.
int applyCardPayments(EditLog& log, const CardPaymentScan& scan);

}  // namespace lorva
