// The data folder holds the database and the secrets file: only its owner may change what is inside,
// or another user could plant a file or a link there and receive the secrets. Safe from any thread.
#pragma once

#include <string>

namespace lorva {

// Creates `dir` when it is missing (owner-only, mode 0700; missing parents get the usual mode) or checks
// the existing one: a folder (a link to one is followed), owned by this user, not writable by group or
// others. Throws lorva::UserError with a Portuguese message naming the folder when it is refused or
// cannot be created; an existing folder is never changed.
void ensurePrivateDirectory(const std::string& dir);

}  // namespace lorva
