// Keeping the 13th-salary records in the document: creation, updates, idempotence, received records
// left alone, raises recorded as a new income.
#include <gtest/gtest.h>

#include "engine/plan/thirteenth.h"

namespace lorva {
namespace {

// "id gross" per income (13th records only), "*" marking a received one.
std::string summary(const json::array& incomes) {
  // Records without a thirteenth field are skipped; each kept record prints its id and its gross.
  // For example, a received part 1 of 1500 prints "13-i-2025-1 1500*".
  std::string out;
  for (const json::value& r : incomes) {
    if (!json::field(r, "thirteenth")) continue;
    if (!out.empty()) out += ", ";
    out += json::getString(r, "id") + " " + json::numberToString(json::getNumber(r, "gross"));
    if (!json::getObject(r, "received").empty()) out += "*";
  }
  return out;
}

// The list becomes the document's incomes collection, which syncThirteenth reads.
json::value withIncomes(std::string_view incomes) { return json::object{{"incomes", json::parse(incomes)}}; }

TEST(ThirteenthSync, CreatesThenLeavesAnUpToDateListAlone) {
  json::value doc = withIncomes(R"([{"id": "i", "name": "Salário", "employment": "clt", "hiredAt": "2020-01-01",
      "gross": 3000, "start": "2020-01", "institutionId": "acc"}])");
  // Given today 2025-05-28 and a clt income of 3000, both parts of 2025 and of 2026 are created at
  // 1500 each, half of 3000.
  auto incomes = syncThirteenth(doc, "2025-05-28");
  ASSERT_TRUE(incomes);
  EXPECT_EQ(summary(*incomes), "13-i-2025-1 1500, 13-i-2025-2 1500, 13-i-2026-1 1500, 13-i-2026-2 1500");
  // The third record shows the full shape. Its id is 13-<income>-<year>-<part>, part 2 is paid on
  // day 20 with start and end both December, institutionId is copied, and thirteenth points back
  // to income i.
  EXPECT_EQ(json::stringify(incomes->at(2)),
            R"({"id":"13-i-2025-2","name":"13º salário 2025 · 2ª parcela","institutionId":"acc","gross":1500,)"
            R"("overrides":{},"deductions":[],"payRule":"fixed","day":20,"start":"2025-12","end":"2025-12",)"
            R"("received":{},"thirteenth":{"of":"i","year":2025,"part":2}})");
  // Once the list is written back, the next pass returns an empty optional, which means nothing to
  // change.
  doc.get_object()["incomes"] = *incomes;
  EXPECT_FALSE(syncThirteenth(doc, "2025-05-28"));
  // Through a round trip of the text (numbers read back as doubles) it is still up to date.
  EXPECT_FALSE(syncThirteenth(json::parse(json::stringify(doc)), "2025-05-28"));
}

TEST(ThirteenthSync, Scenarios) {
  struct Row {
    const char* name;
    const char* today;
    const char* incomes;
    const char* expected;  // summary after the pass; "unchanged" when the pass returns nothing
  };
  // Raise to 4000: received part 1 stays at 1500, unreceived part 2 becomes 4000−1500=2500, and
  // 2026 parts are 2000 each. A part 1 received with netOverrides 1600 leaves part 2 at
  // 3000−1600=1400. For estagio, the unreceived 2025 part 2 goes, while the received part 1 and
  // the 2024 record stay.
  const Row rows[] = {
      {"a raise updates what is not received and never what is", "2025-05-28",
       R"([{"id": "i", "employment": "clt", "hiredAt": "2020-01-01", "gross": 4000, "start": "2020-01"},
           {"id": "13-i-2025-1", "gross": 1500, "received": {"2025-11": "2025-11-30"}, "start": "2025-11",
            "thirteenth": {"of": "i", "year": 2025, "part": 1}},
           {"id": "13-i-2025-2", "gross": 1500, "received": {}, "start": "2025-12",
            "thirteenth": {"of": "i", "year": 2025, "part": 2}}])",
       "13-i-2025-1 1500*, 13-i-2025-2 2500, 13-i-2026-1 2000, 13-i-2026-2 2000"},
      {"a part 1 received with another amount leaves the rest to part 2", "2025-05-28",
       R"([{"id": "i", "employment": "clt", "hiredAt": "2020-01-01", "gross": 3000, "start": "2020-01"},
           {"id": "13-i-2025-1", "gross": 1500, "received": {"2025-11": "2025-11-28"}, "start": "2025-11",
            "netOverrides": {"2025-11": 1600}, "thirteenth": {"of": "i", "year": 2025, "part": 1}}])",
       "13-i-2025-1 1500*, 13-i-2025-2 1400, 13-i-2026-1 1500, 13-i-2026-2 1500"},
      {"no 13th any more: unreceived records go, received ones stay", "2025-05-28",
       R"([{"id": "i", "employment": "estagio", "hiredAt": "2020-01-01", "gross": 3000, "start": "2020-01"},
           {"id": "13-i-2025-1", "gross": 1500, "received": {"2025-11": "2025-11-30"},
            "thirteenth": {"of": "i", "year": 2025, "part": 1}},
           {"id": "13-i-2025-2", "gross": 1500, "received": {}, "thirteenth": {"of": "i", "year": 2025, "part": 2}},
           {"id": "13-i-2024-2", "gross": 1500, "received": {}, "thirteenth": {"of": "i", "year": 2024, "part": 2}}])",
       "13-i-2025-1 1500*, 13-i-2024-2 1500"},
      {"a past part is not created, only kept up to date", "2025-12-05",
       R"([{"id": "i", "employment": "clt", "hiredAt": "2020-01-01", "gross": 3000, "start": "2020-01"}])",
       "13-i-2025-2 1500, 13-i-2026-1 1500, 13-i-2026-2 1500"},
      {"a raise recorded as a new income: the one active in December pays the rest", "2025-05-28",
       R"([{"id": "r1", "employment": "aposentado", "hiredAt": "2000-01-01", "gross": 2000, "start": "2020-01",
            "end": "2025-04"},
           {"id": "r2", "employment": "aposentado", "hiredAt": "2000-01-01", "gross": 2200, "start": "2025-05"},
           {"id": "13-r1-2025-1", "gross": 1000, "received": {"2025-04": "2025-04-20"}, "start": "2025-04",
            "thirteenth": {"of": "r1", "year": 2025, "part": 1}}])",
       "13-r1-2025-1 1000*, 13-r2-2025-2 1200, 13-r2-2026-1 1100, 13-r2-2026-2 1100"},
      {"an income that ends in October has no 13th that year", "2025-05-28",
       R"([{"id": "i", "employment": "clt", "hiredAt": "2020-01-01", "gross": 3000, "start": "2020-01",
            "end": "2025-10"}])",
       "unchanged"},
  };
  // When today is 2025-12-05, November's part 1 is past and is not created. The raise r2, active
  // in December, pays 2200−1000=1200 and then 1100 per part. An income ending in October produces
  // nothing.
  for (const Row& row : rows) {
    auto incomes = syncThirteenth(withIncomes(row.incomes), row.today);
    // An empty optional is mapped to "unchanged", so rows with no change compare as text too.
    EXPECT_EQ(incomes ? summary(*incomes) : "unchanged", row.expected) << row.name;
  }
}

}  // namespace
}  // namespace lorva
