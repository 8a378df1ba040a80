// The person's account on the maker's server, as this device uses it: sign-up, log in, recovery,
// e-mail confirmation, password and recovery-code changes, devices, log out and deletion. The
// password and the recovery code never leave the device: the server sees their verifiers, and the data
// key travels only sealed by one of them. Every function waits on the network and derives keys: call
// them off the store thread. Failures throw ServiceError (or UserError for bad input) with the final
// Portuguese text, and change nothing on this device.
#pragma once

#include "engine/core/json.h"

#include <string>

namespace lorva {
class Engine;
}

namespace lorva::sync {

struct SignUpForm {
  std::string name;          // how the person wants to be called; may be empty
  std::string email;         // as typed
  std::string password;      // at least 12 characters
  std::string recoveryCode;  // the code shown in step 2, in any grouping
  std::string userAgent;     // for the device label
};
// Creates the account and signs this device in. Returns whether the e-mail is already verified.
bool signUp(Engine& engine, const SignUpForm& form);

// Signs this device in. Returns whether this device's storage is already the account store.
bool logIn(Engine& engine, const std::string& email, const std::string& password, const std::string& userAgent);

// Opens the data key with the recovery code (locally: a code that does not open it fails before the
// second call) and sets a new password; signs this device in.
void recoverAccount(Engine& engine, const std::string& email, const std::string& code, const std::string& newPassword,
                    const std::string& userAgent);

// The six digits of the e-mail; resending asks for another code.
void confirmEmail(Engine& engine, const std::string& code);
void resendEmailCode(Engine& engine);

// Same data key, newly sealed by the new password: other devices stay connected.
void changeAccountPassword(Engine& engine, const std::string& current, const std::string& next);
// Draws a new recovery code, seals the key with it and returns it grouped for display.
std::string newAccountRecoveryCode(Engine& engine, const std::string& password);

// {verified, used} from the server.
json::value accountState(Engine& engine);
// {devices: [{id, device, seenAt, current}]}.
json::value accountDevices(Engine& engine);
void disconnectDevice(Engine& engine, const std::string& id);

// "Conta do Lorva" in the restore chooser: signs in and takes the account's copy as this device's data.
// A device holding data of its own answers {needsConfirm} first (nothing sent) unless `replace`;
// otherwise {restored, completed, name}. An account without a copy fails with its message, and the
// storage settings go back as they were.
json::value restoreFromAccount(Engine& engine, const std::string& email, const std::string& password,
                               const std::string& userAgent, bool replace);

// With the account store as storage, first brings every remote attachment here (failures ignored),
// then tells the server (failures ignored) and forgets the token, key and account settings; the
// storage settings stay, so signing in again resumes.
void logOut(Engine& engine);
// With the account store as storage, first brings every remote attachment here (a failure stops);
// deletes the account on the server, forgets it here and removes the storage settings.
void deleteAccount(Engine& engine, const std::string& password);

}  // namespace lorva::sync
