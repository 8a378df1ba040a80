// One attachment's file in the synchronised copy, outside a synchronisation: fetched (and opened) when
// a device first shows it, removed once its record is gone for good. Uploading is part of the push
// (sync_engine.h). These wait on the network: call them from a worker, never on the store thread.
#pragma once

#include <optional>
#include <string>

#include "engine/sync/storage.h"

namespace lorva {
class Engine;
}

namespace lorva::sync {

// The sealed bytes of attachment `id` (open them with decryptBytes), or nothing when the file does not
// exist. Throws UserError for a storage failure, the network among them.
std::optional<std::string> fetchSealedAttachment(Engine& engine, const ResolvedTarget& target, const std::string& id);

// Deletes the file of attachment `id` ("chore: remove attachment"). Returns whether it was removed;
// a failure is ignored (false): an orphan file costs only space and is never read.
bool removeRemoteAttachment(Engine& engine, const ResolvedTarget& target, const std::string& id);

}  // namespace lorva::sync
