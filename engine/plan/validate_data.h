// Whether a whole document may be accepted (an import, a synchronised copy): its shape, every record's
// shape, then the computations every page runs. Nothing is changed. Safe from any thread on a document
// that thread owns.
#pragma once

#include <string_view>

#include "engine/core/json.h"

namespace lorva {

// Throws UserError "Os dados têm campos inválidos ou de uma versão que este app não lê (…). Nada foi
// alterado." naming the first fault: the document's shape (documentShapeProblem), the first damaged
// record (damagedRecords: collection, id and field), or the failure of the due alerts, the summaries of
// the five months around today's or a card's statement. Returns normally when all of them pass.
void validateData(const json::value& document, std::string_view today);

}  // namespace lorva
