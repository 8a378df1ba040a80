// The writer must give the very bytes JavaScript gives: fingerprints and stored texts depend on it.
// Node (on every machine that builds Lorva) is the reference.
#include "engine/core/json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// runNode writes the script and the input into a fresh temporary folder and runs Node with the
// script path, then the input path, as arguments. It returns everything Node printed on standard
// output. A non-zero exit status fails the current test but still returns what was read.
std::string runNode(const std::string& script, const std::string& input) {
  // mkdtemp fills in the trailing XXXXXX in place, so the template has to be a writable char array
  // rather than a string literal.
  char dir[] = "/tmp/lorva-json-XXXXXX";
  std::string base = mkdtemp(dir);
  std::ofstream(base + "/in.json") << input;
  std::ofstream(base + "/t.js") << script;
  std::string cmd = "node " + base + "/t.js " + base + "/in.json";
  // Node's standard output is read in 4096-byte chunks until fread returns 0.
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << "node failed";
  return out;
}

// Each entry is one JSON text aimed at one family of cases. The families are number formatting at
// the exponent and precision edges, string escapes with control characters and surrogates, nesting
// with empty containers, a repeated key, a stored-document shape, and a bare array, string or
// number at the top level.
const std::vector<std::string> kCases = {
    R"([1e21, 1e20, 123456789012345680000, 1e-7, 1e-6, 0.000001234, 0.1, -0, 0, 100, 1.5e300, 5e-324,
        1.7976931348623157e308, 9007199254740993, -1.2e-10, 0.30000000000000004, 123.456, 1234.5, 2.675,
        -45.9, 1e+100, 4.35, 0.07, 25e-5, 12345678.9])",
    R"(["plain", "aspas \" e barra \\ e /", "\b\f\n\r\t\u0001\u001f\u007f", "ção é ü", "😀 \ud83d\ude00",
        "\ud800", "x\udc00y", "\udbff", "\u2028\u2029", "R$\u00a01,00", ""])",
    R"({"b": 1, "a": [], "c": {}, "d": [{}, [], [1, [2, {"e": null}]]], "f": true, "g": false, "h": null})",
    R"({"a": 1, "b": 2, "a": 3})",
    R"({"state": {"data": {"version": 1, "settings": {"palette": "marinho"}, "transactions": [
        {"id": "t1", "amount": 52.3, "description": "mercado", "date": "2026-12-13"}]}}, "version": 0})",
    R"([])",
    R"("só um texto")",
    R"(-1.5)",
};

// Each case is parsed and written by Lorva at indents 0, 1 and 2. Each result is compared with
// Node's JSON.stringify(JSON.parse(case), null, n).
TEST(JsonWriter, MatchesJavaScriptStringifyInEveryIndentation) {
  std::string input = "[";
  for (size_t i = 0; i < kCases.size(); ++i) {
    // Each case travels as a JSON string so Node parses exactly the same text.
    input += (i ? "," : "") + lorva::json::stringify(lorva::json::value(kCases[i]));
  }
  input += "]";
  std::string script =
      "const cases = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));\n"
      "const out = [];\n"
      "for (const c of cases) { const v = JSON.parse(c); for (const n of [0, 1, 2]) out.push(JSON.stringify(v, "
      "null, n)); }\n"
      "process.stdout.write(JSON.stringify(out));\n";
  // Node returns a flat array holding three strings per case, so case i at indent n sits at index
  // i*3+n. For example, case 2 at indent 1 is index 7.
  auto expected = lorva::json::parse(runNode(script, input)).as_array();
  // ASSERT rather than EXPECT, because a wrong count would make the indexing below run past the
  // end.
  ASSERT_EQ(expected.size(), kCases.size() * 3);
  for (size_t i = 0; i < kCases.size(); ++i) {
    auto v = lorva::json::parse(kCases[i]);
    for (int indent = 0; indent <= 2; ++indent) {
      EXPECT_EQ(lorva::json::stringify(v, indent), std::string(expected[i * 3 + indent].as_string()))
          << "case " << i << " indent " << indent;
    }
  }
}

// The expected texts follow ECMAScript number-to-string rules. Exponent form appears from 1e21 up
// and below 1e-6. 1e20 is still written as 21 plain digits, and negative zero is written as 0.
TEST(JsonWriter, NumbersFollowEcmaScriptToString) {
  struct Case {
    double x;
    const char* text;
  };
  const Case cases[] = {
      {1e21, "1e+21"},       {1e-7, "1e-7"}, {0.1, "0.1"}, {-0.0, "0"}, {1e20, "100000000000000000000"},
      {123e-20, "1.23e-18"}, {-5, "-5"}};
  for (const auto& c : cases) EXPECT_EQ(lorva::json::numberToString(c.x), c.text);
}

// Text that is not UTF-8 is written so that reading it back and writing again gives the same text: a
// document must not change each time it is stored and read.
TEST(JsonWriter, TextThatIsNotUtf8ReadsBackAsWritten) {
  struct Case {
    const char* bytes;
    const char* written;
  };
  const Case cases[] = {
      {"\xED\xA0\x80", R"("\ud800")"},  // a lone surrogate, as JavaScript writes it
      {"a\xED\xBF\xBF", R"("a\udfff")"},
      {"\xED\xA0\x80\xED\xB0\x80", "\"\xF0\x90\x80\x80\""},  // a pair is one character
      {"\xED\xED\xED", "\"\xED\xED\xED\""},                  // not a surrogate: copied
      {"\xED\xA0\x41", "\"\xED\xA0\x41\""},
      {"\xED\xA0", "\"\xED\xA0\""},  // cut short
      {"\xFF\xFE", "\"\xFF\xFE\""},
  };
  for (const auto& c : cases) {
    std::string written = lorva::json::stringify(lorva::json::value(c.bytes));
    EXPECT_EQ(written, c.written) << c.written;
    // The written text is parsed and written again. If the reader maps what the writer emitted to
    // other bytes, the second text differs and this check fails.
    EXPECT_EQ(lorva::json::stringify(lorva::json::parse(written)), written) << c.written;
  }
}

// tryParse reports failure as an empty optional rather than an exception. The inputs are empty
// text, an unclosed object, a trailing comma, single quotes, NaN, text after the value, and a
// leading zero.
TEST(JsonReader, RejectsWhatJavaScriptRejects) {
  for (const char* bad : {"", "{", "[1,]", "{'a':1}", "NaN", "[1] x", "01"}) {
    EXPECT_FALSE(lorva::json::tryParse(bad).has_value()) << bad;
  }
}

// removeMember returns whether the key was present. The stringified object shows the remaining
// members keep their order. A missing key returns false and leaves the object as it was.
TEST(JsonRemoveMember, KeepsTheOtherMembersInOrder) {
  struct Case {
    const char *before, *key, *after;
    bool removed;
  } cases[] = {
      {R"({"a":1,"b":2,"c":3,"d":4})", "b", R"({"a":1,"c":3,"d":4})", true},
      {R"({"a":1,"b":2,"c":3,"d":4})", "a", R"({"b":2,"c":3,"d":4})", true},
      {R"({"a":1,"b":2,"c":3,"d":4})", "d", R"({"a":1,"b":2,"c":3})", true},
      {R"({"a":1})", "a", R"({})", true},
      {R"({"a":1,"b":2})", "z", R"({"a":1,"b":2})", false},
  };
  for (const auto& c : cases) {
    lorva::json::value v = lorva::json::parse(c.before);
    EXPECT_EQ(lorva::json::removeMember(v.get_object(), c.key), c.removed) << c.before;
    EXPECT_EQ(lorva::json::stringify(v), c.after) << c.before;
  }
}

// Each getter falls back to its default, or to empty or false, when the member exists with another
// type. The last line shows the same holds when the value itself is not an object.
TEST(JsonAccessors, WrongTypesGiveDefaults) {
  auto v = lorva::json::parse(R"({"s": 5, "n": "x", "b": 1, "a": {}, "o": [], "t": "ok", "z": true})");
  EXPECT_EQ(lorva::json::getString(v, "s", "d"), "d");
  EXPECT_EQ(lorva::json::getNumber(v, "n", 7), 7);
  // The number 1 does not count as true.
  EXPECT_FALSE(lorva::json::getBool(v, "b"));
  EXPECT_TRUE(lorva::json::getArray(v, "a").empty());
  EXPECT_TRUE(lorva::json::getObject(v, "o").empty());
  EXPECT_EQ(lorva::json::getString(v, "t"), "ok");
  EXPECT_TRUE(lorva::json::isTrue(v, "z"));
  EXPECT_EQ(lorva::json::getString(lorva::json::value(3), "t", "d"), "d");
}

}  // namespace
