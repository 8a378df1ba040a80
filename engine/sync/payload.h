// The synchronisation payload: the plaintext inside a synchronised copy or an encrypted backup,
// {"format":"lorva-sync","v":2,"data":document without PIN fields,"secrets":{…}}, and the secrets it may
// carry. Building and storing read and write the device's secrets: store thread only. Reading is pure.
#pragma once

#include "engine/core/json.h"

#include <string>
#include <vector>

namespace lorva {
class Secrets;
}

namespace lorva::sync {

// The only secret names a payload may carry; the GitHub token, the sync password and the account
// token and key never travel.
const std::vector<std::string>& syncedSecretNames();

// A copy of the document without settings.pinHash, pinSalt and pinLength.
json::value withoutPin(const json::value& document);

// The compact JSON payload of `document`. `secrets` holds the synced names that have a value, unless
// settings.github.syncSecrets is false. Throws std::runtime_error when the secret store fails.
std::string buildSyncPayload(const json::value& document, Secrets& secrets);

struct SyncPayload {
  json::value data;      // normalised document
  json::object secrets;  // only text values of the synced names
};
// Reads a payload text; text whose format is not "lorva-sync" is a bare document of an earlier version,
// with no secrets. Throws UserError when the text is not JSON or its data is not a document object.
SyncPayload readSyncPayload(std::string_view text, const std::string& nowIso);

// Writes each synced name that has a non-empty text value; with `onlyIfMissing`, a name that already
// has a value here is left as it is. Other names are ignored. Returns the names written.
std::vector<std::string> storeSyncedSecrets(const json::object& secrets, bool onlyIfMissing, Secrets& store);

}  // namespace lorva::sync
