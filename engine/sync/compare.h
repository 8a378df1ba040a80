// How a device's document relates to the remote one: the content fingerprint and the comparison of
// `updatedAt` stamps against the last synchronised base. Pure; any thread.
#pragma once

#include "engine/core/json.h"

#include <string>

namespace lorva::sync {

// SHA-256 (lower-case hex) of the JS-compatible JSON text of the document without `settings`,
// `updatedAt` and each institution's `syncedAt` and `billsSyncedAt`. The document should be normalised.
std::string fingerprint(const json::value& document);

// "up-to-date", "local-newer", "remote-newer" or "conflict": stamps are compared for equality only,
// never by clock order.
std::string compareSync(const json::value& local, const json::value& remote);

// updatedAt equals settings.github.syncBase while the fingerprint differs from syncHash: a change
// written without a stamp (reconciliation, bank merge) that was not uploaded yet.
bool changedSinceSync(const json::value& document);

// settings.github.syncBase / syncHash, empty when absent.
std::string syncBaseOf(const json::value& document);
std::string syncHashOf(const json::value& document);

}  // namespace lorva::sync
