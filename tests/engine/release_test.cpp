// The release description: what is accepted and how it is normalised, version comparison, and the kind
// of update it means for the installed version.
#include <gtest/gtest.h>

#include "engine/updates/release.h"

namespace lorva::updates {
namespace {

// 64 hexadecimal digits mixing lower and upper case, so the test can check that accepted
// descriptions come back in lower case.
const char* kSha = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789abcdef";

// The smallest description that readRelease accepts. Each refused case changes or removes one key
// of it, so a refusal points at that key.
json::object valid() {
  return json::object{{"version", "0.2.0"},
                      {"minimum", "0.1.0"},
                      {"url", "https://loja.example/lorva-0.2.0.tar.gz"},
                      {"sha256", kSha},
                      {"size", 31457280}};
}

// Returns a fresh copy of valid() with one key replaced or added.
json::object with(std::string_view key, json::value v) {
  json::object o = valid();
  o[key] = std::move(v);
  return o;
}

// Returns a fresh copy of valid() with one key removed.
json::object without(std::string_view key) {
  json::object o = valid();
  json::removeMember(o, key);
  return o;
}

TEST(Release, RefusedDescriptions) {
  struct Case {
    const char* what;
    json::value description;
  };
  const Case cases[] = {
      {"not an object", json::array{valid()}},
      {"version with two parts", with("version", "0.2")},
      {"version with four parts", with("version", "0.2.0.1")},
      {"version with a letter", with("version", "0.2.0b")},
      {"version with an empty part", with("version", "0..2")},
      {"version negative", with("version", "-1.2.0")},
      {"version a number", with("version", 0.2)},
      {"minimum missing", without("minimum")},
      {"minimum with two parts", with("minimum", "0.1")},
      {"url http", with("url", "http://loja.example/l.tar.gz")},
      {"url upper-case scheme", with("url", "HTTPS://loja.example/l.tar.gz")},
      {"url missing", without("url")},
      {"url without a host", with("url", "https://")},
      {"sha256 of 63 digits", with("sha256", json::value(std::string(kSha).substr(1)))},
      {"sha256 of 65 digits", with("sha256", json::value(std::string(kSha) + "0"))},
      {"sha256 not hexadecimal", with("sha256", json::value(std::string(kSha).substr(1) + "g"))},
      {"size zero", with("size", 0)},
      {"size negative", with("size", -5)},
      {"size a text", with("size", "31457280")},
      {"size missing", without("size")},
      {"reason not a text", with("reason", 3)},
      {"publishedAt not a text", with("publishedAt", 20260301)},
      {"notes not an object", with("notes", json::array{"x"})},
  };
  // Every case must make readRelease return an empty result instead of a partly read release.
  for (const auto& c : cases) EXPECT_FALSE(readRelease(c.description)) << c.what;
}

TEST(Release, AcceptedDescriptionsAreNormalised) {
  json::object full = valid();
  // 398 ASCII letters and three accented letters give 401 characters, but more than 401 bytes,
  // which lets the test tell characters from bytes.
  full["reason"] = std::string(398, 'a') + "çãé";
  full["publishedAt"] = "2026-03-01T10:00:00Z";
  json::array many;
  for (int i = 1; i <= 14; ++i) many.push_back(json::value("item " + std::to_string(i)));
  full["notes"] = json::object{{"novidades", many}, {"correcoes", json::array{"ok", 3}}, {"outros", "x"}};
  full["extra"] = "ignored";
  // Accepting means normalising. The digest is lower-cased, reason is cut at 400 characters so "é"
  // is dropped, publishedAt keeps only its date part, novidades keeps its first 12 of 14 items, a
  // list with a non-text element becomes empty, and unknown keys like "extra" are dropped.
  auto r = readRelease(full);
  ASSERT_TRUE(r);
  EXPECT_EQ(json::getString(*r, "sha256"), "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
  EXPECT_EQ(json::getString(*r, "reason"), std::string(398, 'a') + "çã") << "400 characters, not bytes";
  EXPECT_EQ(json::getString(*r, "publishedAt"), "2026-03-01");
  const json::object& notes = json::getObject(*r, "notes");
  EXPECT_EQ(json::stringify(json::getArray(notes, "novidades")),
            json::stringify(json::array(many.begin(), many.begin() + 12)));
  EXPECT_EQ(json::stringify(json::getArray(notes, "correcoes")), "[]") << "an element that is not text drops the list";
  EXPECT_FALSE(r->contains("extra"));

  auto bare = readRelease(valid());
  ASSERT_TRUE(bare);
  // Optional keys that are absent come back filled with empty values, in a fixed key order, so
  // readers never need to check whether they are there.
  EXPECT_EQ(json::stringify(*bare),
            R"({"version":"0.2.0","minimum":"0.1.0","url":"https://loja.example/lorva-0.2.0.tar.gz",)"
            R"("sha256":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef","size":31457280,)"
            R"("reason":"","publishedAt":"","notes":{"novidades":[],"correcoes":[]}})");
}

TEST(Release, VersionsCompareNumerically) {
  // Parts are compared as numbers, part by part, not as text.
  EXPECT_EQ(compareVersions("0.1.55", "0.1.9"), 1) << "55 is above 9 as a number";
  EXPECT_EQ(compareVersions("0.1.55", "0.2.0"), -1);
  EXPECT_EQ(compareVersions("1.0.0", "1.0.0"), 0);
  // A version that does not have three numeric parts, or a part too large to hold, gives no
  // comparison at all instead of a guess.
  EXPECT_EQ(compareVersions("0.1", "0.1.0"), std::nullopt);
  EXPECT_EQ(compareVersions("99999999999.0.0", "0.1.0"), std::nullopt) << "never an overflow";
}

TEST(Release, KindForTheInstalledVersion) {
  struct Case {
    const char *version, *minimum, *current, *kind;
  };
  const Case cases[] = {
      {"0.1.56", "0.1.0", "0.1.55", "optional"}, {"0.1.55", "0.1.0", "0.1.55", "none"},
      {"0.1.54", "0.1.0", "0.1.55", "none"},     {"0.2.0", "0.1.56", "0.1.55", "mandatory"},
      {"0.2.0", "0.1.55", "0.1.55", "optional"}, {"0.2.0", "0.1.0", "dev", "none"},
  };
  // The kind is "mandatory" when the installed version is below minimum, and "optional" when the
  // release is newer and the installed version reaches minimum. It is "none" when the release is
  // not newer or the installed version cannot be read, as with "dev".
  for (const auto& c : cases) {
    json::object d = valid();
    d["version"] = c.version;
    d["minimum"] = c.minimum;
    auto r = readRelease(d);
    ASSERT_TRUE(r);
    EXPECT_EQ(updateKind(&*r, c.current), c.kind) << c.version << " " << c.minimum << " " << c.current;
  }
  // Having no release at all also means no update.
  EXPECT_EQ(updateKind(nullptr, "0.1.55"), "none");
}

}  // namespace
}  // namespace lorva::updates
