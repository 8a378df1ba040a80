// A month's net is what came in once deposits reach 70% of the planned net; a second deposit that
// completes the month is still linked to it (the rest is measured against the planned net, not the
// real one the first deposit wrote), so a salary paid in two parts ends as its full value.
#include "engine/reconcile/income_links.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/capture/payment_links.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/counting.h"
#include "engine/plan/incomes.h"
#include "engine/reconcile/match_words.h"
#include "engine/reconcile/reconcile_text.h"

namespace lorva {
namespace {

bool has(std::string_view folded, std::string_view part) { return folded.find(part) != std::string_view::npos; }

struct Deposit {
  PassTx* entry;
  std::string id, date, folded;
  double amount;
  std::string institution;
  bool salary, thirteenth;
};

bool salaryLike(const json::object& income) {
  return hasSalaryWords(foldText(json::getText(income, "name"))) || !json::getArray(income, "deductions").empty() ||
         json::getText(income, "payRule") == "business";
}

// The net the deposits are measured against: the planned one when the month's real net was written by
// linking (it is what the deposits already are).
double targetNet(const json::object& income, const std::string& month) {
  json::value v(income);
  return json::isTrue(json::getObject(income, "netAuto"), month) ? plannedNet(v, month) : netFor(v, month);
}

}  // namespace

bool hasSalaryWords(std::string_view f) {
  for (std::string_view part :
       {"salari", "pagto sal", "pgto sal", "folha", "proventos", "remunera", "vencimentos", "adiantamento", "holerite",
        "decimo terceiro", "ferias", "pro-labore", "pro labore", "prolabore"})
    if (has(f, part)) return true;
  return hasWholeWord(f, "13o");
}

bool hasThirteenthWords(std::string_view folded) {
  // Every form the pattern knows holds "13" or "terc": most texts are done without the pattern.
  if (!has(folded, "13") && !has(folded, "terc")) return false;
  std::string f;  // the ordinal signs read as "o"
  for (size_t i = 0; i < folded.size(); ++i) {
    bool sign = folded.substr(i, 2) == "º" || folded.substr(i, 2) == "°";
    f += sign ? 'o' : folded[i];
    i += sign ? 1 : 0;
  }
  static const std::regex pattern(
      R"(decimo terc|dec\.? terc|(^|[^a-z0-9])13o? ?sal|adiant[a-z]*\.? (d[oe] )?13([^0-9]|$)|13o )");
  return std::regex_search(f, pattern);
}

int linkIncomes(EditLog& log, PassTransactions& txs, const ReconcileScope& scope) {
  const json::object& doc = log.doc();
  if (json::getArray(doc, "incomes").empty()) return 0;
  txs.sync(log);
  // The income rules read a document value: a copy of the incomes alone is enough for them.
  json::value document(json::object{{"incomes", json::getArray(doc, "incomes")}});
  std::map<std::string, double> received;  // key → deposits already linked
  std::vector<Deposit> deposits;
  for (PassTx& tx : txs.all()) {
    if (!tx.record || !tx.isIncome() || tx.neutral()) continue;
    std::string_view key = tx.receives, date = tx.date;
    if (!key.empty() && isLiveIncomeLink(document, key)) {
      received[std::string(key)] = roundCents(received[std::string(key)] + tx.amount);
      continue;
    }
    if (tx.is(PassFlag::notReceives) || tx.id.empty() || !tx.datedOk || date < scope.windowStart()) continue;
    const std::string& folded = txs.folded(tx);
    deposits.push_back({&tx, std::string(tx.id), std::string(date), folded, tx.amount, std::string(tx.institution),
                        hasSalaryWords(folded), hasThirteenthWords(folded)});
  }
  std::stable_sort(deposits.begin(), deposits.end(), [](const Deposit& a, const Deposit& b) {
    bool aw = a.salary || a.thirteenth, bw = b.salary || b.thirteenth;
    return aw != bw ? aw : a.date < b.date;
  });

  // What each income says for a month, read once: deposits ask the same incomes about the same months.
  struct IncomeMonth {
    const json::object* income;
    std::string month, key, id;
    double net;
    std::string payDay;
    bool salaryLike, thirteenth, noInstitution;
    WordSet nameWords;
    std::string_view institution;
  };
  std::map<std::string, std::vector<IncomeMonth>> incomeMonths;
  auto activeIn = [&](const std::string& month) -> const std::vector<IncomeMonth>& {
    auto [it, fresh] = incomeMonths.try_emplace(month);
    if (fresh)
      for (const json::object* income : activeIncomes(document, month)) {
        std::string id = json::getString(*income, "id");
        double net = targetNet(*income, month);
        // The pay day is asked only of an income that pays something that month.
        it->second.push_back({income, month, "inc:" + id + ":" + month, id, net,
                              net > 0 ? payDate(json::value(*income), month) : std::string(), salaryLike(*income),
                              json::isTrue(*income, "thirteenth"), !json::hasText(*income, "institutionId"),
                              matchWords(foldText(json::getText(*income, "name"))),
                              json::getText(*income, "institutionId")});
      }
    return it->second;
  };

  std::set<std::pair<std::string, std::string>> touched;
  int linked = 0;
  for (const Deposit& d : deposits) {
    std::vector<const IncomeMonth*> active;
    for (int shift = -1; shift <= 1; ++shift)
      for (const IncomeMonth& im : activeIn(addMonths(monthOf(d.date), shift))) active.push_back(&im);
    bool anySalaryLike = std::any_of(active.begin(), active.end(), [](const IncomeMonth* a) { return a->salaryLike; });
    std::optional<WordSet> words;  // read only for a deposit near some pay day
    std::optional<std::string> bestKey;
    double bestScore = 0;
    std::string bestIncome, bestMonth;
    for (const IncomeMonth* im : active) {
      double net = im->net;
      if (!(net > 0)) continue;
      int days = std::abs(daysBetween(d.date, im->payDay));
      if (days > (d.salary ? 20 : 10)) continue;
      double ratio = d.amount / net;
      bool isSalaryLike = im->salaryLike;
      bool namesIt = false;
      if (!words) words = matchWords(d.folded);
      for (const std::string& w : im->nameWords) namesIt = namesIt || words->count(w);
      bool nameMatch = (d.salary && (isSalaryLike || !anySalaryLike || std::fabs(ratio - 1) <= 0.1)) || namesIt;
      bool sameBank = !d.institution.empty() && d.institution == im->institution;
      const std::string& key = im->key;
      double got = received.count(key) ? received[key] : 0;
      bool completes =
          got > 0 && got < 0.98 * net && std::fabs(d.amount - (net - got)) <= std::max(1.0, 0.02 * net) && days <= 20;
      if (got > 0 && !(nameMatch || d.salary || d.thirteenth || completes)) continue;
      bool thirteenthIncome = im->thirteenth;
      bool noInstitution = im->noInstitution;
      bool accept = completes || (nameMatch && ratio >= 0.3 && ratio <= 1.6) ||
                    (std::fabs(ratio - 1) <= 0.02 && days <= 5 &&
                     (sameBank || d.salary || d.thirteenth || (noInstitution && std::fabs(ratio - 1) <= 0.002))) ||
                    (thirteenthIncome && (sameBank || d.thirteenth) && std::fabs(ratio - 1) <= 0.02 && days <= 10);
      if (!accept) continue;
      double score = (nameMatch ? 2 : 0) + (d.salary && isSalaryLike ? 1 : 0) + (sameBank ? 1 : 0) +
                     (days <= 3 ? 1 : 0) - std::fabs(ratio - 1) - days / 30.0 +
                     (thirteenthIncome ? (d.thirteenth ? 2 : -1) : (d.thirteenth ? -2 : 0)) + (completes ? 0.5 : 0) -
                     (got >= 0.98 * net ? 3 : 0);
      if (!bestKey || score > bestScore) {
        bestKey = key, bestScore = score;
        bestIncome = im->id, bestMonth = im->month;
      }
    }
    if (!bestKey) continue;
    if (json::object* tx = log.edit("transactions", d.id)) (*tx)["receives"] = *bestKey;
    txs.refresh(*d.entry);
    received[*bestKey] = roundCents(received[*bestKey] + d.amount);
    touched.emplace(bestIncome, bestMonth);
    ++linked;
  }
  // Each touched month's deposits, in list order, from one walk over the reading (kept fresh above).
  std::map<std::string, std::vector<const json::object*>, std::less<>> deposited;
  for (const auto& [incomeId, month] : touched) deposited["inc:" + incomeId + ":" + month];
  if (!deposited.empty())
    for (const PassTx& tx : txs.all())
      if (tx.isIncome() && !tx.neutral() && !tx.receives.empty())
        if (auto it = deposited.find(tx.receives); it != deposited.end()) it->second.push_back(tx.record);
  for (const auto& [incomeId, month] : touched)
    refreshIncomeMonth(log, incomeId, month, deposited["inc:" + incomeId + ":" + month]);
  return linked;
}

}  // namespace lorva
