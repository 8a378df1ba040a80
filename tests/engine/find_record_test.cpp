// The one record lookup: by identity field, first of an id, nothing for what cannot be a record.
#include "engine/core/find_record.h"

#include <gtest/gtest.h>

namespace lorva {
namespace {

TEST(FindRecord, ByIdentityInTheCollection) {
  json::value doc = json::parse(R"({"bills":[7,{"name":"sem id"},{"id":"b","n":1},{"id":"b","n":2}],
    "customServices":[{"id":"x","key":"si:a","n":3}],"goals":{"id":"b"}})");
  struct Row {
    const char* collection;
    const char* id;
    double n;  // the record's "n"; 0 when none is found
  } rows[] = {
      {"bills", "b", 1},          {"bills", "", 0},  {"bills", "c", 0}, {"customServices", "si:a", 3},
      {"customServices", "x", 0}, {"goals", "b", 0}, {"debts", "b", 0},
  };
  for (const Row& r : rows) {
    const json::object* found = findRecord(doc, r.collection, r.id);
    EXPECT_EQ(found ? json::getNumber(*found, "n") : 0, r.n) << r.collection << " " << r.id;
  }
  json::object& editable = doc.get_object();
  json::object* bill = findRecord(editable, "bills", "b");
  ASSERT_TRUE(bill);
  (*bill)["n"] = 5;
  EXPECT_EQ(json::getNumber(*findRecord(doc, "bills", "b"), "n"), 5);
}

}  // namespace
}  // namespace lorva
