// The id index over a list that keeps its own ids: the first place of an id wins, records without an id
// are never found, and places added one at a time past the first sizing stay findable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/id_places.h"

namespace lorva {
namespace {

TEST(IdPlaces, FindsTheFirstPlaceOfEachId) {
  std::vector<std::string> ids = {"a", "", "b", "a", "c", "b"};
  auto idAt = [&](size_t i) { return i < ids.size() ? std::string_view(ids[i]) : std::string_view(); };
  IdPlaces places;
  EXPECT_EQ(places.find("a", idAt), IdPlaces::npos);  // nothing built yet
  places.build(ids.size(), idAt);
  struct Case {
    const char* id;
    size_t place;
  };
  for (const Case& c : std::vector<Case>{{"a", 0}, {"b", 2}, {"c", 4}, {"", IdPlaces::npos}, {"d", IdPlaces::npos}})
    EXPECT_EQ(places.find(c.id, idAt), c.place) << c.id;
}

TEST(IdPlaces, PlacesAddedLaterGrowTheIndex) {
  std::vector<std::string> ids;
  auto idAt = [&](size_t i) { return i < ids.size() ? std::string_view(ids[i]) : std::string_view(); };
  IdPlaces places;
  places.build(0, idAt);
  for (int i = 0; i < 500; ++i) {
    ids.push_back("tx-" + std::to_string(i % 400));  // the last hundred repeat earlier ids
    places.add(ids.size() - 1, idAt);
  }
  for (int i = 0; i < 400; ++i) EXPECT_EQ(places.find("tx-" + std::to_string(i), idAt), static_cast<size_t>(i));
  EXPECT_EQ(places.find("tx-400", idAt), IdPlaces::npos);
}

}  // namespace
}  // namespace lorva
