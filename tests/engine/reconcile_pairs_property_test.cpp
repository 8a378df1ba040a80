// Refunds, loans and plans imported twice, generated with noise in dates, amounts and texts: whatever
// the pass decides, a second pass changes nothing, every pair id is shared, no installment is settled
// twice and no attachment is left on a deleted purchase. LORVA_PAIRS_DOCS sets how many households.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "engine/core/json.h"
#include "engine/reconcile/reconcile.h"

namespace lorva {
namespace {

// A small deterministic generator: the same seed gives the same household on every run.
class Dice {
 public:
  // All state comes from the seed, so a failing seed number reproduces the same household.
  explicit Dice(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 7) {}
  // Advances the state with three xor-shift steps and reduces it modulo n. n must be positive, and
  // the result lies in [0, n).
  int upTo(int n) {
    state_ ^= state_ << 13, state_ ^= state_ >> 7, state_ ^= state_ << 17;
    return static_cast<int>(state_ % static_cast<uint64_t>(n));
  }
  // True with about `percent` in 100 odds, e.g. chance(10) holds when the draw is 0 to 9.
  bool chance(int percent) { return upTo(100) < percent; }

 private:
  uint64_t state_;
};

// Pads to two digits, so 3 gives "03". day() always builds a date in 2026.
std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
std::string day(int month, int d) { return "2026-" + two(month) + "-" + two(d); }

// Builds the noisy household in four parts. First, three shops with installment lines, some of
// them dropped, plus an optional lump charge and an optional refund. Second, two loans with an
// optional passed-on expense and card charge. Third, one plan created twice, as "a" and "b", each
// with a note attached. The draw order is fixed, so a seed always gives the same document.
json::value household(Dice& dice) {
  const char* shops[] = {"LOJA AMETISTA", "MERCADO SOL", "FARMACIA LUA"};
  json::array txs, purchases, attachments;
  int next = 0;
  // Ids run t0, t1, ... in creation order. About one line in ten is pending and one in twenty
  // refuses reversal, so the refusals are exercised. The new id is returned.
  auto tx = [&](const std::string& date, const std::string& text, double amount, const char* type, const char* inst) {
    json::object t{{"id", "t" + std::to_string(next++)},
                   {"date", date},
                   {"description", text},
                   {"amount", amount},
                   {"type", type},
                   {"institutionId", inst}};
    if (dice.chance(10)) t["pending"] = true;
    if (dice.chance(5)) t["notReversal"] = true;
    txs.push_back(t);
    return std::string(t["id"].get_string());
  };
  for (int s = 0; s < 3; ++s) {
    const char* shop = shops[s];
    int count = 2 + dice.upTo(4);
    // A whole amount from 20 to 79, sometimes with 0.05 or 0.10 added, so amounts do not always
    // split evenly.
    double each = 20 + dice.upTo(60) + (dice.chance(30) ? 0.05 * dice.upTo(3) : 0);
    int start = 1 + dice.upTo(3);
    for (int i = 0; i < count; ++i)
      if (dice.chance(80))
        tx(day(start + i, 10 + dice.upTo(3)), std::string(shop) + " " + two(i + 1) + "/" + two(count), each, "expense",
           "card");
    // A lump charge of the full total can stand beside or instead of the installment lines.
    if (dice.chance(40)) tx(day(start + dice.upTo(2), 12), std::string(shop), each * count, "expense", "card");
    if (dice.chance(70)) {
      // The refund may or may not name the shop. It returns either the full total or a single
      // installment.
      std::string words = dice.chance(70) ? std::string(" ") + shop : "";
      tx(day(start + dice.upTo(3), 15 + dice.upTo(10)), "Estorno" + words, each * (dice.chance(70) ? count : 1),
         "income", "card");
    }
  }
  for (int l = 0; l < 2; ++l) {
    // 500 to 1400 in steps of 100, received on a March day from 3 to 22.
    double amount = 500 + 100 * dice.upTo(10);
    int d = 3 + dice.upTo(20);
    tx(day(3, d), dice.chance(50) ? "Crédito pessoal" : "Saque Pix no crédito", amount, "income", "itau");
    // The passed-on expense falls zero to two days after the income, so some fall outside the
    // pairing window.
    if (dice.chance(70)) tx(day(3, d + dice.upTo(3)), "Pix enviado Joao", amount, "expense", "itau");
    // A card charge of a third of the amount, tagged as the first of three installments.
    if (dice.chance(50)) tx(day(3, d + dice.upTo(4)), "SAQUE PIX CREDITO 01/03", amount / 3, "expense", "card");
  }
  // One plan created from two statements, each holding some installments.
  int split = 1 + dice.upTo(4);
  for (int p = 0; p < 2; ++p) {
    std::string id = p == 0 ? "a" : "b";
    json::array paid;
    for (int i = 0; i < 6; ++i) {
      // "a" holds installments below split and "b" holds those from split on. At index split-1,
      // "b" also claims the installment one time in five, so both plans can hold it. The chance is
      // drawn only for "b".
      bool mine = p == 0 ? i < split : i >= split - (dice.chance(20) ? 1 : 0);
      // "b" stops after two installments, so it holds at most split-1, split and split+1.
      if (!mine || i >= split + 2) continue;
      paid.emplace_back(i);
      // One time in ten the text's installment number is one too high, and 15 in 100 lines have 95
      // instead of 100. Text and amount then disagree with the link.
      std::string t = tx(day(1 + i, 10), "GELADEIRA " + two(i + 1 + (dice.chance(10) ? 1 : 0)) + "/06",
                         dice.chance(85) ? 100 : 95, "expense", "card");
      json::object& rec = txs.back().get_object();
      // The lambda may have marked the line pending; a line already linked to an installment is
      // kept non-pending.
      rec.erase("pending");
      rec["settles"] = "inst:" + id + ":" + std::to_string(i);
      rec["settlesPaid"] = true;
    }
    // Both plans share a name, total, count and note and differ only in id, firstDue month and
    // paid list.
    purchases.push_back(json::object{{"id", id},
                                     {"name", "Geladeira"},
                                     {"total", 600},
                                     {"count", 6},
                                     {"installmentAmount", 100},
                                     {"firstDue", day(1 + dice.upTo(2), 10)},
                                     {"dueDay", 10},
                                     {"institutionId", "card"},
                                     {"note", "Criada a partir do extrato"},
                                     {"paid", paid}});
    // The owner is "purchase:" plus the plan id. The test later checks that every owner still
    // names an existing purchase.
    attachments.push_back(json::object{{"id", "nota-" + id}, {"owner", "purchase:" + id}, {"kind", "nota"}});
  }
  return json::object{
      {"settings", json::object{{"repairs", json::array()}}},
      {"institutions",
       json::array{json::object{{"id", "itau"}, {"name", "Itaú"}, {"kind", "bank"}, {"brand", "itau"}},
                   json::object{{"id", "card"}, {"name", "Cartão"}, {"kind", "card"}, {"brand", "nubank"}}}},
      {"purchases", purchases},
      {"attachments", attachments},
      {"transactions", txs}};
}

TEST(ReconcilePairsProperty, PairsHoldAndASecondPassChangesNothing) {
  int documents = 300;
  // The environment variable overrides the 300 households. A non-numeric value reads as 0 and is
  // raised to 1.
  if (const char* n = std::getenv("LORVA_PAIRS_DOCS")) documents = std::max(1, std::atoi(n));
  for (int seed = 1; seed <= documents; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Dice dice(static_cast<uint64_t>(seed));
    json::value doc = household(dice);
    reconcileDocument(doc, "2026-03-31");
    json::value again = doc;
    // ASSERT stops this seed at once, since the later checks mean little on an unstable output.
    // The whole document is printed for the failing seed.
    ASSERT_FALSE(reconcileDocument(again, "2026-03-31").changed) << json::stringify(doc);
    std::map<std::string, int> reversals, loans, settled;
    for (const json::value& t : json::getArray(doc, "transactions")) {
      const json::object& o = t.get_object();
      if (json::hasText(o, "reversal")) ++reversals[json::getString(o, "reversal")];
      if (json::hasText(o, "loanPair")) ++loans[json::getString(o, "loanPair")];
      if (json::hasText(o, "settles")) ++settled[json::getString(o, "settles")];
    }
    // A reversal group may hold more than two lines, but an id held by one line alone fails.
    for (const auto& [id, n] : reversals) EXPECT_GE(n, 2) << "reversal " << id;
    // A loan pair is always exactly an income and its expense.
    for (const auto& [id, n] : loans) EXPECT_EQ(n, 2) << "loan pair " << id;
    // Counting settles keys catches a twin plan's installment settled by two lines.
    for (const auto& [key, n] : settled) EXPECT_EQ(n, 1) << key;
    std::set<std::string> purchases;
    for (const json::value& p : json::getArray(doc, "purchases"))
      purchases.insert("purchase:" + json::getString(p, "id"));
    // An attachment whose purchase the pass removed would name an owner missing from the set.
    for (const json::value& a : json::getArray(doc, "attachments"))
      EXPECT_TRUE(purchases.count(json::getString(a, "owner")));
  }
}

}  // namespace
}  // namespace lorva
