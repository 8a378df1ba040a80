// The review of a statement before it is imported: which rows are already in the data (exact
// duplicates, and movements the bank connection brought), which are the payment of the card invoice
// itself, which category each row is proposed, and the texts that sum it up. Then the transactions the
// ticked rows become. Pure functions of their arguments; safe from any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"
#include "engine/import/statement.h"

namespace lorva {

struct ReviewRow {
  StatementRow row;
  std::string key;         // the row's position in the file, as text
  std::string categoryId;  // proposed (or chosen); empty for none, always empty for an income
  bool include = true;     // ticked
  bool duplicate = false;  // already in the data
  bool payment = false;    // the payment of the card invoice, on the card's own statement
};

struct ImportContext {
  std::string institutionId;  // the account or card the rows belong to; empty for none
  bool cardInvoice = false;   // the file lists purchases as positive values: every type is swapped
};

// The review rows in file order. Rows are matched, each to at most one existing transaction, first
// exactly (same type, description, date, amount within 0.005), then to movements brought by the bank
// connection (`externalId`; same type, amount within 0.005, the chosen institution when one is, at most
// a day apart; nearest first, a different description counting half a day). In a card context (the
// switch, or a card chosen) an income that reads as paying the invoice is the payment itself. An
// expense is proposed the category of the first expense with the same description (case and accents
// ignored) whose category exists, else the first keyword rule's; an income gets none. Rows are ticked
// unless duplicate or payment.
std::vector<ReviewRow> reviewStatement(const std::vector<StatementRow>& rows, const json::value& document,
                                       const ImportContext& context);

// "{n} encontrado|encontrados", " · {k} já lançado (desmarcado)|já lançados (desmarcados)",
// " · 1 pagamento da fatura desmarcado|{k} pagamentos da fatura desmarcados (as compras já contam)".
std::string reviewSummary(const std::vector<ReviewRow>& rows);

// Why lines were left out: "2 linhas ignoradas: 1 de saldo, 1 com data impossível."; nothing when none.
std::optional<std::string> ignoredSummary(const std::array<int, kSkipReasons>& skipped);

// Whether to warn that invoice payments count as spending until linked: the switch is off, the chosen
// institution is a bank or a wallet and some ticked expense reads as paying a card invoice.
bool cardPaymentNotice(const std::vector<ReviewRow>& rows, const json::value& document, const ImportContext& context);

// The transactions the ticked rows become, in file order: a fresh id, date, description, amount, type,
// the category when there is one and the institution when one was chosen; nothing else.
json::array importedTransactions(const std::vector<ReviewRow>& rows, std::string_view institutionId);

}  // namespace lorva
