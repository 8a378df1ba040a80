// Moving the encrypted copy between storage kinds ("local", "github", "lorva") as one transaction:
// any failure puts back the previous storage settings and secrets. And deleting the old copy kept
// after a switch. Both wait on the network: workers only (they take the synchronisation lock).
#pragma once

#include "engine/core/json.h"

#include <optional>
#include <string>

namespace lorva {
class Engine;
}

namespace lorva::sync {

struct GithubForm {
  std::string repo, token, password, branch, path;
};

// Returns {transactions, attachments, missing, conflict, old}. Progress goes out as "progress" events
// on the channel "switchStorage" ("download", "attachments", "upload", "verify"; copies as
// {done, total}).
json::value switchStorage(Engine& engine, const std::string& kind, const std::optional<GithubForm>& form);

// Deletes the files of an old-copy record (attachments, then the document) and clears
// settings.account.oldCopy. Only a missing file counts as already deleted: any other failure throws
// and keeps the record.
void deleteOldCopy(Engine& engine, const json::value& oldCopy);

// Whether the device holds data the user made: bills, transactions, purchases, incomes, goals, debts,
// investments, or institutions not brought by a bank connection.
bool holdsData(const json::value& document);

}  // namespace lorva::sync
