// Operations of the person's account on the maker's server. They derive keys and wait on the network,
// so they run off the store thread; "view.account" reads what this device knows, on the store thread.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/platform/config.h"
#include "engine/platform/secrets.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/account.h"
#include "engine/sync/account_keys.h"
#include "engine/sync/storage.h"

namespace lorva::api {
namespace {

// A missing userAgent becomes empty text rather than an error.
std::string userAgent(const json::object& a) { return optText(a, "userAgent").value_or(""); }

// Operations with nothing else to report answer true.
json::value done() { return json::value(true); }

// The first letter of the name, else of the e-mail, upper-cased (ASCII letters; others as they are).
std::string initialOf(const std::string& name, const std::string& email) {
  // The name wins when present. With an empty name and the e-mail "x@y", the initial is "X".
  const std::string& from = name.empty() ? email : name;
  if (from.empty()) return "";
  unsigned char c = static_cast<unsigned char>(from[0]);
  // ASCII bytes go through toupper, so digits and signs such as '@' stay as they are.
  if (c < 0x80) return std::string(1, static_cast<char>(std::toupper(c)));
  // A non-ASCII first byte is treated as a UTF-8 lead byte and its whole sequence is kept
  // unchanged: 0xC3 keeps two bytes and 0xF0 or above keeps four. substr stops early on shorter
  // text.
  std::size_t n = (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : 2;
  return from.substr(0, n);
}

}  // namespace

void registerAccountOps(Registry& r) {
  // Runs on the store thread and reads only what this device holds: settings.account, the stored
  // token and the configured server.
  r.add("view.account", {}, [](Engine& e, const json::object&) -> json::value {
    const json::value& doc = e.store().data();
    const json::object& settings = json::getObject(doc, "settings");
    const json::object& account = json::getObject(settings, "account");
    // signedIn needs both a non-empty token in the secrets and an e-mail in settings. Either one
    // alone reads as signed out.
    auto token = e.secrets().get("account-token");
    std::string email = json::getString(account, "email"), name = json::getString(account, "name");
    std::string kind = sync::storageKind(doc);
    json::object out{{"signedIn", token && !token->empty() && !email.empty()},
                     {"email", email},
                     {"name", name},
                     {"initial", initialOf(name, email)},
                     {"storage", kind},
                     {"storageName", sync::storageDisplayName(kind)},
                     {"lastSync", json::getString(settings, "lastSync")},
                     {"hasServer", !e.config().server.empty()}};
    // oldCopy is copied only when present, so its absence is visible to the face.
    if (const json::value* old = json::field(account, "oldCopy")) out["oldCopy"] = *old;
    return out;
  });
  // Uses neither the engine nor the arguments; each call answers a newly made recovery code.
  r.addPure("newRecoveryCode", {}, [](Engine&, const json::object&) -> json::value {
    return json::object{{"code", sync::newRecoveryCode()}};
  });
  r.addOffStore("accountSignUp", {"name", "email", "password", "code", "userAgent"},
                [](Engine& e, const json::object& a) -> json::value {
                  // The name may be missing and becomes empty. email, password and code must be
                  // text, or argText throws before any request is made.
                  sync::SignUpForm form{optText(a, "name").value_or(""), argText(a, "email"), argText(a, "password"),
                                        argText(a, "code"), userAgent(a)};
                  // Answers whatever signUp reports as verified.
                  return json::object{{"verified", sync::signUp(e, form)}};
                });
  r.addOffStore("accountLogIn", {"email", "password", "userAgent"},
                [](Engine& e, const json::object& a) -> json::value {
                  // Answers what logIn returns, under accountStorage.
                  return json::object{
                      {"accountStorage", sync::logIn(e, argText(a, "email"), argText(a, "password"), userAgent(a))}};
                });
  r.addOffStore("accountRecover", {"email", "code", "password", "userAgent"},
                [](Engine& e, const json::object& a) -> json::value {
                  sync::recoverAccount(e, argText(a, "email"), argText(a, "code"), argText(a, "password"),
                                       userAgent(a));
                  return done();
                });
  r.addOffStore("restoreFromAccount", {"email", "password", "userAgent", "replace"},
                [](Engine& e, const json::object& a) -> json::value {
                  // replace defaults to false. The result of restoreFromAccount is returned as is.
                  return sync::restoreFromAccount(e, argText(a, "email"), argText(a, "password"), userAgent(a),
                                                  optBool(a, "replace", false));
                });
  r.addOffStore("accountConfirmEmail", {"code"}, [](Engine& e, const json::object& a) -> json::value {
    // The code is required; done() is answered only if confirmEmail returns without throwing.
    sync::confirmEmail(e, argText(a, "code"));
    return done();
  });
  r.addOffStore("accountResendCode", {}, [](Engine& e, const json::object&) -> json::value {
    sync::resendEmailCode(e);
    return done();
  });
  r.addOffStore("accountChangePassword", {"current", "password"}, [](Engine& e, const json::object& a) -> json::value {
    // Both the current password and the new one are required text.
    sync::changeAccountPassword(e, argText(a, "current"), argText(a, "password"));
    return done();
  });
  r.addOffStore("accountNewRecoveryCode", {"password"}, [](Engine& e, const json::object& a) -> json::value {
    // Requires the password and answers the code that newAccountRecoveryCode returns.
    return json::object{{"code", sync::newAccountRecoveryCode(e, argText(a, "password"))}};
  });
  // The state and the device list are answered exactly as the sync layer returns them.
  r.addOffStore("accountState", {},
                [](Engine& e, const json::object&) -> json::value { return sync::accountState(e); });
  r.addOffStore("accountDevices", {},
                [](Engine& e, const json::object&) -> json::value { return sync::accountDevices(e); });
  r.addOffStore("accountDisconnect", {"id"}, [](Engine& e, const json::object& a) -> json::value {
    // The device id is required text.
    sync::disconnectDevice(e, argText(a, "id"));
    return done();
  });
  r.addOffStore("accountLogOut", {}, [](Engine& e, const json::object&) -> json::value {
    sync::logOut(e);
    return done();
  });
  r.addOffStore("accountDelete", {"password"}, [](Engine& e, const json::object& a) -> json::value {
    // The password is required; done() is answered only after deleteAccount returns.
    sync::deleteAccount(e, argText(a, "password"));
    return done();
  });
}

}  // namespace lorva::api
