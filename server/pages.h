// The HTML the loopback server answers with to a browser that cannot open the face yet.
#pragma once

#include <string_view>

namespace lorva::server {

// The page for a browser that arrived without the launch address (or with a stale one).
std::string_view openFullAddressPage();

}  // namespace lorva::server
