/*
 * Builds the option lists for the entry-form pickers. Each function walks one collection (or the
 * payment-method catalogue for a use) and buckets records under a fixed, ordered list of group
 * keys with headings. It sorts each bucket by pt-BR collation and emits {value, label, ...}
 * objects in group order. Nothing is written back; the pointers held while sorting point into
 * `doc` and live only for the call.
 */
#include "engine/capture/picker_options.h"

#include <algorithm>
#include <map>
#include <string>

#include "engine/core/catalogue.h"
#include "engine/core/collate.h"

namespace lorva {
namespace {

std::string displayName(const json::value& inst) {
  std::string name(json::getText(inst, "name"));
  // The suffix is cut only from a card whose name is longer than the suffix, so a card named
  // exactly " · cartão" keeps its whole name instead of becoming empty.
  const std::string tail = " · cartão";
  if (json::getText(inst, "kind") == "card" && name.size() > tail.size() && name.ends_with(tail))
    name.resize(name.size() - tail.size());
  return name;
}

}  // namespace

json::array categoryOptions(const json::value& doc, bool allowEmpty) {
  json::array out;
  if (allowEmpty) out.push_back(json::object{{"value", ""}, {"label", "Sem categoria"}});
  const std::pair<const char*, const char*> groups[] = {
      {"essenciais", "Essenciais"}, {"lazer", "Lazer e desejos"}, {"futuro", "Futuro"}};
  for (auto [key, heading] : groups) {
    std::vector<const json::value*> list;
    for (const json::value& c : json::getArray(doc, "categories")) {
      std::string_view g = json::getText(c, "group");
      // Any category whose group is not "lazer" or "futuro", including a missing or unknown one,
      // falls under "essenciais", so each category with an id lands in exactly one group.
      bool mine = g == key || (std::string_view(key) == "essenciais" && g != "lazer" && g != "futuro");
      if (c.is_object() && json::hasText(c, "id") && mine) list.push_back(&c);
    }
    // Stable sort keeps document order among names that compare equal.
    std::stable_sort(list.begin(), list.end(), [](const json::value* a, const json::value* b) {
      return comparePtBr(json::getText(*a, "name"), json::getText(*b, "name")) < 0;
    });
    for (const json::value* c : list)
      out.push_back(
          json::object{{"value", json::getText(*c, "id")}, {"label", json::getText(*c, "name")}, {"group", heading}});
  }
  return out;
}

json::array institutionOptions(const json::value& doc, const std::vector<std::string>& kinds,
                               std::string_view currentId) {
  const std::pair<const char*, const char*> groups[] = {{"bank", "Contas"},
                                                        {"card", "Cartões de crédito"},
                                                        {"wallet", "Carteiras"},
                                                        {"loan", "Empréstimos"},
                                                        {"other", "Outros"}};
  std::map<std::string, std::vector<const json::value*>> byKind;
  for (const json::value& i : json::getArray(doc, "institutions")) {
    if (!i.is_object() || !json::hasText(i, "id")) continue;
    std::string kind(json::getText(i, "kind"));
    bool known = false;
    for (auto [k, h] : groups) known = known || kind == k;
    // Kinds outside the five listed are relabelled "other", so both the kind filter and the
    // "Outros" heading see them as "other".
    if (!known) kind = "other";
    // The `currentId` record passes even when its kind was not asked for, so the institution
    // already chosen stays in the list.
    bool allowed = kinds.empty() || std::find(kinds.begin(), kinds.end(), kind) != kinds.end() ||
                   json::getText(i, "id") == currentId;
    if (allowed) byKind[kind].push_back(&i);
  }
  json::array out;
  int groupsUsed = 0;
  for (auto [kind, heading] : groups) {
    auto it = byKind.find(kind);
    if (it == byKind.end() || it->second.empty()) continue;
    ++groupsUsed;
    std::vector<const json::value*>& list = it->second;
    std::stable_sort(list.begin(), list.end(), [](const json::value* a, const json::value* b) {
      return comparePtBr(displayName(*a), displayName(*b)) < 0;
    });
    for (const json::value* i : list) {
      std::string label = displayName(*i);
      // Twins are counted inside one kind bucket only: two cards with the same display name are
      // twins, a bank and a card with that name are not. Each twin with an externalId gets the
      // suffix.
      bool twin =
          std::count_if(list.begin(), list.end(), [&](const json::value* o) { return displayName(*o) == label; }) > 1;
      if (twin && json::hasText(*i, "externalId")) label += " (Open Finance)";
      out.push_back(
          json::object{{"value", json::getText(*i, "id")}, {"label", label}, {"group", heading}, {"kind", kind}});
    }
  }
  // With one non-empty group the heading adds nothing, so "group" is dropped from every option;
  // with no groups `out` is already empty.
  if (groupsUsed == 1)
    for (json::value& o : out) json::removeMember(o.as_object(), "group");
  return out;
}

json::array methodOptions(std::string_view use) {
  json::array out;
  for (const std::string& key : methodsByUse(use))
    if (const json::object* m = paymentMethod(key))
      out.push_back(json::object{{"value", key},
                                 {"label", json::getText(*m, "label")},
                                 {"short", json::getText(*m, "short")},
                                 {"need", json::getText(*m, "need")}});
  return out;
}

}  // namespace lorva
