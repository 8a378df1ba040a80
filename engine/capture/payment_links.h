// Tying a transaction to what it pays or receives, by hand: link and unlink a payable (a bill month or
// an installment), keep a bill month's value and paid mark in step with the payments linked to it, link
// and unlink a registered income's month, and take a transaction out with every link it held undone.
// Each function edits the document through an EditLog, so the caller's one store change keeps every
// record it touched for undo. Store thread only (through the EditLog); the reads are pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/capture/edit_log.h"
#include "engine/core/json.h"
#include "engine/plan/payable.h"

namespace lorva {

// Share of an invoice that makes it paid.
inline constexpr double kInvoicePaidShare = 0.85;

// Whether the payable is a card-invoice bill (category "c-fatura").
bool isInvoicePayable(const Payable& p);
// The sum of the amounts of the transactions settling `key`, leaving out `exceptTxId`, to the cent.
double linkedTotal(const json::object& doc, std::string_view key, std::string_view exceptTxId = {});
// An invoice bill payable whose linked payments (other than `exceptTxId`) still sum to less than 85% of
// its invoice value: another partial payment may link to it.
bool faturaLinkable(const json::object& doc, const Payable& p, std::string_view exceptTxId);

// Links the transaction to the payable: marks the bill month or the installment paid (unless the
// payments are still partial), writes the real amount into the bill's month when it differs, and sets
// the transaction's `settles`, `settlesPaid`, `settlesAmount` (the key leaves `notSettles`). Nothing
// happens when the transaction is not there. `writeAmount` decides the amount flag of a payment that is
// not an invoice's (default: the amounts differ by more than max(R$ 0,05, 1%) and the month has no value
// of its own). A bill paid several times a month (`times` > 1) never gets its value written.
void linkPayment(EditLog& log, std::string_view txId, const Payable& p, std::optional<bool> writeAmount = std::nullopt);
// Undoes what the transaction's link did to its payable (paid mark, month value, the paid mark handed
// to another payment); the transaction itself is unchanged.
void unlinkedState(EditLog& log, const json::object& tx);
// unlinkedState, then the transaction loses `settles`, `settlesPaid`, `settlesAmount` and keeps the old
// key in `notSettles` (no automatic pass links it there again).
void unlinkPayment(EditLog& log, std::string_view txId);
// After a linked transaction's amount changed: the bill month's value and paid mark follow the new
// total of its payments (a bill paid several times a month keeps its value).
void refreshLinkedAmount(EditLog& log, std::string_view txId);

// The month (−1, 0, +1 around the date) in which the income is active and pays closest to the date;
// nothing when it is active in none of them.
std::optional<std::string> incomeMonthFor(const json::object& doc, const json::object& income, std::string_view date);
// Brings the income's month in step with its linked deposits: received mark, the month's real net when
// the deposits reach 70% of the planned net. A net the person typed is never changed.
void refreshIncomeMonth(EditLog& log, std::string_view incomeId, std::string_view month);
// The same with the month's deposits given: the income transactions receiving it, not neutral, in list
// order (a caller that already holds them spares a walk over every transaction).
void refreshIncomeMonth(EditLog& log, std::string_view incomeId, std::string_view month,
                        const std::vector<const json::object*>& linked);
// Sets `receives` (the month given, else incomeMonthFor), clears `notReceives`, refreshes the income
// month and the one it was linked to before.
void linkIncome(EditLog& log, std::string_view txId, std::string_view incomeId, std::optional<std::string> month);
// Clears `receives`, sets `notReceives`, refreshes the old income month.
void unlinkIncome(EditLog& log, std::string_view txId);

// Removes the transaction with its links undone: the payable's state, the transfer and reversal
// partners' pair ids, the income month; with `dismiss`, an `externalId` joins `dismissedExternal` so a
// bank import does not bring it back. False when it is not there.
bool withoutTransaction(EditLog& log, std::string_view txId, bool dismiss = true);

}  // namespace lorva
