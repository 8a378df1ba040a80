// The registry page and the institution form's opening state.
#include <algorithm>

#include "engine/api/views/registry_views.h"
#include "engine/api/views/texts.h"
#include "engine/capture/registry_rules.h"
#include "engine/core/banks.h"
#include "engine/core/collate.h"
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/plan/balances.h"

namespace lorva::views {
namespace {

bool isAccount(std::string_view kind) { return kind == "bank" || kind == "wallet"; }

// Picks the institution's badge in a fixed priority. An uploaded logo always wins. Next, a
// catalogue brand with no icon of its own gets the bank's mark, or the bank name cut to two when
// the catalogue has no mark. It keeps the institution's own colour over the bank's. Everything
// else becomes an icon badge, defaulting to "landmark" and a dark grey. So a catalogue brand whose
// record sets an icon shows that icon, not the bank mark.
json::object institutionMark(const json::object& inst) {
  std::string_view brand = json::getText(inst, "brand");
  std::string_view colour = json::getText(inst, "color");
  if (json::hasText(inst, "logo")) return {{"kind", "logo"}, {"src", json::getText(inst, "logo")}};
  if (isCatalogueBank(brand) && !json::hasText(inst, "icon")) {
    const json::object& bank = bankOf(brand);
    std::string_view mark = json::getText(bank, "mark");
    return {{"kind", "bank"},
            {"short", mark.empty() ? json::getText(bank, "name").substr(0, 2) : mark},
            {"color", colour.empty() ? json::getText(bank, "color") : colour},
            {"text", json::getText(bank, "text")}};
  }
  std::string_view icon = json::getText(inst, "icon");
  return {{"kind", "icon"}, {"icon", icon.empty() ? "landmark" : icon}, {"color", colour.empty() ? "#3a3a3e" : colour}};
}

// " · informado hoje" and the like, after a typed balance.
std::string balanceAge(const AccountBalance& b, std::string_view today) {
  // Only a manual balance whose first ten characters form a date gets an age. An Open Finance
  // balance names its source instead. Any other source, or a manual balance with a malformed date,
  // adds nothing.
  if (b.source != "manual" || !isDateText(b.at.substr(0, 10)))
    return b.source == "openfinance" ? " · do Open Finance" : "";
  // Only the date part of the timestamp counts, so the time of day is ignored. A date after today
  // gives zero or fewer days and still reads as "today". A balance typed three days back gives " ·
  // informado há 3 dias".
  int days = daysBetween(b.at.substr(0, 10), today);
  if (days <= 0) return " · informado hoje";
  if (days == 1) return " · informado ontem";
  return " · informado há " + std::to_string(days) + " dias";
}

// Builds the card's detail line as segments: {"t": text} for words and {"c": amount} for money
// rounded to cents. The caller places these in the item's "details".
json::array cardDetails(const json::array& institutions, const json::object& card) {
  json::array parts;
  auto text = [&](std::string t) { parts.push_back(json::object{{"t", std::move(t)}}); };
  // A missing or negative limit shows as zero.
  double limit = std::max(0.0, json::getNumber(card, "limit"));
  // A card in a shared-limit group shows the largest limit found among all cards of that group,
  // and its available amount is not shown. For example, group cards with limits 5000 and 3000 both
  // read "Limite compartilhado 5000".
  std::string group = sharedLimitGroup(institutions, card);
  if (!group.empty()) {
    for (const json::value& v : institutions)
      if (json::getText(v, "kind") == "card" && json::getText(v, "limitGroup") == group)
        limit = std::max(limit, json::getNumber(v, "limit"));
    text("Limite compartilhado ");
    parts.push_back(json::object{{"c", roundCents(limit)}});
  } else if (const json::value* available = json::field(card, "available"); available && json::isNumber(*available)) {
    parts.push_back(json::object{{"c", roundCents(json::toNumber(*available))}});
    text(" livres de ");
    parts.push_back(json::object{{"c", roundCents(limit)}});
  } else {
    text("Limite ");
    parts.push_back(json::object{{"c", roundCents(limit)}});
  }
  // The due day is shown truncated to a whole number, and only when it is numeric.
  if (const json::value* due = json::field(card, "dueDay"); due && json::isNumber(*due))
    text(" · vence dia " + std::to_string(static_cast<int>(json::toNumber(*due))));
  return parts;
}

// `balance` is an out-parameter, so registryView can add up a group's balances without computing
// them a second time. It stays empty for cards, for kinds that are not accounts, and for accounts
// with no known balance.
json::object itemView(MonthPlan& plan, const json::array& institutions, const json::object& inst,
                      std::string_view title, std::optional<AccountBalance>& balance) {
  std::string_view kind = json::getText(inst, "kind");
  std::string name(json::getText(inst, "name"));
  json::array details;
  if (kind == "card") {
    details = cardDetails(institutions, inst);
  } else if (isAccount(kind) && (balance = accountBalance(plan, inst))) {
    details = {json::object{{"t", "Saldo "}}, json::object{{"m", balance->value}},
               json::object{{"t", balanceAge(*balance, plan.today())}}};
  } else {
    details = {json::object{{"t", kindLabel(kind)}}};
  }
  // An item counts as "connected" when the record has a non-empty externalId.
  return {{"id", json::getText(inst, "id")},
          {"name", name},
          {"kind", kind},
          {"line", itemLine(inst, title)},
          {"details", std::move(details)},
          {"mark", institutionMark(inst)},
          {"connected", json::hasText(inst, "externalId")},
          {"editLabel", "Editar " + name},
          {"deleteLabel", "Excluir " + name}};
}

// The shared-limit toggle appears only when the group has at least two cards. "on" is true only if
// every card carries the same non-empty limitGroup as the first card. For example, cards grouped
// "a", "a" and "" give on false with the text "Os 3 cartões dividem o mesmo limite".
json::value sharedLimitSwitch(const std::vector<const json::object*>& items) {
  json::array cards;
  std::string first;
  bool same = true;
  for (const json::object* inst : items) {
    if (json::getText(*inst, "kind") != "card") continue;
    std::string_view group = json::getText(*inst, "limitGroup");
    if (cards.empty()) first = group;
    same = same && !group.empty() && group == first;
    cards.emplace_back(json::getText(*inst, "id"));
  }
  if (cards.size() < 2) return nullptr;
  return json::object{{"text", "Os " + std::to_string(cards.size()) + " cartões dividem o mesmo limite"},
                      {"on", same},
                      {"cards", std::move(cards)}};
}

// Places categories in three fixed groups, in the table's order, and always emits all three even
// when empty. Each item is tagged with the key of the group it landed in, not its stored value.
json::array categoryGroups(const json::array& categories) {
  static constexpr std::pair<std::string_view, std::string_view> kGroups[] = {
      {"essenciais", "Essenciais (necessidades)"},
      {"lazer", "Lazer e desejos"},
      {"futuro", "Poupança e investimentos"}};
  json::array out;
  for (const auto& [key, title] : kGroups) {
    json::array items;
    for (const json::value& c : categories) {
      std::string_view group = json::getText(c, "group");
      bool known = group == "lazer" || group == "futuro";
      // "lazer" and "futuro" match only their own key. Any other group, including a missing or
      // unknown one, matches only "essenciais".
      if (known ? group != key : key != "essenciais") continue;
      std::string name(json::getText(c, "name"));
      items.push_back(json::object{{"id", json::getText(c, "id")},
                                   {"name", name},
                                   {"icon", json::getText(c, "icon")},
                                   {"color", json::getText(c, "color")},
                                   {"group", key},
                                   {"editLabel", "Editar " + name},
                                   {"deleteLabel", "Excluir " + name}});
    }
    out.push_back(json::object{{"key", key}, {"title", title}, {"items", std::move(items)}});
  }
  return out;
}

}  // namespace

// Builds the registry page. Institutions come grouped by groupInstitutions; each group carries its
// rendered items, the sum of the balances its accounts have, whether any item is connected, and
// the shared-limit toggle. The page also gets tab counts and the three category groups.
json::value registryView(MonthPlan& plan) {
  const json::value& doc = plan.document();
  const json::array& institutions = json::getArray(doc, "institutions");
  const json::array& categories = json::getArray(doc, "categories");
  json::array groups;
  size_t count = 0;
  for (const InstitutionGroup& g : groupInstitutions(institutions)) {
    json::array items;
    bool connected = false, anyBalance = false;
    double balance = 0;
    for (const json::object* inst : g.items) {
      std::optional<AccountBalance> b;
      items.push_back(itemView(plan, institutions, *inst, g.title, b));
      connected = connected || json::hasText(*inst, "externalId");
      // Only items that produced a balance count. A group holding only cards reports a null
      // balance rather than zero, and is never flagged negative.
      if (b) {
        anyBalance = true;
        balance += b->value;
      }
    }
    count += g.items.size();
    // Rounding after summing keeps floating residue out of the total and out of the sign check.
    balance = roundCents(balance);
    groups.push_back(
        json::object{{"key", g.key},
                     {"title", g.title},
                     {"mark", institutionMark(*g.leading)},
                     {"countText", std::to_string(g.items.size()) + (g.items.size() == 1 ? " item" : " itens")},
                     {"connected", connected},
                     {"balance", anyBalance ? json::value(balance) : json::value(nullptr)},
                     {"negative", anyBalance && balance < 0},
                     {"sharedLimit", sharedLimitSwitch(g.items)},
                     {"items", std::move(items)}});
  }
  // The empty message appears only when no group holds any item. The institutions tab shows the
  // total item count across groups.
  return json::object{
      {"title", "Contas, cartões e categorias"},
      {"subtitle", "Saldo das contas, limites e datas dos cartões, e as categorias dos seus gastos."},
      {"tabs", json::object{{"institutions", "Contas e cartões (" + std::to_string(count) + ")"},
                            {"categories", "Categorias (" + std::to_string(categories.size()) + ")"}}},
      {"empty", count ? json::value(nullptr)
                      : json::value("Nenhuma conta ainda. Adicione Nubank, BB, PicPay, seus cartões e os destinos "
                                    "para onde você paga.")},
      {"groups", std::move(groups)},
      {"categoryGroups", categoryGroups(categories)}};
}

// Gives the institution form its opening state. An empty id starts a new bank record on a preset
// catalogue brand, with that brand's colour. Any other id must match a stored record, or UserError
// is thrown with field "id".
json::value institutionFormView(MonthPlan& plan, std::string_view id) {
  const json::value& doc = plan.document();
  const json::array& institutions = json::getArray(doc, "institutions");
  json::object record;
  if (id.empty()) {
    record = {{"id", ""},
              {"name", ""},
              {"kind", "bank"},
              {"brand", "nubank"},
              {"color", json::getText(bankOf("nubank"), "color")}};
  } else {
    auto at = std::find_if(institutions.begin(), institutions.end(),
                           [&](const json::value& v) { return v.is_object() && json::getText(v, "id") == id; });
    if (at == institutions.end()) throw UserError("Cadastro não encontrado.", "id");
    record = at->get_object();
  }
  json::object shown;
  // Only these keys reach the form's "record". The link to a shared-limit partner is reported
  // separately as "partner".
  for (std::string_view key : {"id", "name", "kind", "brand", "color", "icon", "logo", "limit", "closingDay", "dueDay"})
    if (const json::value* v = record.if_contains(key)) shown[key] = *v;
  std::string_view brand = json::getText(record, "brand");
  bool connected = json::hasText(record, "externalId");

  // These defaults stay for new records and for kinds that are not accounts. The balance block is
  // filled only for saved banks and wallets.
  json::object balance{{"fresh", false}, {"freshText", json::array()}, {"outdated", nullptr}, {"current", nullptr}};
  if (!id.empty() && isAccount(json::getText(record, "kind"))) {
    json::value asValue(record);
    std::optional<AccountBalance> b = accountBalance(plan, asValue);
    // A balance counts as fresh only when the record is connected and balanceIsFresh agrees. A
    // fresh balance is shown with its update date. A stale connected record with a balanceAt gets
    // a warning instead. An unconnected account gets only "current".
    bool fresh = connected && balanceIsFresh(doc, asValue, plan.today());
    if (b) balance["current"] = b->value;
    if (fresh && b) {
      balance["fresh"] = true;
      balance["freshText"] = Segments()
                                 .money(b->value)
                                 .text(" · do Open Finance, atualizado em " + formatDate(b->at.substr(0, 10)))
                                 .take();
    } else if (connected && json::hasText(record, "balanceAt")) {
      // A balanceAt whose first ten characters are not a date shows no warning.
      std::string at(json::getText(record, "balanceAt").substr(0, 10));
      if (isDateText(at))
        balance["outdated"] = "O saldo do Open Finance está desatualizado (" + ddmm(at) + "); informe o saldo atual.";
    }
  }

  // Partner choices are every card except the record being edited. `partner` is the first card, in
  // document order, that shares this record's non-empty limitGroup.
  std::vector<const json::object*> others;
  std::string partner;
  std::string_view group = json::getText(record, "limitGroup");
  for (const json::value& v : institutions) {
    if (!v.is_object() || json::getText(v, "kind") != "card" || (!id.empty() && json::getText(v, "id") == id)) continue;
    others.push_back(&v.get_object());
    if (partner.empty() && !group.empty() && json::getText(v, "limitGroup") == group) partner = json::getText(v, "id");
  }
  // Cards of the same brand as the record come first, then the rest by Portuguese name order. The
  // stable sort keeps document order for names that compare equal.
  std::stable_sort(others.begin(), others.end(), [&](const json::object* a, const json::object* b) {
    bool sa = json::getText(*a, "brand") == brand, sb = json::getText(*b, "brand") == brand;
    if (sa != sb) return sa;
    return comparePtBr(json::getText(*a, "name"), json::getText(*b, "name")) < 0;
  });
  json::array partners;
  for (const json::object* card : others)
    partners.push_back(json::object{{"value", json::getText(*card, "id")}, {"label", json::getText(*card, "name")}});

  json::array kinds;
  // The kind choices come in this fixed order, each labelled by kindLabel.
  for (std::string_view kind : {"bank", "card", "wallet", "loan", "other"})
    kinds.push_back(json::object{{"value", kind}, {"label", kindLabel(kind)}});
  json::array brands;
  for (const json::value& b : bankCatalogue())
    brands.push_back(json::object{{"value", json::getText(b, "key")},
                                  {"label", json::getText(b, "name")},
                                  {"color", json::getText(b, "color")},
                                  {"text", json::getText(b, "text")},
                                  {"mark", json::getText(b, "mark")}});
  std::string name(json::getText(record, "name"));
  return json::object{
      {"title", id.empty() ? std::string("Nova conta, cartão ou destino") : "Editar: " + name},
      {"isNew", id.empty()},
      {"record", std::move(shown)},
      {"kinds", std::move(kinds)},
      {"brands", std::move(brands)},
      {"connected", connected},
      {"cardNote", connected ? json::value(nullptr)
                             : json::value("Confira o dia de fechamento e vencimento: eles definem em qual fatura cada "
                                           "compra entra.")},
      {"balance", std::move(balance)},
      {"partners", std::move(partners)},
      {"partner", partner}};
}

}  // namespace lorva::views
