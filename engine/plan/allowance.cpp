/*
 * Works out the daily spending allowance, how each category stands against its limit, and the
 * texts that tell them, all from one MonthPlan. Pending expenses dated after today that match no
 * payable are found once per plan (unmatchedFacts). They feed countedPlan, a variant plan that
 * counts them as spent now. computeAllowance reads month totals from that variant, but reads the
 * cash forecast, lowest point and shortfall from the original plan. Results live in AllowanceMemo
 * through plan.memo, so the unmatched list, the counted plan and each day's allowance are computed
 * at most once per plan; allowanceMessage turns an Allowance into text and amount segments by its
 * state.
 */
#include "engine/plan/allowance.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>

#include "engine/core/catalogue.h"
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/plan/balances.h"
#include "engine/plan/installment_tag.h"

namespace lorva {
namespace {

// Small enough never to move a real cent, large enough to undo binary fractions such as 8.7 / 10.
constexpr double kLift = 1e-9;

// A missing document object, settings object or key yields a reference to one static null value,
// so callers can always test the result's type without checking a pointer.
const json::value& setting(const json::value& document, std::string_view name) {
  static const json::value null;
  const json::value* settings = document.is_object() ? document.get_object().if_contains("settings") : nullptr;
  if (!settings || !settings->is_object()) return null;
  const json::value* v = settings->get_object().if_contains(name);
  return v ? *v : null;
}

// A pending expense dated strictly after today, not neutral, that either settles nothing or
// settles a link that is no longer live; a pending expense dated today or earlier is never a
// candidate.
bool isScheduledCandidate(const TxFacts& tx, const LiveLinks& live, std::string_view today) {
  if (!tx.isExpense() || !tx.isTrue(TxFlag::pending)) return false;
  if (!(tx.date > today) || isNeutral(tx)) return false;
  return tx.settles.empty() || !live(tx.settles);
}

// What one plan keeps for the allowance: the unmatched scheduled expenses, the plan that counts them,
// and each day's allowance.
struct AllowanceMemo {
  // Empty until unmatchedFacts first runs; an engaged but empty vector means the plan was scanned
  // and nothing was left over.
  std::optional<std::vector<const TxFacts*>> unmatched;
  std::unique_ptr<MonthPlan> counted;
  // Kept apart from `counted` because a null pointer is also a finished answer: there are no
  // unmatched expenses, so the plan is used as it is.
  bool countedDone = false;
  // One entry per requested day, including days whose answer is nothing, so a month without income
  // is not recomputed.
  std::map<std::string, std::optional<Allowance>, std::less<>> byDay;
};

const std::vector<const TxFacts*>& unmatchedFacts(MonthPlan& plan) {
  AllowanceMemo& memo = plan.memo<AllowanceMemo>();
  if (memo.unmatched) return *memo.unmatched;
  memo.unmatched.emplace();
  const std::string& today = plan.today();
  // Per month, which payables are already claimed; each vector is resized to the month's payable
  // count so index i lines up with plan.payables(month).
  std::map<std::string, std::vector<bool>> used;
  for (const TxFacts* tx : plan.transactions().all()) {
    if (!isScheduledCandidate(*tx, plan.liveLinks(), today)) continue;
    std::string month = monthOf(tx->date);
    const std::vector<Payable>& payables = plan.payables(month);
    std::vector<bool>& taken = used[month];
    taken.resize(payables.size());
    bool matched = false;
    for (std::size_t i = 0; i < payables.size() && !matched; ++i) {
      const Payable& p = payables[i];
      if (taken[i] || p.paid || p.reminder || p.envelope) continue;
      if (std::abs(tx->amount - p.amount) > std::max(0.05, std::abs(p.amount) * 0.01)) continue;
      // Uses the charge date when the payable has one, else the due date; the gap is taken in
      // absolute days, so it holds on either side.
      if (std::abs(daysBetween(p.chargeDate.value_or(p.dueDate), tx->date)) > 5) continue;
      taken[i] = matched = true;
    }
    // Left over: money already promised that no bill accounts for.
    if (!matched) memo.unmatched->push_back(tx);
  }
  return *memo.unmatched;
}

// The plan's month balance without some of its transactions. Only totals are read from such a plan:
// card figures still come from the shared book (see MonthPlan's variant constructor).
double balanceWithout(MonthPlan& plan, const std::unordered_set<const json::object*>& leftOut,
                      const std::string& month) {
  // With nothing left out, the plan's own summary answers, which avoids building a variant plan
  // and index.
  if (leftOut.empty()) return plan.summary(month).balance;
  // A throwaway variant over an index of the same transactions minus the left-out records; it
  // lives only for this call, so only the returned number may escape.
  MonthPlan without(plan, std::make_unique<TransactionIndex>(plan.transactions(),
                                                             std::unordered_set<const json::object*>{}, leftOut));
  return without.summary(month).balance;
}

// Segment builders: "t" holds text and "m" a rounded amount, which segmentsText formats and a face
// may mask.
json::object text(std::string s) { return json::object{{"t", std::move(s)}}; }
json::object money(double m) { return json::object{{"m", roundCents(m)}}; }

}  // namespace

double cushionOf(const json::value& document) {
  const json::value& v = setting(document, "spendCushion");
  double c = v.is_number() ? v.to_number<double>() : 0;
  // NaN, infinities, zero and negatives all collapse to 0, so the cushion never raises the
  // allowance.
  return std::isfinite(c) && c > 0 ? c : 0;
}

// 8.70 of 10.00 may divide to a value a hair under 0.87; adding kLift lets it reach 0.87 without
// moving any real ratio across a threshold.
bool reaches(double ratio, double threshold) { return ratio + kLift >= threshold; }
// The lift is scaled to 1e-6 on the cent scale. 0.29 * 100 evaluates to 28.999999999999996 in
// doubles, which would floor to 28 without it.
double floorCents(double x) { return std::floor(x * 100 + kLift * 1000) / 100; }

std::vector<std::string> unmatchedScheduled(MonthPlan& plan) {
  std::vector<std::string> out;
  for (const TxFacts* tx : unmatchedFacts(plan)) out.emplace_back(tx->id);
  return out;
}

// Records are matched by address against the original document's transaction objects, then the
// same index in the copy is changed, so this relies on the copy keeping the array order. The copy
// comes back unchanged when nothing is unmatched or the document is not an object.
json::value withScheduledCounted(MonthPlan& plan) {
  std::unordered_set<const json::object*> counted;
  for (const TxFacts* tx : unmatchedFacts(plan)) counted.insert(tx->record);
  json::value copy = plan.document();
  if (counted.empty() || !copy.is_object()) return copy;
  json::array& list = copy.get_object()["transactions"].get_array();
  const json::array& original = json::getArray(plan.document(), "transactions");
  for (std::size_t i = 0; i < original.size(); ++i)
    if (original[i].is_object() && counted.count(&original[i].get_object())) list[i].get_object()["pending"] = false;
  return copy;
}

// Built once per plan; later calls return the same variant, so references handed out stay valid as
// long as the plan's memo does.
MonthPlan& countedPlan(MonthPlan& plan) {
  AllowanceMemo& memo = plan.memo<AllowanceMemo>();
  if (!memo.countedDone) {
    std::unordered_set<const json::object*> counted;
    for (const TxFacts* tx : unmatchedFacts(plan)) counted.insert(tx->record);
    if (!counted.empty())
      memo.counted = std::make_unique<MonthPlan>(
          plan,
          std::make_unique<TransactionIndex>(plan.transactions(), counted, std::unordered_set<const json::object*>{}));
    memo.countedDone = true;
  }
  // Falls back to the plan itself, so callers never need to know whether a variant exists.
  return memo.counted ? *memo.counted : plan;
}

// An absent gap or lowDate is written as JSON null, which allowanceFromJson reads back as absent.
json::value toJson(const Allowance& a) {
  return json::object{{"ym", a.ym},
                      {"daily", a.daily},
                      {"left", a.left},
                      {"spentToday", a.spentToday},
                      {"days", a.days},
                      {"free", a.free},
                      {"cushion", a.cushion},
                      {"result", a.result},
                      {"upcoming", a.upcoming},
                      {"lastDay", a.lastDay},
                      {"byCash", a.byCash},
                      {"gap", a.gap ? toJson(*a.gap) : json::value(nullptr)},
                      {"lowDate", a.lowDate ? json::value(*a.lowDate) : json::value(nullptr)},
                      {"day", a.day}};
}

// Each field takes whatever the json getters give for a missing or mistyped key. days is truncated
// to an int, gap is read only when it is an object, and names that are not strings are dropped.
Allowance allowanceFromJson(const json::value& v) {
  Allowance a;
  a.ym = json::getText(v, "ym");
  a.daily = json::getNumber(v, "daily");
  a.left = json::getNumber(v, "left");
  a.spentToday = json::getNumber(v, "spentToday");
  a.days = static_cast<int>(json::getNumber(v, "days"));
  a.free = json::getNumber(v, "free");
  a.cushion = json::getNumber(v, "cushion");
  a.result = json::getNumber(v, "result");
  a.upcoming = json::getNumber(v, "upcoming");
  a.lastDay = json::getText(v, "lastDay");
  a.byCash = json::getBool(v, "byCash");
  a.day = json::getText(v, "day");
  if (json::hasText(v, "lowDate")) a.lowDate = std::string(json::getText(v, "lowDate"));
  const json::value* gap = v.is_object() ? v.get_object().if_contains("gap") : nullptr;
  if (gap && gap->is_object()) {
    Shortfall s;
    s.date = json::getText(*gap, "date");
    s.until = json::getText(*gap, "until");
    s.missing = json::getNumber(*gap, "missing");
    if (const json::value* names = gap->get_object().if_contains("names"); names && names->is_array())
      for (const json::value& n : names->get_array())
        if (n.is_string()) s.names.emplace_back(n.get_string());
    if (json::hasText(*gap, "arrives")) s.arrives = std::string(json::getText(*gap, "arrives"));
    a.gap = s;
  }
  return a;
}

namespace {
std::optional<Allowance> computeAllowance(MonthPlan& original, const std::string& day);
}  // namespace

// The day is validated before the memo lookup, so a malformed day throws every time and never gets
// an entry.
std::optional<Allowance> dailyAllowance(MonthPlan& original, const std::optional<std::string>& dayArg) {
  std::string day = dayArg.value_or(original.today());
  requireDate(day);
  auto& byDay = original.memo<AllowanceMemo>().byDay;
  auto it = byDay.find(day);
  // The computed answer is stored for the day, including an answer of nothing.
  if (it == byDay.end()) it = byDay.emplace(day, computeAllowance(original, day)).first;
  return it->second;
}

namespace {
// Month totals come from the counted plan, where unmatched scheduled expenses are already spent;
// cash figures and account balances are read from the original. The result is the gap if there is
// one, else the cash view when it is stricter, else the month balance; then come the cushion, the
// daily share and what is left today.
std::optional<Allowance> computeAllowance(MonthPlan& original, const std::string& day) {
  const std::string& today = original.today();
  std::string month = monthOf(day);
  MonthPlan& plan = countedPlan(original);
  const json::value& document = plan.document();

  // Today's spending; a later installment of a statement purchase was planned, not decided today.
  std::unordered_set<const json::object*> spentToday, onAccounts;
  // Whether an account's balance is known, asked once per account.
  std::map<const json::object*, bool> knownBalance;
  // Memoized per account: accountBalance can scan every transaction of the account, and several of
  // today's transactions may share one.
  auto hasBalance = [&](const json::object* account) {
    auto [it, fresh] = knownBalance.try_emplace(account, false);
    if (fresh) it->second = accountBalance(original, json::value(*account)).has_value();
    return it->second;
  };
  // Only a past or current day has spending recorded; for a future day spentToday stays empty.
  if (day <= today) {
    for (const TxFacts* tx : plan.transactions().inMonth(month)) {
      if (tx->date != day || tx->has(TxFlag::transfer)) continue;
      if (!countsAsExpense(*tx, plan.liveLinks(), today)) continue;
      // Read loosely, as statements write them ("LOJA 02/10"): a bare tag at the end is an installment.
      std::optional<InstallmentTag> tag = parseInstallmentTag(tx->description);
      // Example: "LOJA 02/10" has current 2 and is skipped as planned earlier; "LOJA 01/10" is the
      // first installment and counts as today's spending.
      if (tag && tag->current > 1) continue;
      spentToday.insert(tx->record);
      const json::object* account = plan.book().institution(tx->institutionId);
      // Only this subset is added back to the cash view below.
      if (account && hasBalance(account)) onAccounts.insert(tx->record);
    }
  }
  // The month as it stood before today's spending.
  if (plan.summary(month).income <= 0) return std::nullopt;  // no allowance without a registered income
  // with.balance already includes today's spending; baseBalance does not.
  const MonthSummary& with = plan.summary(month);
  double baseBalance = balanceWithout(plan, spentToday, month);

  Allowance a;
  a.ym = month;
  a.day = day;
  // Example: a balance of 1 500.00 without today's spending and 1 380.00 with it gives spentToday
  // 120.00; it is clamped so it never goes negative.
  a.spentToday = roundCents(std::max(0.0, baseBalance - with.balance));
  // Today counts as a day: day 21 of a 30-day month gives 30 − 21 + 1 = 10 days. This relies on
  // day being a validated YYYY-MM-DD text.
  a.days = daysInMonth(month) - std::stoi(day.substr(8, 2)) + 1;
  a.cushion = cushionOf(document);
  a.lastDay = dateInMonth(month, static_cast<double>(daysInMonth(month)));

  std::optional<double> cashResult;
  std::optional<LowestPoint> low;
  double lowValue = 0, end = 0;
  std::optional<Shortfall> gap;
  bool hasShortfall = false;
  // Only today or a later day of the current month gets the cash view; past days and other months
  // keep the month balance.
  if (day >= today && month == monthOf(today)) {
    // The cash view reads the plan as it stands: a scheduled debit counted as spent in the month's
    // figures is still money that leaves the account on its day.
    if (std::optional<CashForecast> forecast = cashForecast(original, month)) {
      // Today's spending on accounts with a known balance, as a positive amount. It is added to
      // the end and to the lowest point so that the cash view, like baseBalance, stands before
      // today's spending.
      double back = balanceWithout(plan, onAccounts, month) - with.balance;
      end = forecast->end + back;
      low = lowestPoint(original, month);
      lowValue = (low ? low->value : end) + back;
      std::optional<Shortfall> s = shortfall(original, month);
      hasShortfall = s.has_value();
      // A gap is kept only when what is missing exceeds the negative month end by more than half a
      // cent. Example: missing 300.00 with an end of −200.00 leaves 100.00, a gap; missing 200.00
      // with an end of −200.00 leaves 0, so the negative end alone tells it.
      if (s && s->missing - std::max(0.0, -end) > 0.005) gap = s;
      // The lower of the month's end and its lowest point, both taken before today's spending.
      cashResult = std::min(end, lowValue);
    }
  }
  // The cash view wins only when it is stricter than the month balance or a shortfall exists;
  // without a forecast it never applies.
  a.byCash = cashResult && (hasShortfall || *cashResult < baseBalance);
  if (gap) {
    // A gap overrides both views: the missing amount as a negative result, which makes the state
    // red.
    a.result = -gap->missing;
    a.gap = gap;
  } else {
    a.result = a.byCash ? *cashResult : baseBalance;
    // A low date is named only when the lowest point lies at least half a cent below the month's
    // end, that is, when the dip rather than the end set the result.
    if (a.byCash && low && lowValue < end - 0.005) a.lowDate = low->date;
  }
  a.result = roundCents(a.result);
  a.free = roundCents(a.result - a.cushion);
  // Example: a result of 1 000.00 with a 200.00 cushion leaves free 800.00, which over 10 days is
  // 80.00 a day. Free at or below 0 gives 0, never a negative daily value.
  a.daily = a.free > 0 ? floorCents(a.free / a.days) : 0;
  // Negative when today's spending passed the daily share: 80.00 daily with 120.00 spent leaves
  // −40.00, which allowanceState reads as "over".
  a.left = roundCents(a.daily - a.spentToday);
  if (a.byCash) {
    // In the cash view this is the forecast's scheduled total for the month; otherwise it is only
    // this month's unmatched scheduled expenses, taken from the original plan's list.
    a.upcoming = scheduledTotal(original, month);
  } else {
    double sum = 0;
    for (const TxFacts* tx : unmatchedFacts(original))
      if (tx->month() == month) sum += tx->amount;
    a.upcoming = roundCents(sum);
  }
  return a;
}
}  // namespace

// Checked in this order, so a negative result is "red" even though free is then also below 0, and
// "over" is reached only with free above 0.
std::string allowanceState(const Allowance& a) {
  if (a.result < 0) return "red";
  if (a.free <= 0) return "below";
  if (a.left < 0) return "over";
  return "ok";
}

// Segments that are not objects are skipped, and an "m" that is not a number prints as 0; any
// other object contributes its "t" text.
std::string segmentsText(const Segments& s) {
  std::string out;
  for (const json::value& part : s) {
    if (!part.is_object()) continue;
    if (const json::value* m = part.get_object().if_contains("m"))
      out += formatMoney(m->is_number() ? m->to_number<double>() : 0);
    else out += json::getText(part, "t");
  }
  return out;
}

json::value toJson(const AllowanceMessage& m) {
  return json::object{
      {"title", segmentsText(m.title)}, {"body", segmentsText(m.body)}, {"titleParts", m.title}, {"bodyParts", m.body}};
}

// One name reads as itself, two as "A e B", and more as the first plus "e mais N contas" with N
// the rest; four names give "e mais 3 contas". The opening names a span when until is after date,
// else a single day, and a date on or before today reads as today.
Segments shortfallText(const Shortfall& s, std::string_view today) {
  std::string suffix = s.arrives ? ": o dinheiro que falta receber só entra em " + formatDayMonth(*s.arrives) : "";
  if (s.names.empty())
    return Segments{text("Suas contas estão "), money(s.missing), text(" no negativo" + suffix + ".")};
  std::string names = s.names.size() <= 2 ? (s.names.size() == 1 ? s.names[0] : s.names[0] + " e " + s.names[1])
                                          : s.names[0] + " e mais " + std::to_string(s.names.size() - 1) + " contas";
  std::string opening;
  if (s.until > s.date)
    opening = (s.date <= today ? std::string("De hoje") : "De " + formatDayMonth(s.date)) + " até " +
              formatDayMonth(s.until) + " faltam ";
  else opening = (s.date <= today ? std::string("Hoje") : "Em " + formatDayMonth(s.date)) + " faltam ";
  return Segments{text(opening), money(s.missing), text(" para pagar " + names + suffix + ".")};
}

// The state picks the branch; inside it the wording depends first on a gap, then on the cash view,
// then on the month balance. Every short form leaves out amounts and dates and asks for a tap.
AllowanceMessage allowanceMessage(const Allowance& a, bool shortForm) {
  const std::string tap = "Toque para ver o valor do dia.";
  const std::string hold = " Segure o que não estava planejado.";
  std::string state = allowanceState(a);
  AllowanceMessage m;
  if (state == "red") {
    m.title = {text("Hoje não sobra para gastos extras")};
    if (a.gap) {
      if (shortForm)
        m.body = {text(a.gap->names.empty() ? "Suas contas estão no negativo. Toque para ver."
                                            : "Falta dinheiro para uma conta antes de a renda cair. Toque para ver.")};
      else {
        // The allowance's own day is passed as today, so "Hoje" here means the day the allowance
        // was computed for.
        m.body = shortfallText(*a.gap, a.day);
        m.body.push_back(text(hold));
      }
    } else if (a.byCash) {
      if (shortForm) m.body = {text("Pelo saldo das contas, o mês fecha no negativo. Toque para ver.")};
      else
        m.body = {text("Pelo saldo das contas, faltam "), money(-a.result),
                  text(" para pagar o que vence até " + formatDayMonth(a.lastDay) + "." + hold)};
    } else if (shortForm) {
      m.body = {text("O mês fecha no vermelho. Toque para ver.")};
    } else {
      m.body = {text("O mês fecha no vermelho em "), money(-a.result), text("." + hold)};
    }
  } else if (state == "below") {
    m.title = {text("Hoje não sobra para gastos extras")};
    std::string opening;
    // A lowDate on or before the allowance's day reads as today; without a low date the opening
    // stays empty and is not used.
    if (a.lowDate) opening = a.lowDate <= a.day ? std::string("Hoje") : "Em " + formatDayMonth(*a.lowDate);
    if (shortForm) {
      m.body = {text("Toque para ver o resultado previsto do mês.")};
    } else if (a.cushion > 0) {
      if (a.lowDate)
        m.body = {text(opening + ", antes de a renda entrar, o saldo previsto ("), money(a.result),
                  text(") fica abaixo da folga de "), money(a.cushion), text(" que você quer guardar.")};
      else
        m.body = {text(std::string(a.byCash ? "O previsto no fim do mês" : "O resultado previsto") + " ("),
                  money(a.result), text(") está abaixo da folga de "), money(a.cushion),
                  text(" que você quer guardar.")};
    } else if (a.lowDate) {
      // With no cushion and a state that is not red, "below" means the result is exactly 0, hence
      // the wording "zerado".
      m.body = {text(opening + ", antes de a renda entrar, o saldo das contas fica zerado.")};
    } else {
      m.body = {text(a.byCash ? "O previsto no fim do mês está zerado." : "O resultado previsto do mês está zerado.")};
    }
  } else if (state == "over") {
    m.title = {text("Você passou do valor de hoje")};
    // In the full form, −left is the amount spent above the daily share.
    if (shortForm) m.body = {text(tap)};
    else
      m.body = {text("Hoje já foram "),
                money(a.spentToday),
                text(", "),
                money(-a.left),
                text(" acima de "),
                money(a.daily),
                text(". Os próximos dias ficam com menos.")};
  } else if (a.spentToday > 0) {
    // The "ok" state excludes a negative left, so left at or below 0 here means the share is
    // exactly used up.
    if (shortForm) m.title = {text("Quanto ainda dá para gastar hoje")};
    else if (a.left <= 0) m.title = {text("Você já usou o valor de hoje")};
    else m.title = {text("Hoje ainda dá para gastar "), money(a.left)};
    if (shortForm) m.body = {text(tap)};
    else m.body = {text("Já foram "), money(a.spentToday), text(" de "), money(a.daily), text(" hoje.")};
  } else {
    // Nothing has been spent yet today, so the whole daily share is offered.
    if (shortForm) m.title = {text("Quanto dá para gastar hoje")};
    else m.title = {text("Hoje dá para gastar "), money(a.daily)};
    if (shortForm) m.body = {text(tap)};
    else
      m.body = {money(a.daily),
                text(" por dia até " + formatDayMonth(a.lastDay) + ", já contando contas e parcelas do mês.")};
  }
  return m;
}

json::value toJson(const CategoryLimit& c) {
  return json::object{
      {"category", c.category}, {"limit", c.limit}, {"spent", c.spent}, {"ratio", c.ratio}, {"level", c.level}};
}

// Spending per category combines payables that are paid or already due by today with transactions
// that count as expenses. Only limits above 0 whose category still exists are listed. A malformed
// month throws before anything is read.
std::vector<CategoryLimit> categoryLimitStatus(MonthPlan& plan, std::string_view monthArg) {
  std::string month(monthArg);
  requireMonth(month);
  const json::value& document = plan.document();
  const std::string& today = plan.today();
  std::map<std::string, double> spent;
  for (const Payable& p : plan.payables(month))
    if (!p.reminder && !p.envelope && (p.paid || p.dueDate <= today)) spent[p.categoryId] += p.amount;
  for (const TxFacts* tx : plan.transactions().inMonth(month))
    if (!tx->has(TxFlag::transfer) && countsAsExpense(*tx, plan.liveLinks(), today))
      spent[std::string(tx->categoryId)] += tx->amount;
  const json::array& categories = json::getArray(document, "categories");
  std::vector<CategoryLimit> out;
  const json::value& limits = setting(document, "categoryLimits");
  // Without a categoryLimits object there are no limited categories, even though spending was
  // already summed.
  if (!limits.is_object()) return out;
  for (const auto& [id, value] : limits.get_object()) {
    double limit = value.is_number() ? value.to_number<double>() : 0;
    if (!std::isfinite(limit) || limit <= 0) continue;
    if (!findCategory(categories, id)) continue;  // a deleted category's limit is gone with it
    CategoryLimit c;
    c.category = id;
    c.limit = limit;
    c.spent = roundCents(spent[c.category]);
    // Example: 85.00 spent against a 100.00 limit gives 0.85, which is "near"; 100.00 spent gives
    // 1, which is "over".
    c.ratio = c.spent / limit;
    c.level = reaches(c.ratio, 1) ? "over" : reaches(c.ratio, 0.8) ? "near" : "ok";
    out.push_back(std::move(c));
  }
  // The sort is stable, so limits with equal ratios keep their settings order.
  std::stable_sort(out.begin(), out.end(),
                   [](const CategoryLimit& x, const CategoryLimit& y) { return x.ratio > y.ratio; });
  return out;
}

}  // namespace lorva
