// The investments page's operations: its view model, the simulator, saving an investment, and recording
// or deleting a contribution (each with undo). Bad input is refused with a message and changes nothing.
#include <algorithm>
#include <cmath>

#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/undo_tokens.h"
#include "engine/api/views/texts.h"
#include "engine/api/views/view_cache.h"
#include "engine/api/views/wealth_views.h"
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/find_record.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

constexpr double kLargestAmount = 1e12;  // a trillion reais: anything above is a typing slip

// The stored investment and its place in the list; throws when there is none.
std::pair<const json::object*, size_t> storedInvestment(Engine& e, const std::string& id) {
  // Scans the list in order, skips entries that are not objects, and returns the first whose id
  // matches. The index is kept so that undo can put the record back in the same place.
  const json::array& list = json::getArray(e.store().data(), "investments");
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].is_object() && json::getText(list[i], "id") == id) return {&list[i].get_object(), i};
  throw UserError("Investimento não encontrado.", "investment");
}

// An absent or null field gives def. Any other value must be a finite number no larger than
// kLargestAmount in magnitude, and not negative unless negativeAllowed is set. Otherwise the
// message is thrown against the field named key. For example, a missing annualRate gives 12.
double amountField(const json::object& o, std::string_view key, double def, bool negativeAllowed, const char* message) {
  const json::value* v = json::field(o, key);
  if (!v || v->is_null()) return def;
  if (!json::isNumber(*v) || !std::isfinite(json::toNumber(*v)) || std::abs(json::toNumber(*v)) > kLargestAmount ||
      (!negativeAllowed && json::toNumber(*v) < 0))
    throw UserError(message, std::string(key));
  return json::toNumber(*v);
}

// A toast carries the plain text, its segment parts for rich display, and a tone such as "success"
// or "info".
json::value toastOf(std::string text, json::array parts, std::string_view tone) {
  return json::object{{"text", std::move(text)}, {"parts", std::move(parts)}, {"tone", tone}};
}

// Replaces the investment as one change, keeping what undo needs; returns the token.
std::string replaceInvestment(Engine& e, const json::object& before, size_t index, json::object after) {
  std::string id(json::getText(before, "id"));
  // Every entry whose id matches is overwritten with after. The callback returns true so that the
  // change is kept.
  e.store().change({"investments"}, false, [&](json::object& doc) {
    for (json::value& v : doc["investments"].get_array())
      if (json::getText(v, "id") == id) v = after;
    return true;
  });
  // The undo entry stores the list name, the id, the original index and the whole previous record.
  // Its other fields are left empty or zero.
  return e.component<UndoTokens>().add(UndoEntry{{{"investments", id, index, json::value(before)}}, {}, {}, 0, {}});
}

json::value saveInvestment(Engine& e, const json::object& a) {
  const json::object& form = argObject(a, "investment");
  // The name is trimmed first, so a name of only spaces is refused.
  std::string name = trimText(json::getText(form, "name"));
  if (name.empty()) throw UserError("Informe o nome do investimento", "name");
  std::string kind(json::getText(form, "kind"));
  // A missing kind defaults to "renda-fixa". Any kind, given or defaulted, must match a "key" in
  // views::investmentKinds().
  if (kind.empty()) kind = "renda-fixa";
  bool known = std::any_of(views::investmentKinds().begin(), views::investmentKinds().end(),
                           [&](const json::value& k) { return json::getText(k, "key") == kind; });
  if (!known) throw UserError("Tipo de investimento desconhecido.", "kind");
  double balance = amountField(form, "balance", 0, false, "Informe um saldo de zero ou mais.");
  double rate = amountField(form, "annualRate", 12, true, "Informe a rentabilidade em % ao ano.");
  // A negative return is allowed but must stay above −100. So −100 is refused and −99.9 is
  // accepted.
  if (rate <= -100) throw UserError("A rentabilidade esperada precisa ser maior que −100% ao ano.", "annualRate");
  double monthly = amountField(form, "monthlyContribution", 0, false, "Informe um aporte de zero ou mais.");
  std::string colour(json::getText(form, "color"));
  // The colour must be '#' followed by exactly six hex digits. "#7fa58a" passes, while "#fff"
  // fails on its length.
  if (colour.empty()) colour = "#7fa58a";
  bool hex = colour.size() == 7 && colour[0] == '#' && std::all_of(colour.begin() + 1, colour.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c));
             });
  if (!hex) throw UserError("Escolha uma cor válida.", "color");
  std::string institution(json::getText(form, "institutionId"));
  // An institution is optional, but one that is given must exist in the "institutions" list.
  if (!institution.empty() && !findRecord(e.store().data(), "institutions", institution))
    throw UserError("Instituição não encontrada.", "institutionId");

  std::string id(json::getText(form, "id"));
  json::object record;
  bool existing = !id.empty();
  // When an id is given, the stored record is copied, and storedInvestment throws if it does not
  // exist. A new record gets a fresh id and an empty contributions list.
  if (existing) record = *storedInvestment(e, id).first;  // keeps the stored contributions and links
  else record = json::object{{"id", newId()}, {"contributions", json::array()}};
  record["name"] = name;
  record["kind"] = kind;
  record["color"] = colour;
  // An emptied institution removes the field instead of storing an empty id.
  if (institution.empty()) json::removeMember(record, "institutionId");
  else record["institutionId"] = institution;
  // Balance and monthly contribution are rounded to cents, while the rate is stored exactly as
  // given.
  record["balance"] = roundCents(balance);
  record["annualRate"] = rate;
  record["monthlyContribution"] = roundCents(monthly);
  e.store().upsert("investments", record, false);
  std::string text = existing ? "Investimento atualizado." : "Investimento \"" + name + "\" cadastrado.";
  return json::object{{"id", record["id"]},
                      {"toast", toastOf(text, json::array{json::object{{"t", text}}}, "success")}};
}

json::value addContribution(Engine& e, const json::object& a) {
  auto [stored, index] = storedInvestment(e, argText(a, "investment"));
  const json::value* given = json::field(a, "amount");
  // The amount is required and must be a finite number above zero. The upper limit is checked
  // after rounding to cents.
  if (!given || !json::isNumber(*given) || !std::isfinite(json::toNumber(*given)) || json::toNumber(*given) <= 0)
    throw UserError("Informe o valor do aporte", "amount");
  double amount = roundCents(json::toNumber(*given));
  if (amount > kLargestAmount) throw UserError("Informe o valor do aporte", "amount");
  // "date" is optional. When it is present it must pass argDate; otherwise the contribution is
  // dated today.
  std::string date = optText(a, "date") ? argDate(a, "date") : e.clock().todayIso();
  json::object before = *stored, after = *stored;
  // The balance grows by the rounded amount. For example, 100.10 plus 50.25 gives 150.35.
  after["balance"] = roundCents(json::getNumber(after, "balance") + amount);
  json::value& list = after["contributions"];
  // A missing or non-array contributions field becomes an empty array before the new entry is
  // appended.
  if (!list.is_array()) list = json::array();
  list.get_array().push_back(json::object{{"id", newId()}, {"date", date}, {"amount", amount}});
  // The name is copied before after is moved into replaceInvestment, so the toast still has it.
  std::string name(json::getText(before, "name"));
  std::string token = replaceInvestment(e, before, index, std::move(after));
  views::Segments parts;
  parts.text("Aporte de ").money(amount).text(" em " + name + " registrado.");
  return json::object{
      {"toast", toastOf("Aporte de " + formatMoney(amount) + " em " + name + " registrado.", parts.take(), "success")},
      {"undo", token}};
}

json::value removeContribution(Engine& e, const json::object& a) {
  auto [stored, index] = storedInvestment(e, argText(a, "investment"));
  std::string contributionId = argText(a, "contribution");
  // "lowerBalance" defaults to true, so deleting a contribution also takes its amount off the
  // balance unless the caller says otherwise.
  bool lower = optBool(a, "lowerBalance", true);
  const json::array& list = json::getArray(*stored, "contributions");
  auto at = std::find_if(list.begin(), list.end(),
                         [&](const json::value& c) { return json::getText(c, "id") == contributionId; });
  if (at == list.end()) throw UserError("Aporte não encontrado.", "contribution");
  double amount = roundCents(json::getNumber(*at, "amount"));
  json::object before = *stored, after = *stored;
  json::array& contributions = after["contributions"].get_array();
  // at points into the stored list, not into the copy. Its offset is therefore used to erase the
  // same position in after's contributions.
  contributions.erase(contributions.begin() + (at - list.begin()));
  // The balance never drops below zero. For example, a balance of 30 less a contribution of 50
  // gives 0.
  if (lower) after["balance"] = std::max(0.0, roundCents(json::getNumber(after, "balance") - amount));
  std::string token = replaceInvestment(e, before, index, std::move(after));
  std::string tail = std::string(" excluído") + (lower ? " e tirado do saldo" : "") + ".";
  views::Segments parts;
  parts.text("Aporte de ").money(amount).text(tail);
  return json::object{{"toast", toastOf("Aporte de " + formatMoney(amount) + tail, parts.take(), "info")},
                      {"undo", token}};
}

CompoundInput simulatorInput(const json::object& a) {
  CompoundInput in;
  in.initial = argNumber(a, "initial");
  in.monthly = argNumber(a, "monthly");
  in.annualRate = argNumber(a, "annualRate");
  in.years = argNumber(a, "years");
  in.inflation = optNumber(a, "inflation").value_or(0);
  in.growth = optNumber(a, "growth").value_or(0);
  // Initial and monthly amounts must lie in 0..kLargestAmount. The three rates may be at most 1000
  // (% a year), and growth may not fall below −100.
  for (auto [value, field] : {std::pair{in.initial, "initial"}, {in.monthly, "monthly"}})
    if (value < 0 || value > kLargestAmount) throw UserError("Informe um valor de zero ou mais.", field);
  for (auto [value, field] :
       {std::pair{in.annualRate, "annualRate"}, {in.inflation, "inflation"}, {in.growth, "growth"}})
    if (value > 1000) throw UserError("Informe uma taxa de até 1.000% ao ano.", field);
  if (in.growth < -100) throw UserError("O aporte não pode diminuir mais que 100% ao ano.", "growth");
  return in;
}

}  // namespace

void registerInvestmentOps(Registry& r) {
  r.add("view.investments", {}, [](Engine& e, const json::object&) -> json::value {
    // The view is cached under "investments". The lambda builds it only when cachedView runs it.
    return views::cachedView(e, "investments", [&] { return views::investmentsView(e.store().data()); });
  });
  r.add("simulateCompound", {"initial", "monthly", "annualRate", "years", "inflation", "growth", "target"},
        [](Engine&, const json::object& a) -> json::value {
          CompoundInput in = simulatorInput(a);
          // The target defaults to 1,000,000 and must lie in 0..kLargestAmount.
          double target = optNumber(a, "target").value_or(1000000);
          if (target < 0 || target > kLargestAmount) throw UserError("Informe um valor de zero ou mais.", "target");
          return views::simulatorView(in, target);
        });
  r.add("saveInvestment", {"investment"}, saveInvestment);
  r.add("addContribution", {"investment", "amount", "date"}, addContribution);
  r.add("removeContribution", {"investment", "contribution", "lowerBalance"}, removeContribution);
}

}  // namespace lorva::api
