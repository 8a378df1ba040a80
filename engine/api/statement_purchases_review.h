// The installment purchases of "Revisar extrato": the section that lists the purchases the statement
// shows and the plan does not hold yet, and the two answers to each (registered with the operations).
// Store thread only.
#pragma once

#include "engine/core/json.h"
#include "engine/runtime/engine.h"

namespace lorva::api {

// {heading, intro, items: [{key, name, line (segments), total, left (segments)}]}, the items in the
// order statementPurchases gives.
json::object statementPurchasesSection(Engine& e);

}  // namespace lorva::api
