// Saving the transaction editor's working copy: one atomic store change (one stamp, one event) that
// merges what a concurrent change did to the fields the person did not touch, checks and applies the
// payable and income links, keeps a refused link's key in `notSettles`, frees the other legs of a pair
// the person broke, and notes every record it changed so the save can be undone. Store thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/capture/edit_log.h"
#include "engine/core/json.h"
#include "engine/plan/payable.h"

namespace lorva {

class Store;

// The fields whose stored value wins when the person left them as they were when the dialog opened:
// links and roles that synchronisation or the automatic passes may have changed meanwhile.
const std::vector<std::string>& mergedFields();

// The working copy as it will be stored over `stored` (nullptr for a new transaction): the description
// trimmed, and each merged field the person did not change (working equals initial by value) taken from
// what is stored now. Pure.
json::object mergeWithStored(json::object working, const json::object& initial, const json::object* stored);

struct SaveOutcome {
  std::string id;
  bool isNew = false;
  json::object saved;                   // the transaction as stored
  std::optional<std::string> lostLink;  // the payable was taken meanwhile: the info toast's text
  std::vector<RecordWas> before;        // every record changed, as it was
  std::vector<std::string> listsAdded;  // "dismissedExternal\t…" entries added
};

// Saves the working copy. `payable` is the payable its `settles` names, looked up by the caller in the
// four months around its date (nothing when the key names none). Throws UserError with the first field
// problem (validateTransaction) and changes nothing; a read-only store refuses likewise.
SaveOutcome saveTransaction(Store& store, json::object working, const json::object& initial,
                            const std::optional<Payable>& payable);

// Removes a transaction with its links undone (withoutTransaction) as one store change; nothing when it
// is not there.
std::optional<SaveOutcome> removeTransaction(Store& store, const std::string& id);

}  // namespace lorva
