// A person's own colour: the shared contrast cases, the code's format, and the setting that refuses a
// colour too light for white text (nothing stored, the ratio and a darker shade in the answer).
#include "engine/core/colour.h"

#include <gtest/gtest.h>

#include "engine/runtime/store.h"
#include "tests/engine/vector_cases.h"
#include "tests/support/test_engine.h"

namespace lorva {
namespace {

// Runs every case in colours.json through checkColour and builds readable, ratio and suggestion
// into one object to compare with the expected answer. ratioText formats the ratio, so the cases
// pin the displayed text rather than a raw double.
TEST(Colour, SharedVectors) {
  using A = const json::object&;
  testing::checkVectors("colours.json", {
                                            {"checkColour",
                                             [](A a) {
                                               ColourCheck c = checkColour(a.at("colour").get_string());
                                               return json::value(json::object{{"readable", c.readable},
                                                                               {"ratio", ratioText(c.ratio)},
                                                                               {"suggestion", c.suggestion}});
                                             }},
                                        });
}

// Surrounding spaces are trimmed and the letters upper-cased. A wrong length, a missing #, a
// non-hex digit, the three-digit short form or empty text all give nullopt.
TEST(Colour, CodeIsHashAndSixHexDigits) {
  struct Case {
    const char* text;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {"#0f6e5c", "#0F6E5C"},    {"  #A8743F ", "#A8743F"},  {"#0F6E5", std::nullopt}, {"0F6E5C", std::nullopt},
      {"#0F6E5G", std::nullopt}, {"#0F6E5C0", std::nullopt}, {"#fff", std::nullopt},   {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(colourCode(c.text), c.code);
  }
}

TEST(Colour, TheSettingRefusesWhatWhiteTextCannotReadOn) {
  testing::TestEngine t;
  // Reads settings.customColor from the store's data inside onStore and copies it into a
  // std::string, so each check sees what was actually stored.
  auto stored = [&] {
    return std::string(t.engine->onStore(
        [&] { return json::getString(json::getObject(t.engine->store().data(), "settings"), "customColor"); }));
  };
  // Sends each colour through the setPreference command rather than writing the store directly, so
  // the readability check under test is the one that runs.
  auto set = [&](json::value v) { return t.call("setPreference", json::object{{"key", "customColor"}, {"value", v}}); };

  EXPECT_TRUE(json::isTrue(set("#0f6e5c"), "ok"));
  EXPECT_EQ(stored(), "#0F6E5C");
  // A colour too light is refused with ok false, not an exception. The answer carries the measured
  // ratio against the 4.5 : 1 minimum, plus a darker suggestion.
  json::value refused = set("#E0C98F");
  EXPECT_FALSE(json::isTrue(refused, "ok"));
  EXPECT_EQ(json::getText(refused, "message"),
            "Essa cor é clara demais para o topo. O texto branco fica com contraste de 1,6 : 1, e o mínimo para "
            "ler bem é 4,5 : 1.");
  EXPECT_EQ(json::getText(refused, "suggestion"), "#8E7127");
  EXPECT_EQ(stored(), "#0F6E5C") << "the colour before stays";
  // A malformed code throws instead, unlike a readable-but-light one, and errorOf captures that
  // message.
  EXPECT_EQ(testing::errorOf([&] { set("#0F6E5"); }), "Código incompleto. Use # e 6 letras ou números, como #0F6E5C.");
  EXPECT_EQ(stored(), "#0F6E5C");
  std::string suggestion = json::getString(refused, "suggestion");
  // Feeding the suggestion back in shows that it passes the same check.
  EXPECT_TRUE(json::isTrue(set(suggestion.c_str()), "ok")) << "the suggestion is accepted";
  EXPECT_EQ(stored(), "#8E7127");
  json::value look = json::getObject(t.call("view.settings"), "look");
  EXPECT_EQ(json::getText(look, "customColor"), "#8E7127");
  set("");
  EXPECT_EQ(stored(), "") << "an empty code goes back to the palette";
}

}  // namespace
}  // namespace lorva
