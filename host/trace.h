// Lifecycle lines on stderr ("lorva-host: face booted"), written only when LORVA_HOST_TRACE=1 is in
// the environment: the desktop tests wait on them. Never carries the person's data. Any thread.
#pragma once

#include <string_view>

namespace lorva::host {

bool tracing();
void trace(std::string_view line);

}  // namespace lorva::host
