// The options of the entry-form pickers every editor shares: categories grouped by budget group,
// institutions grouped by kind, payment methods for a use. Names sort in pt-BR order. Pure; safe from
// any thread on values the caller owns.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/collate.h"
#include "engine/core/json.h"

namespace lorva {

// [{value, label, group}]: "Sem categoria" first when `allowEmpty` (value ""), then the categories under
// "Essenciais", "Lazer e desejos" and "Futuro", each group by name.
json::array categoryOptions(const json::value& doc, bool allowEmpty);
// [{value, label, group, kind}] of the institutions of the kinds (all when empty) plus `currentId`:
// "Contas", "Cartões de crédito", "Carteiras", "Empréstimos", "Outros", each by display name (a card's
// drops a trailing " · cartão"; twins of one kind show "(Open Finance)" on the connected one). With a
// single group the options carry no group.
json::array institutionOptions(const json::value& doc, const std::vector<std::string>& kinds,
                               std::string_view currentId);
// [{value, label, short, need}] of methodsByUse(use). Throws UserError for an unknown use.
json::array methodOptions(std::string_view use);

}  // namespace lorva
