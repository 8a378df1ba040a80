// The record-shape rules every door shares: which records the plan can read, the message naming the
// field, the damaged records of a document and the document without them.
#include "engine/core/record_shape.h"

#include <gtest/gtest.h>

#include "engine/core/dates.h"

namespace lorva {
namespace {

// Each row names a collection, a record's JSON text, the field the first problem should name and
// the whole sentence. An empty message means the record must be sound. "2025-02-29" is refused
// because 2025 is not a leap year, while "2024-02-29" passes. A non-string value is quoted as raw
// JSON (20250301, unquoted), and a long value is cut with an ellipsis. Null or empty optional
// months on a bill pass. With both "start" and "end" bad, "start" is the one reported.
TEST(RecordShape, TheFirstProblemNamesTheField) {
  struct Row {
    const char* collection;
    const char* record;
    const char* field;    // "" when the record is sound
    const char* message;  // the whole sentence when there is a problem
  } rows[] = {
      {"purchases", R"({"id":"p","firstDue":"2025-03-05"})", "", ""},
      {"purchases", R"({"id":"p"})", "firstDue",
       R"(O campo "firstDue" da compra parcelada é obrigatório: uma data no formato AAAA-MM-DD.)"},
      {"purchases", R"({"id":"p","firstDue":"2025-3-5"})", "firstDue",
       R"(O campo "firstDue" da compra parcelada deve ser uma data no formato AAAA-MM-DD (veio "2025-3-5").)"},
      {"purchases", R"({"id":"p","firstDue":""})", "firstDue",
       R"(O campo "firstDue" da compra parcelada é obrigatório: uma data no formato AAAA-MM-DD.)"},
      {"transactions", R"({"id":"t","date":"2025-02-29"})", "date",
       R"(O campo "date" do lançamento deve ser uma data no formato AAAA-MM-DD (veio "2025-02-29").)"},
      {"transactions", R"({"id":"t","date":20250301})", "date",
       R"(O campo "date" do lançamento deve ser uma data no formato AAAA-MM-DD (veio 20250301).)"},
      {"transactions", R"({"id":"t","date":"2024-02-29"})", "", ""},
      {"bills", R"({"id":"b","start":"2025-01","end":null,"loyaltyFrom":""})", "", ""},
      {"bills", R"({"id":"b"})", "", ""},
      {"bills", R"({"id":"b","start":"2025-01","end":"2025-13"})", "end",
       R"(O campo "end" da conta fixa deve ser um mês no formato AAAA-MM (veio "2025-13").)"},
      {"bills", R"({"id":"b","start":"2025-1","end":"2025-13"})", "start",
       R"(O campo "start" da conta fixa deve ser um mês no formato AAAA-MM (veio "2025-1").)"},
      {"bills", R"({"id":"b","loyaltyFrom":{"mes":"janeiro de dois mil e vinte e cinco"}})", "loyaltyFrom",
       R"(O campo "loyaltyFrom" da conta fixa deve ser um mês no formato AAAA-MM (veio {"mes":"janeiro de dois mil e vinte e ci…).)"},
      {"incomes", R"({"id":"i","start":"janeiro"})", "start",
       R"(O campo "start" da renda deve ser um mês no formato AAAA-MM (veio "janeiro").)"},
      {"goals", R"({"id":"g","deadline":"logo"})", "", ""},
      {"transactions", "[]", "", "O registro deve ser um objeto."},
  };
  for (const Row& r : rows) {
    std::optional<RecordProblem> p = recordProblem(r.collection, json::parse(r.record));
    std::string where = std::string(r.collection) + " " + r.record;
    // An empty message string marks a row whose record must have no problem.
    if (!*r.message) {
      // Google Test streams the message only when the expectation fails, so p is dereferenced
      // there only when it holds a problem.
      EXPECT_FALSE(p) << where << ": " << p->message;
      continue;
    }
    // ASSERT_TRUE returns from the whole test on failure, so the checks below never dereference an
    // empty optional; the remaining rows are then skipped.
    ASSERT_TRUE(p) << where;
    EXPECT_EQ(p->field, r.field) << where;
    EXPECT_EQ(p->message, r.message) << where;
  }
}

// The plan's transaction index checks transactions in its own pass by their date alone: that must stay
// the whole rule for them.
TEST(RecordShape, ATransactionIsSoundExactlyWhenItsDateIsADate) {
  // The first record is sound despite a text amount, a numeric type and a numeric settles, and the
  // second despite having no id. Only the date decides.
  const char* records[] = {
      R"({"id":"t","date":"2025-03-01","amount":"abc","type":5,"settles":7})",
      R"({"date":"2025-03-01"})",
      R"({"id":"t","date":"2025-3-1"})",
      R"({"id":"t","date":null})",
      R"({"id":"t"})",
      R"({"id":"t","date":["2025-03-01"]})",
  };
  for (const char* text : records) {
    json::value record = json::parse(text);
    // For each record, having no problem must match whether its date text reads as a date. Null,
    // missing and array dates are both damaged and not dates.
    EXPECT_EQ(!recordProblem("transactions", record), isDateText(json::getText(record, "date"))) << text;
  }
  json::value doc = json::parse(R"({"transactions":[{"date":"ontem"}],"purchases":[{"id":"p"}]})");
  // The list names collections to leave out. Skipping only transactions still finds the purchase
  // that lacks "firstDue".
  EXPECT_TRUE(hasDamagedRecord(doc, {"transactions"}));
  // Skipping both collections finds nothing, even though the transaction dated "ontem" is damaged.
  EXPECT_FALSE(hasDamagedRecord(doc, {"transactions", "purchases"}));
}

TEST(RecordShape, DamagedRecordsOfADocument) {
  // "version", "settings", "customServices" and "updatedAt" are not checked as records here. They
  // must pass through untouched.
  json::value doc = json::parse(R"({"version":1,
    "transactions":[{"id":"ok","date":"2025-03-01"},{"id":"t","date":"ontem"},7],
    "settings":{"a":1},
    "purchases":[{"id":"p"},{"id":"q","firstDue":"2025-03-05"}],
    "customServices":[{"key":"si:x"}],
    "updatedAt":"2025-03-01T10:00:00.000Z"})");
  std::string listed;
  // describe drops the message's final period and labels a record by its quoted id, or by
  // "collection[index]" when it is not an object. The number 7 sits at index 2. Purchases are
  // listed before transactions here.
  for (const DamagedRecord& d : damagedRecords(doc)) listed += describe(d) + "\n";
  EXPECT_EQ(
      listed,
      "purchases \"p\": O campo \"firstDue\" da compra parcelada é obrigatório: uma data no formato AAAA-MM-DD\n"
      "transactions \"t\": O campo \"date\" do lançamento deve ser uma data no formato AAAA-MM-DD (veio \"ontem\")\n"
      "transactions[2]: O registro deve ser um objeto\n");
  // Index 1 of the list is the "ontem" transaction. Its JSON keeps the index within its
  // collection, the id, the field and the full message with its period.
  EXPECT_EQ(json::stringify(toJson(damagedRecords(doc)[1])),
            R"({"collection":"transactions","index":1,"id":"t","field":"date","message":)"
            R"("O campo \"date\" do lançamento deve ser uma data no formato AAAA-MM-DD (veio \"ontem\")."})");
  EXPECT_TRUE(hasDamagedRecord(doc));

  // Only the damaged records go; every member keeps its place.
  std::optional<json::value> sound = withoutDamagedRecords(doc);
  // The optional holds a document because something was removed.
  ASSERT_TRUE(sound);
  EXPECT_EQ(json::stringify(*sound),
            R"({"version":1,"transactions":[{"id":"ok","date":"2025-03-01"}],"settings":{"a":1},)"
            R"("purchases":[{"id":"q","firstDue":"2025-03-05"}],"customServices":[{"key":"si:x"}],)"
            R"("updatedAt":"2025-03-01T10:00:00.000Z"})");
  EXPECT_FALSE(hasDamagedRecord(*sound));
  // A document with nothing damaged gives an empty optional rather than a copy.
  EXPECT_FALSE(withoutDamagedRecords(*sound));
  // A top-level array yields no damaged records at all.
  EXPECT_TRUE(damagedRecords(json::parse("[]")).empty());
}

// These checks cover the document itself, not its records. It must be an object, "bills" a list,
// and "settings" an object. "profile" must be an object or null.
TEST(RecordShape, TheDocumentsOwnShape) {
  struct Row {
    const char* document;
    const char* problem;  // "" when sound
  } rows[] = {
      {R"({"bills":[],"settings":{},"profile":null})", ""}, {"[]", "o documento não é um objeto"},
      {R"({"bills":{}})", "bills não é uma lista"},         {R"({"settings":[]})", "settings não é um objeto"},
      {R"({"profile":"Ana"})", "profile não é um objeto"},
  };
  // value_or("") turns "no problem" into the empty string used by the sound row.
  for (const Row& r : rows)
    EXPECT_EQ(documentShapeProblem(json::parse(r.document)).value_or(""), r.problem) << r.document;
}

}  // namespace
}  // namespace lorva
