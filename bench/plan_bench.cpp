// Card invoices and installment plans over the large household document: every invoice of the 20 cards
// over 24 months, and every installment of the 1,000 plans (due date and checked progress), each from a
// fresh PlanBook, as an operation does after a change of the document.
#include "bench/household.h"
#include "engine/plan/allowance.h"
#include "engine/plan/installments.h"
#include "engine/plan/invoices.h"
#include "engine/plan/month_plan.h"
#include "engine/plan/plan_book.h"
#include "engine/plan/purchase_simulation.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lorva;

const json::value& household() {
  static const json::value doc = bench::householdDocument();
  return doc;
}

constexpr const char* kToday = "2026-12-14";

void BM_InvoicesOf20CardsOver24Months(benchmark::State& state) {
  size_t invoices = 0;
  for (auto _ : state) {
    PlanBook book(household(), kToday);
    MonthPlan plan(book);
    invoices = 0;
    for (const json::value& inst : json::getArray(household(), "institutions")) {
      if (json::getText(inst, "kind") != "card") continue;
      const json::object& card = *book.institution(json::getText(inst, "id"));
      for (const InvoiceFigures* f : upcomingInvoices(book, card, 24, -12)) {
        benchmark::DoNotOptimize(invoiceSummary(plan, card, f->due));
        ++invoices;
      }
    }
  }
  state.counters["invoices"] = static_cast<double>(invoices);
}
BENCHMARK(BM_InvoicesOf20CardsOver24Months)->Unit(benchmark::kMillisecond);

void BM_EveryInstallmentOf1000Plans(benchmark::State& state) {
  size_t installments = 0;
  for (auto _ : state) {
    PlanBook book(household(), kToday);
    installments = 0;
    for (const json::value& p : json::getArray(household(), "purchases")) {
      const json::object& purchase = *book.purchase(json::getText(p, "id"));
      int count = installmentCount(purchase);
      for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(installmentDueDate(purchase, i, book));
      benchmark::DoNotOptimize(purchaseProgressChecked(purchase, book));
      installments += static_cast<size_t>(count);
    }
  }
  state.counters["installments"] = static_cast<double>(installments);
}
BENCHMARK(BM_EveryInstallmentOf1000Plans)->Unit(benchmark::kMillisecond);

// One month's payables and summary as the month page asks for them after a change of the document: a
// fresh book and plan (cold), then the same request again on the kept plan (cached).
constexpr const char* kMonth = "2026-12";

void BM_MonthPayablesAndSummaryCold(benchmark::State& state) {
  size_t payables = 0;
  for (auto _ : state) {
    PlanBook book(household(), kToday);
    MonthPlan plan(book);
    payables = plan.payables(kMonth).size();
    benchmark::DoNotOptimize(plan.summary(kMonth));
  }
  state.counters["payables"] = static_cast<double>(payables);
}
BENCHMARK(BM_MonthPayablesAndSummaryCold)->Unit(benchmark::kMillisecond);

void BM_MonthPayablesAndSummaryCached(benchmark::State& state) {
  PlanBook book(household(), kToday);
  MonthPlan plan(book);
  plan.summary(kMonth);
  for (auto _ : state) {
    benchmark::DoNotOptimize(plan.payables(kMonth));
    benchmark::DoNotOptimize(plan.summary(kMonth));
  }
}
BENCHMARK(BM_MonthPayablesAndSummaryCached)->Unit(benchmark::kMicrosecond);

// The same, with the daily allowance the home page shows beside them (scheduled expenses counted, today's
// spending taken out, the cash forecast), cold and then asked again of the kept plan.
void BM_MonthPlanAndAllowanceCold(benchmark::State& state) {
  std::optional<Allowance> allowance;
  for (auto _ : state) {
    PlanBook book(household(), kToday);
    MonthPlan plan(book);
    benchmark::DoNotOptimize(plan.payables(kMonth));
    benchmark::DoNotOptimize(plan.summary(kMonth));
    allowance = dailyAllowance(plan);
  }
  // What the allowance went through: a document without a cash view would skip most of the work.
  state.counters["spentToday"] = allowance ? allowance->spentToday : -1;
  state.counters["byCash"] = allowance && allowance->byCash;
}
BENCHMARK(BM_MonthPlanAndAllowanceCold)->Unit(benchmark::kMillisecond);

void BM_MonthPlanAndAllowanceCached(benchmark::State& state) {
  PlanBook book(household(), kToday);
  MonthPlan plan(book);
  dailyAllowance(plan);
  for (auto _ : state) {
    benchmark::DoNotOptimize(plan.payables(kMonth));
    benchmark::DoNotOptimize(plan.summary(kMonth));
    benchmark::DoNotOptimize(dailyAllowance(plan));
  }
}
BENCHMARK(BM_MonthPlanAndAllowanceCached)->Unit(benchmark::kMicrosecond);

// "Posso parcelar?" asked again and again of one kept plan, as the form does while the person types:
// ten installments on no card, with routine spending reserved.
void BM_SimulatePurchaseOnAKeptPlan(benchmark::State& state) {
  PlanBook book(household(), kToday);
  MonthPlan plan(book);
  PurchaseInput in;
  in.count = 10;
  in.total = 3000;
  in.name = "TV";
  simulatePurchase(plan, in);
  for (auto _ : state) benchmark::DoNotOptimize(simulatePurchase(plan, in));
}
BENCHMARK(BM_SimulatePurchaseOnAKeptPlan)->Unit(benchmark::kMillisecond);

}  // namespace
