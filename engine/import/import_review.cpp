/*
 * Turns parsed statement rows into review rows for the user to confirm, then into new
 * transactions. reviewStatement swaps types on card invoices and marks duplicates in two passes.
 * The first pass matches type, date, description and amount exactly; the second matches
 * bank-imported transactions up to a day away. It then marks invoice payments in a card context,
 * proposes categories and sets include. Both duplicate passes share the matched vector, so each
 * stored transaction absorbs at most one row. The remaining functions write the Portuguese
 * summaries and the notice, and build the records for the rows still included.
 */
#include "engine/import/import_review.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/category_rules.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/card_text.h"

namespace lorva {
namespace {

// Amounts less than half a cent apart count as equal, which absorbs floating-point noise between
// parsed and stored values.
constexpr double kSameAmount = 0.005;

// nullptr for an empty id or for an id no institution has; otherwise the pointer refers into the
// document.
const json::object* institutionOf(const json::value& document, std::string_view id) {
  if (id.empty()) return nullptr;
  for (const json::value& inst : json::getArray(document, "institutions"))
    if (inst.is_object() && json::getText(inst, "id") == id) return &inst.get_object();
  return nullptr;
}

// The 0x1F separator between the parts keeps ("ab", "c") apart from ("a", "bc").
std::string exactKey(std::string_view type, std::string_view description, std::string_view date) {
  std::string key;
  key.reserve(type.size() + description.size() + date.size() + 2);
  key.append(type).append(1, '\x1f').append(date).append(1, '\x1f').append(description);
  return key;
}

bool sameAmount(const json::value& tx, double amount) {
  return std::fabs(json::getNumber(tx, "amount") - amount) < kSameAmount;
}

// Only transactions on the statement's days can be exact duplicates: the rest of a long history is
// never indexed.
void markExactDuplicates(std::vector<ReviewRow>& review, const json::array& txs, std::vector<bool>& matched) {
  // Views into the rows' date strings; review is not resized while the set is in use.
  std::unordered_set<std::string_view> days;
  for (const ReviewRow& r : review) days.insert(r.row.date);
  std::unordered_map<std::string, std::vector<size_t>> byKey;
  for (size_t i = 0; i < txs.size(); ++i) {
    std::string_view date = json::getText(txs[i], "date");
    if (days.count(date))
      byKey[exactKey(json::getText(txs[i], "type"), json::getText(txs[i], "description"), date)].push_back(i);
  }
  // Rows are matched in review order, each to the first unmatched stored transaction with the same
  // key and amount. With two identical "Padaria" 10,00 rows on one day and one such stored
  // transaction, only the first row is marked.
  for (ReviewRow& r : review) {
    auto it = byKey.find(exactKey(r.row.type, r.row.description, r.row.date));
    if (it == byKey.end()) continue;
    for (size_t i : it->second)
      if (!matched[i] && sameAmount(txs[i], r.row.amount)) {
        matched[i] = true;
        r.duplicate = true;
        break;
      }
  }
}

void markBankDuplicates(std::vector<ReviewRow>& review, const json::array& txs, std::vector<bool>& matched,
                        std::string_view institutionId) {
  std::unordered_set<std::string_view> rowDays;
  std::vector<std::string> near;  // a day away at most; reserved whole, so views into it stay valid
  near.reserve(3 * review.size());
  std::unordered_set<std::string_view> days;
  // Only rows not yet marked contribute, one per distinct date: that date, the day before and the
  // day after.
  for (const ReviewRow& r : review)
    if (!r.duplicate && rowDays.insert(r.row.date).second)
      for (int shift = -1; shift <= 1; ++shift) days.insert(near.emplace_back(addDays(r.row.date, shift)));
  std::unordered_map<std::string_view, std::vector<size_t>> byDate;
  for (size_t i = 0; i < txs.size(); ++i) {
    // Only unmatched transactions that carry an externalId take part.
    if (matched[i] || !json::hasText(txs[i], "externalId")) continue;
    std::string_view date = json::getText(txs[i], "date");
    // An empty institutionId applies no institution filter.
    if (days.count(date) && (institutionId.empty() || json::getText(txs[i], "institutionId") == institutionId))
      byDate[date].push_back(i);
  }
  if (byDate.empty()) return;
  struct Pair {
    double rank;
    size_t row, tx;
  };
  std::vector<Pair> pairs;
  for (size_t r = 0; r < review.size(); ++r) {
    const StatementRow& row = review[r].row;
    if (review[r].duplicate) continue;
    for (int shift = -1; shift <= 1; ++shift) {
      std::string day = addDays(row.date, shift);
      auto it = byDate.find(day);
      if (it == byDate.end()) continue;
      for (size_t i : it->second)
        if (json::getText(txs[i], "type") == row.type && sameAmount(txs[i], row.amount))
          pairs.push_back(
              {std::abs(shift) + (json::getText(txs[i], "description") == row.description ? 0.0 : 0.5), r, i});
    }
  }
  // Ties are broken by row index, then by transaction index, so the order is total and the pairing
  // does not depend on the sort.
  std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.row != b.row ? a.row < b.row : a.tx < b.tx;
  });
  // Greedy, best pair first: each row and each transaction is used at most once, and the closest
  // pairs claim first.
  for (const Pair& p : pairs) {
    if (review[p.row].duplicate || matched[p.tx]) continue;
    review[p.row].duplicate = true;
    matched[p.tx] = true;
  }
}

// Substring test on the folded description, so case and accents do not matter.
bool readsAsInvoicePayment(std::string_view description) {
  static constexpr std::string_view kPhrases[] = {"pagamento recebido",  "pagamento efetuado",   "pagamento de fatura",
                                                  "pagamento da fatura", "pgto recebido",        "pgto fatura",
                                                  "pagamento fatura",    "credito de pagamento", "pag fatura"};
  std::string folded = foldText(description);
  return std::any_of(std::begin(kPhrases), std::end(kPhrases),
                     [&](std::string_view p) { return folded.find(p) != std::string::npos; });
}

// Proposes categories to the expenses: history first, then the keyword rules; one lookup per distinct
// description.
void proposeCategories(std::vector<ReviewRow>& review, const json::value& document) {
  const json::array& categories = json::getArray(document, "categories");
  std::unordered_set<std::string_view> live;
  // Ids of existing categories; a proposal must name one of them.
  for (const json::value& c : categories) live.insert(json::getText(c, "id"));
  std::vector<std::string> rowFolded(review.size());
  std::unordered_map<std::string, std::string> wanted;  // folded description → proposal
  // Lets ASCII history descriptions whose length matches no wanted text skip folding and lookup.
  std::unordered_set<size_t> lengths;                   // of the folded descriptions
  for (size_t i = 0; i < review.size(); ++i)
    if (review[i].row.type == "expense") {
      rowFolded[i] = foldText(review[i].row.description);
      wanted.emplace(rowFolded[i], std::string());
      lengths.insert(rowFolded[i].size());
    }
  if (wanted.empty()) return;
  size_t found = 0;
  std::string folded;  // reused: most descriptions are ASCII and fold without allocating
  for (const json::value& tx : json::getArray(document, "transactions")) {
    // Stops once every wanted description has a proposal.
    if (found == wanted.size()) break;
    if (json::getText(tx, "type") != "expense") continue;
    std::string_view description = json::getText(tx, "description");
    if (std::all_of(description.begin(), description.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      // ASCII folding only lowercases, so it keeps the length, and a length that no wanted text
      // has rules out a match.
      if (!lengths.count(description.size())) continue;  // ASCII folds to the same length
      folded.assign(description);
      for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    } else {
      folded = foldText(description);
    }
    auto it = wanted.find(folded);
    // The first transaction in document order with a live category wins; later ones with the same
    // text are ignored.
    if (it == wanted.end() || !it->second.empty()) continue;
    std::string_view category = json::getText(tx, "categoryId");
    if (category.empty() || !live.count(category)) continue;
    it->second = category;
    ++found;
  }
  for (auto& [text, category] : wanted)
    if (category.empty()) category = categoryByRule(text, categories).value_or("");
  for (size_t i = 0; i < review.size(); ++i)
    if (review[i].row.type == "expense") review[i].categoryId = wanted[rowFolded[i]];
}

std::string counted(int n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

std::vector<ReviewRow> reviewStatement(const std::vector<StatementRow>& rows, const json::value& document,
                                       const ImportContext& context) {
  std::vector<ReviewRow> review;
  review.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    ReviewRow r;
    r.row = rows[i];
    // The key is the row's position in the statement.
    r.key = std::to_string(i);
    // On a card invoice the types are swapped: expense becomes income, and every other type
    // becomes expense.
    if (context.cardInvoice) r.row.type = r.row.type == "expense" ? "income" : "expense";
    review.push_back(std::move(r));
  }
  const json::object* institution = institutionOf(document, context.institutionId);
  // An invoice import, or an institution whose kind is "card", makes a card context.
  bool cardContext = context.cardInvoice || (institution && json::getText(*institution, "kind") == "card");

  const json::array& txs = json::getArray(document, "transactions");
  std::vector<bool> matched(txs.size(), false);
  // The exact pass runs first, so the nearby-day pass only sees the rows and transactions it left
  // free.
  markExactDuplicates(review, txs, matched);
  markBankDuplicates(review, txs, matched, context.institutionId);
  for (ReviewRow& r : review)
    r.payment = cardContext && r.row.type == "income" && readsAsInvoicePayment(r.row.description);
  // Categories are proposed for every expense row, duplicates included.
  proposeCategories(review, document);
  for (ReviewRow& r : review) r.include = !r.duplicate && !r.payment;
  return review;
}

std::string reviewSummary(const std::vector<ReviewRow>& rows) {
  // The bools add as 0 or 1.
  int found = static_cast<int>(rows.size()), duplicates = 0, payments = 0;
  for (const ReviewRow& r : rows) {
    duplicates += r.duplicate;
    payments += r.payment;
  }
  std::string text = counted(found, "encontrado", "encontrados");
  if (duplicates == 1) text += " · 1 já lançado (desmarcado)";
  if (duplicates > 1) text += " · " + std::to_string(duplicates) + " já lançados (desmarcados)";
  if (payments == 1) text += " · 1 pagamento da fatura desmarcado (as compras já contam)";
  if (payments > 1)
    text += " · " + std::to_string(payments) + " pagamentos da fatura desmarcados (as compras já contam)";
  return text;
}

std::optional<std::string> ignoredSummary(const std::array<int, kSkipReasons>& skipped) {
  // Indexed by the same position as skipped, so the two must follow the same reason order.
  static constexpr std::string_view kWhy[kSkipReasons] = {"de saldo", "com data impossível", "sem data", "sem valor"};
  int total = 0;
  std::string reasons;
  for (size_t i = 0; i < kSkipReasons; ++i) {
    if (skipped[i] == 0) continue;
    total += skipped[i];
    if (!reasons.empty()) reasons += ", ";
    reasons += std::to_string(skipped[i]) + " " + std::string(kWhy[i]);
  }
  if (total == 0) return std::nullopt;
  // skipped {2, 0, 1, 0} gives "3 linhas ignoradas: 2 de saldo, 1 sem data."
  return counted(total, "linha ignorada", "linhas ignoradas") + ": " + reasons + ".";
}

bool cardPaymentNotice(const std::vector<ReviewRow>& rows, const json::value& document, const ImportContext& context) {
  // No notice for card invoices, for imports without a known institution, or for card
  // institutions.
  if (context.cardInvoice) return false;
  const json::object* institution = institutionOf(document, context.institutionId);
  if (!institution || json::getText(*institution, "kind") == "card") return false;
  for (const ReviewRow& r : rows) {
    if (!r.include) continue;
    // Only type and description are passed to isCardPaymentText.
    json::value tx = json::object{{"type", r.row.type}, {"description", r.row.description}};
    if (isCardPaymentText(tx)) return true;
  }
  return false;
}

json::array importedTransactions(const std::vector<ReviewRow>& rows, std::string_view institutionId) {
  json::array out;
  for (const ReviewRow& r : rows) {
    if (!r.include) continue;
    // Every transaction gets a fresh random id, so importing the same rows twice gives distinct
    // ids.
    json::object tx{{"id", newId()},
                    {"date", r.row.date},
                    {"description", r.row.description},
                    {"amount", r.row.amount},
                    {"type", r.row.type}};
    // Only expenses carry a category, even if a row holds one.
    if (!r.categoryId.empty() && r.row.type == "expense") tx["categoryId"] = r.categoryId;
    if (!institutionId.empty()) tx["institutionId"] = institutionId;
    out.emplace_back(std::move(tx));
  }
  return out;
}

}  // namespace lorva
