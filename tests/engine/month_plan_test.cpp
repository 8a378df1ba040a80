// The month plan through its operations on a real engine: payables, envelopes, savings, counting,
// card invoices, marking paid and due alerts. Today is 2025-03-15 unless a case says otherwise.
#include <gtest/gtest.h>

#include <memory>

#include "engine/api/registry.h"
#include "engine/core/errors.h"
#include "engine/platform/clock.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

#include "tests/support/engine_fixture.h"

namespace lorva {
namespace {

// Exercises the month plan through a real engine whose clock starts on 2025-03-15. Each test loads
// a JSON document with replaceData, calls operations by name and compares fields of the JSON they
// return. payables fetches monthPayables for one month, and find picks a payable from that list by
// its "key". Table-driven tests reload the document on every row, so each case sees only its own
// data. Tests that move the clock call clock_->set before the calls that must see the new day.
class MonthPlanOps : public testing::EngineFixture {
 protected:
  MonthPlanOps() : EngineFixture("2025-03-15") {}
  // Replaces the data without moving the clock.
  void load(std::string_view doc) {
    // The parsed text goes under the "document" argument, and replaceData swaps in that data
    // whole, so nothing from an earlier load or row survives.
    json::object args{{"document", json::parse(doc)}};
    api::call(*engine_, "replaceData", args);
  }
  json::array payables(const char* month) {
    // The month is pasted into the JSON text unescaped, so it must be a plain "YYYY-MM" with no
    // quotes.
    json::value v = call("monthPayables", std::string(R"({"month":")") + month + "\"}");
    return v.as_array();
  }
  // Linear scan on "key"; with duplicate keys the first match wins.
  static const json::value& find(const json::array& list, std::string_view key) {
    for (const json::value& p : list)
      if (json::getText(p, "key") == key) return p;
    // On a miss, the test gets a non-fatal failure and a function-static empty value, so callers
    // can still read fields from the result and the test goes on to report its other checks.
    static const json::value none;
    ADD_FAILURE() << "no payable " << key;
    return none;
  }
  // The answer points into the list: a temporary one would die first.
  static const json::value& find(json::array&& list, std::string_view key) = delete;
};

// Checks how bill X is split: 100 paid in 3 times gives 33.33, 33.33 and 33.34. The last share
// takes the leftover cent so the three add up to 100. The first share keeps the plain key and the
// others get "#2" and "#3". Y runs from January to December, so March shows as 3/12.
TEST_F(MonthPlanOps, BillOccurrencesAndProgress) {
  load(R"({"bills":[
    {"id":"X","name":"Diarista","amount":100,"times":3,"start":"2025-01","recurrence":"monthly","dueDay":10},
    {"id":"Y","name":"Curso","amount":50,"start":"2025-01","end":"2025-12","recurrence":"monthly","dueDay":5},
    {"id":"Z","name":"Conserto","amount":80,"start":"2025-02","recurrence":"once","dueDay":5}]})");
  json::array list = payables("2025-03");
  struct Row {
    const char* key;
    double amount;
    const char* progress;
    const char* due;
  };
  // Every expected payable is looked up by key, so the order of these rows does not matter; only
  // the check on list[0] tests order.
  const Row rows[] = {
      {"bill:X:2025-03", 33.33, "1ª de 3 no mês", "2025-03-10"},
      {"bill:X:2025-03#2", 33.33, "2ª de 3 no mês", "2025-03-10"},
      {"bill:X:2025-03#3", 33.34, "3ª de 3 no mês", "2025-03-10"},
      {"bill:Y:2025-03", 50, "3/12", "2025-03-05"},
  };
  for (const Row& r : rows) {
    const json::value& p = find(list, r.key);
    EXPECT_DOUBLE_EQ(json::getNumber(p, "amount"), r.amount) << r.key;
    EXPECT_EQ(json::getText(p, "progress"), r.progress) << r.key;
    EXPECT_EQ(json::getText(p, "dueDate"), r.due) << r.key;
  }
  // Three occurrences of X plus one of Y. Z recurs "once" and started in February.
  EXPECT_EQ(list.size(), 4u);                                  // the one-off bill of February is not in March
  // Y, due on the 5th, comes before the three X shares due on the 10th.
  EXPECT_EQ(json::getText(list[0], "key"), "bill:Y:2025-03");  // sorted by due date
}

TEST_F(MonthPlanOps, EnvelopesShareTheirCategorysSpending) {
  struct Row {
    double spent;
    double first, second;
  };
  // Spending in c-mercado fills envelope a (300) first and then b. 400 gives 300 + 100; 600 gives
  // 300 + 300, so b holds more than its own 200; 150 leaves b at 0.
  for (const Row& r : {Row{400, 300, 100}, Row{600, 300, 300}, Row{150, 150, 0}}) {
    // std::to_string writes the double as "400.000000", which is still a valid JSON number.
    std::string doc = R"({"bills":[
      {"id":"a","name":"Mercado","amount":300,"start":"2025-01","recurrence":"monthly","noDueDay":true,"categoryId":"c-mercado","kind":"essential"},
      {"id":"b","name":"Feira","amount":200,"start":"2025-01","recurrence":"monthly","noDueDay":true,"categoryId":"c-mercado","kind":"essential"}],
      "transactions":[{"id":"t","type":"expense","amount":)" +
                      std::to_string(r.spent) + R"(,"date":"2025-03-02","categoryId":"c-mercado"}]})";
    load(doc);
    json::array list = payables("2025-03");
    EXPECT_DOUBLE_EQ(json::getNumber(find(list, "bill:a:2025-03"), "spent"), r.first) << r.spent;
    EXPECT_DOUBLE_EQ(json::getNumber(find(list, "bill:b:2025-03"), "spent"), r.second) << r.spent;
    // A bill with noDueDay falls due on the last day of its month.
    EXPECT_EQ(json::getText(find(list, "bill:a:2025-03"), "dueDate"), "2025-03-31");
    // The category's spending is the envelopes', never counted again as spending.
    json::value s = call("monthSummary", R"({"month":"2025-03"})");
    EXPECT_DOUBLE_EQ(json::getNumber(s, "spent"), 0);
    // Payables are the envelopes' 500, or the category's spending where that is larger: 400 gives
    // 500, 600 gives 600 and 150 gives 500.
    EXPECT_DOUBLE_EQ(json::getNumber(s, "payables"), std::max(500.0, r.spent));
  }
}

TEST_F(MonthPlanOps, SavingsPayPlannedContributionsOnce) {
  struct Row {
    const char* contribution;
    const char* paidBy;  // "" when the bill stays unpaid
    double contributions;
  };
  // A contribution of 500 or 500.01 matches the 500 bill, marks it paid by "reserve" and leaves no
  // separate contribution in the summary. A contribution of 480 misses, so the bill stays open and
  // the 480 counts as a contribution.
  const Row rows[] = {
      {"500", "reserve", 0},
      {"500.01", "reserve", 0},  // within a cent, despite binary fractions
      {"480", "", 480},
  };
  for (const Row& r : rows) {
    load(
        std::string(
            R"({"bills":[{"id":"inv","name":"Investir","amount":500,"start":"2025-01","recurrence":"monthly","dueDay":5,"categoryId":"c-investir"}],
      "investments":[{"id":"i","name":"CDB","contributions":[{"id":"c1","date":"2025-03-06","amount":)") +
        r.contribution + "}]}]}");
    json::array list = payables("2025-03");
    const json::value& bill = find(list, "bill:inv:2025-03");
    EXPECT_EQ(json::getText(bill, "paidBy"), r.paidBy) << r.contribution;
    // The bill counts as paid exactly when paidBy is non-empty, i.e. when its first character is
    // not the terminator.
    EXPECT_EQ(json::isTrue(bill, "paid"), *r.paidBy != 0) << r.contribution;
    json::value s = call("monthSummary", R"({"month":"2025-03"})");
    EXPECT_DOUBLE_EQ(json::getNumber(s, "contributions"), r.contributions) << r.contribution;
  }
}

// Each transaction probes one rule of countsAsExpense. The counted ones are "dead", whose settled
// bill does not exist, and "beyond", which settles a fourth share of a bill paid in 3. Together
// they give the 5 + 40 = 45 of spending.
TEST_F(MonthPlanOps, WhatCountsAsSpending) {
  load(R"({"bills":[{"id":"luz","name":"Luz","amount":90,"start":"2025-01","recurrence":"monthly","dueDay":5},
      {"id":"d","name":"Diarista","amount":100,"times":3,"start":"2025-03","recurrence":"once","dueDay":8}],
    "transactions":[
      {"id":"live","type":"expense","amount":90,"date":"2025-03-05","settles":"bill:luz:2025-03"},
      {"id":"dead","type":"expense","amount":40,"date":"2025-03-05","settles":"bill:gone:2025-03"},
      {"id":"second","type":"expense","amount":33.33,"date":"2025-03-08","settles":"bill:d:2025-03#2"},
      {"id":"beyond","type":"expense","amount":5,"date":"2025-03-08","settles":"bill:d:2025-03#4"},
      {"id":"tomorrow","type":"expense","amount":70,"date":"2025-03-16","pending":true},
      {"id":"move","type":"expense","amount":500,"date":"2025-03-02","transfer":"pair-1"}]})");
  struct Row {
    const char* id;
    bool counts;
  };
  // "live" and "second" settle real occurrences, so only the bill is counted. "tomorrow" is
  // pending and dated after today, and "move" is one side of a transfer.
  const Row rows[] = {{"live", false},  {"dead", true},      {"second", false},
                      {"beyond", true}, {"tomorrow", false}, {"move", false}};
  for (const Row& r : rows)
    EXPECT_EQ(call("countsAsExpense", std::string(R"({"transaction":")") + r.id + "\"}").as_bool(), r.counts) << r.id;
  EXPECT_DOUBLE_EQ(json::getNumber(call("monthSummary", R"({"month":"2025-03"})"), "spent"), 45);
  json::array list = payables("2025-03");
  // The bill records which transaction settles it.
  EXPECT_EQ(json::getText(find(list, "bill:luz:2025-03"), "settledBy"), "live");
  // On its date the pending expense counts.
  clock_->set(*parseLocalTime("2025-03-16T08:00"));
  // Once the clock reaches the pending expense's date, its 70 joins the earlier 45: 115.
  EXPECT_DOUBLE_EQ(json::getNumber(call("monthSummary", R"({"month":"2025-03"})"), "spent"), 115);
}

TEST_F(MonthPlanOps, InstallmentDueTheMonthBeforeItsNominalMonth) {
  // The card's invoice due on the 28th closes on the 20th: a first installment dated 1 April is due in
  // the invoice of 28 March.
  load(R"({"institutions":[{"id":"c","name":"Cartão Azul","kind":"card","closingDay":20,"dueDay":28}],
    "purchases":[{"id":"p","name":"Geladeira","institutionId":"c","total":200,"count":2,"firstDue":"2025-04-01","billing":"due"}]})");
  json::array list = payables("2025-03");
  const json::value& inst = find(list, "inst:p:0");
  EXPECT_EQ(json::getText(inst, "dueDate"), "2025-03-28");
  EXPECT_EQ(json::getText(inst, "cardId"), "c");
  // openPayables folds the card's installments into a single invoice, so the installment no longer
  // appears as a payable of its own.
  json::array grouped = call("openPayables", R"({"month":"2025-03"})").as_array();
  ASSERT_EQ(grouped.size(), 1u);
  // A grouped invoice is keyed by card id and due date, and named "Fatura " plus the card's name.
  EXPECT_EQ(json::getText(grouped[0], "key"), "card:c:2025-03-28");
  EXPECT_EQ(json::getText(grouped[0], "name"), "Fatura Cartão Azul");
}

TEST_F(MonthPlanOps, ManualCardInvoiceIsNeverNegative) {
  // With closing on the 3rd and due on the 10th, the income of 150 dated 20 February falls in the
  // invoice due 10 March, together with the 100 installment.
  load(R"({"institutions":[{"id":"c","name":"Cartão","kind":"card","closingDay":3,"dueDay":10}],
    "purchases":[{"id":"p","name":"TV","institutionId":"c","total":100,"count":1,"firstDue":"2025-03-10","billing":"due"}],
    "transactions":[{"id":"r","type":"income","amount":150,"date":"2025-02-20","institutionId":"c"}]})");
  json::array grouped = call("groupCardInvoices", R"({"month":"2025-03"})").as_array();
  const json::value& inv = find(grouped, "card:c:2025-03-10");
  // The card's -150 outweighs the 100 installment, and the invoice amount stops at 0 instead of
  // going below it.
  EXPECT_DOUBLE_EQ(json::getNumber(inv, "amount"), 0);
  EXPECT_DOUBLE_EQ(json::getNumber(inv, "cardSpend"), -150);
}

TEST_F(MonthPlanOps, MarkingACardInvoiceMarksItsInstallmentsAndUnmarkingReleasesLinks) {
  // Purchases p and q both have installment 0 in the invoice due 10 March. Transaction t already
  // settles p's first installment.
  load(R"({"updatedAt":"2025-01-01T00:00:00.000Z",
    "institutions":[{"id":"c","name":"Cartão","kind":"card","closingDay":3,"dueDay":10}],
    "purchases":[
      {"id":"p","name":"TV","institutionId":"c","total":300,"count":3,"firstDue":"2025-03-10","billing":"due"},
      {"id":"q","name":"Sofá","institutionId":"c","total":200,"count":2,"firstDue":"2025-03-10","billing":"due"}],
    "transactions":[{"id":"t","type":"expense","amount":100,"date":"2025-03-09","settles":"inst:p:0","settlesPaid":true}]})");
  const char* card = R"({"payable":"card:c:2025-03-10"})";
  // The first toggle marks the invoice paid.
  EXPECT_TRUE(json::isTrue(call("togglePayable", card), "changed"));
  for (const char* id : {"p", "q"})
    for (const json::value& p : json::getArray(doc(), "purchases"))
      if (json::getText(p, "id") == id) {
        // Marking the invoice writes index 0 into each purchase's paid list.
        EXPECT_EQ(json::stringify(*json::field(p, "paid")), "[0]") << id;
      }
  // A change to the data restamps updatedAt.
  EXPECT_NE(json::getText(doc(), "updatedAt"), "2025-01-01T00:00:00.000Z");

  // The second toggle unmarks the invoice.
  EXPECT_TRUE(json::isTrue(call("togglePayable", card), "changed"));
  const json::value& tx = json::getArray(doc(), "transactions")[0];
  // Unmarking unlinks the payment but keeps a record of it: "released" names the key it settled,
  // and notSettles stops it from settling that key again.
  EXPECT_EQ(json::field(tx, "settles"), nullptr);
  EXPECT_EQ(json::getText(tx, "released"), "inst:p:0");
  EXPECT_EQ(json::stringify(*json::field(tx, "notSettles")), R"(["inst:p:0"])");
  for (const json::value& p : json::getArray(doc(), "purchases"))
    EXPECT_EQ(json::stringify(*json::field(p, "paid")), "[]");

  // Marking again links the released payment back.
  call("togglePayable", card);
  EXPECT_EQ(json::getText(json::getArray(doc(), "transactions")[0], "settles"), "inst:p:0");
  // The payment that was released is linked back, with its settlesPaid flag restored.
  EXPECT_TRUE(json::isTrue(json::getArray(doc(), "transactions")[0], "settlesPaid"));
}

TEST_F(MonthPlanOps, TogglesThatChangeNothingStampNothing) {
  load(R"({"updatedAt":"2025-01-01T00:00:00.000Z",
    "institutions":[{"id":"l","name":"Nubank","kind":"card","externalId":"ext","bills":[
      {"id":"b1","dueDate":"2025-03-10","closeDate":"2025-03-03","total":100,"paid":100}]}],
    "bills":[
      {"id":"far","name":"Escola","amount":900,"start":"2025-01","recurrence":"monthly","dueDay":10},
      {"id":"deb","name":"Água","amount":60,"start":"2025-01","recurrence":"monthly","dueDay":25,"method":"debito-automatico"},
      {"id":"inv","name":"Investir","amount":500,"start":"2025-01","recurrence":"monthly","dueDay":5,"categoryId":"c-investir"}],
    "investments":[{"id":"i","contributions":[{"id":"c1","date":"2025-03-06","amount":500}]}],
    "purchases":[{"id":"p","name":"Notebook","institutionId":"l","total":300,"count":3,"firstDue":"2025-02-10","billing":"due"}]})");
  // A snapshot of the whole document, updatedAt included, to prove that refused toggles write
  // nothing.
  std::string before = json::stringify(doc());
  struct Row {
    const char* args;
    const char* refused;
  };
  // Each row is refused for its own reason. April's bill is in the future on 15 March. "deb" is
  // paid by automatic debit. "inv" is already covered by a contribution of the same 500. The
  // linked card's bank invoice reports 100 paid of 100.
  const Row rows[] = {
      {R"({"payable":"bill:far:2025-04"})", "future"},
      {R"({"payable":"bill:deb:2025-03"})", "auto"},
      {R"({"payable":"bill:inv:2025-03"})", "reserve"},
      {R"({"payable":"inst:p:0"})", "bank"},  // the bank's invoice decides, and it says paid
  };
  for (const Row& r : rows) {
    json::value result = call("togglePayable", r.args);
    EXPECT_FALSE(json::isTrue(result, "changed")) << r.args;
    EXPECT_EQ(json::getText(result, "refused"), r.refused) << r.args;
  }
  EXPECT_EQ(json::stringify(doc()), before);
  // A key naming no bill is an error, not a refusal.
  EXPECT_THROW(call("togglePayable", R"({"payable":"bill:nope:2025-03"})"), UserError);
}

TEST_F(MonthPlanOps, MarkingABillTakesItsAmountFromThePayment) {
  // The payment was released from the March bill earlier and carries settlesAmount.
  load(R"({"bills":[{"id":"luz","name":"Luz","amount":90,"start":"2025-01","recurrence":"monthly","dueDay":5}],
    "transactions":[{"id":"t","type":"expense","amount":97.5,"date":"2025-03-05","released":"bill:luz:2025-03",
      "notSettles":["bill:luz:2025-03"],"settlesAmount":true}]})");
  // Marking records today's date under the month and takes the bill's March amount from the 97.5
  // payment instead of the listed 90. It also clears the bill's key from notSettles.
  call("togglePayable", R"({"payable":"bill:luz:2025-03"})");
  const json::value& bill = json::getArray(doc(), "bills")[0];
  EXPECT_EQ(json::getText(json::getObject(bill, "paid"), "2025-03"), "2025-03-15");
  EXPECT_DOUBLE_EQ(json::getNumber(json::getObject(bill, "overrides"), "2025-03"), 97.5);
  EXPECT_EQ(json::stringify(*json::field(json::getArray(doc(), "transactions")[0], "notSettles")), "[]");
  // Unmarking drops both the paid date and the amount override for the month.
  call("togglePayable", R"({"payable":"bill:luz:2025-03"})");
  const json::value& after = json::getArray(doc(), "bills")[0];
  EXPECT_TRUE(json::getObject(after, "paid").empty());
  EXPECT_EQ(json::field(json::getObject(after, "overrides"), "2025-03"), nullptr);
}

TEST_F(MonthPlanOps, DueAlertLevels) {
  // Today is the 15th. d (14th) is 1 day late and c is due today. b (18th) is 3 days off, which
  // meets the 3-day step. a (20th) is 5 days off, within only the 7-day step. e is 10 days off,
  // beyond every step. f has no due day and g is already paid; none of e, f or g gives an alert.
  load(R"({"settings":{"alertDays":[7,3,1,0]},"bills":[
    {"id":"a","name":"A","amount":1,"start":"2025-03","end":"2025-03","recurrence":"monthly","dueDay":20},
    {"id":"b","name":"B","amount":1,"start":"2025-03","end":"2025-03","recurrence":"monthly","dueDay":18},
    {"id":"c","name":"C","amount":1,"start":"2025-03","end":"2025-03","recurrence":"monthly","dueDay":15},
    {"id":"d","name":"D","amount":1,"start":"2025-03","end":"2025-03","recurrence":"monthly","dueDay":14},
    {"id":"e","name":"E","amount":1,"start":"2025-03","end":"2025-03","recurrence":"monthly","dueDay":25},
    {"id":"f","name":"F","amount":1,"start":"2025-03","end":"2025-03","recurrence":"monthly","noDueDay":true,"categoryId":"c-mercado"},
    {"id":"g","name":"G","amount":1,"start":"2025-03","end":"2025-03","recurrence":"monthly","dueDay":16,"paid":{"2025-03":"2025-03-10"}}]})");
  std::string got;
  json::value alerts = call("dueAlerts");
  for (const json::value& a : alerts.as_array())
    got += std::string(json::getText(json::getObject(a, "payable"), "refId")) + ":" +
           json::numberToString(json::getNumber(a, "days")) + ":" + std::string(json::getText(a, "level")) + " ";
  // Alerts come ordered by days left, soonest first.
  EXPECT_EQ(got, "d:-1:overdue c:0:today b:3:soon a:5:upcoming ");
}

// A category the person deleted is gone from the plan: its bills count in "essenciais" and are no planned
// saving (so no contribution pays them), and a limit set on it is no longer listed.
TEST_F(MonthPlanOps, ADeletedCategoryIsNotLookedUpInTheCatalogue) {
  struct Row {
    const char* categories;  // what the document keeps
    const char* paidBy;      // of the "Investir" bill; "" when unpaid
    double contributions, futuro, essenciais;
    const char* limits;  // categories listed with a limit
  } rows[] = {
      {R"([{"id":"c-investir","name":"Investimentos","group":"futuro"},{"id":"c-lazer","name":"Lazer","group":"lazer"},
           {"id":"c-moradia","name":"Moradia","group":"essenciais"}])",
       "reserve", 0, 500, 0, "c-investir c-lazer c-moradia "},
      {R"([{"id":"c-moradia","name":"Moradia","group":"essenciais"}])", "", 500, 500, 530, "c-moradia "},
  };
  for (const Row& r : rows) {
    // The limits in settings name all three categories in both rows; only the ones still in the
    // document are listed.
    load(std::string(
             R"({"settings":{"categoriesVersion":4,"categoryLimits":{"c-investir":100,"c-lazer":50,"c-moradia":1000}},
      "categories":)") +
         r.categories + R"(,
      "bills":[{"id":"inv","name":"Investir","amount":500,"start":"2025-01","recurrence":"monthly","dueDay":5,"categoryId":"c-investir"}],
      "investments":[{"id":"i","name":"CDB","contributions":[{"id":"c1","date":"2025-03-06","amount":500}]}],
      "transactions":[{"id":"t","type":"expense","amount":30,"date":"2025-03-02","categoryId":"c-lazer"}]})");
    json::array list = payables("2025-03");
    const json::value& bill = find(list, "bill:inv:2025-03");
    EXPECT_EQ(json::getText(bill, "paidBy"), r.paidBy) << r.categories;
    json::value s = call("monthSummary", R"({"month":"2025-03"})");
    EXPECT_DOUBLE_EQ(json::getNumber(s, "contributions"), r.contributions) << r.categories;
    EXPECT_DOUBLE_EQ(json::getNumber(json::getObject(s, "byGroup"), "futuro"), r.futuro) << r.categories;
    EXPECT_DOUBLE_EQ(json::getNumber(json::getObject(s, "byGroup"), "essenciais"), r.essenciais) << r.categories;
    std::string limits;
    json::value listed = call("categoryLimitStatus", R"({"month":"2025-03"})");
    for (const json::value& l : listed.as_array()) limits += std::string(json::getText(l, "category")) + " ";
    EXPECT_EQ(limits, r.limits) << r.categories;
  }
}

// The cards view and the month view agree on a linked card's invoice that only its card-invoice bill says
// is paid (no bank verdict, no installments, nothing prepaid).
TEST_F(MonthPlanOps, AnInvoicePaidThroughItsBillIsPaidInBothViews) {
  // On the 5th the invoice due 10 March has closed but is not yet due.
  clock_->set(*parseLocalTime("2025-03-05T12:00"));
  // The first pass marks the card-invoice bill paid for March; the second passes an empty paid
  // map.
  for (const char* paid : {R"({"2025-03":"2025-03-04"})", "{}"}) {
    load(std::string(R"({"institutions":[{"id":"L","kind":"card","name":"Roxinho · cartão","externalId":"e1",
        "billCloseDate":"2025-03-03","billDueDate":"2025-03-10"}],
      "bills":[{"id":"fat","name":"Fatura Roxinho","amount":200,"start":"2025-01","recurrence":"monthly","dueDay":10,
        "categoryId":"c-fatura","institutionId":"L","paid":)") +
         paid + R"(}],
      "transactions":[{"id":"t","type":"expense","amount":200,"date":"2025-02-20","institutionId":"L"}]})");
    // Both views must follow the bill's paid map and nothing else.
    bool marked = std::string(paid) != "{}";
    json::value summary = call("invoiceSummary", R"({"card":"L","due":"2025-03-10"})");
    EXPECT_EQ(json::isTrue(summary, "paid"), marked) << paid;
    json::value grouped = call("groupCardInvoices", R"({"month":"2025-03"})");
    EXPECT_EQ(json::isTrue(find(grouped.as_array(), "card:L:2025-03-10"), "paid"), marked) << paid;
  }
}

TEST_F(MonthPlanOps, ValidateDataNamesTheFaultAndChangesNothing) {
  // A valid document gives null.
  EXPECT_TRUE(call("validateData", R"({"document":{"bills":[],"transactions":[]}})").is_null());
  struct Row {
    const char* args;
    const char* names;  // what the message must name
  } bad[] = {
      {R"({"document":{"transactions":{}}})", "transactions"},
      {R"({"document":{"transactions":[{"id":"t","date":"ontem"}]}})", R"(transactions "t": O campo "date")"},
      {R"({"document":{"purchases":[{"id":"p","firstDue":"2025-13-01"}]}})", R"(purchases "p": O campo "firstDue")"},
      {R"({"document":{"bills":[{"id":"b","start":"2025-3"}]}})", R"(bills "b": O campo "start")"},
      {R"({"document":[]})", "objeto"},
  };
  for (const Row& row : bad) {
    try {
      call("validateData", row.args);
      // Reached only if validateData did not throw. An exception other than UserError escapes the
      // catch and fails the test.
      ADD_FAILURE() << row.args;
    } catch (const UserError& e) {
      std::string message = e.what();
      EXPECT_TRUE(message.starts_with("Os dados têm campos inválidos ou de uma versão que este app não lê ("))
          << message;
      EXPECT_TRUE(message.ends_with("). Nada foi alterado.")) << message;
      EXPECT_NE(message.find(row.names), std::string::npos) << message;
    }
  }
}

// Through the operations: a stored purchase without `firstDue` leaves every month readable, and the data
// check can name it.
TEST_F(MonthPlanOps, AStoredDamagedRecordIsNamedAndLeftOut) {
  load(R"({"bills":[{"id":"luz","name":"Luz","amount":90,"start":"2025-01","recurrence":"monthly","dueDay":5}],
    "purchases":[{"id":"p","name":"Geladeira","total":1000,"count":10}]})");
  // The damaged purchase is reported with its collection, position, id, missing field and message.
  EXPECT_EQ(text("damagedRecords"),
            R"([{"collection":"purchases","index":0,"id":"p","field":"firstDue","message":)"
            R"("O campo \"firstDue\" da compra parcelada é obrigatório: uma data no formato AAAA-MM-DD."}])");
  for (const char* op : {"monthPayables", "monthSummary", "openPayables", "leftToPay"})
    EXPECT_NO_THROW(call(op, R"({"month":"2025-03"})")) << op;
  // The damaged purchase is left out of the month; only the 90 of "luz" is owed.
  EXPECT_EQ(json::getNumber(call("monthSummary", R"({"month":"2025-03"})"), "payables"), 90);
  EXPECT_NO_THROW(call("dueAlerts"));
}

TEST_F(MonthPlanOps, LinkLabelsAndLoyalty) {
  load(
      R"({"bills":[{"id":"luz","name":"Luz","amount":90,"start":"2025-01","loyaltyMonths":12,"priceHistory":[{"from":"2025-02","amount":95},{"from":"2025-01","amount":90}]}],
    "purchases":[{"id":"p","name":"Geladeira","total":1000,"count":10,"firstDue":"2025-01-10"}]})");
  // The "#2" suffix of a second share gives the same label as the month itself.
  EXPECT_EQ(call("linkLabel", R"({"key":"bill:luz:2025-03#2"})").as_string(), "Luz · mar/25");
  // Installment indexes start at 0, so index 2 is the third of 10.
  EXPECT_EQ(call("linkLabel", R"({"key":"inst:p:2"})").as_string(), "Geladeira · parcela 3/10");
  EXPECT_TRUE(call("linkLabel", R"({"key":"bill:x:2025-03"})").is_null());
  EXPECT_DOUBLE_EQ(call("priceFor", R"({"bill":"luz","month":"2025-01"})").as_double(), 90);
  // May takes the 95 that applies from February on; January keeps its 90.
  EXPECT_DOUBLE_EQ(call("priceFor", R"({"bill":"luz","month":"2025-05"})").as_double(), 95);
  // A 12-month loyalty period from January ends in December. Counting March through December, 10
  // months are left.
  EXPECT_EQ(json::stringify(call("loyaltyStatus", R"({"bill":"luz"})")),
            R"({"from":"2025-01","last":"2025-12","left":10,"done":false})");
}

TEST_F(MonthPlanOps, ABillOfAnAccountTheBankReportsAwaitsTheBank) {
  load(R"({"institutions":[{"id":"acc","kind":"bank","itemId":"item1"},{"id":"other","kind":"bank","itemId":"item9"}],
           "settings":{"openFinance":{"items":[{"id":"item1","name":"Banco"}]}}})");
  // The first two cases differ only in due date: the 20th, after today, awaits the bank, and the
  // 10th, before today, does not. The third differs only in institution, and its item9 is not
  // among the openFinance items.
  const char* cases[][2] = {
      {R"({"payable":{"key":"bill:b:2025-03","source":"bill","institutionId":"acc","dueDate":"2025-03-20"}})", "true"},
      {R"({"payable":{"key":"bill:b:2025-03","source":"bill","institutionId":"acc","dueDate":"2025-03-10"}})", "false"},
      {R"({"payable":{"key":"bill:b:2025-03","source":"bill","institutionId":"other","dueDate":"2025-03-20"}})",
       "false"},
  };
  // Each case unpacks its two C strings; the result is compared as JSON text, "true" or "false".
  for (const auto& [args, expected] : cases) EXPECT_EQ(json::stringify(call("awaitingBank", args)), expected) << args;
}

}  // namespace
}  // namespace lorva
