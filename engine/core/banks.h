// The bank catalogue: the brands an institution can carry (name, colours, short mark, logo), and the
// other names statements use for them. Immutable tables; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

// The 47 banks in catalogue order, each {key, name, color, text, mark, logo}; `logo` is
// "banks/{key}.svg" for the first 42 and absent for the rest (they show their mark); the last entry,
// "generic" ("Outro / personalizado"), has no mark.
const json::array& bankCatalogue();

// The catalogue entry of key; the "generic" entry for an unknown or empty key.
const json::object& bankOf(std::string_view key);

// Whether key names a catalogue bank other than "generic".
bool isCatalogueBank(std::string_view key);

// Other names statements use for a bank (nubank: "nu pagamentos", "nu pagamento"; bb: "bb", "ourocard" …);
// empty for banks without aliases.
const std::vector<std::string>& bankAliases(std::string_view key);

}  // namespace lorva
