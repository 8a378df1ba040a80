/*
 * Carries out the account screens against the account service. Each operation checks what was
 * typed, builds the request from derived verifiers and wrapped copies of the data key, and sends
 * it through request(), which rewords a "wrong" answer for the asking screen. The data key is made
 * on this device at sign-up and wrapped twice, under the password and under the recovery code;
 * each later sign-in unwraps one of them. A successful sign-in ends in signIn(), which keeps token
 * and key in the secrets and e-mail and name in settings.account; leave() clears both. Store
 * access runs through Engine::onStore.
 */
#include "engine/sync/account.h"

#include "engine/core/errors.h"
#include "engine/platform/secrets.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/account_keys.h"
#include "engine/sync/envelope.h"
#include "engine/sync/service.h"
#include "engine/sync/storage.h"
#include "engine/sync/storage_state.h"
#include "engine/sync/switch_storage.h"
#include "engine/sync/sync_engine.h"

namespace lorva::sync {
namespace {

constexpr const char* kCheckEmail = "Confira o e-mail.";
constexpr const char* kShortPassword = "Use 12 caracteres ou mais.";
constexpr const char* kCheckCode = "Confira o código de recuperação: são 24 letras e números.";
constexpr const char* kWrongRecovery = "E-mail ou código de recuperação não conferem.";
constexpr const char* kWrongCurrent = "A senha atual não confere.";

// Returns the normalised address, and the verifiers below are derived from it, not from what was
// typed.
std::string checkedEmail(const std::string& typed) {
  std::string email = normaliseEmail(typed);
  if (!isValidEmail(email)) throw UserError(kCheckEmail, "email");
  return email;
}

void checkPassword(const std::string& password, const char* field) {
  if (!isValidAccountPassword(password)) throw UserError(kShortPassword, field);
}

// The request, with `wrong` answered in the words of the screen that asked.
json::value request(Engine& e, const std::string& path, const std::optional<json::value>& body, bool authenticated,
                    const std::vector<std::string>& require = {}, const char* wrong = nullptr,
                    const std::string& method = "POST") {
  try {
    return accountRequest(e, path, body, method, authenticated, require);
  } catch (const ServiceError& error) {
    // Only the "wrong" code is reworded, keeping status, body and code; with a null wrong, or for
    // any other error, the error is rethrown as it came.
    if (wrong && error.code == "wrong") throw ServiceError(wrong, error.status, error.body, error.code);
    throw;
  }
}

json::value documentNow(Engine& e) {
  // The lambda returns by value, so the caller gets its own copy of the document, made on the
  // store thread; a failed load throws here as data() does.
  return e.onStore([&] { return e.store().data(); });
}

json::object accountSettings(const json::value& doc) {
  return json::getObject(json::getObject(doc, "settings"), "account");
}

// Stores the token, the key and settings.account (the name stays when the e-mail is the same and no
// name was typed), without stamping the document: all of it belongs to this device.
void signIn(Engine& e, const std::string& email, const std::string& token, const std::string& key,
            const std::optional<std::string>& typedName) {
  e.onStore([&] {
    e.store().change({"settings"}, true, [&](json::object& d) {
      json::value& settings = d["settings"];
      if (!settings.is_object()) settings = json::object{};
      json::value& account = settings.as_object()["account"];
      json::object previous = account.is_object() ? account.as_object() : json::object{};
      json::object next;
      next["email"] = email;
      std::string name = typedName ? *typedName : "";
      // Example: with a previous {email a@x, name Ana}, signing in again as a@x with no typed name
      // keeps Ana, while signing in as b@x drops it.
      if (name.empty() && json::getString(previous, "email") == email) name = json::getString(previous, "name");
      if (!name.empty()) next["name"] = name;
      // Of the previous fields only oldCopy is carried over; anything else in settings.account is
      // dropped.
      if (const json::value* old = json::field(previous, "oldCopy")) next["oldCopy"] = *old;
      account = std::move(next);
      return true;
    });
    // The secrets are set after the document change, and only if that change did not throw.
    e.secrets().set("account-token", token);
    e.secrets().set("account-key", key);
  });
}

// Forgets the account here; `dropStorage` also removes the storage settings.
void leave(Engine& e, bool dropStorage) {
  e.onStore([&] {
    // Secrets are cleared before the document changes, so the token is gone even if the change
    // throws, for example on a read-only store.
    e.secrets().set("account-token", "");
    e.secrets().set("account-key", "");
    e.store().change({"settings"}, true, [&](json::object& d) {
      json::value* settings = d.if_contains("settings");
      if (!settings || !settings->is_object()) return false;
      bool changed = json::removeMember(settings->as_object(), "account");
      // removeMember comes first in the expression, so github is removed even when account already
      // was.
      if (dropStorage) changed = json::removeMember(settings->as_object(), "github") || changed;
      // Returns false when neither was present, so no revision is counted or announced.
      return changed;
    });
  });
}

std::string trimmed(const std::string& s) {
  // All whitespace gives an empty string; "  Ana \n" gives "Ana".
  auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// The stored e-mail and data key; without them the session is as good as expired.
std::pair<std::string, std::string> storedAccount(Engine& e) {
  std::string email = json::getString(accountSettings(documentNow(e)), "email");
  auto key = e.onStore([&] { return e.secrets().get("account-key"); });
  // Raised as the service's own unauthorized answer with status 0, so callers treat a missing
  // e-mail or key like an expired session.
  if (email.empty() || !key || key->empty())
    throw ServiceError(accountMessage("unauthorized", "", 401), 0, {}, "unauthorized");
  return {email, *key};
}

bool onAccountStore(Engine& e) { return storageKind(documentNow(e)) == "lorva"; }

}  // namespace

bool signUp(Engine& e, const SignUpForm& form) {
  std::string email = checkedEmail(form.email);
  checkPassword(form.password, "password");
  std::string code = normaliseRecoveryCode(form.recoveryCode);
  if (!isValidRecoveryCode(code)) throw UserError(kCheckCode, "code");
  // The data key is generated here; the request carries only verifiers and the key wrapped under
  // the password and under the recovery code.
  std::string key = newDataKey();
  json::object body{{"email", email},
                    {"auth", loginVerifier(form.password, email)},
                    {"rcAuth", recoveryVerifier(email, code)},
                    {"wrapPw", wrapKey(key, form.password)},
                    {"wrapRc", wrapKey(key, code)},
                    {"device", deviceLabel(form.userAgent)}};
  json::value answer = request(e, "/account/signup", json::value(body), false, {"token"});
  std::string returned = normaliseEmail(json::getString(answer, "email"));
  // The address the service returns wins when it is not empty; the typed name is trimmed.
  signIn(e, returned.empty() ? email : returned, json::getString(answer, "token"), key, trimmed(form.name));
  const json::value* verified = json::field(answer, "verified");
  // Only an explicit verified: false returns false; a missing or non-boolean field counts as
  // verified.
  return !(verified && verified->is_bool() && !verified->get_bool());
}

bool logIn(Engine& e, const std::string& typedEmail, const std::string& password, const std::string& userAgent) {
  std::string email = checkedEmail(typedEmail);
  if (password.empty()) throw UserError("Digite a senha.", "password");
  json::object body{{"email", email}, {"auth", loginVerifier(password, email)}, {"device", deviceLabel(userAgent)}};
  json::value answer = request(e, "/account/login", json::value(body), false, {"token", "wrapPw"});
  // A failure to unwrap propagates before anything is stored.
  std::string key = unwrapKey(json::getString(answer, "wrapPw"), password);
  std::string returned = normaliseEmail(json::getString(answer, "email"));
  signIn(e, returned.empty() ? email : returned, json::getString(answer, "token"), key, std::nullopt);
  return onAccountStore(e);
}

void recoverAccount(Engine& e, const std::string& typedEmail, const std::string& typedCode,
                    const std::string& newPassword, const std::string& userAgent) {
  std::string email = checkedEmail(typedEmail);
  std::string code = normaliseRecoveryCode(typedCode);
  if (!isValidRecoveryCode(code)) throw UserError(kCheckCode, "code");
  checkPassword(newPassword, "password");
  std::string rcAuth = recoveryVerifier(email, code);
  // First step: the service checks the recovery verifier and returns the key wrapped under the
  // code.
  json::value start =
      request(e, "/account/recover/start", json::value(json::object{{"email", email}, {"rcAuth", rcAuth}}), false,
              {"wrapRc"}, kWrongRecovery);
  std::string key;
  try {
    key = unwrapKey(json::getString(start, "wrapRc"), code);
  } catch (const UserError& error) {
    // An unknown key format keeps its own message; any other unwrap failure reads like a wrong
    // code, the same as the service's answer.
    if (std::string(error.what()) == kUnknownKeyFormat) throw;
    throw UserError(kWrongRecovery);
  }
  // Second step: the same key is rewrapped under the new password, with a new login verifier.
  json::object body{{"email", email},
                    {"rcAuth", rcAuth},
                    {"auth", loginVerifier(newPassword, email)},
                    {"wrapPw", wrapKey(key, newPassword)},
                    {"device", deviceLabel(userAgent)}};
  json::value answer = request(e, "/account/recover/finish", json::value(body), false, {"token"}, kWrongRecovery);
  std::string returned = normaliseEmail(json::getString(answer, "email"));
  signIn(e, returned.empty() ? email : returned, json::getString(answer, "token"), key, std::nullopt);
}

json::value restoreFromAccount(Engine& e, const std::string& email, const std::string& password,
                               const std::string& userAgent, bool replace) {
  // Without replace, a device that holds data only asks for confirmation; nothing is signed in or
  // sent.
  if (!replace && holdsData(documentNow(e))) return json::object{{"needsConfirm", true}};
  logIn(e, email, password, userAgent);
  // The sync lock is held for the rest of the function, and the storage settings are saved before
  // switching.
  auto lock = syncLock(e);
  StorageState saved = saveStorageState(e);
  try {
    json::value previous = json::getObject(json::getObject(documentNow(e), "settings"), "github");
    // Switches storage to the account, keeping the previous auto setting, which defaults to true.
    setStorageSettings(e, json::value(json::object{{"provider", "lorva"},
                                                   {"repo", ""},
                                                   {"branch", ""},
                                                   {"path", "dados.json"},
                                                   {"auto", json::getBool(previous, "auto", true)}}));
    auto target = resolveTarget(e);
    // No target or no remote copy is an error, so the catch puts the previous storage settings
    // back; the sign-in from logIn stays.
    if (!target || !readRemote(e, *target).remote) throw UserError("Ainda não há cópia dos dados nesta conta.");
    pull(e, *target, true);
  } catch (...) {
    restoreStorageState(e, saved);
    throw;
  }
  const json::object& profile = json::getObject(documentNow(e), "profile");
  return json::object{{"restored", true},
                      {"completed", json::hasText(profile, "completedAt")},
                      {"name", json::getString(profile, "name")}};
}

// Both send the session token and ignore the answer; a failure throws from request().
void confirmEmail(Engine& e, const std::string& code) {
  request(e, "/account/verify", json::value(json::object{{"code", code}}), true);
}

void resendEmailCode(Engine& e) { request(e, "/account/verify/resend", json::value(json::object{}), true); }

void changeAccountPassword(Engine& e, const std::string& current, const std::string& next) {
  // The new password is checked before the stored account is read, so a short password fails
  // first.
  checkPassword(next, "newPassword");
  auto [email, key] = storedAccount(e);
  json::object body{
      {"auth", loginVerifier(current, email)}, {"newAuth", loginVerifier(next, email)}, {"wrapPw", wrapKey(key, next)}};
  request(e, "/account/password", json::value(body), true, {}, kWrongCurrent);
}

std::string newAccountRecoveryCode(Engine& e, const std::string& password) {
  auto [email, key] = storedAccount(e);
  std::string code = newRecoveryCode();
  // The code is returned as generated, for display, while verifier and wrap use its normalised
  // form, the same as when a person types it in.
  std::string normalised = normaliseRecoveryCode(code);
  json::object body{{"auth", loginVerifier(password, email)},
                    {"rcAuth", recoveryVerifier(email, normalised)},
                    {"wrapRc", wrapKey(key, normalised)}};
  request(e, "/account/recovery", json::value(body), true, {}, kWrongCurrent);
  return code;
}

json::value accountState(Engine& e) { return request(e, "/account/me", std::nullopt, true, {}, nullptr, "GET"); }

json::value accountDevices(Engine& e) {
  json::value answer = request(e, "/account/devices", std::nullopt, true, {"devices"}, nullptr, "GET");
  // Checks that devices is an array, not only that it is present.
  if (!json::field(answer, "devices")->is_array()) throw ServiceError("O servidor respondeu sem os dados esperados.");
  return answer;
}

void disconnectDevice(Engine& e, const std::string& id) {
  // Only hex digits, '-' and '_' pass, so the id cannot add '/', '?' or other characters to the
  // request path; an empty id is refused too.
  if (id.empty() || id.find_first_not_of("0123456789abcdefABCDEF-_") != std::string::npos)
    throw UserError("Aparelho desconhecido.");
  request(e, "/account/devices/" + id, std::nullopt, true, {}, nullptr, "DELETE");
}

void logOut(Engine& e) {
  // On the account's storage, attachments are brought to this device first; any failure there does
  // not stop the log-out.
  if (onAccountStore(e)) {
    try {
      auto lock = syncLock(e);
      if (auto target = resolveTarget(e)) downloadAllAttachments(e, *target);
    } catch (const std::exception&) {
      // Attachments not brought here stay in the account; signing in again reaches them.
    }
  }
  try {
    request(e, "/account/logout", std::nullopt, true);
  } catch (const std::exception&) {
    // Forgetting the token here is what signs this device out; the server's session ages out.
  }
  // Storage settings stay; only the account is forgotten.
  leave(e, false);
}

void deleteAccount(Engine& e, const std::string& password) {
  // Read first, so a missing session fails before any download.
  auto [email, key] = storedAccount(e);
  if (onAccountStore(e)) {
    auto lock = syncLock(e);
    // Unlike in logOut, a failed download here throws before the deletion is requested.
    if (auto target = resolveTarget(e)) downloadAllAttachments(e, *target);
  }
  request(e, "/account/delete", json::value(json::object{{"auth", loginVerifier(password, email)}}), true, {},
          kWrongCurrent);
  // Storage settings are dropped only when the storage was the account's.
  leave(e, onAccountStore(e));
}

}  // namespace lorva::sync
