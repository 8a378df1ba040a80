// The account's values computed on the device: e-mail rules, recovery codes, verifiers, key wrapping
// and device labels.
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/sync/account_keys.h"
#include "engine/sync/envelope.h"

#include <set>

namespace lorva::sync {
namespace {

TEST(AccountKeys, EmailRule) {
  struct Case {
    const char* typed;
    bool valid;
  } cases[] = {
      {"  Ana@Exemplo.COM.br ", true},
      {"a@b.co", true},
      {"a@b.c", false},
      {"@b.com", false},
      {"a b@c.com", false},
      {"a@b@c.com", false},
      {"a@bcom", false},
      {"a@.com", true},
      {"a@b.com.x", true},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidEmail(normaliseEmail(c.typed)), c.valid) << c.typed;
  // The part before the @ is limited here: 64 characters pass and 65 fail. The address goes
  // straight to isValidEmail without normaliseEmail.
  EXPECT_TRUE(isValidEmail(std::string(64, 'x') + "@b.com"));
  EXPECT_FALSE(isValidEmail(std::string(65, 'x') + "@b.com"));
  EXPECT_EQ(normaliseEmail("  Ana@Exemplo.COM.br "), "ana@exemplo.com.br");
}

// Length is counted in characters. "onze chars!" has 11 and fails, while 12 passes. The ç string
// has 10 characters but 20 UTF-8 bytes, so a byte count would accept it.
TEST(AccountKeys, PasswordsCountCharactersNotBytes) {
  EXPECT_FALSE(isValidAccountPassword("onze chars!"));
  EXPECT_TRUE(isValidAccountPassword("doze chars!!"));
  EXPECT_FALSE(isValidAccountPassword("çççççççççç"));  // 10 characters, 20 bytes
}

TEST(AccountKeys, RecoveryCodesAreSixGroupsOfTheAlphabetAndNormalise) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string code = newRecoveryCode();
    // 29 is 24 code characters plus 5 dashes, which makes six groups of four.
    ASSERT_EQ(code.size(), 29u);
    for (std::size_t at : {4u, 9u, 14u, 19u, 24u}) EXPECT_EQ(code[at], '-');
    std::string plain = normaliseRecoveryCode(code);
    EXPECT_TRUE(isValidRecoveryCode(plain)) << code;
    EXPECT_EQ(plain.find_first_of("IO01"), std::string::npos) << code;
    // Normalising a generated code and grouping it again must return the same dashed text.
    EXPECT_EQ(groupedRecoveryCode(plain), code);
    seen.insert(code);
  }
  // Fifty draws must give fifty distinct codes, because any repeat would shrink the set.
  EXPECT_EQ(seen.size(), 50u);
  struct Case {
    const char* typed;
    const char* normal;
    bool valid;
  } cases[] = {
      {"abcd efgh jkmn pqrs tuvw xyz2", "ABCDEFGHJKMNPQRSTUVWXYZ2", true},
      {"ABCD-EFGH-JKMN-PQRS-TUVW-XYZ2", "ABCDEFGHJKMNPQRSTUVWXYZ2", true},
      {"ABCD-EFGH-JKMN-PQRS-TUVW-XYZI", "ABCDEFGHJKMNPQRSTUVWXYZI", false},  // I is not in the alphabet
      {"ABCD-EFGH-JKMN-PQRS-TUVW", "ABCDEFGHJKMNPQRSTUVW", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normaliseRecoveryCode(c.typed), c.normal);
    EXPECT_EQ(isValidRecoveryCode(normaliseRecoveryCode(c.typed)), c.valid) << c.typed;
  }
}

TEST(AccountKeys, VerifiersDependOnTheNormalisedEmailAndCode) {
  std::string auth = loginVerifier("uma senha longa", "Ana@Exemplo.com");
  EXPECT_EQ(auth.size(), 64u);
  EXPECT_EQ(auth.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The email is normalised inside the verifier, so case and surrounding spaces change nothing.
  // One changed letter in the password does change the result.
  EXPECT_EQ(auth, loginVerifier("uma senha longa", " ana@exemplo.com "));
  EXPECT_NE(auth, loginVerifier("uma senha longa", "bia@exemplo.com"));
  EXPECT_NE(auth, loginVerifier("uma senha longA", "ana@exemplo.com"));
  std::string rc = recoveryVerifier("ana@exemplo.com", "abcd efgh jkmn pqrs tuvw xyz2");
  // The recovery code is normalised too: the spaced lower-case form and the dashed upper-case form
  // give the same verifier.
  EXPECT_EQ(rc, recoveryVerifier("ANA@exemplo.com", "ABCD-EFGH-JKMN-PQRS-TUVW-XYZ2"));
  EXPECT_NE(rc, recoveryVerifier("bia@exemplo.com", "ABCD-EFGH-JKMN-PQRS-TUVW-XYZ2"));
}

TEST(AccountKeys, TheWrappedKeyOpensOnlyWithItsSecret) {
  std::string key = newDataKey();
  EXPECT_EQ(key.size(), 64u);
  std::string wrapped = wrapKey(key, "uma senha longa");
  EXPECT_EQ(unwrapKey(wrapped, "uma senha longa"), key);
  EXPECT_THROW(unwrapKey(wrapped, "outra senha"), UserError);
  for (const char* bad : {"", "{}", "[1]", R"({"format":"outro"})"}) {
    try {
      unwrapKey(bad, "x");
      // This line is reached only when unwrapKey returned instead of throwing.
      ADD_FAILURE() << bad;
    } catch (const UserError& e) {
      EXPECT_STREQ(e.what(), "A chave guardada na conta está num formato desconhecido.") << bad;
    }
  }
}

TEST(AccountKeys, DeviceLabelsFromTheUserAgent) {
  struct Case {
    const char* agent;
    const char* label;
  } cases[] = {
      {"Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36", "Celular Android"},
      {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)", "iPhone"},
      {"Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)", "iPhone"},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "Computador Windows"},
      {"Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "Mac"},
      {"Mozilla/5.0 (X11; Linux x86_64)", "Computador Linux"},
      {"curl/8.0", "Aparelho"},
      {"", "Aparelho"},
  };
  // The Android agent also contains "Linux" but must get the Android label. The iPad shares the
  // "iPhone" label, and unknown or empty agents fall back to "Aparelho".
  for (const auto& c : cases) EXPECT_EQ(deviceLabel(c.agent), c.label) << c.agent;
}

}  // namespace
}  // namespace lorva::sync
