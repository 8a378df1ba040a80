/*
 * Proposes an expense category for a description. The text is first reduced to folded words joined
 * by single spaces. suggestCategory then searches a history corpus built from the document's
 * expense transactions, bills and purchases, first for the exact words and then for the first
 * word. Only after that does it fall back to the ordered keyword table, where the first matching
 * pattern alone decides. categoryByRule and categoryForImported use only parts of this path, and
 * the compiled patterns are read-only statics built once.
 */
#include "engine/core/category_rules.h"

#include <map>

#include "engine/core/catalogue.h"
#include "engine/core/js_regex.h"
#include "engine/core/text.h"

namespace lorva {
namespace {

// One keyword row: a pattern and the category id it proposes; kRules, compiledRules and
// categoryRules all share the same index order.
struct Rule {
  const char* pattern;
  const char* categoryId;
};

// Order is behaviour: delivery apps before the "food" of restaurants and the "uber" of transport,
// "farmac" in pharmacy before health, "mercadolivre" in groceries (it holds "mercado").
// Short names that are also pieces of ordinary words are anchored: "natura" (assinatura), "raia"
// (praia), "rent" (corrente, parente, rentabilidade), "oi" (boi) at a word start, "uber" (uberlandia)
// and "metro" (metropole) as whole words, "game" at a word start (pagamento), and "99" only in its
// app forms, never inside a price.
constexpr Rule kRules[] = {
    {R"(barbear|cabelei|salao|manicure|estetic|depila|perfum|cosmet|boticario|\bnatura|sephora)", "c-cuidados"},
    {R"(higiene|limpeza|sabonete|shampoo|papel higien|fralda)", "c-higiene"},
    {R"(farmac|drogar|drogasil|\braia|pacheco|panvel|pague menos)", "c-farmacia"},
    {R"(pet ?shop|petz|cobasi|veterin|racao)", "c-pets"},
    {R"(renner|riachuelo|c&a|cea |zara|hering|netshoes|centauro|calcad|roupa|shein)", "c-roupas"},
    {R"(academia|smart ?fit|bluefit|bodytech|wellhub|gympass|totalpass)", "c-academia"},
    {R"(iof|tarifa|anuidade|cesta de servicos)", "c-tarifas"},
    {R"(ipva|iptu|darf|detran|licenciamento|imposto|receita federal|das mei)", "c-impostos"},
    {R"(seguro|porto seguro|sulamerica seg|azul seguros|tokio marine|allianz)", "c-seguros"},
    {R"(cartorio|tabeliao|despachante)", "c-documentos"},
    {R"(dizimo|doacao|igreja|vakinha|ong )", "c-doacoes"},
    {R"(supermerc|groceries|mercado|hortifruti|padaria|atacad)", "c-mercado"},
    {R"(ifood|rappi|\b99 ?food|uber ?eats|ze delivery|aiqfome|delivery)", "c-delivery"},
    {R"(restaur|food|lanch|almoc|jantar|bar\b|cafe)", "c-restaurantes"},
    {R"(\buber\b|^99\b(?![ .,]?\d)|\b99 ?(?:pop|app|taxi|moto)\b|taxi|transport|combust|posto|gas station|estacion|pedagio|\bmetro\b|onibus)",
     "c-transporte"},
    {R"(farmac|drog|pharm|saude|health|hospital|clinic|medic|odonto)", "c-saude"},
    {R"(netflix|spotify|disney|prime|hbo|max|youtube|assinatura|subscription|streaming|apple\.com|google)",
     "c-assinaturas"},
    {R"(aluguel|condominio|\brent\b|housing|imobili)", "c-moradia"},
    {R"(energia|luz|enel|cemig|copel|light|agua|sabesp|saneam|gas\b|utilities)", "c-contas"},
    {R"(internet|telefon|vivo|claro|tim\b|\boi\b|telecom)", "c-internet"},
    {R"(escola|faculdade|curso|educa|udemy|alura)", "c-educacao"},
    {R"(viagem|travel|hotel|airbnb|latam|gol\b|azul|booking|passag)", "c-viagens"},
    {R"(shopping|magalu|amazon|mercadolivre|shein|loja|compras)", "c-compras"},
    {R"(cinema|show|ingresso|jogo|\bgame|steam|lazer|entertainment)", "c-lazer"},
    {R"(emprestimo|loan|financiamento|juros)", "c-emprestimo"},
};

// Compiles every pattern once, on the first call, in kRules order so that index i of the result is
// kRules[i]; the function-local static guarantees that build runs only once even with several
// threads.
const std::vector<JsRegex>& compiledRules() {
  static const std::vector<JsRegex> rules = [] {
    std::vector<JsRegex> out;
    for (const Rule& rule : kRules) out.emplace_back(rule.pattern, true);
    return out;
  }();
  return rules;
}

// The category of the first rule matching text, when that category exists; the first match decides.
std::optional<std::string> ruleCategory(std::string_view text, const json::array& categories) {
  const std::vector<JsRegex>& rules = compiledRules();
  for (size_t i = 0; i < rules.size(); ++i) {
    if (!rules[i].test(text)) continue;
    // A match whose category is not in categories ends the search with nothing instead of trying
    // later rules: with c-delivery deleted, "uber eats" gets no category rather than c-transporte.
    if (findCategory(categories, kRules[i].categoryId)) return std::string(kRules[i].categoryId);
    return std::nullopt;
  }
  return std::nullopt;
}

// Builds the normalised form used for history and rules: words separated by exactly one space, so
// ["uber", "eats"] gives "uber eats" and an empty list gives "".
std::string joinWords(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// One remembered categorisation: the normalised text, its first word (empty when there are no
// words) and the category it was given.
struct HistoryEntry {
  std::string text;
  std::string firstWord;
  std::string categoryId;
};

// Collects history in document order: expense transactions first, then bills by name, then
// purchases by name; that order decides ties in mostFrequent. Entries with no category id, or
// whose id is no longer in categories, are skipped.
std::vector<HistoryEntry> historyCorpus(const json::value& document) {
  const json::array& categories = json::getArray(document, "categories");
  std::vector<HistoryEntry> corpus;
  auto add = [&](std::string_view text, std::string_view categoryId) {
    if (categoryId.empty() || !findCategory(categories, categoryId)) return;
    std::vector<std::string> words = descriptionWords(text);
    corpus.push_back({joinWords(words), words.empty() ? "" : words.front(), std::string(categoryId)});
  };
  for (const json::value& tx : json::getArray(document, "transactions")) {
    if (json::getText(tx, "type") == "expense") add(json::getText(tx, "description"), json::getText(tx, "categoryId"));
  }
  for (const json::value& bill : json::getArray(document, "bills"))
    add(json::getText(bill, "name"), json::getText(bill, "categoryId"));
  for (const json::value& purchase : json::getArray(document, "purchases"))
    add(json::getText(purchase, "name"), json::getText(purchase, "categoryId"));
  return corpus;
}

// The most frequent category among the entries that `same` selects, with its count; ties go to the
// category seen first.
template <typename Pred>
std::pair<std::string, int> mostFrequent(const std::vector<HistoryEntry>& corpus, Pred same) {
  std::map<std::string, int> counts;
  std::vector<std::string> order;
  for (const HistoryEntry& e : corpus) {
    if (!same(e)) continue;
    // The order vector remembers first appearances because the map iterates by id: with matches A,
    // B, B, A both count 2 and A wins, since only a strictly higher count replaces the best. No
    // match leaves {"", 0}.
    if (counts[e.categoryId]++ == 0) order.push_back(e.categoryId);
  }
  std::pair<std::string, int> best{"", 0};
  for (const std::string& id : order) {
    if (counts[id] > best.second) best = {id, counts[id]};
  }
  return best;
}

}  // namespace

// Exposes the same table as JSON objects, built once on the first call, so callers see the
// patterns and their order without the compiled form.
const json::array& categoryRules() {
  static const json::array rules = [] {
    json::array out;
    for (const Rule& rule : kRules)
      out.push_back(json::object{{"pattern", rule.pattern}, {"categoryId", rule.categoryId}});
    return out;
  }();
  return rules;
}

// Any byte other than a–z and 0–9 after folding ends a word, punctuation and non-ASCII bytes
// alike: "pag*seguro 99" gives ["pag", "seguro", "99"].
std::vector<std::string> descriptionWords(std::string_view text) {
  std::string folded = foldText(text);
  std::vector<std::string> words;
  std::string word;
  for (char c : folded) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::optional<CategorySuggestion> suggestCategory(std::string_view text, const json::value& document) {
  std::vector<std::string> words = descriptionWords(text);
  if (words.empty()) return std::nullopt;
  std::string normalised = joinWords(words);
  std::vector<HistoryEntry> corpus = historyCorpus(document);

  auto exact = mostFrequent(corpus, [&](const HistoryEntry& e) { return e.text == normalised; });
  if (exact.second > 0) return CategorySuggestion{exact.first, "history"};

  const std::string& first = words.front();
  // This step counts only the winning category, not all entries with the first word. With "uber x"
  // twice as c-transporte and "uber eats" once as c-delivery, typing "uber" proposes c-transporte.
  // With one of each, both count 1 and this step gives nothing.
  if (first.size() >= 3) {
    auto byFirst = mostFrequent(corpus, [&](const HistoryEntry& e) { return e.firstWord == first; });
    if (byFirst.second >= 2) return CategorySuggestion{byFirst.first, "history"};
  }

  // Rules see the normalised words, so punctuation is already spaces: "99,90" reaches them as "99
  // 90", which the lookahead in the transport pattern refuses as a price.
  if (auto id = ruleCategory(normalised, json::getArray(document, "categories")))
    return CategorySuggestion{*id, "rule"};
  return std::nullopt;
}

std::optional<std::string> categoryByRule(std::string_view text, const json::array& categories) {
  std::vector<std::string> words = descriptionWords(text);
  if (words.empty()) return std::nullopt;
  return ruleCategory(joinWords(words), categories);
}

std::optional<std::string> categoryForImported(std::string_view description, std::string_view aggregatorCategory,
                                               const json::value& document) {
  // Here history is just the first transaction, of any type, whose description equals the raw text
  // exactly (no folding) and that has a category; it is neither counted nor checked against the
  // category list.
  for (const json::value& tx : json::getArray(document, "transactions")) {
    if (json::getText(tx, "description") == description && json::hasText(tx, "categoryId"))
      return std::string(json::getText(tx, "categoryId"));
  }
  // The rules then run on the raw description and the aggregator's category joined by one space,
  // not on normalised words.
  std::string text = std::string(description) + " " + std::string(aggregatorCategory);
  return ruleCategory(text, json::getArray(document, "categories"));
}

}  // namespace lorva
