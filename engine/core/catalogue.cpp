/*
 * Holds the fixed category, expense-kind and payment-method tables as constant rows, turned into
 * shared JSON arrays on first use. From them it derives the expense kind of a bill or item and the
 * text shown for a payment method. A record's own kind wins; otherwise the kind comes from its
 * category's group and the fixed-category list. Bills are also judged by their service and
 * recurrence. Lookups are linear scans over these small tables.
 */
#include "engine/core/catalogue.h"

#include <algorithm>

#include "engine/core/errors.h"
#include "engine/core/text.h"

namespace lorva {
namespace {

// One category: id, display name, icon name, colour and group. The group is "essenciais", "lazer"
// or "futuro" and drives kindOfCategory.
struct CategoryRow {
  const char* id;
  const char* name;
  const char* icon;
  const char* color;
  const char* group;
};

constexpr CategoryRow kCategories[] = {
    {"c-moradia", "Moradia", "home", "#a8743f", "essenciais"},
    {"c-contas", "Contas de casa", "lightbulb", "#c9a24d", "essenciais"},
    {"c-internet", "Internet e celular", "wifi", "#6f8fa3", "essenciais"},
    {"c-mercado", "Mercado", "cart", "#7fa58a", "essenciais"},
    {"c-transporte", "Transporte", "car", "#8f8679", "essenciais"},
    {"c-saude", "Saúde", "heart-pulse", "#9a6a8c", "essenciais"},
    {"c-educacao", "Educação", "graduation", "#8a7aa0", "essenciais"},
    {"c-fatura", "Fatura de cartão", "credit-card", "#7a5232", "essenciais"},
    {"c-emprestimo", "Empréstimos", "landmark", "#9a8573", "essenciais"},
    {"c-restaurantes", "Restaurantes", "utensils", "#c98a4d", "lazer"},
    {"c-lazer", "Lazer", "gamepad", "#b07a8f", "lazer"},
    {"c-assinaturas", "Assinaturas", "tv", "#8c6f9e", "lazer"},
    {"c-compras", "Compras", "bag", "#5f8f86", "lazer"},
    {"c-viagens", "Viagens", "plane", "#5f8aa0", "lazer"},
    {"c-investir", "Investimentos", "trending-up", "#c9a24d", "futuro"},
    {"c-reserva", "Reserva de emergência", "piggy-bank", "#7fa58a", "futuro"},
    {"c-cuidados", "Cuidados pessoais", "scissors", "#c48f6a", "lazer"},
    {"c-higiene", "Higiene e limpeza", "bath", "#6f9aa3", "essenciais"},
    {"c-farmacia", "Farmácia", "pill", "#7b84b5", "essenciais"},
    {"c-pets", "Pets", "paw", "#8a9a5b", "essenciais"},
    {"c-filhos", "Filhos", "baby", "#e0c98f", "essenciais"},
    {"c-casa", "Casa e manutenção", "wrench", "#8f8679", "essenciais"},
    {"c-domesticos", "Serviços domésticos", "sparkles", "#5f8f86", "essenciais"},
    {"c-impostos", "Impostos e taxas", "scale", "#7a5232", "essenciais"},
    {"c-seguros", "Seguros", "shield", "#5d6470", "essenciais"},
    {"c-tarifas", "Tarifas bancárias", "percent", "#7a7f8f", "essenciais"},
    {"c-documentos", "Documentos e cartório", "file", "#6f8fa3", "essenciais"},
    {"c-delivery", "Delivery", "bike", "#b8794a", "lazer"},
    {"c-roupas", "Roupas e calçados", "shirt", "#8c6f9e", "lazer"},
    {"c-academia", "Academia e esportes", "dumbbell", "#7fa58a", "lazer"},
    {"c-eletronicos", "Eletrônicos", "laptop", "#5f8aa0", "lazer"},
    {"c-presentes", "Presentes", "gift", "#c9a24d", "lazer"},
    {"c-hobbies", "Hobbies", "palette", "#c98a4d", "lazer"},
    {"c-doacoes", "Doações e dízimo", "heart", "#a8743f", "lazer"},
    {"c-outros", "Outros", "package", "#8f8679", "essenciais"},
};

// One expense kind and its texts; shortText is exposed under the JSON key "short".
struct KindRow {
  const char* key;
  const char* label;
  const char* chip;
  const char* shortText;
  const char* plural;
  const char* examples;
  const char* color;
};

constexpr KindRow kKinds[] = {
    {"fixed", "Fixa", "Fixa", "Fixas", "Despesas fixas",
     "Mesmo valor todo mês: aluguel, internet, faculdade, assinaturas.", "var(--primary)"},
    {"essential", "Variável essencial", "Essencial", "Essenciais", "Variáveis essenciais",
     "Muda todo mês, mas é necessária: mercado, transporte, farmácia, higiene.", "#7fa58a"},
    {"nonessential", "Variável não essencial", "Não essencial", "Não essenciais", "Variáveis não essenciais",
     "Dá para cortar se apertar: corte de cabelo, jogos, delivery, roupas, passeios.", "#b07a8f"},
};

// One payment method; need takes one of "account", "card", "person" or "none", and shortText is
// exposed as "short".
struct MethodRow {
  const char* key;
  const char* shortText;
  const char* label;
  const char* need;
};

constexpr MethodRow kMethods[] = {
    {"pix", "Pix", "Pix", "account"},
    {"credito", "Crédito", "Cartão de crédito", "card"},
    {"debito", "Débito", "Cartão de débito", "account"},
    {"dinheiro", "Dinheiro", "Dinheiro", "none"},
    {"terceiro", "Cartão de outra pessoa", "Cartão de outra pessoa", "person"},
    {"boleto", "Boleto", "Boleto", "account"},
    {"transferencia", "Transferência", "Transferência (TED)", "account"},
    {"debito-automatico", "Débito automático", "Débito automático", "account"},
    {"pix-automatico", "Pix automático", "Pix automático", "account"},
    {"carteira", "Carteira digital", "Carteira digital (PicPay, Mercado Pago…)", "account"},
    {"vale", "Vale", "Vale-refeição ou alimentação", "none"},
    {"crediario", "Carnê", "Carnê ou crediário da loja", "none"},
    {"pix-parcelado", "Pix parcelado", "Pix parcelado", "account"},
    {"financiamento", "Financiamento", "Financiamento", "account"},
    {"outro", "Outro", "Outro", "none"},
};

// A record's own kind, only when it is one of the three expense kinds; any other value, including
// an absent one, gives nullopt.
std::optional<std::string> ownKind(const json::value& record) {
  std::string kind = json::getString(record, "kind");
  if (isExpenseKind(kind)) return kind;
  return std::nullopt;
}

}  // namespace

const json::array& categoryCatalogue() {
  static const json::array catalogue = [] {
    json::array out;
    for (const CategoryRow& row : kCategories) {
      out.push_back(json::object{
          {"id", row.id}, {"name", row.name}, {"icon", row.icon}, {"color", row.color}, {"group", row.group}});
    }
    return out;
  }();
  return catalogue;
}

const json::array& expenseKinds() {
  static const json::array kinds = [] {
    json::array out;
    for (const KindRow& row : kKinds) {
      out.push_back(json::object{{"key", row.key},
                                 {"label", row.label},
                                 {"chip", row.chip},
                                 {"short", row.shortText},
                                 {"plural", row.plural},
                                 {"examples", row.examples},
                                 {"color", row.color}});
    }
    return out;
  }();
  return kinds;
}

bool isExpenseKind(std::string_view key) { return key == "fixed" || key == "essential" || key == "nonessential"; }

// Categories counted as fixed whatever their group: c-assinaturas sits in "lazer" but still yields
// "fixed".
const std::vector<std::string>& fixedCategoryIds() {
  static const std::vector<std::string> ids = {"c-moradia",     "c-contas", "c-internet",   "c-educacao",
                                               "c-assinaturas", "c-fatura", "c-emprestimo", "c-seguros"};
  return ids;
}

const json::array& paymentMethods() {
  static const json::array methods = [] {
    json::array out;
    for (const MethodRow& row : kMethods) {
      out.push_back(json::object{{"key", row.key}, {"short", row.shortText}, {"label", row.label}, {"need", row.need}});
    }
    return out;
  }();
  return methods;
}

const json::object* paymentMethod(std::string_view key) {
  for (const json::value& method : paymentMethods()) {
    // at("key") expects every entry to have a key, which every row built by paymentMethods does.
    // The returned pointer lives as long as the static array.
    if (method.get_object().at("key").get_string() == key) return &method.get_object();
  }
  return nullptr;
}

const std::vector<std::string>& methodsByUse(std::string_view use) {
  static const std::vector<std::string> expense = {
      "pix",           "credito",  "debito", "dinheiro",          "terceiro", "boleto",
      "transferencia", "carteira", "vale",   "debito-automatico", "outro"};
  static const std::vector<std::string> income = {"pix", "transferencia", "dinheiro", "carteira", "outro"};
  static const std::vector<std::string> bill = {"pix",      "boleto", "debito-automatico", "pix-automatico",
                                                "credito",  "debito", "transferencia",     "dinheiro",
                                                "terceiro", "outro"};
  static const std::vector<std::string> purchase = {"credito",       "terceiro",      "crediario", "boleto",
                                                    "pix-parcelado", "financiamento", "outro"};
  // An unknown use throws UserError naming the "use" field. Each list has its own order,
  // independent of kMethods; "pix-parcelado" and "financiamento", for instance, appear only for
  // purchases.
  if (use == "expense") return expense;
  if (use == "income") return income;
  if (use == "bill") return bill;
  if (use == "purchase") return purchase;
  throw UserError("Uso desconhecido: \"" + std::string(use) + "\". Use expense, income, bill ou purchase.", "use");
}

const json::value* findCategory(const json::array& categories, std::string_view id) {
  // An empty id never matches, even a category stored with an empty id. Records whose id is
  // missing or not a string are skipped, and the first match wins.
  if (id.empty()) return nullptr;
  for (const json::value& category : categories) {
    const json::value* categoryId = json::field(category, "id");
    if (categoryId && categoryId->is_string() && categoryId->get_string() == id) return &category;
  }
  return nullptr;
}

std::optional<std::string> kindOfCategory(const json::value* category) {
  // Order matters. "futuro" gives no kind before the fixed list is checked; then fixed ids give
  // "fixed", "lazer" gives "nonessential", and any other group, missing included, gives
  // "essential". Example: c-investir gives nullopt, c-assinaturas "fixed", c-delivery
  // "nonessential", c-mercado "essential".
  if (!category || !category->is_object()) return std::nullopt;
  std::string group = json::getString(*category, "group");
  if (group == "futuro") return std::nullopt;
  const auto& fixed = fixedCategoryIds();
  if (std::find(fixed.begin(), fixed.end(), json::getString(*category, "id")) != fixed.end()) return "fixed";
  if (group == "lazer") return "nonessential";
  return "essential";
}

std::string billKind(const json::value& bill, const json::array& categories) {
  // Decides in order. Its own kind comes first. A service other than "none", or monthly recurrence
  // without noDueDay, gives "fixed". Next comes the category's kind, then "fixed" for monthly and
  // "essential" otherwise. Example: a monthly bill with noDueDay in c-reserva (group "futuro")
  // gets no category kind and ends as "fixed"; a one-off bill with no category is "essential".
  if (auto own = ownKind(bill)) return *own;
  std::string service = json::getString(bill, "service");
  bool monthly = json::getString(bill, "recurrence") == "monthly";
  if ((!service.empty() && service != "none") || (monthly && !json::isTrue(bill, "noDueDay"))) return "fixed";
  if (auto kind = kindOfCategory(findCategory(categories, json::getString(bill, "categoryId")))) return *kind;
  return monthly ? "fixed" : "essential";
}

std::optional<std::string> itemKind(const json::value& record, const json::array& categories) {
  static const json::object none;
  // A non-object record is read as an empty object, which has no kind and no categoryId, so the
  // result is nullopt.
  return itemKind(record.is_object() ? record.get_object() : none, categories);
}

std::optional<std::string> itemKind(const json::object& record, const json::array& categories) {
  std::string_view kind = json::getText(record, "kind");
  // Unlike billKind, an item with neither its own kind nor a category that gives one has no kind
  // at all.
  if (isExpenseKind(kind)) return std::string(kind);
  return kindOfCategory(findCategory(categories, json::getText(record, "categoryId")));
}

bool isAutoMethod(std::string_view method) {
  // Credit counts as automatic alongside debito-automatico and pix-automatico.
  return method == "debito-automatico" || method == "pix-automatico" || method == "credito";
}

std::string methodLabel(std::string_view method, const json::value* institution, std::string_view personName) {
  bool isCard = institution && json::getString(*institution, "kind") == "card";
  // An empty method on a card institution is read as "credito". On any other institution it stays
  // empty, and the label is just the institution name.
  std::string effective = method.empty() && isCard ? "credito" : std::string(method);
  std::string name = institution ? json::getString(*institution, "name") : "";

  if (effective == "terceiro") {
    std::string person = trimText(personName);
    // A person name that is blank after trimming falls back to the generic text; otherwise a
    // trimmed name P gives "Cartão de P".
    return person.empty() ? "Cartão de outra pessoa" : "Cartão de " + person;
  }
  if (effective.empty()) return name;
  const json::object* known = paymentMethod(effective);
  // For a method missing from the table, the raw key stands in for both the label and the short
  // text.
  auto text = [&](std::string_view field) { return known ? std::string(known->at(field).get_string()) : effective; };
  if (name.empty()) return text("label");
  // Credit shows only the institution name. Example: "pix" with an institution named N gives "Pix
  // · N"; "pix" with no institution gives "Pix"; an unknown "abc" with N gives "abc · N".
  if (effective == "credito") return name;
  return text("short") + " · " + name;
}

}  // namespace lorva
