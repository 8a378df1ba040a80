// The registry's reading of institutions and categories: kind order and labels, how institutions fall
// into brand groups and how each item is named inside its group, cards sharing a limit, and whether a
// record is still referred to. Pure functions of the records they are given; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

// bank 0, card 1, wallet 2, loan 3, other 4; anything else after them.
int kindOrder(std::string_view kind);
// "Conta bancária", "Cartão de crédito", "Carteira / dinheiro", "Empréstimo / financiamento",
// "Outro (destino de pagamento)"; the "other" label for an unknown kind.
std::string kindLabel(std::string_view kind);
// Whether kind is one of the five kinds above.
bool isInstitutionKind(std::string_view kind);

// The name without a trailing " · cartão…" part (accent optional, any case, any spaces around the dot),
// trimmed; the trimmed name when there is no such part.
std::string withoutCardPart(std::string_view name);

struct InstitutionGroup {
  std::string key;                         // the brand key, or "generic:" + the folded name without its card part
  std::string title;                       // the catalogue name, or the name without its card part
  std::vector<const json::object*> items;  // by kind order, then name (pt-BR)
  const json::object* leading = nullptr;   // the first bank account, else the first item
};

// The institutions in brand groups sorted by title (pt-BR). Records that are not objects are skipped.
// The pointers point into `institutions`.
std::vector<InstitutionGroup> groupInstitutions(const json::array& institutions);

// How an item is named inside its group: when the name begins with the title (as a whole word), the
// rest (without a leading "·" and a leading "cartão") after "Conta" (bank), "Cartão" (card) or the kind
// label; "Cartão de crédito" for a card with nothing left; the kind word when the name is the title;
// otherwise the name itself.
std::string itemLine(const json::object& institution, std::string_view title);

// The card's non-empty `limitGroup` when another card of the list carries the same one, else "".
std::string sharedLimitGroup(const json::array& institutions, const json::object& card);

// Whether any bill, purchase or transaction names the record as category ("categories") or institution
// ("institutions"), or, for institutions, any income, debt or investment does.
bool recordInUse(const json::value& document, std::string_view collection, std::string_view id);

}  // namespace lorva
