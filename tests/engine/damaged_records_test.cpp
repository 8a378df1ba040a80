// One damaged record never takes the plan down: a purchase without `firstDue`, a transaction dated
// "ontem", a bill whose start is "2025-3" … is left out of every computation (each answers as if the
// record were not there), the whole-document check names it, and a sound document is read in place.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/record_shape.h"
#include "engine/plan/allowance.h"
#include "engine/plan/card_month.h"
#include "engine/plan/cash_forecast.h"
#include "engine/plan/debts.h"
#include "engine/plan/invoices.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/month_status.h"
#include "engine/plan/purchase_simulation.h"
#include "engine/plan/routine.h"
#include "engine/plan/validate_data.h"

namespace lorva {
namespace {

// A fixed today makes every computed answer reproducible from run to run.
constexpr const char* kToday = "2025-03-15";

// A household with an account that has a balance, a manual and a linked card, a salary, rent, an envelope,
// an installment plan, spending today and a scheduled debit.
json::value household() {
  // Every record here is well formed, so any change in the answers below can only come from the
  // one record a test adds.
  return json::parse(R"({
    "settings":{"categoryLimits":{"c-mercado":500,"c-lazer":100},"spendCushion":100,"alertDays":[7,3,1,0]},
    "categories":[{"id":"c-mercado","group":"essenciais"},{"id":"c-lazer","group":"lazer"},
                  {"id":"c-investir","group":"futuro"}],
    "institutions":[
      {"id":"acc","kind":"bank","name":"Conta","manualBalance":2000,"manualBalanceAt":"2025-03-01"},
      {"id":"m","kind":"card","name":"Cartão Azul","closingDay":3,"dueDay":10,"limit":3000},
      {"id":"l","kind":"card","name":"Roxinho · cartão","brand":"nubank","externalId":"e1","balance":500,
       "bills":[{"id":"b1","dueDate":"2025-02-10","closeDate":"2025-02-03","total":300,"paid":300}]}],
    "incomes":[{"id":"s","name":"Salário","gross":5000,"day":5,"payRule":"fixed","start":"2025-01","institutionId":"acc"}],
    "bills":[
      {"id":"r","name":"Aluguel","amount":1500,"dueDay":18,"recurrence":"monthly","start":"2025-01",
       "institutionId":"acc","method":"boleto","categoryId":"c-moradia"},
      {"id":"me","name":"Mercado","amount":600,"noDueDay":true,"recurrence":"monthly","start":"2025-01",
       "categoryId":"c-mercado","kind":"essential"}],
    "purchases":[{"id":"p","name":"TV","institutionId":"m","total":900,"count":3,"firstDue":"2025-03-10","billing":"due"}],
    "transactions":[
      {"id":"t1","type":"expense","amount":80,"date":"2025-03-15","institutionId":"acc","categoryId":"c-mercado",
       "description":"Feira"},
      {"id":"t2","type":"expense","amount":120,"date":"2025-03-02","institutionId":"m","categoryId":"c-lazer"},
      {"id":"t3","type":"expense","amount":60,"date":"2025-03-20","pending":true,"institutionId":"acc",
       "description":"Academia"}]})");
}

// Turns an absent result into JSON null, so optional answers still appear in the stringified
// comparison.
template <typename T>
json::value orNull(const std::optional<T>& v) {
  return v ? toJson(*v) : json::value(nullptr);
}

// What every page asks of the plan, each answer or its error, from a fresh book.
json::object everything(const json::value& doc) {
  // A fresh book and plan on each call, so no cached figure from an earlier document can leak into
  // the comparison.
  PlanBook book(doc, kToday);
  MonthPlan plan(book);
  json::object out;
  // An exception is stored as "erro: " plus its message instead of escaping. A damaged record that
  // makes one computation throw then shows up as a difference in the output, while the other
  // answers are still compared.
  auto add = [&](const std::string& name, const std::function<json::value()>& compute) {
    try {
      out[name] = compute();
    } catch (const std::exception& e) {
      out[name] = std::string("erro: ") + e.what();
    }
  };
  // February holds the paid card bill, March is today's month with the installments and spending,
  // and April is the month after.
  for (const char* month : {"2025-02", "2025-03", "2025-04"}) {
    std::string m(month);
    add("payables " + m, [&] { return toJson(plan.payables(m)); });
    add("grouped " + m, [&] { return toJson(plan.grouped(m)); });
    add("summary " + m, [&] { return toJson(plan.summary(m)); });
    add("categoryLimitStatus " + m, [&] {
      json::array list;
      for (const CategoryLimit& c : categoryLimitStatus(plan, m)) list.push_back(toJson(c));
      return json::value(list);
    });
    add("leftToPay " + m, [&] { return json::value(leftToPay(plan, m)); });
    add("monthOutlook " + m, [&] { return toJson(monthOutlook(plan, m)); });
    for (const char* card : {"m", "l"})
      add(std::string("cardMonthSummary ") + card + " " + m, [&] { return toJson(cardMonthSummary(plan, card, m)); });
  }
  add("dueAlerts", [&] {
    json::array list;
    for (const DueAlert& a : dueAlerts(plan)) list.push_back(toJson(a));
    return json::value(list);
  });
  add("dailyAllowance", [&] { return orNull(dailyAllowance(plan)); });
  add("cashForecast", [&] { return orNull(cashForecast(plan, "2025-03")); });
  add("shortfall", [&] { return orNull(shortfall(plan, "2025-03")); });
  add("lowestPoint", [&] { return orNull(lowestPoint(plan, "2025-03")); });
  add("totalDebt", [&] { return json::value(totalDebt(book)); });
  // The empty string leaves cardId unset, so the purchase is also simulated without a card.
  for (const char* card : {"m", ""}) {
    add(std::string("simulatePurchase ") + card, [&] {
      PurchaseInput in;
      in.count = 3;
      in.total = 600;
      if (*card) in.cardId = card;
      return simulatePurchase(plan, in);
    });
  }
  for (const char* id : {"m", "l"}) {
    // Dereferenced without a check because both ids exist in household().
    const json::object& card = *book.institution(id);
    add(std::string("cardStatement ") + id, [&] { return cardStatement(book, card); });
    add(std::string("invoices ") + id, [&] {
      json::array list;
      // Each upcoming invoice of the card, at most three, is summarised by its due date through
      // the plan.
      for (const InvoiceFigures* f : upcomingInvoices(book, card, 3, -1))
        list.push_back(*invoiceSummary(plan, card, f->due));
      return json::value(list);
    });
  }
  return out;
}

// Each row appends one record with one bad field to a sound household and expects the same thing:
// the answers are unchanged, exactly one damaged record is reported, and validateData names it.
TEST(DamagedRecords, AreLeftOutOfEveryComputationAndNamed) {
  struct Row {
    const char* collection;
    const char* record;
    const char* field;
  } rows[] = {
      {"purchases", R"({"id":"bad","name":"Geladeira","institutionId":"m","total":300,"count":3})", "firstDue"},
      {"purchases", R"({"id":"bad","name":"Geladeira","total":300,"count":3,"firstDue":"2025-3-5"})", "firstDue"},
      {"transactions",
       R"({"id":"bad","type":"expense","amount":50,"date":"ontem","pending":true,"institutionId":"acc"})", "date"},
      {"transactions", R"({"id":"bad","type":"expense","amount":50,"institutionId":"m","categoryId":"c-lazer"})",
       "date"},
      {"bills", R"({"id":"bad","name":"Luz","amount":100,"dueDay":15,"recurrence":"monthly","start":"2025-3"})",
       "start"},
      {"bills",
       R"({"id":"bad","name":"Luz","amount":100,"dueDay":15,"recurrence":"monthly","start":"2025-01","end":"março"})",
       "end"},
      {"bills", R"({"id":"bad","name":"Internet","amount":100,"dueDay":15,"recurrence":"monthly","start":"2025-01",
                    "loyaltyMonths":12,"loyaltyFrom":"jan"})",
       "loyaltyFrom"},
      {"incomes", R"({"id":"bad","name":"Bico","gross":500,"day":10,"start":"2025-1"})", "start"},
      {"incomes", R"({"id":"bad","name":"Bico","gross":500,"day":10,"start":"2025-01","end":12})", "end"},
  };
  // The baseline must hold no error and must pass validateData without throwing, or the
  // comparisons below would prove nothing.
  json::value sound = household();
  std::string expected = json::stringify(everything(sound));
  ASSERT_EQ(expected.find("erro:"), std::string::npos) << expected;
  validateData(sound, kToday);

  for (const Row& r : rows) {
    json::value doc = household();
    doc.get_object()[r.collection].get_array().push_back(json::parse(r.record));
    std::string where = std::string(r.collection) + " " + r.record;
    // The answers must equal the baseline text exactly, which shows the bad record was dropped
    // whole rather than partly used.
    EXPECT_EQ(json::stringify(everything(doc)), expected) << where;

    // The report must name only the added record, with its collection, its id and the field at
    // fault.
    std::vector<DamagedRecord> damaged = damagedRecords(doc);
    ASSERT_EQ(damaged.size(), 1u) << where;
    EXPECT_EQ(damaged[0].collection, r.collection) << where;
    EXPECT_EQ(damaged[0].id, "bad") << where;
    EXPECT_EQ(damaged[0].problem.field, r.field) << where;
    // validateData must throw for the row, and its message must contain the collection, the quoted
    // id and the field.
    try {
      validateData(doc, kToday);
      ADD_FAILURE() << where;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(std::string(r.collection) + " \"bad\": O campo \"" + r.field + "\""),
                std::string::npos)
          << e.what();
    }
  }
}

// A sound document is used in place. With a damaged one, the book reads a separate document whose
// content equals the sound household, so the bad purchase is removed without touching the caller's
// value.
TEST(DamagedRecords, ASoundDocumentIsReadInPlace) {
  json::value sound = household();
  PlanBook book(sound, kToday);
  // Comparing addresses proves no copy was made.
  EXPECT_EQ(&book.document(), &sound);

  json::value damaged = household();
  damaged.get_object()["purchases"].get_array().push_back(json::parse(R"({"id":"bad"})"));
  PlanBook other(damaged, kToday);
  EXPECT_NE(&other.document(), &damaged);
  EXPECT_EQ(json::stringify(other.document()), json::stringify(sound));
}

}  // namespace
}  // namespace lorva
