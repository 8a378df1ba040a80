// The account protocol end to end: two engines and one lorva-server on loopback. Sign-up with the code
// from the outbox, sign-in on a second device, both editing and converging through the account store;
// password change and recovery; lock-out; and what the server keeps on disk.
#include <gtest/gtest.h>

#include "engine/core/json.h"
#include "engine/runtime/store.h"
#include "engine/sync/account_keys.h"
#include "engine/sync/compare.h"
#include "tests/support/account_server.h"
#include "tests/support/fake_http.h"
#include "tests/support/test_engine.h"

#include <algorithm>
#include <cctype>

namespace lorva {
namespace {

using testing::AccountServer;
using testing::errorOf;
using testing::TestEngine;

// The one message for every failed log-in. The lock-out test expects it for an existing address
// and for an unknown one alike, so the wording cannot depend on whether the account exists.
constexpr const char* kWrong = "E-mail ou senha não conferem. Depois de 5 tentativas, a conta espera 15 minutos.";
// A desktop browser user-agent sent with sign-up and log-in. The device list checked later shows
// "Computador Linux" for sessions opened with it.
constexpr const char* kFirefox = "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0";

struct Device : TestEngine {
  // Each device is a separate engine whose "server" setting points at the shared account server's
  // base URL.
  explicit Device(const AccountServer& server) : TestEngine(json::object{{"server", server.base()}}) {}

  json::value doc() {
    // Reads the whole stored document through onStore. hasBill and fingerprint both build on this
    // read.
    return engine->onStore([&] { return engine->store().data(); });
  }
  // Equal fingerprints on two devices are how these tests decide that both hold the same data.
  std::string fingerprint() { return sync::fingerprint(doc()); }
  void addBill(const std::string& id) {
    call("upsert", json::object{{"collection", "bills"},
                                {"record", json::object{{"id", id}, {"name", "Conta " + id}, {"amount", 10}}}});
  }
  bool hasBill(const std::string& id) {
    json::value d = doc();
    const auto& bills = json::getArray(d, "bills");
    // Matches on id only; name and amount are not compared.
    return std::any_of(bills.begin(), bills.end(), [&](const auto& b) { return json::getText(b, "id") == id; });
  }
  // syncNow answers with a word naming what happened, such as "pushed", "pulled" or "conflict",
  // which the tests compare directly.
  std::string sync() { return std::string(call("syncNow").as_string()); }
  void logIn(const std::string& email, const std::string& password) {
    call("accountLogIn", json::object{{"email", email}, {"password", password}, {"userAgent", kFirefox}});
  }
  bool signedIn() { return json::getBool(call("view.account"), "signedIn"); }
};

// Signs `device` up with a fresh recovery code and confirms the e-mail; returns the code.
std::string signUp(AccountServer& server, Device& device, const std::string& email, const std::string& password) {
  // The recovery code is generated on the device before sign-up and must be handed back in, so the
  // caller also gets it back for recovery tests.
  std::string code = std::string(device.call("newRecoveryCode").as_object().at("code").as_string());
  json::value answer = device.call(
      "accountSignUp",
      json::object{{"name", "Ana"}, {"email", email}, {"password", password}, {"code", code}, {"userAgent", kFirefox}});
  // The default of true means a missing "verified" field fails this check. Sign-up must therefore
  // say verified is false explicitly until the e-mail is confirmed.
  EXPECT_FALSE(json::getBool(answer, "verified", true));
  // The outbox is looked up by the normalised address, so a caller passing a padded, mixed-case
  // address still finds its code.
  device.call("accountConfirmEmail", json::object{{"code", server.codeFor(sync::normaliseEmail(email))}});
  return code;
}

TEST(AccountServer, TwoDevicesSignUpSignInEditConvergeAndSurviveAPasswordChange) {
  AccountServer server;
  Device a(server), b(server);
  // The address is padded and mixed-case; the next check shows the account stores it trimmed and
  // lower-cased.
  signUp(server, a, "  Ana@Exemplo.com.br ", "senha-muito-longa");
  EXPECT_EQ(json::getString(a.call("view.account"), "email"), "ana@exemplo.com.br");
  a.addBill("luz");
  // Moving to lorva storage needs a confirmed e-mail, and it uploads the bill "luz" for the second
  // device to find.
  a.call("switchStorage", json::object{{"kind", "lorva"}});
  EXPECT_TRUE(json::getBool(a.call("accountState"), "verified"));

  b.logIn("ana@exemplo.com.br", "senha-muito-longa");
  b.call("switchStorage", json::object{{"kind", "lorva"}});  // a device without data takes the copy
  EXPECT_TRUE(b.hasBill("luz"));

  b.addBill("agua");
  // Each device pushes its own edit and the other then pulls it. Because every sync starts from
  // the other's latest push, none of these syncs reports a conflict.
  EXPECT_EQ(b.sync(), "pushed");
  EXPECT_EQ(a.sync(), "pulled");
  a.addBill("gas");
  EXPECT_EQ(a.sync(), "pushed");
  EXPECT_EQ(b.sync(), "pulled");
  EXPECT_TRUE(a.hasBill("agua") && b.hasBill("gas"));
  EXPECT_EQ(a.fingerprint(), b.fingerprint());

  // Two devices, as the service lists them, this one marked.
  json::value devices = a.call("accountDevices");
  const auto& list = json::getArray(devices, "devices");
  ASSERT_EQ(list.size(), 2u);
  // The entry marked current is expected first in the list.
  EXPECT_EQ(json::getString(list[0], "device"), "Computador Linux");
  EXPECT_TRUE(json::getBool(list[0], "current"));

  // After the change, b keeps syncing with the session it opened under the old password, and a
  // still reads what b pushes.
  a.call("accountChangePassword", json::object{{"current", "senha-muito-longa"}, {"password", "outra-senha-comprida"}});
  b.addBill("internet");
  EXPECT_EQ(b.sync(), "pushed");
  EXPECT_EQ(a.sync(), "pulled");
  EXPECT_TRUE(a.hasBill("internet"));
  EXPECT_EQ(a.fingerprint(), b.fingerprint());

  Device c(server);
  // The old password now gets the same message as any wrong password.
  EXPECT_EQ(errorOf([&] { c.logIn("ana@exemplo.com.br", "senha-muito-longa"); }), kWrong);
  EXPECT_FALSE(c.signedIn());
  c.logIn("ana@exemplo.com.br", "outra-senha-comprida");
  EXPECT_TRUE(c.signedIn());
  // A device signed in with the new password ends up with the same account-key secret, so data
  // written before the change stays readable.
  EXPECT_EQ(c.secret("account-key"), a.secret("account-key"));
}

TEST(AccountServer, RecoveryTakesALowerCaseCodeWithSpacesAndAWrongCodeChangesNothing) {
  AccountServer server;
  Device a(server), b(server);
  std::string code = signUp(server, a, "bia@exemplo.com", "senha-muito-longa");
  // The code is typed with spaces instead of dashes and in lower case. With the padding added when
  // it is sent, recovery has to tolerate all three.
  std::string typed = code;
  std::replace(typed.begin(), typed.end(), '-', ' ');
  std::transform(typed.begin(), typed.end(), typed.begin(), [](unsigned char c) { return std::tolower(c); });

  // A well-formed recovery code that belongs to no account. It gets the message used for every
  // mismatch, and b stays signed out.
  std::string other = std::string(b.call("newRecoveryCode").as_object().at("code").as_string());
  EXPECT_EQ(errorOf([&] {
              b.call("accountRecover",
                     json::object{{"email", "bia@exemplo.com"}, {"code", other}, {"password", "senha-nova-comprida"}});
            }),
            "E-mail ou código de recuperação não conferem.");
  EXPECT_FALSE(b.signedIn());

  b.call("accountRecover",
         json::object{{"email", "bia@exemplo.com"}, {"code", " " + typed + " "}, {"password", "senha-nova-comprida"}});
  EXPECT_TRUE(b.signedIn());
  // Recovery gives b the same account key as a. The old password then stops working, because
  // recovery set a new one.
  EXPECT_EQ(b.secret("account-key"), a.secret("account-key"));
  Device c(server);
  EXPECT_EQ(errorOf([&] { c.logIn("bia@exemplo.com", "senha-muito-longa"); }), kWrong);
  c.logIn("bia@exemplo.com", "senha-nova-comprida");
  EXPECT_TRUE(a.signedIn());  // the first device keeps its session
  EXPECT_TRUE(json::getBool(a.call("accountState"), "verified"));
}

TEST(AccountServer, FiveWrongPasswordsLockKnownAndUnknownAddressesAlikeFor15Minutes) {
  AccountServer server;
  Device a(server), b(server);
  signUp(server, a, "caio@exemplo.com", "senha-muito-longa");
  std::string until = "Muitas tentativas erradas. Tente de novo às ";
  {
    // The expected unlock time is the server clock plus 15 minutes, shown in local time as HH:MM.
    // For example, a server time of 12:00:30 gives "às 12:15.". The 8-byte buffer fits the five
    // characters and the NUL.
    std::time_t t = static_cast<std::time_t>(server.clock.nowMs() / 1000 + 15 * 60);
    std::tm tm{};
    localtime_r(&t, &tm);
    char hm[8];
    std::snprintf(hm, sizeof hm, "%02d:%02d", tm.tm_hour, tm.tm_min);
    until += std::string(hm) + ".";
  }
  // An address with no account locks exactly like a real one, so the answers never show whether an
  // address exists.
  for (const char* email : {"caio@exemplo.com", "ninguem@exemplo.com"}) {
    SCOPED_TRACE(email);
    // Tries one to five each get kWrong. The sixth try is refused with the unlock time, even
    // though it carries the right password.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(errorOf([&] { b.logIn(email, "senha-errada-de-novo"); }), kWrong);
    EXPECT_EQ(errorOf([&] { b.logIn(email, "senha-muito-longa"); }), until);
  }
  EXPECT_FALSE(b.signedIn());
  // The password change counts the same tries and answers in its own words.
  EXPECT_EQ(errorOf([&] {
              // The new password "x" is shorter than 12 characters, so the answer is the length
              // rule's.
              a.call("accountChangePassword", json::object{{"current", "senha-muito-longa"}, {"password", "x"}});
            }),
            "Use 12 caracteres ou mais.");
  // Advancing exactly the 15 minutes ends the lock, and the correct password then signs b in.
  server.clock.advance(15 * 60 * 1000);
  b.logIn("caio@exemplo.com", "senha-muito-longa");
  EXPECT_TRUE(b.signedIn());
  // A wrong current password gets its own wording, not kWrong.
  EXPECT_EQ(errorOf([&] {
              a.call("accountChangePassword",
                     json::object{{"current", "nao-e-a-senha"}, {"password", "outra-senha-comprida"}});
            }),
            "A senha atual não confere.");
}

TEST(AccountServer, TheServerKeepsNoVerifierTokenOrKeyInTheClear) {
  AccountServer server;
  Device a(server);
  std::string email = "davi@exemplo.com", password = "senha-muito-longa";
  std::string code = signUp(server, a, email, password);
  a.addBill("luz");
  a.call("switchStorage", json::object{{"kind", "lorva"}});
  // A new recovery code is requested with the password, so the values that step stores are
  // searched too.
  a.call("accountNewRecoveryCode", json::object{{"password", password}});

  std::string stored = server.everythingStored();
  ASSERT_NE(stored.find(email), std::string::npos);  // the search does see the database
  // The login and recovery verifiers computed here from the password, address and code. Neither
  // may appear in storage as-is, and neither may the session token, account key, password or
  // normalised code.
  std::string auth = sync::loginVerifier(password, email);
  std::string rcAuth = sync::recoveryVerifier(email, code);
  for (const std::string& secret : {auth, rcAuth, *a.secret("account-token"), *a.secret("account-key"), password,
                                    sync::normaliseRecoveryCode(code)}) {
    EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
  }
}

TEST(AccountServer, RestoreThroughTheAccountThenDisconnectLogOutAndDelete) {
  AccountServer server;
  Device a(server), b(server);
  signUp(server, a, "gil@exemplo.com", "senha-muito-longa");
  a.addBill("luz");
  a.call("switchStorage", json::object{{"kind", "lorva"}});

  b.addBill("minha");
  json::object restore{{"email", "gil@exemplo.com"}, {"password", "senha-muito-longa"}};
  // b holds its own data, so the first restore only asks for confirmation. b stays signed out
  // because nothing has been sent yet.
  EXPECT_TRUE(json::getBool(b.call("restoreFromAccount", restore), "needsConfirm"));
  EXPECT_FALSE(b.signedIn());  // asked before anything was sent
  restore["replace"] = true;
  // Sending replace: true confirms the restore. b's own bill "minha" is dropped, a's bill arrives,
  // and storage becomes lorva.
  EXPECT_TRUE(json::getBool(b.call("restoreFromAccount", restore), "restored"));
  EXPECT_TRUE(b.hasBill("luz"));
  EXPECT_FALSE(b.hasBill("minha"));
  EXPECT_EQ(json::getString(b.call("view.account"), "storage"), "lorva");

  // A disconnects B: B's session ends, A's goes on.
  std::string other;
  json::value devices = a.call("accountDevices");
  // The entry not marked current is b's session.
  for (const auto& d : json::getArray(devices, "devices"))
    if (!json::getBool(d, "current")) other = json::getString(d, "id");
  a.call("accountDisconnect", json::object{{"id", other}});
  // b's next account call fails as an expired session, and a's list shrinks to its own entry.
  EXPECT_EQ(errorOf([&] { b.call("accountState"); }), "A sessão da conta expirou. Entre de novo.");
  EXPECT_EQ(json::getArray(a.call("accountDevices"), "devices").size(), 1u);

  // Log out keeps the storage settings; deleting removes them and the account.
  b.logIn("gil@exemplo.com", "senha-muito-longa");
  b.call("accountLogOut");
  EXPECT_FALSE(b.signedIn());
  // Logging out leaves the storage kind at lorva.
  EXPECT_EQ(json::getString(b.call("view.account"), "storage"), "lorva");
  EXPECT_EQ(errorOf([&] {
              a.call("accountDelete", json::object{{"password", "nao-e-a-senha"}});
            }),
            "A senha atual não confere.");
  // The refused deletion left a signed in.
  EXPECT_TRUE(a.signedIn());
  a.call("accountDelete", json::object{{"password", "senha-muito-longa"}});
  EXPECT_FALSE(a.signedIn());
  // Deleting the account sends storage back to local but keeps the local data. The address then
  // answers like a wrong password, and the server keeps no trace of it.
  EXPECT_EQ(json::getString(a.call("view.account"), "storage"), "local");
  EXPECT_TRUE(a.hasBill("luz"));
  EXPECT_EQ(errorOf([&] { b.logIn("gil@exemplo.com", "senha-muito-longa"); }), kWrong);
  EXPECT_EQ(server.everythingStored().find("gil@exemplo.com"), std::string::npos);
}

// A six-digit code that is not `code`.
std::string otherCode(std::string code) {
  // Only the first digit changes, and 9 wraps to 0, so the result always differs from code and
  // stays six digits. For example, "912345" becomes "012345".
  code[0] = code[0] == '9' ? '0' : static_cast<char>(code[0] + 1);
  return code;
}

TEST(AccountServer, EmailCodesHaveTriesResendsAndFifteenMinutes) {
  AccountServer server;
  Device a(server);
  std::string recovery = std::string(a.call("newRecoveryCode").as_object().at("code").as_string());
  a.call("accountSignUp",
         json::object{{"email", "eva@exemplo.com"}, {"password", "senha-muito-longa"}, {"code", recovery}});
  auto confirm = [&](const std::string& code) {
    return errorOf([&] { a.call("accountConfirmEmail", json::object{{"code", code}}); });
  };
  // The file store waits for the confirmed e-mail.
  EXPECT_EQ(errorOf([&] {
              a.call("switchStorage", json::object{{"kind", "lorva"}});
            }),
            "Leitura na nuvem do Lorva: confirme o seu e-mail em Ajustes › Conta e armazenamento para começar a "
            "sincronizar.");
  EXPECT_EQ(confirm(otherCode(server.codeFor("eva@exemplo.com"))), "Código errado. Confira o e-mail e tente de novo.");
  // Signing up sent the first code, and these four resends bring the hour's total to five, so the
  // next request is refused.
  for (int i = 0; i < 4; ++i) a.call("accountResendCode");  // five codes this hour
  EXPECT_EQ(errorOf([&] { a.call("accountResendCode"); }),
            "Você pediu muitos códigos. Espere uma hora e tente de novo.");

  std::string latest = server.codeFor("eva@exemplo.com");
  // Wrong tries against the newest code are answered as wrong until the last one here uses up the
  // allowance.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(confirm(otherCode(latest)), "Código errado. Confira o e-mail e tente de novo.");
  EXPECT_EQ(confirm(otherCode(latest)), "Muitas tentativas erradas. Peça um código novo.");
  EXPECT_EQ(confirm(latest), "O código venceu. Peça um novo.");  // spent by the wrong tries

  // After an hour, resending works again. A code left for fifteen minutes has expired.
  server.clock.advance(60 * 60 * 1000);
  a.call("accountResendCode");
  server.clock.advance(15 * 60 * 1000);
  EXPECT_EQ(confirm(server.codeFor("eva@exemplo.com")), "O código venceu. Peça um novo.");
  a.call("accountResendCode");
  // A new code used at once confirms the address. "(sem erro)" is what errorOf gives for a call
  // that raised nothing.
  EXPECT_EQ(confirm(server.codeFor("eva@exemplo.com")), "(sem erro)");
  EXPECT_TRUE(json::getBool(a.call("accountState"), "verified"));
}

TEST(AccountServer, SignUpsAreLimitedPerNetworkAndAnAddressIsTakenOnce) {
  account::Limits limits;
  // Two sign-ups per network per day, on a server whose clock starts at a fixed time.
  limits.signupsPerNetworkPerDay = 2;
  AccountServer server("2025-05-28T12:00", limits);
  Device a(server);
  std::string recovery = std::string(a.call("newRecoveryCode").as_object().at("code").as_string());
  auto signUpAs = [&](const std::string& email) {
    return errorOf([&] {
      a.call("accountSignUp", json::object{{"email", email}, {"password", "senha-muito-longa"}, {"code", recovery}});
    });
  };
  EXPECT_EQ(signUpAs("f1@exemplo.com"), "(sem erro)");
  // The upper-case address is the same account after normalisation. The refused duplicate does not
  // use up the network's allowance, since f2 still succeeds as the second sign-up.
  EXPECT_EQ(signUpAs("F1@exemplo.com"), "Já existe uma conta com esse e-mail. Entre com a senha.");
  EXPECT_EQ(signUpAs("f2@exemplo.com"), "(sem erro)");
  EXPECT_EQ(signUpAs("f3@exemplo.com"), "Muitos cadastros feitos desta rede hoje. Tente de novo amanhã.");
  // A day later, the network may sign up again.
  server.clock.advance(24 * 60 * 60 * 1000);
  EXPECT_EQ(signUpAs("f3@exemplo.com"), "(sem erro)");
}

// Bad input never reaches the server and stores nothing.
TEST(AccountServer, BadInputIsRefusedHereWithItsMessage) {
  AccountServer server;
  Device a(server);
  std::string recovery = std::string(a.call("newRecoveryCode").as_object().at("code").as_string());
  // The cases cover an address without @, a domain too short, a short password, a code of the
  // wrong length, and a 24-character code that is still refused. The last case shows the check
  // covers which characters are allowed, not only the count.
  struct Case {
    json::object args;
    const char* message;
  } cases[] = {
      {{{"email", "sem-arroba.com"}, {"password", "senha-muito-longa"}, {"code", recovery}}, "Confira o e-mail."},
      {{{"email", "a@b.c"}, {"password", "senha-muito-longa"}, {"code", recovery}}, "Confira o e-mail."},
      {{{"email", "a@exemplo.com"}, {"password", "curta"}, {"code", recovery}}, "Use 12 caracteres ou mais."},
      {{{"email", "a@exemplo.com"}, {"password", "senha-muito-longa"}, {"code", "ABCD-EFGH"}},
       "Confira o código de recuperação: são 24 letras e números."},
      {{{"email", "a@exemplo.com"}, {"password", "senha-muito-longa"}, {"code", "IIII-OOOO-1111-IIII-OOOO-1111"}},
       "Confira o código de recuperação: são 24 letras e números."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf([&] { a.call("accountSignUp", c.args); }), c.message) << json::stringify(c.args);
    // No case leaves the device signed in.
    EXPECT_FALSE(a.signedIn());
  }
  // Nothing about the refused address reaches the server's storage.
  EXPECT_EQ(server.everythingStored().find("a@exemplo.com"), std::string::npos);
}

// A success answer without what the client needs is an error, and nothing is stored.
TEST(AccountServer, ASuccessWithoutTokenOrWrappedKeyIsAnError) {
  // A local HTTP server whose two routes answer 200. The sign-up answer carries no token, and the
  // log-in answer carries a token but nothing more.
  testing::FakeHttp fake([](httplib::Server& s) {
    s.Post("/account/signup", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"email":"a@exemplo.com","verified":true})", "application/json");
    });
    s.Post("/account/login", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"email":"a@exemplo.com","token":"t"})", "application/json");
    });
  });
  TestEngine device(json::object{{"server", fake.base()}});
  std::string recovery = std::string(device.call("newRecoveryCode").as_object().at("code").as_string());
  const char* malformed = "O servidor respondeu sem os dados esperados.";
  EXPECT_EQ(errorOf([&] {
              device.call(
                  "accountSignUp",
                  json::object{{"email", "a@exemplo.com"}, {"password", "senha-muito-longa"}, {"code", recovery}});
            }),
            malformed);
  EXPECT_EQ(errorOf([&] {
              device.call("accountLogIn", json::object{{"email", "a@exemplo.com"}, {"password", "senha-muito-longa"}});
            }),
            malformed);
  // The token from the incomplete log-in answer is not kept.
  EXPECT_FALSE(device.secret("account-token").has_value());
  EXPECT_FALSE(json::getBool(device.call("view.account"), "signedIn"));
}

}  // namespace
}  // namespace lorva
