// The example household: a complete document a person can load to try the program (and the fixture of
// the face's tests and screenshots). Every date is placed around the current month, so the example
// always looks lived in. Pure; safe from any thread.
#pragma once

#include <string>

#include "engine/core/json.h"

namespace lorva {

// The example document as of `nowIso` ("YYYY-MM-DDTHH:MM:SS.mmmZ", its stamp) and the local `today`
// ("YYYY-MM-DD", which places the months). Ids are fixed ("exemplo-…") so two calls give equal
// documents. Throws UserError when `today` is malformed.
json::value exampleDocument(const std::string& nowIso, const std::string& today);

}  // namespace lorva
