/*
 * Checks the registry page's institution, category and service-logo forms and turns them into new
 * lists. Every reader validates field by field and throws UserError naming the first bad field
 * before any record is built. Every builder works on a copy of the list it is given and returns
 * that copy, so the caller's list is never changed. Cards share a limit through the text in
 * `limitGroup`, where "" means no group. After any change, dissolveIfAlone clears a group that has
 * been left with a single card.
 */
#include "engine/capture/registry_edit.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/capture/registry_rules.h"
#include "engine/core/banks.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/core/text.h"

namespace lorva {
namespace {

// moneyOf rejects anything whose absolute value is above this, so the bound applies to negative
// balances too.
constexpr double kMaxMoney = 99999999999;  // what the money field can hold
constexpr size_t kMaxLogoChars = 200000;   // a 96 × 96 PNG is far below this
// readCustomService rejects a logo path longer than this many characters.
constexpr size_t kMaxPathChars = 65536;

// Exactly seven characters: '#' followed by six hex digits in either case. "#fff" fails on length
// and "#12345g" fails on the last digit.
bool isHexColour(std::string_view c) {
  return c.size() == 7 && c[0] == '#' &&
         std::all_of(c.begin() + 1, c.end(), [](char x) { return std::isxdigit(static_cast<unsigned char>(x)); });
}

// Non-empty, at most `max` bytes, and only lowercase ASCII letters, digits, '-' and '_'.
// "credit-card" passes; "Card" fails because of the capital letter.
bool isKeyText(std::string_view k, size_t max) {
  return !k.empty() && k.size() <= max && std::all_of(k.begin(), k.end(), [](char x) {
    return (x >= 'a' && x <= 'z') || (x >= '0' && x <= '9') || x == '-' || x == '_';
  });
}

// A key holding null counts as absent, so every reader below treats a null field as not sent.
const json::value* member(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v && !v->is_null() ? v : nullptr;
}

// Absent or null gives "", so callers handle a missing text and an empty one the same way. A value
// that is present but not a string throws `message`, with the key as the field.
std::string textOf(const json::object& o, std::string_view key, const std::string& message) {
  const json::value* v = member(o, key);
  if (!v) return "";
  if (!v->is_string()) throw UserError(message, std::string(key));
  return std::string(v->get_string());
}

// An empty colour is allowed here and the caller picks a default. Any other text must be #RRGGBB.
std::string colourOf(const json::object& o) {
  std::string c = textOf(o, "color", "Cor inválida: use o formato #RRGGBB.");
  if (!c.empty() && !isHexColour(c)) throw UserError("Cor inválida: use o formato #RRGGBB.", "color");
  return c;
}

// An icon may be empty; otherwise it must be key text of at most 40 characters.
std::string iconOf(const json::object& o) {
  std::string icon = textOf(o, "icon", "Ícone inválido.");
  if (!icon.empty() && !isKeyText(icon, 40)) throw UserError("Ícone inválido.", "icon");
  return icon;
}

// Non-numbers, NaN, infinities and magnitudes above kMaxMoney throw. Anything else is rounded to
// cents. Negative values pass, so a caller that forbids them, such as the card limit, must check
// the sign itself.
double moneyOf(const json::value& v, std::string_view field, const std::string& message) {
  if (!json::isNumber(v)) throw UserError(message, std::string(field));
  double x = json::toNumber(v);
  if (!std::isfinite(x) || std::fabs(x) > kMaxMoney) throw UserError(message, std::string(field));
  return roundCents(x);
}

// Only non-numbers and non-finite values throw. Everything else is rounded and then held to 1–31,
// so 0 becomes 1, 45 becomes 31 and 14.6 becomes 15.
int dayOf(const json::value& v, std::string_view field) {
  if (!json::isNumber(v) || !std::isfinite(json::toNumber(v)))
    throw UserError("Informe um dia entre 1 e 31.", std::string(field));
  return static_cast<int>(std::clamp(std::round(json::toNumber(v)), 1.0, 31.0));
}

// Needs the fixed PNG data prefix, at least one character after it, a total length of at most
// kMaxLogoChars, and only base64 characters. The image itself is not decoded.
bool isPngDataAddress(std::string_view logo) {
  static constexpr std::string_view kHead = "data:image/png;base64,";
  if (!logo.starts_with(kHead) || logo.size() == kHead.size() || logo.size() > kMaxLogoChars) return false;
  return std::all_of(logo.begin() + kHead.size(), logo.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=';
  });
}

// Returns the first object whose id matches, as a pointer into `list`. The pointer stays valid
// only while `list` is not grown.
json::object* findById(json::array& list, std::string_view id) {
  for (json::value& v : list)
    if (v.is_object() && json::getText(v, "id") == id) return &v.get_object();
  return nullptr;
}

// Leaving a group stores "" instead of removing the key.
void setGroup(json::object& card, std::string_view group) { card["limitGroup"] = group; }

// A group left with one member is no group: that member's text becomes empty.
void dissolveIfAlone(json::array& list, std::string_view group) {
  // An empty text is no group, so there is nothing to dissolve.
  if (group.empty()) return;
  std::vector<json::object*> members;
  for (json::value& v : list)
    if (v.is_object() && json::getText(v, "kind") == "card" && json::getText(v, "limitGroup") == group)
      members.push_back(&v.get_object());
  // Only a lone card loses its group. With two or more cards the group stands, and with none there
  // is nothing to change.
  if (members.size() == 1) setGroup(*members.front(), "");
}

}  // namespace

// Fields are checked in this order: id, name, kind, brand, colour, icon, logo, then the card-only
// fields. The first failure throws.
InstitutionEdit readInstitutionEdit(const json::object& args) {
  const json::value* given = member(args, "institution");
  if (!given || !given->is_object()) throw UserError("Informe o cadastro a salvar.", "institution");
  const json::object& in = given->get_object();
  InstitutionEdit edit;
  json::object& f = edit.fields;
  // An empty id means a new institution; applyInstitutionEdit gives it `newId`.
  f["id"] = textOf(in, "id", "Cadastro inválido.");
  std::string name = trimText(textOf(in, "name", "Informe o nome."));
  if (name.empty()) throw UserError("Informe o nome.", "name");
  f["name"] = name;
  std::string kind = textOf(in, "kind", "Tipo desconhecido.");
  // A missing kind defaults to "bank" before it is checked against the known kinds.
  if (kind.empty()) kind = "bank";
  if (!isInstitutionKind(kind)) throw UserError("Tipo desconhecido: " + kind + ".", "kind");
  f["kind"] = kind;
  std::string brand = textOf(in, "brand", "Banco desconhecido.");
  // A missing brand becomes "generic"; any other brand must be in the bank catalogue.
  if (brand.empty()) brand = "generic";
  if (brand != "generic" && !isCatalogueBank(brand)) throw UserError("Banco desconhecido: " + brand + ".", "brand");
  f["brand"] = brand;
  std::string colour = colourOf(in);
  // With no colour given, the record takes the colour that bankOf returns for the brand.
  f["color"] = colour.empty() ? std::string(json::getText(bankOf(brand), "color")) : colour;
  // The icon and the logo are stored only when non-empty. Their absence from `fields` later makes
  // applyInstitutionEdit remove them from the record.
  if (std::string icon = iconOf(in); !icon.empty()) f["icon"] = icon;
  if (std::string logo = textOf(in, "logo", "Logo inválida: envie uma imagem."); !logo.empty()) {
    if (!isPngDataAddress(logo)) throw UserError("Logo inválida: envie uma imagem.", "logo");
    f["logo"] = logo;
  }
  // Limit, days and partner are read only for cards. For other kinds they are ignored even when
  // sent.
  if (kind == "card") {
    if (const json::value* limit = member(in, "limit")) {
      double x = moneyOf(*limit, "limit", "Limite inválido.");
      if (x < 0) throw UserError("Limite inválido.", "limit");
      f["limit"] = x;
    }
    for (std::string_view day : {"closingDay", "dueDay"})
      if (const json::value* d = member(in, day)) f[day] = dayOf(*d, day);
    // The partner is read from `args`, not from the institution. An empty string is kept and means
    // "leave the group". An absent or null partner leaves the optional empty, which means the
    // group is untouched.
    if (const json::value* partner = args.if_contains("partner"); partner && !partner->is_null()) {
      if (!partner->is_string()) throw UserError("Cartão não encontrado.", "partner");
      edit.partner = std::string(partner->get_string());
    }
  }
  // A balance is read only for "bank" and "wallet". A key holding null sets balanceGiven without a
  // value, and applyInstitutionEdit treats that as removing the typed balance.
  if (const json::value* balance = args.if_contains("balance"); balance && (kind == "bank" || kind == "wallet")) {
    edit.balanceGiven = true;
    if (!balance->is_null()) edit.balance = moneyOf(*balance, "balance", "Saldo inválido.");
  }
  return edit;
}

InstitutionsAfter applyInstitutionEdit(const json::array& institutions, const InstitutionEdit& edit,
                                       std::string_view today, const json::array& seenToday, const std::string& newId) {
  InstitutionsAfter out{institutions, std::string(json::getText(edit.fields, "id")), false};
  json::array& list = out.institutions;
  json::object* record = nullptr;
  // An empty id appends a new record holding only `newId`; the form fields are copied into it
  // below.
  if (out.id.empty()) {
    out.id = newId;
    out.created = true;
    list.emplace_back(json::object{{"id", out.id}});
    record = &list.back().get_object();
  } else {
    record = findById(list, out.id);
    if (!record) throw UserError("Cadastro não encontrado.", "id");
  }
  // Saved before any group change, so a group the record leaves can be dissolved at the end.
  std::string oldGroup(json::getText(*record, "limitGroup"));
  // The form fields overwrite their keys. Every other key of an existing record, such as
  // `externalId` or the typed balance, stays as it was.
  for (const auto& [key, value] : edit.fields)
    if (key != "id") (*record)[key] = value;
  // The icon and the own logo are kept only while the form still has them switched on.
  for (std::string_view optional : {"icon", "logo"})
    if (!edit.fields.contains(optional)) json::removeMember(*record, optional);

  // `kind` is always present in `fields` because readInstitutionEdit always writes it.
  bool card = edit.fields.at("kind").get_string() == "card";
  if (card) {
    // Only cards without an `externalId` get default days. Closing day 1 and due day 10 are
    // written only where the day is missing or not a number.
    if (!json::hasText(*record, "externalId")) {
      for (auto [day, missing] : {std::pair<std::string_view, int>{"closingDay", 1}, {"dueDay", 10}}) {
        const json::value* set = json::field(*record, day);
        if (!set || !json::isNumber(*set)) (*record)[day] = missing;
      }
    }
    // An absent partner leaves the card's group as it is.
    if (edit.partner) {
      if (edit.partner->empty()) {
        if (!oldGroup.empty()) setGroup(*record, "");
      } else {
        // Choosing the card itself as partner counts as not found, and so does a partner that is
        // not a card.
        json::object* partner = edit.partner == out.id ? nullptr : findById(list, *edit.partner);
        if (!partner || json::getText(*partner, "kind") != "card") throw UserError("Cartão não encontrado.", "partner");
        std::string group(json::getText(*partner, "limitGroup"));
        // A partner with no group starts one named after its own id: partner "c7" gives "lg-c7".
        // The partner keeps its existing group, so that group's other members are unaffected.
        if (group.empty()) group = "lg-" + *edit.partner;
        setGroup(*partner, group);
        setGroup(*record, group);
      }
    }
  } else if (!oldGroup.empty()) {
    setGroup(*record, "");  // no longer a card: it shares no limit
  }
  std::string_view newGroup = json::getText(*record, "limitGroup");
  // Example: cards A and B share "lg-B" and A picks the empty partner. A gets "", B is now alone,
  // and B's group also becomes "".
  if (oldGroup != newGroup) dissolveIfAlone(list, oldGroup);

  if (edit.balanceGiven) {
    // A number stores the balance with today's date and `seenToday`. A null removes all three
    // keys. When no balance was given, the record keeps what it had.
    if (edit.balance) {
      (*record)["manualBalance"] = *edit.balance;
      (*record)["manualBalanceAt"] = today;
      (*record)["manualBalanceSeen"] = seenToday;
    } else {
      for (std::string_view key : {"manualBalance", "manualBalanceAt", "manualBalanceSeen"})
        json::removeMember(*record, key);
    }
  }
  return out;
}

// Unknown ids, records that are not cards, and repeated ids are skipped, so the count below is of
// distinct cards.
json::array applySharedLimit(const json::array& institutions, const std::vector<std::string>& cardIds, bool on) {
  json::array list = institutions;
  std::vector<json::object*> cards;
  for (const std::string& id : cardIds) {
    json::object* card = findById(list, id);
    if (card && json::getText(*card, "kind") == "card" && std::find(cards.begin(), cards.end(), card) == cards.end())
      cards.push_back(card);
  }
  if (cards.size() < 2) throw UserError("Escolha pelo menos dois cartões para dividir o limite.", "group");
  std::string group;
  if (on) {
    // The first card in `cardIds` order that has a group supplies it. Example: ids [A, B, C] where
    // only B has "lg-X" gives all three "lg-X". If none has a group, all get "lg-A".
    for (json::object* card : cards)
      if (group.empty()) group = json::getText(*card, "limitGroup");
    if (group.empty()) group = "lg-" + std::string(json::getText(*cards.front(), "id"));
  }
  // Collects the groups the cards leave: with `on`, every group other than the chosen one; with
  // off, every group, since `group` stays "". dissolveIfAlone then clears any card outside the
  // selection that is left alone in one of them.
  std::vector<std::string> left;
  for (json::object* card : cards) {
    std::string old(json::getText(*card, "limitGroup"));
    if (!old.empty() && old != group) left.push_back(old);
    setGroup(*card, group);
  }
  for (const std::string& old : left) dissolveIfAlone(list, old);
  return list;
}

// An existing id starts from a copy of the stored category. An unknown id throws. No id starts
// from the defaults below.
json::object readCategoryEdit(const json::object& category, const json::array& categories, const std::string& newId) {
  std::string id = textOf(category, "id", "Categoria inválida.");
  json::object record;
  if (!id.empty()) {
    auto at = std::find_if(categories.begin(), categories.end(),
                           [&](const json::value& c) { return c.is_object() && json::getText(c, "id") == id; });
    if (at == categories.end()) throw UserError("Categoria não encontrada.", "id");
    record = at->get_object();
  } else {
    record = {{"id", newId}, {"name", ""}, {"icon", "star"}, {"color", "#5f8aa0"}, {"group", "essenciais"}};
  }
  // The name is required on every save and is trimmed before it is stored.
  std::string name = trimText(textOf(category, "name", "Informe o nome da categoria."));
  if (name.empty()) throw UserError("Informe o nome da categoria.", "name");
  record["name"] = name;
  std::string group = textOf(category, "group", "Grupo do orçamento desconhecido.");
  if (!group.empty()) {
    // Only these three budget groups are accepted. An empty group keeps the stored or default one.
    if (group != "essenciais" && group != "lazer" && group != "futuro")
      throw UserError("Grupo do orçamento desconhecido: " + group + ".", "group");
    record["group"] = group;
  }
  // Colour and icon replace the stored values only when given.
  if (std::string colour = colourOf(category); !colour.empty()) record["color"] = colour;
  if (std::string icon = iconOf(category); !icon.empty()) record["icon"] = icon;
  return record;
}

json::object readCustomService(const json::object& service) {
  // The key must be "si:" followed by up to 80 characters of key text.
  std::string key = textOf(service, "key", "Logo inválido.");
  if (!key.starts_with("si:") || !isKeyText(std::string_view(key).substr(3), 80))
    throw UserError("Logo inválido: a chave deve ser \"si:\" seguida do nome do logo.", "key");
  std::string name = trimText(textOf(service, "name", "Informe o nome do serviço."));
  // The name is checked in bytes after trimming: 1 to 200.
  if (name.empty() || name.size() > 200) throw UserError("Informe o nome do serviço.", "name");
  std::string colour = colourOf(service);
  // Unlike a category, a service logo must carry its own colour.
  if (colour.empty()) throw UserError("Cor inválida: use o formato #RRGGBB.", "color");
  std::string path = textOf(service, "path", "Desenho do logo inválido.");
  // The path may hold only digits, the letters listed, '.', ',', '+', '-' and white space, up to
  // kMaxPathChars. It is not parsed any further.
  bool drawable = !path.empty() && path.size() <= kMaxPathChars && std::all_of(path.begin(), path.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) ||
           std::string_view("MmZzLlHhVvCcSsQqTtAaEe.,+- \n\t").find(c) != std::string_view::npos;
  });
  if (!drawable) throw UserError("Desenho do logo inválido.", "path");
  return {{"key", key}, {"name", name}, {"color", colour}, {"path", path}};
}

// Replaces the first entry with the same key, else appends, so saving a key again keeps its
// position in the list.
json::array applyCustomService(const json::array& services, const json::object& service) {
  json::array list = services;
  std::string_view key = json::getText(service, "key");
  for (json::value& v : list)
    if (v.is_object() && json::getText(v, "key") == key) {
      v = service;
      return list;
    }
  list.emplace_back(service);
  return list;
}

}  // namespace lorva
