// The profile's city list against the fake IBGE: the list in the service's order, kept on the device so
// that it answers without the service (also after a restart), states refused before any request, and
// every faulty answer turned into the free-text message with nothing cached.
#include <gtest/gtest.h>

#include "engine/platform/database.h"
#include "engine/profile/municipalities.h"
#include "tests/support/fake_ibge.h"
#include "tests/support/test_engine.h"

namespace lorva {
namespace {

using testing::errorOf;
using testing::FakeIbge;
using testing::TestEngine;

// Flattens the "names" array of a municipalities answer into plain strings, so a whole list, order
// included, can be compared in one EXPECT_EQ.
std::vector<std::string> namesOf(const json::value& answer) {
  std::vector<std::string> out;
  for (const auto& v : json::getArray(answer, "names")) out.emplace_back(v.get_string());
  return out;
}

// Reads the raw cached text for one state straight from the local database, with the key built
// from the state code; nullopt means nothing is cached for that state.
std::optional<std::string> cachedText(TestEngine& t, const std::string& uf) {
  return t.engine->onStore([&] { return t.engine->database()->readLocal("lorva:cidades:" + uf); });
}

// Given out of alphabetical order, so the sorted list expected below differs from what the fake
// holds and shows that name order is applied.
const std::vector<std::string> kAcre = {"Rio Branco", "Acrelândia", "Xapuri", "Brasiléia"};

TEST(CityList, ListedInNameOrderThenAnsweredFromTheDeviceWithoutTheService) {
  auto ibge = std::make_unique<FakeIbge>();
  ibge->setState("AC", kAcre);
  TestEngine t(json::object{{"ibge", ibge->base()}});
  const std::vector<std::string> sorted = {"Acrelândia", "Brasiléia", "Rio Branco", "Xapuri"};
  EXPECT_EQ(namesOf(t.call("municipalities", json::object{{"uf", "AC"}})), sorted);
  // Exactly one request was made, with the state code placed verbatim in the path and name order
  // asked of the service.
  EXPECT_EQ(ibge->log(), std::vector<std::string>{"/api/v1/localidades/estados/AC/municipios?orderBy=nome"});
  // The cache holds a compact JSON array of the names, already in order, with accented letters
  // written as they are rather than escaped.
  EXPECT_EQ(cachedText(t, "AC"), R"(["Acrelândia","Brasiléia","Rio Branco","Xapuri"])");

  // Destroying the fake closes its address, so every later answer must come from the device.
  ibge.reset();  // the service is gone
  EXPECT_EQ(namesOf(t.call("municipalities", json::object{{"uf", "AC"}})), sorted);

  // A restart reads the same database.
  t.restart();
  // The restarted engine still answers the cached state although nothing listens at the configured
  // address.
  EXPECT_EQ(namesOf(t.call("municipalities", json::object{{"uf", "AC"}})), sorted);
  // A state that was never fetched cannot be answered offline, so it gives the unreachable message
  // rather than an empty list.
  EXPECT_EQ(errorOf([&] {
              t.call("municipalities", json::object{{"uf", "AM"}});
            }),
            profile::kIbgeUnreachable)
      << "another state is not in the cache";
}

TEST(CityList, UnknownStatesAreRefusedBeforeAnyRequest) {
  FakeIbge ibge;
  TestEngine t(json::object{{"ibge", ibge.base()}});
  // Each value breaks the two-capital-letters form or is not a known state: unknown letters,
  // lowercase, empty, one or three letters, path pieces and a space.
  for (const char* uf : {"XX", "ac", "", "A", "ACR", "../", "AC/../SP", "A C"}) {
    SCOPED_TRACE(uf);
    EXPECT_EQ(errorOf([&] { t.call("municipalities", json::object{{"uf", uf}}); }), "Estado desconhecido.");
  }
  // The fake logged nothing, so every refusal happened before any request was built.
  EXPECT_TRUE(ibge.log().empty());
  // Calls the module directly, past the operation layer, with a value whose second character is a
  // slash; it is refused all the same.
  EXPECT_EQ(errorOf([&] { profile::municipalities(*t.engine, "A/"); }), "Estado desconhecido.")
      << "the module itself never builds an address from anything but two capitals";
  EXPECT_TRUE(ibge.log().empty());
}

TEST(CityList, FaultyAnswersBecomeTheFreeTextMessageAndAreNotCached) {
  struct Case {
    const char* what;
    int status;
    std::string body;
  };
  std::string tooMany = "[";
  // The loop runs from 0 through kMaxMunicipalities inclusive, so it writes one valid item more
  // than the limit. For a limit of 3 it writes four items.
  for (size_t i = 0; i <= profile::kMaxMunicipalities; ++i) tooMany += std::string(i ? "," : "") + R"({"nome":"C"})";
  tooMany += "]";
  // Valid in every other way: only the size refuses it.
  std::string overSize = "[";
  // Ten items of a little over 512 KiB each, about 5 MiB in all, with only ten names. That is far
  // under the item limit, so only the byte size can refuse it.
  for (int i = 0; i < 10; ++i)
    overSize += std::string(i ? "," : "") + R"({"nome":"C","extra":")" + std::string(512 * 1024, 'a') + R"("})";
  overSize += "]";
  // Every case, including 200 answers with a wrong shape, must end in kIbgeUnreachable with
  // nothing cached.
  const Case cases[] = {
      {"server error", 500, R"([{"nome":"Rio Branco"}])"},
      {"not found", 404, "[]"},
      {"not JSON", 200, "<html>manutenção</html>"},
      {"an object, not a list", 200, R"({"nome":"Rio Branco"})"},
      {"an empty list (an unknown state)", 200, "[]"},
      {"an item that is not an object", 200, R"(["Rio Branco"])"},
      {"an item without nome", 200, R"([{"nome":"Xapuri"},{"id":1}])"},
      {"a nome that is not text", 200, R"([{"nome":12}])"},
      {"a blank nome", 200, R"([{"nome":"   "}])"},
      {"a nome with a control character", 200, "[{\"nome\":\"Rio\\u0007Branco\"}]"},
      {"a nome too long", 200, R"([{"nome":")" + std::string(profile::kMaxNameLength + 1, 'a') + R"("}])"},
      {"too many items", 200, tooMany},
      {"a valid list over the size limit", 200, overSize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh fake and engine for each case, so no cache or request log carries over from an
    // earlier case.
    FakeIbge ibge;
    ibge.answerWith(c.status, c.body);
    TestEngine t(json::object{{"ibge", ibge.base()}});
    EXPECT_EQ(errorOf([&] { t.call("municipalities", json::object{{"uf", "AC"}}); }), profile::kIbgeUnreachable);
    EXPECT_FALSE(cachedText(t, "AC"));
  }
}

TEST(CityList, UnreachableOrUnconfiguredServiceGivesTheFreeTextMessage) {
  std::string closed;
  {
    // The fake is destroyed when the block ends, leaving an address that nothing listens on.
    FakeIbge gone;
    closed = gone.base();
  }
  // One address that refuses connections and one value that is not an address at all; both must
  // give the same message.
  for (const auto& address : {closed, std::string("<none>")}) {
    SCOPED_TRACE(address);
    TestEngine t(json::object{{"ibge", address}});
    EXPECT_EQ(errorOf([&] { t.call("municipalities", json::object{{"uf", "AC"}}); }), profile::kIbgeUnreachable);
  }
}

TEST(CityList, UnreadableCacheIsRemovedAndReadAgain) {
  FakeIbge ibge;
  ibge.setState("AC", kAcre);
  TestEngine t(json::object{{"ibge", ibge.base()}});
  // Four stored texts that must not be used: broken JSON, a list with a non-text item, an empty
  // list, and an object instead of a list.
  for (const char* stored : {"{oops", R"(["Rio Branco", 3])", "[]", R"({"names":["Xapuri"]})"}) {
    SCOPED_TRACE(stored);
    t.engine->onStore([&] { t.engine->database()->writeLocal("lorva:cidades:AC", stored); });
    // The log size is taken before each round, so each round must add exactly one request.
    size_t before = ibge.log().size();
    EXPECT_EQ(namesOf(t.call("municipalities", json::object{{"uf", "AC"}})).front(), "Acrelândia");
    EXPECT_EQ(ibge.log().size(), before + 1) << "read again from the service";
    // The rejected text was replaced by the freshly fetched list.
    EXPECT_EQ(cachedText(t, "AC"), R"(["Acrelândia","Brasiléia","Rio Branco","Xapuri"])");
  }
}

}  // namespace
}  // namespace lorva
