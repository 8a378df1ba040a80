// The encrypted envelope: the known-answer vector, the iteration bounds, malformed envelopes and
// attachment files, the PIN verifier and the base64 helpers.
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/sync/base64.h"
#include "engine/sync/envelope.h"

namespace lorva::sync {
namespace {

// Returns n bytes holding the values 0 to n-1 in order, used as a fixed salt, IV or payload so
// results repeat.
std::string bytesUpTo(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(i);
  return s;
}

// Runs fn and returns the text of the UserError it throws, or "(sem erro)" when it returns; other
// exceptions propagate.
std::string errorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const UserError& e) {
    return e.what();
  }
  return "(sem erro)";
}

TEST(Envelope, KnownAnswerMatchesWebCrypto) {
  // With a fixed salt and IV the output is deterministic, so the whole envelope is compared as
  // text; 310000 is the count written when none is given.
  json::object env = encryptTextWith("olá", "senha-teste-123", bytesUpTo(16), bytesUpTo(12));
  EXPECT_EQ(json::stringify(env),
            R"({"format":"lorva-encrypted","v":1,"kdf":"PBKDF2-SHA256","iterations":310000,)"
            R"("salt":"AAECAwQFBgcICQoLDA0ODw==","iv":"AAECAwQFBgcICQoL","data":"TnnBZIRcdkVFLSuzpmHB+2iolZQ="})");
  EXPECT_EQ(json::getString(env, "data"), "TnnBZIRcdkVFLSuzpmHB+2iolZQ=");
  EXPECT_EQ(json::getString(env, "salt"), "AAECAwQFBgcICQoLDA0ODw==");
  EXPECT_EQ(json::getString(env, "iv"), "AAECAwQFBgcICQoL");
  // The same envelope decrypts back to the original text, accented character included.
  EXPECT_EQ(decryptEnvelope(env, "senha-teste-123"), "olá");
}

TEST(Envelope, RoundTripDrawsFreshSaltAndIv) {
  // encryptText draws its own salt and IV, so two envelopes of the same text under the same
  // password differ.
  json::object a = encryptText("{\"x\":1}", "pw-12345678");
  json::object b = encryptText("{\"x\":1}", "pw-12345678");
  EXPECT_NE(json::getString(a, "salt"), json::getString(b, "salt"));
  EXPECT_NE(json::getString(a, "iv"), json::getString(b, "iv"));
  EXPECT_EQ(decryptEnvelope(a, "pw-12345678"), "{\"x\":1}");
  // A wrong password is reported with kWrongPassword, not as a malformed envelope.
  EXPECT_EQ(errorOf([&] { decryptEnvelope(a, "outra-senha"); }), kWrongPassword);
}

// The bound is checked before any derivation: a refused count answers at once.
TEST(Envelope, IterationBounds) {
  json::object good = encryptTextWith("olá", "senha-teste-123", bytesUpTo(16), bytesUpTo(12));
  struct Case {
    json::value iterations;
    const char* expected;
  } cases[] = {
      {json::value(9999), kBadParameters},    {json::value(5000001), kBadParameters},
      {json::value(10000.5), kBadParameters}, {json::value("310000"), kBadParameters},
      {json::value(nullptr), kBadParameters}, {json::value(-310000), kBadParameters},
      {json::value(10000), kWrongPassword},  // in bounds: derives, then the tag does not match
  };
  // Each case replaces only the count in a valid envelope: 9999 and 5000001 fall just outside the
  // accepted range, and fractional, string, null and negative counts are refused as parameters.
  for (const auto& c : cases) {
    json::object env = good;
    env["iterations"] = c.iterations;
    EXPECT_EQ(errorOf([&] { decryptEnvelope(env, "senha-teste-123"); }), c.expected) << json::stringify(c.iterations);
  }
  // A missing count and an envelope that is not an object both give kBadParameters.
  json::object missing = good;
  missing.erase("iterations");
  EXPECT_EQ(errorOf([&] { decryptEnvelope(missing, "x"); }), kBadParameters);
  EXPECT_EQ(errorOf([&] { decryptEnvelope(json::value("texto"), "x"); }), kBadParameters);
}

TEST(Envelope, OpensAtTheLowestAllowedCount) {
  // kMinIterations is the lower bound itself, which the next line checks as 10000.
  json::object env = encryptTextWith("olá", "pw", bytesUpTo(16), bytesUpTo(12), kMinIterations);
  EXPECT_EQ(json::getNumber(env, "iterations"), 10000);
  EXPECT_EQ(decryptEnvelope(env, "pw"), "olá");
  // The count is part of the key: the same data read at another count does not open.
  env["iterations"] = 10001;
  EXPECT_EQ(errorOf([&] { decryptEnvelope(env, "pw"); }), kWrongPassword);
}

TEST(Envelope, MalformedMembersGiveTheWrongPasswordText) {
  json::object good = encryptTextWith("olá", "senha-teste-123", bytesUpTo(16), bytesUpTo(12));
  struct Case {
    const char* member;
    json::value value;
  } cases[] = {
      {"salt", json::value(12)},           {"iv", json::value("")},
      {"iv", json::value("@@@@")},         {"data", json::value("AAAA")},
      {"data", json::value("not base64")}, {"data", json::value(nullptr)},
      {"iv", json::value(json::array{})},  {"data", json::value("TnnBZIRcdkVFLSuzpmHB+2iolZQ")},
  };
  // Each case corrupts one member of a valid envelope; the last is the valid data with its padding
  // removed, and every one reports as a wrong password rather than a separate error.
  for (const auto& c : cases) {
    json::object env = good;
    env[c.member] = c.value;
    EXPECT_EQ(errorOf([&] { decryptEnvelope(env, "senha-teste-123"); }), kWrongPassword)
        << c.member << "=" << json::stringify(c.value);
  }
  // Changing the final character of the data alters the sealed bytes, so authentication fails with
  // the same text.
  json::object flipped = good;
  flipped["data"] = "TnnBZIRcdkVFLSuzpmHB+2iolZU=";
  EXPECT_EQ(errorOf([&] { decryptEnvelope(flipped, "senha-teste-123"); }), kWrongPassword);
}

TEST(Envelope, RecognisesCurrentAndEarlierMarkers) {
  struct Case {
    const char* json;
    bool envelope;
  } cases[] = {
      {R"({"format":"lorva-encrypted"})", true},
      {R"({"format":"zazazidivu-encrypted"})", true},
      {R"({"format":"lorva-sync"})", false},
      {R"(["lorva-encrypted"])", false},
      {"null", false},
      {R"({"format":1})", false},
  };
  // Only an object whose format is one of the two marker strings counts; another format, a number,
  // an array or null do not.
  for (const auto& c : cases) EXPECT_EQ(isEnvelope(json::parse(c.json)), c.envelope) << c.json;

  // An envelope under the earlier marker opens with the same key derivation and data.
  json::object legacy = encryptTextWith("olá", "senha-teste-123", bytesUpTo(16), bytesUpTo(12));
  legacy["format"] = "zazazidivu-encrypted";
  EXPECT_EQ(decryptEnvelope(legacy, "senha-teste-123"), "olá");
}

TEST(Envelope, AttachmentFiles) {
  std::string bytes = bytesUpTo(200) + std::string("\0\xff", 2);
  // encryptBytes seals raw bytes, here a 202-byte payload that includes a zero and a 0xff byte,
  // into a file that starts with the "LVA1" marker.
  std::string sealed = encryptBytes(bytes, "pw-anexo-1");
  ASSERT_EQ(sealed.substr(0, 4), "LVA1");
  // The sealed size is the payload plus 48 bytes (4, 16, 12 and 16), so 202 payload bytes give
  // 250.
  EXPECT_EQ(sealed.size(), 4 + 16 + 12 + bytes.size() + 16);
  EXPECT_EQ(decryptBytes(sealed, "pw-anexo-1"), bytes);

  std::string altered = sealed;
  // Flipping the low bit of the last byte keeps the length but breaks authentication.
  altered.back() ^= 1;
  struct Case {
    std::string file;
    const char* expected;
  } cases[] = {
      {"LVA2" + sealed.substr(4), kBadAttachment},
      {"LV", kBadAttachment},
      {"", kBadAttachment},
      {sealed.substr(0, 40), kWrongAttachmentPassword},
      {altered, kWrongAttachmentPassword},
  };
  // A wrong marker, a file shorter than the marker and an empty file are not attachments; a file
  // with the right marker that is cut to 40 bytes, or altered, reports the wrong attachment
  // password.
  for (const auto& c : cases)
    EXPECT_EQ(errorOf([&] { decryptBytes(c.file, "pw-anexo-1"); }), c.expected) << c.file.size();
  EXPECT_EQ(errorOf([&] { decryptBytes(sealed, "outra"); }), kWrongAttachmentPassword);
}

TEST(Envelope, PinVerifier) {
  // hashPin without a salt draws a 16-byte salt and returns a 32-byte hash, both base64-encoded.
  PinHash fresh = hashPin("1234");
  EXPECT_EQ(base64Decode(fresh.salt)->size(), 16u);
  EXPECT_EQ(base64Decode(fresh.hash)->size(), 32u);
  // Passing the stored salt back reproduces the hash exactly, a different PIN gives another, and a
  // salt that is not base64 is refused.
  EXPECT_EQ(hashPin("1234", fresh.salt).hash, fresh.hash);
  EXPECT_NE(hashPin("1235", fresh.salt).hash, fresh.hash);
  EXPECT_EQ(errorOf([&] { hashPin("1234", std::string("***")); }), "Texto em base64 inválido.");
}

TEST(Base64, EncodesAndDecodesLikeTheBrowser) {
  struct Case {
    std::string bytes, b64;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"olá", "b2zDoQ=="}};
  for (const auto& c : cases) {
    // Standard base64 with padding works both ways, and empty input maps to an empty string.
    EXPECT_EQ(base64Encode(c.bytes), c.b64);
    EXPECT_EQ(base64Decode(c.b64), c.bytes);
  }
  // The second argument allows line breaks in the input; without it a newline is rejected, as are
  // missing, misplaced or excess padding and characters outside the alphabet.
  EXPECT_EQ(base64Decode("Zm9v\nYmFy\r\n", true), "foobar");
  for (const char* bad : {"Zm9", "Zm9v\n", "Z===", "Zm=v", "Zm9v====", "Zm$v"})
    EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
  // The URL form uses '-' and '_' and drops the padding.
  EXPECT_EQ(base64UrlEncode(std::string("\xfb\xff", 2)), "-_8");
  // The text helpers round-trip accented UTF-8, and base64ToText throws UserError on text that is
  // not base64.
  EXPECT_EQ(base64ToText(textToBase64("ação")), "ação");
  EXPECT_EQ(errorOf([] { base64ToText("%%"); }), "Texto em base64 inválido.");
}

}  // namespace
}  // namespace lorva::sync
