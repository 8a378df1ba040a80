/*
 * Orders and labels institution kinds, groups institution records for display, and builds each
 * record's short line under its group title. It also tells whether a card really shares its limit
 * and whether a record is referenced elsewhere. Records are grouped by catalogue brand when they
 * have one, and otherwise by their name with any trailing card part cut off. The groups hold
 * pointers into the array passed in, so that array must outlive them and must not change while
 * they are used.
 */
#include "engine/capture/registry_rules.h"

#include <algorithm>
#include <map>
#include <optional>

#include "engine/core/banks.h"
#include "engine/core/collate.h"
#include "engine/core/text.h"

namespace lorva {
namespace {

struct Kind {
  std::string_view key, label;
};
// The position in this table is the display order; kindOrder and kindLabel both read it.
constexpr Kind kKinds[] = {{"bank", "Conta bancária"},
                           {"card", "Cartão de crédito"},
                           {"wallet", "Carteira / dinheiro"},
                           {"loan", "Empréstimo / financiamento"},
                           {"other", "Outro (destino de pagamento)"}};

constexpr std::string_view kDot = "\xC2\xB7";  // "·"

// Whether the text goes on with a letter or digit (a word the leading word is only the start of).
bool wordGoesOn(std::string_view text) {
  // A byte of 0x80 or more counts as part of a word, but a leading "·" ends the word.
  if (text.empty() || text.starts_with(kDot)) return false;
  unsigned char u = static_cast<unsigned char>(text.front());
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80;
}

// The text after a leading `word` (folded comparison), trimmed; nothing when it does not start so.
std::optional<std::string> afterLeading(std::string_view text, std::string_view foldedWord) {
  // Tries prefix lengths from the word's size up to 8 bytes more, and uses the first prefix whose
  // folded form equals the word.
  std::string trimmed = trimText(text);
  // Accented letters take more bytes than their folded form: try the few lengths that can match.
  for (size_t cut = foldedWord.size(); cut <= trimmed.size() && cut <= foldedWord.size() + 8; ++cut) {
    if (foldText(trimmed.substr(0, cut)) != foldedWord) continue;
    // A match inside a longer word is no match, so "Interx" does not start with "inter".
    if (wordGoesOn(std::string_view(trimmed).substr(cut))) return std::nullopt;
    return trimText(trimmed.substr(cut));
  }
  return std::nullopt;
}

}  // namespace

int kindOrder(std::string_view kind) {
  for (size_t i = 0; i < std::size(kKinds); ++i)
    if (kKinds[i].key == kind) return static_cast<int>(i);
  // Unknown kinds sort after every known one, at position 5.
  return static_cast<int>(std::size(kKinds));
}

std::string kindLabel(std::string_view kind) {
  for (const Kind& k : kKinds)
    if (k.key == kind) return std::string(k.label);
  // An unknown kind takes the label of "other".
  return std::string(kKinds[4].label);
}

bool isInstitutionKind(std::string_view kind) { return kindOrder(kind) < static_cast<int>(std::size(kKinds)); }

// Cuts the name at the first "·" whose trimmed, folded remainder starts with "cartao", as long as
// something is left before it. Otherwise it returns the whole name, trimmed.
std::string withoutCardPart(std::string_view name) {
  for (size_t at = name.find(kDot); at != std::string_view::npos; at = name.find(kDot, at + kDot.size())) {
    std::string rest = foldText(trimText(name.substr(at + kDot.size())));
    if (rest.starts_with("cartao")) {
      std::string head = trimText(name.substr(0, at));
      if (!head.empty()) return head;
    }
  }
  return trimText(name);
}

std::vector<InstitutionGroup> groupInstitutions(const json::array& institutions) {
  std::vector<InstitutionGroup> groups;
  std::map<std::string, size_t> byKey;
  for (const json::value& v : institutions) {
    if (!v.is_object()) continue;
    const json::object& inst = v.get_object();
    std::string_view brand = json::getText(inst, "brand");
    std::string key, title;
    // Catalogue banks group by brand under the catalogue name. Other records group by their
    // folded, card-free name behind "generic:".
    if (isCatalogueBank(brand)) {
      key = brand;
      title = json::getText(bankOf(brand), "name");
    } else {
      title = withoutCardPart(json::getText(inst, "name"));
      key = "generic:" + foldText(title);
    }
    auto [at, added] = byKey.emplace(key, groups.size());
    // Groups are kept in first-seen order until the final sort by title.
    if (added) groups.push_back({key, title, {}, nullptr});
    groups[at->second].items.push_back(&inst);
  }
  for (InstitutionGroup& g : groups) {
    // Items are ordered by kind order, then by name with comparePtBr. The sort is stable, so ties
    // keep their list order.
    std::stable_sort(g.items.begin(), g.items.end(), [](const json::object* a, const json::object* b) {
      int ka = kindOrder(json::getText(*a, "kind")), kb = kindOrder(json::getText(*b, "kind"));
      if (ka != kb) return ka < kb;
      return comparePtBr(json::getText(*a, "name"), json::getText(*b, "name")) < 0;
    });
    auto bank = std::find_if(g.items.begin(), g.items.end(),
                             [](const json::object* i) { return json::getText(*i, "kind") == "bank"; });
    // The leading item is the first bank after sorting, else the first item. A group always holds
    // at least one item.
    g.leading = bank != g.items.end() ? *bank : g.items.front();
  }
  std::stable_sort(groups.begin(), groups.end(), [](const InstitutionGroup& a, const InstitutionGroup& b) {
    return comparePtBr(a.title, b.title) < 0;
  });
  return groups;
}

// Example: title "Inter" and card "Inter Gold" give a remainder of "Gold", which becomes "Cartão
// Gold". A bank named just "Inter" gives "Conta". A name that does not start with the title is
// returned as it stands.
std::string itemLine(const json::object& institution, std::string_view title) {
  std::string name = trimText(json::getText(institution, "name"));
  std::string_view kind = json::getText(institution, "kind");
  std::string foldedTitle = foldText(trimText(title));
  std::optional<std::string> rest = foldedTitle.empty() ? std::nullopt : afterLeading(name, foldedTitle);
  if (!rest) return name;
  if (rest->empty()) return kind == "bank" ? "Conta" : kindLabel(kind);
  std::string part = *rest;
  if (part.starts_with(kDot)) part = trimText(part.substr(kDot.size()));
  if (auto afterCard = afterLeading(part, "cartao")) part = *afterCard;
  if (kind == "card") return part.empty() ? "Cartão de crédito" : "Cartão " + part;
  if (kind == "bank") return part.empty() ? "Conta" : "Conta " + part;
  return part.empty() ? kindLabel(kind) : kindLabel(kind) + " " + part;
}

// Returns the card's group only when another card, with a different record and id, has the same
// text. A lone member gets "".
std::string sharedLimitGroup(const json::array& institutions, const json::object& card) {
  std::string_view group = json::getText(card, "limitGroup");
  if (group.empty()) return "";
  for (const json::value& v : institutions) {
    if (!v.is_object() || &v.get_object() == &card) continue;
    if (json::getText(v, "kind") == "card" && json::getText(v, "limitGroup") == group &&
        json::getText(v, "id") != json::getText(card, "id"))
      return std::string(group);
  }
  return "";
}

// For "institutions", `institutionId` is checked across six lists. For any other collection,
// `categoryId` is checked in bills, purchases and transactions only.
bool recordInUse(const json::value& document, std::string_view collection, std::string_view id) {
  bool institution = collection == "institutions";
  std::string_view field = institution ? "institutionId" : "categoryId";
  auto names = [&](std::string_view list) {
    const json::array& records = json::getArray(document, list);
    return std::any_of(records.begin(), records.end(),
                       [&](const json::value& r) { return json::getText(r, field) == id; });
  };
  if (names("bills") || names("purchases") || names("transactions")) return true;
  return institution && (names("incomes") || names("debts") || names("investments"));
}

}  // namespace lorva
