// The envelope the document is kept in outside memory: {"state":{"data":document},"version":0}, as the
// older storage layout and "Baixar dados brutos" hold it. Pure functions; any thread.
#pragma once

#include "engine/core/json.h"

#include <string>

namespace lorva {

// The envelope text of a document.
std::string envelopeOf(const json::value& document);
void writeEnvelope(std::string& out, const json::value& document);
// The document inside an envelope text; throws std::runtime_error (Portuguese reason) when the text is
// not JSON, has no state.data object, or its version is not 0.
json::value documentFromEnvelope(const std::string& text);

}  // namespace lorva
