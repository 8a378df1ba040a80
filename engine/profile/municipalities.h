// The municipalities of a Brazilian state, for the profile's city: read from IBGE's localities service
// and kept on the device (table `local` of lorva.db, key "lorva:cidades:{UF}"), so a list read once
// answers again without the network, across restarts. Nothing expires: municipalities are created by
// law, a handful a decade, and a missing one can still be typed as free text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lorva {
class Engine;
}

namespace lorva::profile {

inline constexpr const char* kIbgeUnreachable = "Sem conexão com o IBGE: digite o nome da cidade.";

// The names in an answer of the service: a non-empty array of at most kMaxMunicipalities objects, each
// with a text `nome` of 1 to kMaxNameLength characters (trimmed) and no control character, in the
// order given. Nothing when the answer is anything else.
inline constexpr std::size_t kMaxMunicipalities = 2000;
inline constexpr std::size_t kMaxNameLength = 120;
std::optional<std::vector<std::string>> readMunicipalityNames(std::string_view body);

// The municipalities of `uf`, which the caller has checked is one of the 27 states (anything but two
// upper-case letters throws UserError "Estado desconhecido." before any request). From the device's
// cache when it holds a readable list (unreadable content is removed and read again); else from the
// service through the engine's HTTP client, and the answer is then cached. Throws
// UserError(kIbgeUnreachable) when the service is not configured, cannot be reached, answers a failure
// or anything but a valid list. Blocks on the network: never call it on the store thread.
std::vector<std::string> municipalities(Engine& engine, const std::string& uf);

}  // namespace lorva::profile
