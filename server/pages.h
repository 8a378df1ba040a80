// The HTML the loopback server answers with before the real interface is served.
#pragma once

#include <string_view>

namespace lorva::server {

// The page at "/" for an opened session: says the interface is coming and where the engine answers.
std::string_view placeholderPage();

// The page for a browser that arrived without the launch address (or with a stale one).
std::string_view openFullAddressPage();

}  // namespace lorva::server
