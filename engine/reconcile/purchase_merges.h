// One installment plan imported twice: statements read at different times can each create a purchase
// ("Criada a partir do extrato") for the same plan, one holding installments 1–3 and the other 4–5. Such
// purchases (same card, count and name, first due months at most one apart, the same installment
// value, installments seen that do not overlap) become one: the other's charges move to the kept
// purchase at the installment their tag names, its installments count as paid there, its attachments
// follow, and the other purchase is deleted. Store thread (through the EditLog).
#pragma once

#include "engine/capture/edit_log.h"
#include "engine/reconcile/reconcile_scope.h"

namespace lorva {

// Merges duplicate statement-created purchases; returns whether anything changed. A charge that would
// land past the count or on an installment another charge already settles loses its link, unless its
// amount is the installment's and the other's is not (it then takes the installment over).
bool mergeDuplicatePurchases(EditLog& log, const ReconcileScope& scope);

}  // namespace lorva
