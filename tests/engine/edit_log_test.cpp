// The EditLog changes records in place: what the caller holds of the document stays where it was.
#include <gtest/gtest.h>

#include "engine/capture/edit_log.h"
#include "engine/core/json.h"

namespace lorva {
namespace {

// A step of the reconciliation pass reads a list of the document and edits through the log in the same
// loop: the edit must not move the document's members under it.
TEST(EditLog, EditsLeaveTheDocumentsMembersInPlace) {
  json::value doc = json::parse(
      R"({"settings": {"repairs": []}, "purchases": [], "institutions": [], "transactions": [{"id": "t"}]})");
  json::object& d = doc.get_object();
  const json::value* settings = d.if_contains("settings");
  const json::array* transactions = &json::getArray(d, "transactions");
  EditLog log(d);
  ASSERT_NE(log.edit("transactions", "t"), nullptr);
  log.edit("purchases", "none");
  EXPECT_EQ(d.if_contains("settings"), settings);
  EXPECT_EQ(&json::getArray(d, "transactions"), transactions);
}

}  // namespace
}  // namespace lorva
