/*
 * Builds a synthetic household document for benchmarks from one seeded generator. Gen wraps a
 * 64-bit Mersenne Twister and turns its output into integers, cent-rounded amounts, id strings,
 * dates and picks from fixed tables. householdDocument starts from defaultDocument and fills its
 * institutions, incomes, bills, purchases, transactions, debts and investments arrays, drawing
 * every random field through one Gen in a fixed order. The same seed gives the same document, and
 * adding or moving any draw shifts every value drawn after it. Institutions come first because
 * later sections reference them through the collected account and card ids.
 */
#include "bench/household.h"

#include "engine/core/document.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace lorva::bench {
namespace {

// Every value comes from the single engine rng_, so the output depends on both the seed and the
// exact sequence of calls made on one Gen.
class Gen {
 public:
  explicit Gen(unsigned seed) : rng_(seed) {}
  // Both bounds are inclusive, so between(1, 28) can return 1 or 28; lo must not exceed hi.
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  double money(double lo, double hi) {
    // Rounds to cents by scaling: 123.456 becomes 12345.6, which rounds to 12346 and comes back as
    // 123.46.
    return std::round(std::uniform_real_distribution<double>(lo, hi)(rng_) * 100) / 100;
  }
  std::string id() {
    char buf[40];
    // Fills an 8-4-4-4-12 hex pattern with a literal 4 and a leading a in the third and fourth
    // groups. The first group stays at or below 7fffffff, and the last keeps the low 48 bits of
    // one raw engine output. That makes 36 characters, which fit the 40-byte buffer.
    std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-a%03x-%012llx", between(0, 0x7fffffff), between(0, 0xffff),
                  between(0, 0xfff), between(0, 0xfff), static_cast<unsigned long long>(rng_()) & 0xffffffffffffULL);
    return buf;
  }
  std::string date(int yearFrom, int years) {
    char buf[48];
    // The year runs from yearFrom to yearFrom + years - 1, so date(2017, 10) spans 2017 to 2026,
    // and years must be at least 1. Days stop at 28, so every month gives a real date.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", yearFrom + between(0, years - 1), between(1, 12), between(1, 28));
    return buf;
  }
  template <typename T, size_t N>
  const T& pick(const T (&items)[N]) {
    // N is the array's compile-time length, so the index covers each table entry evenly.
    return items[static_cast<size_t>(between(0, N - 1))];
  }

 private:
  std::mt19937_64 rng_;
};

const char* const kPlaces[] = {
    "Supermercado Pão de Açúcar", "Uber *Viagem",  "iFood *Restaurante",   "Posto Shell",
    "Drogaria São Paulo",         "Netflix.com",   "Padaria Estrela",      "Pix enviado Maria Souza",
    "Amazon Marketplace",         "Mercado Livre", "Farmácia Pague Menos", "Academia Smart Fit"};
// Category ids drawn for bills, purchases and expense transactions.
const char* const kCategories[] = {"c-mercado", "c-transporte", "c-restaurantes", "c-saude",    "c-assinaturas",
                                   "c-compras", "c-lazer",      "c-farmacia",     "c-delivery", "c-academia"};
const char* const kMethods[] = {"pix", "credito", "debito", "dinheiro", "boleto"};

}  // namespace

json::value householdDocument(unsigned seed) {
  Gen g(seed);
  // The default document supplies every other key; the arrays built below overwrite the same-named
  // entries in it.
  json::value doc = defaultDocument("2026-12-14T10:00:00.000Z");
  json::object& d = doc.get_object();

  // accounts and cards keep only ids, in creation order, so later sections reference institutions
  // by index: accounts has 10 entries and cards 20.
  json::array institutions, cards, accounts;
  for (int i = 0; i < 10; ++i) {
    // Indexes 0 to 7 are banks, and 8 and 9 are wallets.
    json::object a{{"id", g.id()},
                   {"name", "Conta " + std::to_string(i + 1)},
                   {"kind", i < 8 ? "bank" : "wallet"},
                   {"brand", "generic"},
                   {"color", "#5f8aa0"},
                   {"manualBalance", g.money(100, 20000)},
                   {"manualBalanceAt", "2026-12-01T12:00:00.000Z"},
                   {"manualBalanceSeen", json::array{}}};
    // The id is copied out before the object is moved into institutions.
    accounts.push_back(a.at("id"));
    institutions.push_back(std::move(a));
  }
  for (int i = 0; i < 20; ++i) {
    json::array bills;
    for (int b = 0; b < 6; ++b) {
      char due[48];
      // Six monthly invoices step back from December: b = 0 gives 2026-12-10 and b = 5 gives
      // 2026-07-10. The close date repeats the due date.
      std::snprintf(due, sizeof due, "2026-%02d-10", 12 - b);
      bills.push_back(json::object{
          {"id", g.id()},
          {"dueDate", due},
          {"closeDate", due},
          {"total", g.money(200, 8000)},
          {"minimum", g.money(50, 300)},
          {"paid", g.money(0, 8000)},
          {"payments", json::array{json::object{{"id", g.id()}, {"date", due}, {"amount", g.money(10, 5000)}}}}});
    }
    json::object c{{"id", g.id()},
                   {"name", "Cartão " + std::to_string(i + 1)},
                   {"kind", "card"},
                   {"brand", "generic"},
                   {"color", "#7a5232"},
                   {"closingDay", g.between(1, 28)},
                   {"dueDay", g.between(1, 28)},
                   {"limit", g.money(2000, 30000)},
                   {"available", g.money(0, 2000)},
                   {"externalId", g.id()},
                   {"itemId", g.id()},
                   {"digits", "1234"},
                   {"balance", g.money(0, 9000)},
                   {"balanceAt", "2026-12-13T08:00:00.000Z"},
                   {"bills", std::move(bills)},
                   {"billsSyncedAt", "2026-12-13T08:00:00.000Z"}};
    cards.push_back(c.at("id"));
    // Cards follow the ten accounts in institutions, so institution indexes 10 to 29 are cards.
    institutions.push_back(std::move(c));
  }
  d["institutions"] = std::move(institutions);

  json::array incomes;
  for (int i = 0; i < 40; ++i) {
    // Every income goes to accounts[0] or accounts[1] only, with an 11 percent deduction and
    // received entries for October and November 2026.
    incomes.push_back(json::object{
        {"id", g.id()},
        {"name", "Salário " + std::to_string(i + 1)},
        {"institutionId", accounts[static_cast<size_t>(g.between(0, 1))]},
        {"gross", g.money(2000, 15000)},
        {"overrides", json::object{}},
        {"deductions", json::array{json::object{{"id", g.id()}, {"name", "INSS"}, {"mode", "percent"}, {"value", 11}}}},
        {"netOverrides", json::object{}},
        {"payRule", "business"},
        {"day", 5},
        {"countSaturday", true},
        {"start", "2017-01"},
        {"received", json::object{{"2026-11", "2026-11-05"}, {"2026-10", "2026-10-06"}}},
        {"employment", "clt"}});
  }
  d["incomes"] = std::move(incomes);

  json::array bills;
  for (int i = 0; i < 300; ++i) {
    json::object paid;
    for (int m = 1; m <= 12; ++m) {
      char month[32], day[48];
      std::snprintf(month, sizeof month, "2026-%02d", m);
      std::snprintf(day, sizeof day, "2026-%02d-%02d", m, g.between(1, 28));
      paid[month] = day;
    }
    // Each bill gets a paid entry keyed by month for all twelve months of 2026, and it is always
    // tied to accounts[0].
    bills.push_back(
        json::object{{"id", g.id()},
                     {"name", "Conta " + std::to_string(i)},
                     {"amount", g.money(20, 900)},
                     {"priceHistory", json::array{json::object{{"from", "2024-01"}, {"amount", g.money(20, 900)}}}},
                     {"overrides", json::object{}},
                     {"recurrence", "monthly"},
                     {"start", "2017-01"},
                     {"dueDay", g.between(1, 31)},
                     {"categoryId", g.pick(kCategories)},
                     {"service", "none"},
                     {"method", g.pick(kMethods)},
                     {"institutionId", accounts[0]},
                     {"paid", std::move(paid)}});
  }
  d["bills"] = std::move(bills);

  json::array purchases;
  for (int i = 0; i < 1000; ++i) {
    int count = g.between(1, 24);
    json::array paidIdx;
    // The first half of the installments, rounded down, are marked paid: count 7 marks 0, 1 and 2,
    // and count 1 marks none.
    for (int k = 0; k < count / 2; ++k) paidIdx.push_back(k);
    // Purchases draw from the first three cards only.
    purchases.push_back(json::object{{"id", g.id()},
                                     {"name", "Compra parcelada " + std::to_string(i)},
                                     {"categoryId", g.pick(kCategories)},
                                     {"total", g.money(100, 12000)},
                                     {"count", count},
                                     {"firstDue", g.date(2017, 10)},
                                     {"institutionId", cards[static_cast<size_t>(g.between(0, 2))]},
                                     {"method", "credito"},
                                     {"paid", std::move(paidIdx)}});
  }
  d["purchases"] = std::move(purchases);

  json::array transactions;
  // Reserving the full count avoids regrowing the array over 60,000 pushes.
  transactions.reserve(60000);
  for (int i = 0; i < 60000; ++i) {
    // About one row in ten is income.
    bool income = g.between(0, 9) == 0;
    // Incomes reach up to 9000 and expenses up to 600. Half the time the institution is any of the
    // 20 cards, and otherwise any of the 10 accounts.
    json::object t{{"id", g.id()},
                   {"date", g.date(2017, 10)},
                   {"description", g.pick(kPlaces)},
                   {"amount", g.money(3, income ? 9000 : 600)},
                   {"type", income ? "income" : "expense"},
                   {"method", g.pick(kMethods)},
                   {"institutionId", g.between(0, 1) ? cards[static_cast<size_t>(g.between(0, 19))]
                                                     : accounts[static_cast<size_t>(g.between(0, 9))]}};
    // Only expenses carry a category.
    if (!income) t["categoryId"] = g.pick(kCategories);
    // Lines dated after the benchmarks' today are scheduled payments, as a bank lists them.
    if (json::getText(t, "date") > std::string_view("2026-12-14")) t["pending"] = true;
    // About a third of the rows get an externalId and a providerId.
    if (g.between(0, 2) == 0) {
      t["externalId"] = g.id();
      t["providerId"] = g.id();
    }
    transactions.push_back(std::move(t));
  }
  d["transactions"] = std::move(transactions);

  json::array debts, investments;
  // 30 debts and 30 investments, each investment with 24 contributions dated 2024 to 2026.
  for (int i = 0; i < 30; ++i) {
    debts.push_back(json::object{{"id", g.id()},
                                 {"name", "Empréstimo " + std::to_string(i)},
                                 {"balance", g.money(500, 90000)},
                                 {"monthlyRate", 1.99},
                                 {"minPayment", g.money(100, 2000)},
                                 {"installmentsLeft", g.between(1, 48)},
                                 {"totalInstallments", 48},
                                 {"dueDay", g.between(1, 28)},
                                 {"firstDue", "2024-01"}});
    json::array contributions;
    for (int k = 0; k < 24; ++k)
      contributions.push_back(json::object{{"id", g.id()}, {"date", g.date(2024, 3)}, {"amount", g.money(50, 2000)}});
    investments.push_back(json::object{{"id", g.id()},
                                       {"name", "Investimento " + std::to_string(i)},
                                       {"kind", "renda-fixa"},
                                       {"color", "#c9a24d"},
                                       {"balance", g.money(1000, 200000)},
                                       {"annualRate", 12},
                                       {"contributions", std::move(contributions)}});
  }
  d["debts"] = std::move(debts);
  d["investments"] = std::move(investments);
  return doc;
}

}  // namespace lorva::bench
