// Seeded households for the reconciliation tests (see reconcile_households.h).
#include "tests/engine/reconcile_households.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/dates.h"
#include "engine/core/money.h"

namespace lorva::testing {
namespace {

// Every monthly loop runs over these six months. Purchase installment i is dated in kMonths[i],
// which is why at most six installments are written.
const std::vector<std::string> kMonths = {"2026-01", "2026-02", "2026-03", "2026-04", "2026-05", "2026-06"};

// A small generator of its own, so a seed means the same document on every standard library.
class Dice {
 public:
  // Seed 0 starts at state 1 rather than 0, because a zero state would never change under the
  // shifts and xors in next().
  explicit Dice(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // A xorshift step with shifts 13, 7 and 17. It returns bits 16 to 47 of the new state.
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ >> 16);
  }
  // n must be positive, since n = 0 would divide by zero in the modulo.
  int upTo(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }  // 0 … n−1
  // True for draws 0 … percent−1, so chance(70) holds for 70 of the 100 possible values.
  bool chance(int percent) { return upTo(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& list) {
    return list[static_cast<size_t>(upTo(static_cast<int>(list.size())))];
  }

 private:
  uint64_t state_;
};

// times is the number of payments of the bill in one month. Each payment is amount / times.
struct BillSeed {
  std::string id, name, payee;
  double amount;
  int dueDay, times;
};

// diarista has times 2, so it is paid as two shares of 200, the second share dated 10 days later.
const std::vector<BillSeed> kBills = {
    {"luz", "Energia Enel", "ENEL DISTRIBUICAO", 187.43, 25, 1},
    {"agua", "Agua Sabesp", "SABESP", 96.10, 12, 1},
    {"aluguel", "Aluguel Apartamento", "JOAO IMOVEIS ALUGUEL", 1800, 5, 1},
    {"net", "Internet Vivo Fibra", "VIVO FIBRA", 119.99, 18, 1},
    {"escola", "Escola Pequeno Principe", "ESCOLA PEQ PRINCIPE", 950, 10, 1},
    {"diarista", "Diarista Maria", "MARIA APARECIDA", 400, 15, 2},
    {"academia", "Academia Smart", "SMARTFIT", 119.90, 8, 1},
};

const std::vector<std::string> kNoise = {"Padaria Pao Quente", "Mercado Extra",     "Farmacia Drogasil",
                                         "Posto Shell",        "Restaurante Sabor", "Pix enviado Carlos",
                                         "Uber trip",          "Ifood pedido"};

// The day is clamped to 1…28, so every month gets a valid date. The leading zero is chosen from
// the unclamped day: dateText("2026-03", -2) gives "2026-03-01" and dateText("2026-03", 31) gives
// "2026-03-28".
std::string dateText(const std::string& month, int day) {
  return month + "-" + (day < 10 ? "0" : "") + std::to_string(std::clamp(day, 1, 28));
}

// Ids come from the shared counter next, which advances on each call, giving t1, t2, … with no
// repeats. The amount is rounded to cents before it is stored.
json::object tx(int& next, const std::string& date, const std::string& description, double amount, const char* type,
                const char* institution) {
  return json::object{{"id", "t" + std::to_string(next++)},
                      {"date", date},
                      {"description", description},
                      {"amount", roundCents(amount)},
                      {"type", type},
                      {"institutionId", institution},
                      {"categoryId", "c-outros"}};
}

}  // namespace

// Every dice call advances the shared state in a fixed order. Adding, removing or reordering a
// draw changes every later value produced for the same seed.
json::value reconcileHousehold(uint64_t seed) {
  Dice dice(seed);
  json::array bills, purchases, transactions;
  int next = 1;
  for (const BillSeed& b : kBills) {
    // Each bill is kept with 70% chance. A skipped bill draws nothing more, which shifts all later
    // draws.
    if (!dice.chance(70)) continue;
    json::object paid;
    for (const std::string& m : kMonths)
      if (dice.chance(15)) paid[m] = dateText(m, b.dueDay + dice.upTo(5) - 2);
    bills.push_back(json::object{{"id", b.id},
                                 {"name", b.name},
                                 {"amount", b.amount},
                                 {"dueDay", b.dueDay},
                                 {"times", b.times},
                                 {"recurrence", "monthly"},
                                 {"start", "2026-01"},
                                 {"categoryId", "c-casa"},
                                 {"institutionId", "itau"},
                                 {"paid", paid},
                                 {"overrides", json::object()}});
    for (const std::string& m : kMonths) {
      for (int n = 0; n < b.times; ++n) {
        if (!dice.chance(75)) continue;
        // Amount noise from one draw of 0…9: 0 adds 2%, 1 adds 37 cents, 2 takes off 10%, and 3…9
        // leave the amount exact. For example, luz at 187.43 × 1.02 = 191.1786 is stored as 191.18
        // after tx rounds it.
        double amount = b.amount / b.times;
        int noise = dice.upTo(10);
        if (noise == 0) amount *= 1.02;
        else if (noise == 1) amount += 0.37;
        else if (noise == 2) amount *= 0.9;
        std::vector<std::string> texts = {"Pix enviado " + b.payee, "PAGTO " + b.name, "Debito automatico " + b.payee,
                                          "Pix enviado", "Boleto pago"};
        // The date runs from dueDay−5 to dueDay+3, plus 10 days per earlier share. For example,
        // the second diarista share centres on day 25.
        std::string date = dateText(m, b.dueDay + n * 10 + dice.upTo(9) - 5);
        // 85% of payments come from "itau" and the rest from "nu".
        transactions.push_back(tx(next, date, dice.pick(texts), amount, "expense", dice.chance(85) ? "itau" : "nu"));
        if (dice.chance(10)) {  // the same payment twice (typed and imported)
          // The twin copies every field, including date and amount, and gets only a fresh id from
          // next.
          json::object twin = transactions.back().get_object();
          twin["id"] = "t" + std::to_string(next++);
          transactions.push_back(std::move(twin));
        }
      }
    }
  }
  if (dice.chance(60)) {  // a store card's invoice kept as a bill, paid from the account, at times in two parts
    // The invoice amount ranges from 300 to 1499.
    double invoice = 300 + dice.upTo(1200);
    bills.push_back(json::object{{"id", "fatrenner"},
                                 {"name", "Fatura Renner"},
                                 {"amount", invoice},
                                 {"dueDay", 10},
                                 {"recurrence", "monthly"},
                                 {"start", "2026-01"},
                                 {"categoryId", "c-fatura"},
                                 {"institutionId", "itau"},
                                 {"paid", json::object()},
                                 {"overrides", json::object()}});
    for (const std::string& m : kMonths) {
      if (!dice.chance(80)) continue;
      // In about 20% of months the payment runs 4% above the invoice amount.
      double amount = dice.chance(20) ? invoice * 1.04 : invoice;
      // When split, each part is half the amount. The first part falls on day 4…12 and the second
      // 3 days later.
      int parts = dice.chance(25) ? 2 : 1;
      for (int n = 0; n < parts; ++n)
        transactions.push_back(tx(next, dateText(m, 10 + dice.upTo(9) - 6 + n * 3),
                                  dice.chance(50) ? "Pagamento fatura Renner" : "PGTO FATURA CARTAO RENNER",
                                  amount / parts, "expense", "itau"));
    }
  }
  for (int p = 0; p < 2; ++p) {
    if (!dice.chance(60)) continue;
    // Each purchase has 3…10 installments of 50…449, with total = each × count.
    int count = 3 + dice.upTo(8);
    double each = 50 + dice.upTo(400);
    std::string id = "compra" + std::to_string(p);
    std::string name = p == 0 ? "Geladeira Brastemp" : "Sofa Tok Stok";
    purchases.push_back(json::object{{"id", id},
                                     {"name", name},
                                     {"total", each * count},
                                     {"count", count},
                                     {"installmentAmount", each},
                                     {"firstDue", "2026-01-10"},
                                     {"dueDay", 10},
                                     {"institutionId", "nucard"},
                                     {"method", "credito"},
                                     {"categoryId", "c-casa"},
                                     {"paid", json::array()}});
    for (int i = 0; i < count && i < 6; ++i) {
      if (!dice.chance(70)) continue;
      // In about 10% of installments the tag is numbered one ahead. For example, the second of
      // five is tagged " 3/5".
      std::string tag = " " + std::to_string(i + 1 + (dice.chance(10) ? 1 : 0)) + "/" + std::to_string(count);
      transactions.push_back(tx(next, dateText(kMonths[static_cast<size_t>(i)], 3 + dice.upTo(10)), name + tag, each,
                                "expense", "nucard"));
    }
  }
  for (const std::string& m : kMonths) {
    // The same amount leaves itau and arrives at nu 0…2 days later, with the other side named in
    // both descriptions.
    if (dice.chance(50)) {  // a transfer between own accounts
      double amount = 100 + dice.upTo(900);
      std::string day = dateText(m, 1 + dice.upTo(27));
      transactions.push_back(tx(next, day, "Pix enviado Ana Lima", amount, "expense", "itau"));
      transactions.push_back(tx(next, addDays(day, dice.upTo(3)), "Pix recebido Ana Lima", amount, "income", "nu"));
    }
    // The debit and its refund are both on itau with equal amounts, the refund 0…5 days after the
    // debit.
    if (dice.chance(30)) {  // a reversed debit
      double amount = 20 + dice.upTo(300);
      std::string day = dateText(m, 1 + dice.upTo(20));
      transactions.push_back(tx(next, day, "Compra Loja Magazine", amount, "expense", "itau"));
      transactions.push_back(tx(next, addDays(day, dice.upTo(6)), "Estorno Loja Magazine", amount, "income", "itau"));
    }
    if (dice.chance(30)) transactions.push_back(tx(next, dateText(m, 20), "Aplicacao CDB", 500, "expense", "itau"));
    if (dice.chance(80))
      transactions.push_back(
          tx(next, dateText(m, 5 + dice.upTo(3)), "Salario Empresa", 5000 - dice.upTo(50), "income", "itau"));
    // Adds 0…5 noise expenses a month. In 20% of them the amount equals some bill's amount;
    // upTo(7) matches the seven entries of kBills.
    for (int k = dice.upTo(6); k > 0; --k)
      transactions.push_back(tx(next, dateText(m, 1 + dice.upTo(28)), dice.pick(kNoise),
                                dice.chance(20) ? kBills[static_cast<size_t>(dice.upTo(7))].amount : 5 + dice.upTo(300),
                                "expense", dice.chance(50) ? "itau" : "nucard"));
  }
  json::value institutions = json::parse(R"([{"id": "itau", "name": "Itaú", "kind": "bank", "brand": "itau"},
      {"id": "nu", "name": "Nubank", "kind": "bank", "brand": "nubank"},
      {"id": "nucard", "name": "Cartão Nubank", "kind": "card", "brand": "nubank", "closingDay": 3, "dueDay": 10}])");
  if (dice.chance(60)) {  // a card connected to its bank, paid by Pix: whole, in parts, or not seen
    json::array bankInvoices;
    for (const std::string& m : kMonths) {
      // The invoice total is 400…2399 plus 0…99 cents, rounded to cents.
      double total = roundCents(400 + dice.upTo(2000) + dice.upTo(100) / 100.0);
      bool seen = dice.chance(50);
      bankInvoices.push_back(json::object{{"id", "b" + m},
                                          {"dueDate", m + "-15"},
                                          {"closeDate", m + "-08"},
                                          {"total", total},
                                          {"paid", seen ? total : 0}});
      std::string day = dateText(m, 15 + dice.upTo(8) - 5);
      // With 70% chance one Pix pays the whole total. Otherwise, with 70% chance, two Pix pay it:
      // roundCents(total × 0.6) + 0.03, then the rest two days later. In the remaining cases no
      // payment appears.
      if (dice.chance(70)) {
        transactions.push_back(tx(next, day, "Pix enviado Banco Inter", total, "expense", "itau"));
      } else if (dice.chance(70)) {
        double part = roundCents(total * 0.6) + 0.03;
        transactions.push_back(tx(next, day, "Pix enviado Banco Inter", part, "expense", "itau"));
        transactions.push_back(tx(next, addDays(day, 2), "Pix enviado Banco Inter", total - part, "expense", "itau"));
      }
    }
    institutions.get_array().push_back(json::object{{"id", "intercard"},
                                                    {"name", "Cartão Inter"},
                                                    {"kind", "card"},
                                                    {"brand", "inter"},
                                                    {"externalId", "ext-inter"},
                                                    {"bills", bankInvoices}});
    // A bill with amount 0 on intercard is added in half of the households where the card exists.
    if (dice.chance(50))  // the person's bill for it: the bank's invoice stands in for it
      bills.push_back(json::object{{"id", "fatinter"},
                                   {"name", "Cartão Inter"},
                                   {"amount", 0},
                                   {"dueDay", 15},
                                   {"recurrence", "monthly"},
                                   {"start", "2026-01"},
                                   {"categoryId", "c-fatura"},
                                   {"institutionId", "intercard"}});
  }
  // Assembles the household. Incomes hold one salary of gross 5000 on day 5 at itau, alongside the
  // generated bills, purchases and transactions.
  return json::object{
      {"profile", json::object{{"name", "Ana Lima"}}},
      {"institutions", institutions},
      {"categories", json::parse(R"([{"id": "c-casa", "name": "Casa", "group": "essenciais"},
          {"id": "c-outros", "name": "Outros", "group": "essenciais"},
          {"id": "c-fatura", "name": "Fatura do cartão", "group": "essenciais"}])")},
      {"incomes", json::parse(R"([{"id": "sal", "name": "Salário", "gross": 5000, "day": 5, "start": "2026-01",
          "institutionId": "itau"}])")},
      {"bills", bills},
      {"purchases", purchases},
      {"transactions", transactions}};
}

}  // namespace lorva::testing
