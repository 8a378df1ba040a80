// Marking a payable paid or unpaid: the one write of the month plan. Store thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lorva {

class Store;

struct ToggleResult {
  bool changed = false;
  std::optional<std::string> refused;  // "future", "auto", "bank", "reserve" or "empty" when nothing happened
};

// Marks the payable with this key paid, or unpaid when it is paid, as one atomic store change (the
// bill's `paid`/`overrides`, the purchase's `paid`/`paidAt`, the transactions' links released or
// relinked); `updatedAt` is stamped only when something changed. The payable is recomputed from the
// store's current document (the caller's copy is never trusted): `month` names the month it is listed
// in when the key does not (installments; defaults to the installment's due month). Throws UserError
// for an unknown or malformed key.
ToggleResult togglePayable(Store& store, std::string_view key, std::string_view today,
                           const std::optional<std::string>& month = std::nullopt);

}  // namespace lorva
