// Registered incomes: figures of a month, pay dates and labels, what counts as received.
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/plan/counting.h"
#include "engine/plan/incomes.h"

namespace lorva {
namespace {

// The deductions are 6 percent of the month's gross, a fixed 120.1, and one without a mode that
// the rows below count as a fixed 10; March overrides the gross and April the net.
const json::value kSalary = json::parse(R"({
  "id": "sal", "name": "Salário", "gross": 3000, "overrides": {"2025-03": 2500},
  "deductions": [
    {"id": "d1", "name": "Vale-transporte", "mode": "percent", "value": 6},
    {"id": "d2", "name": "Plano de saúde", "mode": "fixed", "value": 120.1},
    {"id": "d3", "name": "Sem modo", "value": 10}
  ],
  "netOverrides": {"2025-04": 2700}, "payRule": "fixed", "day": 31, "start": "2025-01", "end": "2025-12"
})");

TEST(Incomes, MonthFigures) {
  struct Row {
    const char* month;
    double gross, deductions, planned, net;
  };
  // February takes 180 + 120.1 + 10 = 310.1 from 3000, leaving 2689.9; March takes 150 + 120.1 +
  // 10 = 280.1 from 2500, leaving 2219.9; April's planned net stays 2689.9 while netFor gives the
  // override.
  const Row rows[] = {
      {"2025-02", 3000, 310.1, 2689.9, 2689.9},
      {"2025-03", 2500, 280.1, 2219.9, 2219.9},  // 6% of the month's own gross: 150.00
      {"2025-04", 3000, 310.1, 2689.9, 2700},    // what actually came in
  };
  for (const Row& row : rows) {
    EXPECT_EQ(grossFor(kSalary, row.month), row.gross) << row.month;
    EXPECT_EQ(deductionsFor(kSalary, row.month), row.deductions) << row.month;
    EXPECT_EQ(plannedNet(kSalary, row.month), row.planned) << row.month;
    EXPECT_EQ(netFor(kSalary, row.month), row.net) << row.month;
  }
  EXPECT_EQ(deductionValue(kSalary, "2025-03", kSalary.at("deductions").at(0)), 150);
  // A gross stored as text counts as 0.
  EXPECT_EQ(grossFor(json::parse(R"({"gross": "3000"})"), "2025-01"), 0);
}

TEST(Incomes, PayDatesAndLabels) {
  struct Row {
    const char* income;
    const char* month;
    const char* date;
    const char* label;
  };
  // Fixed day 31 falls back to the month's last day, 28 February. November 2025 starts on a
  // Saturday: counting Saturdays, the 5th business day is Thursday the 6th (1, 3, 4, 5, 6);
  // without them it is Friday the 7th.
  const Row rows[] = {
      {R"({"payRule": "fixed", "day": 31})", "2025-02", "2025-02-28", "todo dia 31"},
      {R"({"payRule": "business", "day": 5})", "2025-11", "2025-11-06", "5º dia útil"},
      {R"({"payRule": "business", "day": 5, "countSaturday": false})", "2025-11", "2025-11-07",
       "5º dia útil (sem sábado)"},
      // March 2025 starts on a Saturday; without Saturdays the 1st business day is Monday the 3rd.
      {R"({"payRule": "business", "day": 1, "countSaturday": false})", "2025-03", "2025-03-03",
       "1º dia útil (sem sábado)"},
      // November 2025: the 20th is a holiday (Thursday), so the 15th business day skips it.
      {R"({"payRule": "business", "day": 15, "countSaturday": false})", "2025-11", "2025-11-24",
       "15º dia útil (sem sábado)"},
      {R"({})", "2025-06", "2025-06-01", "todo dia 1"},
  };
  for (const Row& row : rows) {
    json::value income = json::parse(row.income);
    EXPECT_EQ(payDate(income, row.month), row.date) << row.income;
    EXPECT_EQ(payRuleLabel(income), row.label) << row.income;
  }
  // A month number of 13 is refused with UserError.
  EXPECT_THROW(payDate(json::parse(R"({"payRule": "business"})"), "2025-13"), UserError);
  // The key joins "inc", the income id and the month with colons, the form the transactions'
  // receives links use below.
  EXPECT_EQ(incomeKey(kSalary, "2025-05"), "inc:sal:2025-05");
}

// Ana is received for May and Bia is not; the third income ended in 2024, so links to it in 2025
// are not live. The transactions cover each exclusion: a transfer, a loan, an expense, a June
// date, and pending incomes dated before and after the 20th.
const json::value kHousehold = json::parse(R"({
  "incomes": [
    {"id": "a", "name": "Ana", "gross": 2000, "day": 5, "start": "2025-01", "received": {"2025-05": "2025-05-05"}},
    {"id": "b", "name": "Bia", "gross": 1000, "day": 20, "start": "2025-01", "received": {}},
    {"id": "old", "name": "Antiga", "gross": 999, "day": 1, "start": "2024-01", "end": "2024-12",
     "received": {"2025-05": "2025-05-01"}}
  ],
  "transactions": [
    {"id": "t1", "type": "income", "amount": 150.25, "date": "2025-05-10", "description": "Venda"},
    {"id": "t2", "type": "income", "amount": 2000, "date": "2025-05-05", "description": "Depósito Ana",
     "receives": "inc:a:2025-05"},
    {"id": "t3", "type": "income", "amount": 40, "date": "2025-05-11", "description": "Dead link",
     "receives": "inc:old:2025-05"},
    {"id": "t4", "type": "income", "amount": 500, "date": "2025-05-12", "transfer": "pair-1"},
    {"id": "t5", "type": "income", "amount": 70, "date": "2025-05-30", "pending": true},
    {"id": "t6", "type": "income", "amount": 9, "date": "2025-05-13", "loan": true},
    {"id": "t7", "type": "expense", "amount": 9, "date": "2025-05-13"},
    {"id": "t8", "type": "income", "amount": 0.1, "date": "2025-06-01"},
    {"id": "t9", "type": "income", "amount": 0.2, "date": "2025-05-14", "pending": true}
  ]
})");

TEST(Incomes, ReceivedInMonthCountsEachDepositOnce) {
  // Ana's net (her deposit t2 receives her, so it is not counted again), the sale, the deposit whose
  // link names an inactive income, and the pending income already dated.
  ReceivedTotal total = receivedInMonth(kHousehold, "2025-05", "2025-05-20");
  // 2000 for Ana + 150.25 (t1) + 40 (t3) + 0.2 (t9) = 2190.45; Bia has no received date, t5 is
  // pending past today, and t4, t6, t7 and t8 are left out.
  EXPECT_EQ(total.value, 2190.45);
  EXPECT_EQ(total.count, 4);
  // Once its date has come, the scheduled income counts too.
  EXPECT_EQ(receivedInMonth(kHousehold, "2025-05", "2025-05-30").count, 5);
}

TEST(Incomes, MonthEntriesAndDueIncomes) {
  json::array entries = monthIncomeEntries(kHousehold, "2025-05", "2025-05-20");
  std::vector<std::string> ids;
  for (const json::value& e : entries) ids.emplace_back(json::getText(e, "id"));
  // Incomes come first, then transactions: t2 is left out because it receives Ana's income, and t5
  // because its date is after today.
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "t1", "t3", "t9"}));
  EXPECT_EQ(json::stringify(entries.at(1)),
            R"({"id":"b","date":"2025-05-20","name":"Bia","value":1000,"received":false})");
  // An unreceived income is dated by its pay day, while a loose transaction uses its description
  // as name and counts as received.
  EXPECT_EQ(json::stringify(entries.at(2)),
            R"({"id":"t1","date":"2025-05-10","name":"Venda","value":150.25,"received":true})");

  struct Row {
    const char* date;
    size_t due;
  };
  // Ana is already received, so only Bia can be due, from her pay day on the 20th to the month's
  // end.
  for (Row row : {Row{"2025-05-19", 0u}, Row{"2025-05-20", 1u}, Row{"2025-05-31", 1u}})
    EXPECT_EQ(incomesDueBy(kHousehold, "2025-05", row.date).size(), row.due) << row.date;
}

// The views take the month's extra income from the plan's index instead of scanning every record.
TEST(Incomes, TheIndexedExtraIncomeIsTheScannedOne) {
  // The index and live links are built once over the household; for each month and today pair they
  // must give the same transactions as the scan, and entries built from them must match the
  // scanning overload.
  TransactionIndex index(kHousehold);
  LiveLinks live(kHousehold);
  for (const char* today : {"2025-05-20", "2025-05-30", "2025-04-01"}) {
    for (const char* month : {"2025-04", "2025-05", "2025-06"}) {
      IncomeTransactions scanned = extraIncomeTransactions(kHousehold, month, today);
      EXPECT_EQ(extraIncomeTransactions(index, live, month, today), scanned) << month << " " << today;
      EXPECT_EQ(json::stringify(monthIncomeEntries(kHousehold, scanned, month)),
                json::stringify(monthIncomeEntries(kHousehold, month, today)));
    }
  }
  // On the 30th, May's extra incomes are t1, t3, t5 and t9.
  EXPECT_EQ(extraIncomeTransactions(index, live, "2025-05", "2025-05-30").size(), 4u);
}

TEST(Incomes, NeutralAndLiveLinks) {
  json::value t = json::parse(R"({"type": "income", "transfer": ""})");
  EXPECT_FALSE(isNeutral(t));  // an empty pair id is no transfer
  // A live link needs the "inc" prefix, an existing income, a month inside its active range and
  // all three parts.
  EXPECT_TRUE(isLiveIncomeLink(kHousehold, "inc:a:2025-05"));
  EXPECT_FALSE(isLiveIncomeLink(kHousehold, "inc:a:2024-12"));  // before its start
  EXPECT_FALSE(isLiveIncomeLink(kHousehold, "inc:zz:2025-05"));
  EXPECT_FALSE(isLiveIncomeLink(kHousehold, "bill:a:2025-05"));
  EXPECT_FALSE(isLiveIncomeLink(kHousehold, "inc:a"));
}

TEST(Incomes, Vocabularies) {
  // The vocabularies are fixed lists, so entries are checked by position.
  EXPECT_EQ(json::stringify(employmentTypes().at(2)),
            R"({"value":"aposentado","label":"Aposentado ou pensionista do INSS","thirteenth":true})");
  EXPECT_EQ(json::stringify(deductionPresets().at(3)), R"({"name":"Vale-transporte","mode":"percent","value":6})");
  EXPECT_EQ(json::getText(deductionPresets().at(8), "name"), "Previdência privada");
}

}  // namespace
}  // namespace lorva
