// The value history of a bill and what saving the editor writes: price changes ("Reajuste",
// "Correção"), hand edits of the history, the earlier months marked paid, the three-way merge of
// one-month charges and the moved one-month bill.
#include <gtest/gtest.h>

#include <string>

#include "engine/capture/bill_editor.h"
#include "engine/capture/bill_history.h"
#include "engine/capture/bill_save.h"
#include "engine/core/errors.h"
#include "engine/plan/bill_amounts.h"

namespace lorva {
namespace {

// Parses a JSON text and takes it as an object, so each case can be written as a literal. The text
// must be an object.
json::object bill(std::string_view text) { return json::parse(text).get_object(); }
// Returns the stringified priceHistory, or "none" when the field is absent, so a case can assert
// that an edit removed the history altogether.
std::string history(const json::object& b) {
  const json::value* h = json::field(b, "priceHistory");
  return h ? json::stringify(*h) : "none";
}

TEST(BillHistory, HandEditsKeepTheHistoryNormalised) {
  const struct {
    const char* name;
    const char* bill;
    const char* edit;  // "add FROM AMOUNT", "remove FROM", "start MONTH"
    const char* history;
    double amount;
    const char* start;
  } cases[] = {
      {"an earlier value moves the start back", R"({"amount":35.99,"start":"2026-01","recurrence":"monthly"})",
       "add 2025-06 29.99", R"([{"from":"2025-06","amount":29.99},{"from":"2026-01","amount":35.99}])", 35.99,
       "2025-06"},
      {"a value equal to its neighbour leaves no extra entry", R"({"amount":35.99,"start":"2026-01"})",
       "add 2026-05 35.99", "none", 35.99, "2026-01"},
      {"a later value becomes the current amount", R"({"amount":29.99,"start":"2026-01"})", "add 2026-08 35.99",
       R"([{"from":"2026-01","amount":29.99},{"from":"2026-08","amount":35.99}])", 35.99, "2026-01"},
      {"the same month is replaced",
       R"({"amount":35.99,"start":"2026-01","priceHistory":[{"from":"2026-01","amount":29.99},{"from":"2026-08","amount":35.99}]})",
       "add 2026-08 40", R"([{"from":"2026-01","amount":29.99},{"from":"2026-08","amount":40}])", 40, "2026-01"},
      {"removing the newest period brings back the older value",
       R"({"amount":35.99,"start":"2026-01","priceHistory":[{"from":"2026-01","amount":29.99},{"from":"2026-08","amount":35.99}]})",
       "remove 2026-08", "none", 29.99, "2026-01"},
      {"removing the first period moves the start",
       R"({"amount":35.99,"start":"2026-01","priceHistory":[{"from":"2026-01","amount":29.99},{"from":"2026-08","amount":35.99}]})",
       "remove 2026-01", "none", 35.99, "2026-08"},
      {"a later start takes the value in force there",
       R"({"amount":40,"start":"2025-01","priceHistory":[{"from":"2025-01","amount":20},{"from":"2025-06","amount":30},{"from":"2026-01","amount":40}]})",
       "start 2025-09", R"([{"from":"2025-09","amount":30},{"from":"2026-01","amount":40}])", 40, "2025-09"},
      {"an earlier start stretches the first value",
       R"({"amount":30,"start":"2025-06","priceHistory":[{"from":"2025-06","amount":20},{"from":"2026-01","amount":30}]})",
       "start 2025-01", R"([{"from":"2025-01","amount":20},{"from":"2026-01","amount":30}])", 30, "2025-01"},
  };
  for (const auto& c : cases) {
    json::object b = bill(c.bill);
    std::string edit = c.edit;
    // Edits are split by fixed offsets. In "add 2025-06 29.99" the month is 7 characters from
    // position 4 and the amount starts at 12. The month follows "remove " at 7 and "start " at 6.
    // Changing the edit format means changing these offsets.
    if (edit.starts_with("add ")) addPriceEntry(b, edit.substr(4, 7), std::stod(edit.substr(12)));
    else if (edit.starts_with("remove ")) EXPECT_TRUE(removePricePeriod(b, edit.substr(7))) << c.name;
    else moveBillStart(b, edit.substr(6));
    // Each case checks the normalised history, the current amount and the start together, since
    // one edit can move any of them. For example, removing the 2026-01 period from 2026-01/2026-08
    // leaves no history, an amount of 35.99 and a start of 2026-08.
    EXPECT_EQ(history(b), c.history) << c.name;
    EXPECT_EQ(json::getNumber(b, "amount"), c.amount) << c.name;
    EXPECT_EQ(json::getString(b, "start"), c.start) << c.name;
  }
  // A single period cannot be removed.
  json::object single = bill(R"({"amount":10,"start":"2026-01"})");
  // A bill without priceHistory has one period, so removePricePeriod reports false.
  EXPECT_FALSE(removePricePeriod(single, "2026-01"));
}

TEST(BillHistory, PeriodsAreLabelledNewestFirst) {
  json::object b = bill(R"({"amount":35.99,"start":"2026-01","end":"2026-12","recurrence":"monthly",
    "priceHistory":[{"from":"2026-01","amount":29.99},{"from":"2026-02","amount":31},{"from":"2026-08","amount":35.99}]})");
  // Periods come newest first, and each ends the month before the next one begins. So the 2026-02
  // period ends at jul/26 because ago/26 follows it. The newest period ends at the bill's end, and
  // a one-month period is labelled "Só".
  json::array periods = pricePeriods(json::value(b));
  ASSERT_EQ(periods.size(), 3u);
  EXPECT_EQ(json::getText(periods[0], "label"), "ago/26 a dez/26");
  EXPECT_EQ(json::getText(periods[1], "label"), "fev/26 a jul/26");
  EXPECT_EQ(json::getText(periods[2], "label"), "Só jan/26");
  // Without an end the newest period is open-ended and is labelled "Desde".
  json::removeMember(b, "end");
  EXPECT_EQ(json::getText(pricePeriods(json::value(b))[0], "label"), "Desde ago/26");
}

// Saving a typed amount of an existing monthly bill that started before the current month.
TEST(BillHistory, PriceChangesOnSaving) {
  const struct {
    const char* name;
    const char* stored;
    double typed;
    // `from` is the month the typed price takes effect. `earlier` and `later` probe the value
    // before and after it.
    PriceChange mode;
    const char* from;
    const char* history;
    double earlier;  // value in 2026-01
    double later;    // value in 2026-09
  } cases[] = {
      {"reajuste keeps the earlier months", R"({"amount":29.99,"start":"2025-10"})", 35.99, PriceChange::Reajuste,
       "2026-08", R"([{"from":"2025-10","amount":29.99},{"from":"2026-08","amount":35.99}])", 29.99, 35.99},
      {"correção with no history changes every month", R"({"amount":29.99,"start":"2025-10"})", 35.99,
       PriceChange::Correcao, "2026-08", "none", 35.99, 35.99},
      {"correção with a history corrects the newest period",
       R"({"amount":30,"start":"2025-10","priceHistory":[{"from":"2025-10","amount":20},{"from":"2026-03","amount":30}]})",
       32, PriceChange::Correcao, "2026-08", R"([{"from":"2025-10","amount":20},{"from":"2026-03","amount":32}])", 20,
       32},
      {"reajuste from the start drops the history", R"({"amount":29.99,"start":"2025-10"})", 35.99,
       PriceChange::Reajuste, "2025-10", "none", 35.99, 35.99},
      {"reajuste in a past month replaces the later entries",
       R"({"amount":40,"start":"2025-06","priceHistory":[{"from":"2025-06","amount":20},{"from":"2026-06","amount":40}]})",
       25, PriceChange::Reajuste, "2025-12", R"([{"from":"2025-06","amount":20},{"from":"2025-12","amount":25}])", 25,
       25},
  };
  for (const auto& c : cases) {
    json::object stored = bill(c.stored);
    // Every case is forced to a monthly recurrence, the only kind these price changes are
    // exercised on.
    stored["recurrence"] = "monthly";
    // The working copy is the stored bill with the typed amount. The stored amount goes to
    // applyPriceChange as the value before editing.
    json::object working = stored;
    working["amount"] = c.typed;
    // Reajuste from 2026-08 on 29.99 → 35.99 appends a period, so 2026-01 stays 29.99 and 2026-09
    // reads 35.99. A Reajuste from the bill's own start, 2025-10, covers every month, so no
    // history is left. Correção rewrites the newest period instead of adding one.
    applyPriceChange(working, json::value(stored), json::getNumber(stored, "amount"), c.mode, c.from);
    EXPECT_EQ(history(working), c.history) << c.name;
    EXPECT_EQ(priceFor(json::value(working), "2026-01"), c.earlier) << c.name;
    EXPECT_EQ(priceFor(json::value(working), "2026-09"), c.later) << c.name;
  }
}

TEST(BillHistory, APriceChangeIsPendingOnlyForAStoredMonthlyBillThatStartedBefore) {
  json::value stored = json::parse(R"({"amount":50,"start":"2026-01","recurrence":"monthly"})");
  json::value typed = json::parse(R"({"amount":55,"start":"2026-01","recurrence":"monthly"})");
  // The arguments are the typed bill, the stored bill, whether the amount was edited, the amount
  // at opening and the current month. Each false case below differs from this true one in one
  // argument only.
  EXPECT_TRUE(priceChangePending(typed, &stored, true, 50, "2026-03"));
  EXPECT_FALSE(priceChangePending(typed, &stored, false, 50, "2026-03"));     // amount not edited
  EXPECT_FALSE(priceChangePending(typed, nullptr, true, 50, "2026-03"));      // new bill
  EXPECT_FALSE(priceChangePending(typed, &stored, true, 50, "2026-01"));      // starts this month
  // 55 against 54.997 differs by 0.003, inside the 0.004 tolerance, so it counts as unchanged.
  EXPECT_FALSE(priceChangePending(typed, &stored, true, 54.997, "2026-03"));  // within 0.004
  json::value once = json::parse(R"({"amount":55,"start":"2026-01","recurrence":"once"})");
  EXPECT_FALSE(priceChangePending(once, &stored, true, 50, "2026-03"));
}

TEST(BillSave, EarlierMonthsToMarkPaid) {
  const struct {
    const char* name;
    const char* working;
    const char* stored;  // "" for a new bill
    const char* today;
    const char* months;
  } cases[] = {
      // Started three months ago, due on the 5th, created on the 10th: the current month is a candidate,
      // a new monthly bill marks only the three before it.
      {"new monthly", R"({"recurrence":"monthly","start":"2025-12","dueDay":5})", "", "2026-03-10",
       "2025-12 2026-01 2026-02"},
      {"new one-month bill already due", R"({"recurrence":"once","start":"2026-03","dueDay":5})", "", "2026-03-10",
       "2026-03"},
      {"new one-month bill not yet due", R"({"recurrence":"once","start":"2026-03","dueDay":15})", "", "2026-03-10",
       ""},
      {"no fixed day counts the month's end", R"({"recurrence":"monthly","start":"2026-01","noDueDay":true})", "",
       "2026-03-10", "2026-01 2026-02"},
      {"ended before the current month", R"({"recurrence":"monthly","start":"2025-11","end":"2025-12","dueDay":1})", "",
       "2026-03-10", "2025-11 2025-12"},
      {"existing bill whose start moved earlier", R"({"recurrence":"monthly","start":"2025-10","dueDay":5})",
       R"({"recurrence":"monthly","start":"2026-01","dueDay":5})", "2026-03-10", "2025-10 2025-11 2025-12"},
      {"existing bill that did not move", R"({"recurrence":"monthly","start":"2026-01","dueDay":5})",
       R"({"recurrence":"monthly","start":"2026-01","dueDay":5})", "2026-03-10", ""},
  };
  // Today is 2026-03-10 in every case. A one-month bill is marked only once its due day has passed
  // (the 5th yes, the 15th no). With noDueDay the month's end is the due date, so March is not yet
  // due. An existing bill yields only the months its start gained, and nothing when the start did
  // not move.
  for (const auto& c : cases) {
    json::value working = json::parse(c.working);
    std::optional<json::value> stored;
    // An empty stored text stands for a new bill and is passed as nullptr.
    if (*c.stored) stored = json::parse(c.stored);
    std::string got;
    // Months are joined with single spaces so that each case can compare one string.
    for (const std::string& m : monthsToMarkPaid(working, stored ? &*stored : nullptr, c.today))
      got += (got.empty() ? "" : " ") + m;
    EXPECT_EQ(got, c.months) << c.name;
  }
}

// Builds an edit as if the editor had just opened, with the initial state equal to the working
// state and amountAtOpening read from its amount. Tests then change working or set stored.
BillEdit newEdit(std::string_view working) {
  BillEdit e;
  e.working = json::parse(working);
  e.initial = e.working;
  e.amountAtOpening = json::getNumber(e.working, "amount");
  return e;
}

// With times 2, February gets a second key with the "#2" suffix, and both are dated on the due
// day. The current month, March, is not marked. The name is trimmed on save.
TEST(BillSave, ABillFallingTwiceAMonthGetsTwoMarksPerEarlierMonth) {
  BillEdit e = newEdit(
      R"({"id":"b1","name":" Cabelo ","amount":80,"recurrence":"monthly","start":"2026-02","dueDay":5,"times":2,"overrides":{},"paid":{}})");
  BillSaved s = billToSave(e, "2026-03-10");
  EXPECT_EQ(json::stringify(s.bill.at("paid")), R"({"2026-02":"2026-02-05","2026-02#2":"2026-02-05"})");
  EXPECT_EQ(json::getString(s.bill, "name"), "Cabelo");
  // The switch turned off marks nothing.
  e.markPaid = false;
  EXPECT_EQ(json::stringify(billToSave(e, "2026-03-10").bill.at("paid")), "{}");
}

// This is a three-way merge with initial as the base, stored as the other window and working as
// this edit. January changed only elsewhere (110 → 115), so 115 wins. February was removed only
// here, so it goes. March was added elsewhere and April here, so both stay.
TEST(BillSave, OneMonthChargesAreMergedWithChangesMadeElsewhere) {
  BillEdit e = newEdit(
      R"({"id":"b1","name":"Luz","amount":100,"recurrence":"monthly","start":"2026-01","dueDay":5,"overrides":{"2026-01":110,"2026-02":120},"paid":{}})");
  // Meanwhile another window set March and changed January.
  e.stored = json::parse(
      R"({"id":"b1","name":"Luz","amount":100,"recurrence":"monthly","start":"2026-01","dueDay":5,"overrides":{"2026-01":115,"2026-02":120,"2026-03":130},"paid":{}})");
  // The person removed February and added April.
  json::object& overrides = e.working.get_object()["overrides"].get_object();
  json::removeMember(overrides, "2026-02");
  overrides["2026-04"] = 140;
  BillSaved s = billToSave(e, "2026-03-10");
  // The merged overrides keep January's 115 from the other window, drop February and hold both
  // added months.
  EXPECT_EQ(json::stringify(s.bill.at("overrides")), R"({"2026-01":115,"2026-03":130,"2026-04":140})");
}

TEST(BillSave, AMovedOneMonthBillTakesItsMarkAndItsPayment) {
  BillEdit e = newEdit(
      R"({"id":"b1","name":"IPVA","amount":900,"recurrence":"once","start":"2026-04","end":"2026-03","dueDay":5,"overrides":{},"paid":{"2026-03":"2026-03-04"}})");
  e.stored = json::parse(
      R"({"id":"b1","name":"IPVA","amount":900,"recurrence":"once","start":"2026-03","end":"2026-03","dueDay":5,"overrides":{},"paid":{"2026-03":"2026-03-04"}})");
  // The working state has its start moved to 2026-04 while its end still reads 2026-03. The save
  // moves the end with the start and moves the paid key, keeping the March payment date. It also
  // yields one relink entry.
  BillSaved s = billToSave(e, "2026-03-10");
  EXPECT_EQ(json::stringify(s.bill.at("paid")), R"({"2026-04":"2026-03-04"})");
  EXPECT_EQ(json::getString(s.bill, "end"), "2026-04");
  ASSERT_EQ(s.relink.size(), 1u);
  json::array txs =
      json::parse(R"([{"id":"t1","settles":"bill:b1:2026-03"},{"id":"t2","settles":"bill:b2:2026-03"}])").get_array();
  // Only the settles link that points at bill b1's old month is rewritten, so the count is 1 and
  // t2, for bill b2, keeps 2026-03.
  EXPECT_EQ(relinkSettles(txs, s.relink), 1);
  EXPECT_EQ(json::stringify(txs),
            R"([{"id":"t1","settles":"bill:b1:2026-04"},{"id":"t2","settles":"bill:b2:2026-03"}])");
}

// Each bill is bad in exactly one field, and the UserError must name that field. 61 loyalty months
// is refused, and an overrides key like "jan" is not a month.
TEST(BillSave, BadBillsAreRefusedWithTheirField) {
  const struct {
    const char* bill;
    const char* field;
  } cases[] = {
      {R"({"id":"b","name":"  ","amount":1,"recurrence":"monthly","start":"2026-01"})", "name"},
      {R"({"id":"b","name":"x","amount":-1,"recurrence":"monthly","start":"2026-01"})", "amount"},
      {R"({"id":"b","name":"x","amount":1,"recurrence":"weekly","start":"2026-01"})", "recurrence"},
      {R"({"id":"b","name":"x","amount":1,"recurrence":"monthly","start":"2026-13"})", "start"},
      {R"({"id":"b","name":"x","amount":1,"recurrence":"monthly","start":"2026-05","end":"2026-01"})", "end"},
      {R"({"id":"b","name":"x","amount":1,"recurrence":"monthly","start":"2026-01","loyaltyMonths":61})",
       "loyaltyMonths"},
      {R"({"id":"b","name":"x","amount":1,"recurrence":"monthly","start":"2026-01","overrides":{"jan":5}})",
       "overrides"},
  };
  for (const auto& c : cases) {
    try {
      billToSave(newEdit(c.bill), "2026-03-10");
      // ADD_FAILURE records the miss but keeps looping, so one accepted bill does not hide the
      // other cases.
      ADD_FAILURE() << c.bill;
    } catch (const UserError& e) {
      EXPECT_EQ(e.field, c.field) << c.bill;
    }
  }
}

// The loyalty runs through loyaltyFrom plus loyaltyMonths minus one, and the months left count the
// current month. So 2025-06 plus 12 months ends in May 2026, leaving 3 from March. 10 months ends
// in March itself, leaving 1. 6 months ended in November 2025, before today, so the loyalty is
// fulfilled.
TEST(BillEditor, LoyaltyTextCountsTheMonthsLeft) {
  const struct {
    const char* bill;
    const char* text;
  } cases[] = {
      {R"({"loyaltyMonths":12,"loyaltyFrom":"2025-06"})",
       "Fidelidade até maio de 2026 · faltam 3 meses. Cancelar antes pode gerar multa."},
      {R"({"loyaltyMonths":10,"loyaltyFrom":"2025-06"})",
       "Fidelidade até março de 2026 · faltam 1 mês. Cancelar antes pode gerar multa."},
      {R"({"loyaltyMonths":6,"loyaltyFrom":"2025-06"})",
       "Fidelidade cumprida em novembro de 2025. Dá para cancelar sem multa."},
  };
  // A minimal document with no categories is enough for the editor facts read here.
  json::value doc = json::object{{"categories", json::array()}};
  for (const auto& c : cases) {
    json::object b =
        bill(R"({"id":"b","name":"Net","amount":100,"recurrence":"monthly","start":"2025-06","dueDay":5})");
    json::value extra = json::parse(c.bill);
    // Each case's loyalty fields are laid over the same base bill, replacing any key they share.
    for (const auto& [k, v] : extra.get_object()) b[k] = v;
    EditorContext ctx{&doc, nullptr, false, "2026-03-10"};
    json::object f = editorFacts(openEditorState(json::value(b), true, "2026-03-10"), ctx);
    EXPECT_EQ(json::getString(f, "loyaltyText"), c.text);
  }
}

}  // namespace
}  // namespace lorva
