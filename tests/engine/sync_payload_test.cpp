// The synchronisation payload through the engine's operations: what it carries, what it never
// carries, and which secrets a received payload may write.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/api/registry.h"
#include "engine/core/errors.h"
#include "engine/platform/clock.h"
#include "engine/platform/secrets.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/payload.h"
#include "tests/support/temp_dir.h"

namespace lorva {
namespace {

// Each test gets its own engine over a fresh temporary data directory, so nothing stored by one
// test reaches the next.
class SyncPayload : public ::testing::Test {
 protected:
  SyncPayload() {
    // This runs before the Engine is constructed below; the final argument 1 makes setenv replace
    // any value already in the process environment.
    setenv("LORVA_SECRETS", "file", 1);
    EngineOptions options;
    options.dataDir = dir_.path();
    // The clock is pinned to one instant, so every date the engine derives is the same on each
    // run.
    options.clock = std::make_shared<FixedClock>(*parseLocalTime("2025-05-28T12:00"));
    engine_ = std::make_unique<Engine>(options);
  }
  // Operations go through api::call by name with JSON arguments, the same path the other helpers
  // below use.
  json::value call(std::string_view op, const json::value& args) { return api::call(*engine_, op, args); }
  std::optional<std::string> secret(const std::string& name) {
    // onStore hands back the lambda's result, so the work finishes before the helper returns and
    // the by-reference captures stay valid.
    return engine_->onStore([&] { return engine_->secrets().get(name); });
  }
  std::string payloadText() {
    // The payload is built from the store's current data together with the secrets, and the tests
    // parse this text as a receiver would.
    return engine_->onStore([&] { return sync::buildSyncPayload(engine_->store().data(), engine_->secrets()); });
  }
  void setSecret(const std::string& name, const std::string& value) {
    engine_->onStore([&] { engine_->secrets().set(name, value); });
  }

  // dir_ is declared before engine_, so it is constructed first and destroyed last: the engine is
  // torn down while its data directory still exists.
  testing::TempDir dir_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(SyncPayload, CarriesOnlyTheServiceCredentialsAndNoPin) {
  // The theme "escuro" is the control case: it is a setting that is not a pin, and it must still
  // reach data.settings.
  call("setSettings", json::parse(R"({"patch":{"pinHash":"h","pinSalt":"s","pinLength":4,"theme":"escuro"}})"));
  for (const char* name :
       {"github-token", "sync-password", "account-token", "account-key", "pluggy-client-id", "server-token"})
    setSecret(name, std::string("valor-") + name);

  json::value payload = json::parse(payloadText());
  EXPECT_EQ(json::getString(payload, "format"), "lorva-sync");
  EXPECT_EQ(json::getNumber(payload, "v"), 2);
  const json::object& settings = json::getObject(json::getObject(payload.as_object(), "data"), "settings");
  EXPECT_EQ(json::getString(settings, "theme"), "escuro");
  // The << appends the field name, so a failure says which pin field leaked.
  for (const char* pin : {"pinHash", "pinSalt", "pinLength"}) EXPECT_FALSE(settings.contains(pin)) << pin;
  // The exact text comparison checks both which keys are present and their order: only two of the
  // six stored names appear.
  EXPECT_EQ(json::stringify(json::getObject(payload.as_object(), "secrets")),
            R"({"pluggy-client-id":"valor-pluggy-client-id","server-token":"valor-server-token"})");

  // Once github.syncSecrets is false, the same store yields an empty secrets object.
  call("setSettings", json::parse(R"({"patch":{"github":{"syncSecrets":false}}})"));
  json::value without = json::parse(payloadText());
  EXPECT_TRUE(json::getObject(without.as_object(), "secrets").empty());
}

TEST_F(SyncPayload, StoresOnlyTheAllowedNames) {
  // A local server-token exists so that onlyIfMissing can be seen to keep it.
  setSecret("server-token", "local");
  // The received map mixes accepted names, names that must not be written, and
  // pluggy-client-secret with a number instead of text.
  json::value secrets = json::parse(
      R"({"server-token":"remoto","pluggy-client-id":"id-remoto","github-token":"roubado","sync-password":"x",
          "pluggy-client-secret":42})");
  json::value first = call("storeSyncedSecrets", json::object{{"secrets", secrets}, {"onlyIfMissing", true}});
  // Only pluggy-client-id is reported. server-token already exists locally, github-token and
  // sync-password are refused, and the numeric pluggy-client-secret is not stored either.
  EXPECT_EQ(json::stringify(first), R"({"stored":["pluggy-client-id"]})");
  EXPECT_EQ(secret("server-token"), "local");
  EXPECT_FALSE(secret("github-token").has_value());
  EXPECT_FALSE(secret("sync-password").has_value());
  EXPECT_FALSE(secret("pluggy-client-secret").has_value());

  // With onlyIfMissing false, the received value replaces the local one.
  call("storeSyncedSecrets", json::object{{"secrets", secrets}, {"onlyIfMissing", false}});
  EXPECT_EQ(secret("server-token"), "remoto");
}

TEST_F(SyncPayload, ReadsCurrentAndEarlierPayloads) {
  // A case holds the text to read, plus one of two expectations: the JSON list of secret names on
  // success, or the start of the error message (null when reading must succeed).
  struct Case {
    const char* text;
    const char* secrets;
    const char* error;
  } cases[] = {
      {R"({"format":"lorva-sync","v":2,"data":{"bills":[{"id":"b1"}]},"secrets":{"server-token":"t","github-token":"g"}})",
       R"(["server-token"])", nullptr},
      {R"({"bills":[{"id":"b1"}],"secrets":{"server-token":"t"}})", "[]", nullptr},
      {R"({"format":"lorva-sync","data":[1]})", nullptr, "Os dados têm campos inválidos"},
      {R"([1,2])", nullptr, "Os dados têm campos inválidos"},
      {R"({"format":"lorva-sync","data":{"bills":{"id":"b1"}}})", nullptr,
       "Os dados têm campos inválidos ou de uma versão que este app não lê (bills não é uma lista). Nada foi "
       "alterado."},
      {"<html>", nullptr, "O conteúdo aberto não é um JSON válido. Nada foi alterado."},
  };
  // The v2 payload reports only server-token and drops github-token. The bare document with
  // top-level collections and no format marker is still read, but reports no names. The other four
  // cases must throw.
  for (const auto& c : cases) {
    try {
      json::value read = call("readSyncPayload", json::object{{"text", c.text}});
      // A fatal assertion returns from the test body, so the first case that reads when it should
      // have failed stops the loop.
      ASSERT_EQ(c.error, nullptr) << c.text;
      EXPECT_EQ(json::stringify(json::getArray(read, "secrets")), c.secrets);
      // The first bill's id shows that data came through from both the nested v2 layout and the
      // older top-level layout.
      EXPECT_EQ(json::getString(json::getArray(json::getObject(read.as_object(), "data"), "bills").at(0), "id"), "b1");
      EXPECT_EQ(json::getNumber(json::getObject(read.as_object(), "data"), "version"), 1) << "normalised";
    } catch (const UserError& e) {
      ASSERT_NE(c.error, nullptr) << c.text;
      // rfind(prefix, 0) == 0 checks that the message starts with the expected text. For example,
      // "Os dados têm campos inválidos" matches the longer message that goes on "ou de uma
      // versão…".
      EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
    }
  }
}

TEST_F(SyncPayload, SealsAndOpensThroughOperations) {
  json::value env = call("encryptText", json::object{{"text", "olá"}, {"password", "pw-12345678"}});
  EXPECT_EQ(call("decryptEnvelope", json::object{{"envelope", env}, {"password", "pw-12345678"}}).as_string(), "olá");
  // An object carrying only the sync format marker is not taken for an envelope.
  EXPECT_FALSE(call("isEnvelope", json::object{{"value", json::object{{"format", "lorva-sync"}}}}).as_bool());
}

// No operation a front can call hands out a stored secret value, whatever it is asked: every operation
// is called with no arguments and with typical ones, and no answer or message carries a value.
TEST_F(SyncPayload, NoOperationReturnsAStoredSecret) {
  // syncSecrets is on, so the code path that carries secrets is active while every operation is
  // probed.
  call("setSettings", json::parse(R"({"patch":{"github":{"repo":"ana/dados","syncSecrets":true}}})"));
  std::vector<std::string> values;
  for (const char* name : {"github-token", "sync-password", "account-token", "account-key", "pluggy-client-id",
                           "pluggy-client-secret", "server-token"}) {
    // Each value is distinctive, so finding it as a substring in any answer can only mean it was
    // handed out.
    values.push_back(std::string("segredo-") + name + "-7f3a");
    setSecret(name, values.back());
  }
  // The typical arguments name a stored secret, pass a null document and a short text.
  const json::object typical = json::parse(R"({"name":"pluggy-client-secret","document":null,"text":"x"})").as_object();
  for (const auto& [name, op] : api::operations().all()) {
    // Operations that reach the network would wait on addresses nobody serves here.
    if (op.offStore && name != "hashPin") continue;
    // The first set is whatever getObject yields for a key absent from an empty object, used here
    // as no arguments at all.
    for (const json::object* args : {&json::getObject(json::object{}, "x"), &typical}) {
      json::object given;
      // Each operation receives only the keys listed in its own op.args.
      for (const auto& kv : *args)
        if (std::find(op.args.begin(), op.args.end(), std::string_view(kv.key())) != op.args.end())
          given[kv.key()] = kv.value();
      std::string answer;
      try {
        answer = json::stringify(call(name, given));
      } catch (const std::exception& e) {
        answer = e.what();
      }
      for (const auto& v : values) EXPECT_EQ(answer.find(v), std::string::npos) << name << " handed out " << v;
    }
  }
}

}  // namespace
}  // namespace lorva
