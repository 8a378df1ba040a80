// The income page's actions: the view, the form's live figures and its save, the month dialog, marking
// received, ending an income, and removal — an income with received months is ended instead, so the
// months it paid stay in the reports. Each write is one store change; the ones the page offers to undo
// answer with a token.
#include <algorithm>
#include <cmath>

#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/page_actions.h"
#include "engine/api/views/plan_views.h"
#include "engine/api/views/view_cache.h"
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/incomes.h"
#include "engine/plan/thirteenth.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// A field name paired with the message shown beside that field in the form.
struct FieldError {
  std::string field, message;
};

// This returns NaN for an absent or non-numeric member. Callers rely on NaN failing comparisons
// and failing isfinite.
double numberOf(const json::object& o, std::string_view key) {
  const json::value* v = json::field(o, key);
  if (!v || !json::isNumber(*v)) return std::nan("");
  return json::toNumber(*v);
}

// The institution ids are scanned linearly, and the search stops at the first match.
bool institutionExists(const json::value& doc, std::string_view id) {
  for (const json::value& i : json::getArray(doc, "institutions"))
    if (json::getText(i, "id") == id) return true;
  return false;
}

// The name is trimmed and passed through foldText before comparing, so a padded or differently
// written "INSS" still matches.
bool isInss(std::string_view name) { return foldText(trimText(name)) == "inss"; }

// The deductions as stored: empty ones dropped, nameless ones named "Desconto", percentages to two
// decimals and amounts to the cent. A percentage outside 0–100 or a negative amount is an error.
std::optional<json::array> cleanDeductions(const json::object& draft, std::vector<FieldError>& errors) {
  json::array out;
  for (const json::value& d : json::getArray(draft, "deductions")) {
    // Entries that are not objects are skipped without an error.
    if (!d.is_object()) continue;
    std::string name = trimText(json::getText(d, "name"));
    double value = numberOf(d.get_object(), "value");
    // A non-finite value counts as zero, so a named deduction with no value is kept at 0.
    if (!std::isfinite(value)) value = 0;
    // A row that is wholly blank (no name, zero value) is dropped, not saved.
    if (name.empty() && value == 0) continue;
    bool percent = json::getText(d, "mode") == "percent";
    // The first out-of-range deduction ends the scan. Only one deductions error is added, and
    // nullopt tells the caller no list was built.
    if (value < 0 || (percent && value > 100)) {
      errors.push_back(
          {"deductions", percent ? "O desconto em % deve ficar entre 0 e 100." : "O desconto não pode ser negativo."});
      return std::nullopt;
    }
    std::string id(json::getText(d, "id"));
    out.push_back(json::object{{"id", id.empty() ? newId() : id},
                               {"name", name.empty() ? "Desconto" : name},
                               {"mode", percent ? "percent" : "fixed"},
                               {"value", percent ? mathRound(value * 100) / 100 : roundCents(value)}});
  }
  return out;
}

// The record a form draft becomes, over the stored one (whose received months and net overrides it
// keeps), or the errors that keep it from being saved, each on its field, in the form's order.
json::object cleanIncome(const json::value& doc, const json::object& draft, const json::object* stored,
                         std::vector<FieldError>& errors) {
  // Edits start from the stored copy, so fields this function never touches survive. When there
  // are errors, the partly built r is returned and the caller ignores it.
  json::object r = stored ? *stored : json::object{};
  std::string name = trimText(json::getText(draft, "name"));
  if (name.empty()) errors.push_back({"name", "Informe o nome da renda"});
  double gross = numberOf(draft, "gross");
  // The negated test catches NaN. The isfinite check catches +infinity, which passes gross > 0, so
  // infinity is reported as a missing value rather than as too large.
  if (!(gross > 0) || !std::isfinite(gross)) errors.push_back({"gross", "Informe o valor bruto"});
  else if (gross > 1e11) errors.push_back({"gross", "Valor bruto grande demais"});
  std::string institutionId(json::getText(draft, "institutionId"));
  if (!institutionId.empty() && !institutionExists(doc, institutionId))
    errors.push_back({"institutionId", "Conta não encontrada. Escolha outra."});
  bool business = json::getText(draft, "payRule") == "business";
  double day = numberOf(draft, "day");
  // Only a lower bound is checked here. A day above the maximum is capped further down instead of
  // rejected.
  if (!std::isfinite(day) || mathRound(day) < 1) errors.push_back({"day", "Informe o dia"});
  std::string start(json::getText(draft, "start")), end(json::getText(draft, "end"));
  if (!isMonthText(start)) errors.push_back({"start", "Informe o mês de início"});
  if (!end.empty() && !isMonthText(end)) errors.push_back({"end", "Mês de fim inválido"});
  else if (!end.empty() && isMonthText(start) && end < start)
    errors.push_back({"end", "O fim não pode ser antes do início"});
  std::string employment(json::getText(draft, "employment"));
  // An empty employment is allowed. Otherwise it must equal the "value" of one of the entries in
  // employmentTypes().
  bool known = employment.empty();
  for (const json::value& t : employmentTypes()) known = known || json::getText(t, "value") == employment;
  if (!known) errors.push_back({"employment", "Tipo de vínculo desconhecido."});
  std::string hiredAt(json::getText(draft, "hiredAt"));
  if (!hiredAt.empty() && !isDateText(hiredAt)) errors.push_back({"hiredAt", "Data inválida."});
  // Deductions are checked even after earlier errors, so their error joins the list in the form's
  // order.
  std::optional<json::array> deductions = cleanDeductions(draft, errors);
  if (!errors.empty()) return r;

  r["name"] = name;
  r["gross"] = roundCents(gross);
  r["institutionId"] = institutionId;
  r["payRule"] = business ? "business" : "fixed";
  // The day is capped by rule: 28 becomes 23 under "business", and 35 becomes 31 under "fixed".
  r["day"] = std::min(mathRound(day), business ? 23.0 : 31.0);
  // When the draft omits countSaturday it defaults to true. The member exists only for the
  // business rule.
  if (business) r["countSaturday"] = json::getBool(draft, "countSaturday", true);
  else json::removeMember(r, "countSaturday");
  r["deductions"] = std::move(*deductions);
  r["start"] = start;
  if (end.empty()) json::removeMember(r, "end");
  else r["end"] = end;
  if (employment.empty()) json::removeMember(r, "employment");
  else r["employment"] = employment;
  if (hiredAt.empty()) json::removeMember(r, "hiredAt");
  else r["hiredAt"] = hiredAt;
  const json::array& months = json::getArray(draft, "thirteenthMonths");
  // Custom months are kept only when hasThirteenth holds for the cleaned record, the employment is
  // not "clt", and exactly two numbers are sent. Each is clamped to 1–12 and the pair is ordered,
  // so [12, 6] becomes [6, 12] and [0, 13] becomes [1, 12].
  bool ownMonths = hasThirteenth(r) && employment != "clt" && months.size() == 2 && json::isNumber(months[0]) &&
                   json::isNumber(months[1]);
  if (ownMonths) {
    int a = static_cast<int>(std::clamp(mathRound(json::toNumber(months[0])), 1.0, 12.0));
    int b = static_cast<int>(std::clamp(mathRound(json::toNumber(months[1])), 1.0, 12.0));
    r["thirteenthMonths"] = json::array{std::min(a, b), std::max(a, b)};
  } else {
    json::removeMember(r, "thirteenthMonths");
  }
  // Overrides come from the draft only when the record has none, so a form never replaces stored
  // overrides. received and netOverrides are created empty when missing and left as they are
  // otherwise.
  if (!r.contains("overrides")) r["overrides"] = json::getObject(draft, "overrides");
  for (const char* kept : {"received", "netOverrides"})
    if (!r.contains(kept)) r[kept] = json::object();
  // Only a new record gets a fresh id. An edit keeps the stored one.
  if (!stored) r["id"] = newId();
  return r;
}

json::value saveIncome(Engine& e, const json::object& a) {
  const json::object& draft = draftArg(a, "income");
  std::string id(json::getText(draft, "id"));
  const json::object* stored = nullptr;
  // The scan does not stop early, so if two incomes share an id the last one is used. A non-empty
  // id that matches nothing is refused.
  for (const json::value& v : json::getArray(e.store().data(), "incomes"))
    if (!id.empty() && v.is_object() && json::getText(v, "id") == id) stored = &v.get_object();
  if (!id.empty() && !stored) throw UserError("Esta renda não existe mais.", "income");
  std::vector<FieldError> errors;
  // stored points into the store's data and is read only here, before the upsert changes the
  // store.
  json::object record = cleanIncome(e.store().data(), draft, stored, errors);
  if (!errors.empty()) {
    json::array list;
    for (const FieldError& f : errors) list.push_back(json::object{{"field", f.field}, {"message", f.message}});
    return json::object{{"errors", std::move(list)}};
  }
  bool created = !stored;
  std::string name(json::getText(record, "name"));
  std::string savedId(json::getText(record, "id"));
  e.store().upsert("incomes", std::move(record), false);
  json::value answer = actionAnswer(e, created ? "Renda \"" + name + "\" cadastrada." : "Renda atualizada.", "success");
  answer.get_object()["id"] = savedId;
  return answer;
}

// The gross changed: an INSS deduction that held the table value of the old gross follows the new one.
json::value incomeWithGross(const json::object& draft, double gross) {
  // "before" is the table INSS for the old gross. A fixed INSS deduction within one cent of it is
  // treated as table-derived and moves to the new table value. If the old table value is 550.00, a
  // deduction of 550.01 follows the new gross and 560 stays as typed. The 1e-9 absorbs floating
  // error at exactly one cent. Nothing is stored; the adjusted draft is returned.
  double before = inssFor(json::getNumber(draft, "gross"));
  json::object out = draft;
  out["gross"] = gross;
  json::array deductions;
  for (const json::value& d : json::getArray(draft, "deductions")) {
    json::value next = d;
    if (d.is_object() && isInss(json::getText(d, "name")) && json::getText(d, "mode") != "percent" &&
        std::abs(json::getNumber(d, "value") - before) <= 0.01 + 1e-9)
      next.get_object()["value"] = inssFor(gross);
    deductions.push_back(std::move(next));
  }
  out["deductions"] = std::move(deductions);
  return out;
}

json::value saveIncomeMonth(Engine& e, const json::object& a) {
  std::string month = argMonth(a, "month");
  json::object r = storedRecord(e, "incomes", argText(a, "income"), "income");
  std::optional<double> value = optNumber(a, "value");
  if (value && (*value < 0 || *value > 1e11))
    throw UserError("Informe um valor entre zero e o máximo aceito.", "value");
  // If received is omitted it defaults to the month's current state, so only the value changes.
  bool wantReceived = optBool(a, "received", json::getObject(r, "received").contains(month));
  json::value before = r;
  // Both figures come from the record before any change: planned is the plannedNet for the month
  // and current is the netFor.
  double planned = plannedNet(before, month), current = netFor(before, month);
  std::vector<std::string> done;
  // This creates the sub-object when it is missing or not an object, so the writes below always
  // have an object to go into.
  auto member = [&](const char* key) -> json::object& {
    if (!r[key].is_object()) r[key] = json::object();
    return r[key].get_object();
  };
  // Suppose planned is 3000 and an override holds 3200. Sending 3000 (or no value) removes the
  // override. Sending 3200 changes nothing. Sending 3300 stores 3300 with netAuto false. The
  // half-cent margin keeps rounding noise from counting as a change.
  if (!value || std::abs(*value - planned) < 0.005) {
    bool had = json::getObject(r, "netOverrides").contains(month);
    json::removeMember(member("netOverrides"), month);
    if (json::getObject(r, "netAuto").contains(month)) json::removeMember(member("netAuto"), month);
    if (had) done.push_back("voltou ao valor previsto");
  } else if (std::abs(*value - current) >= 0.005) {
    member("netOverrides")[month] = roundCents(*value);
    member("netAuto")[month] = false;
    done.push_back("valor ajustado para " + formatMoney(*value));
  }
  bool received = json::getObject(r, "received").contains(month);
  if (wantReceived != received) {
    // Marking requires the month to fall between start and end. Unmarking is allowed in any month.
    if (wantReceived && !inMonthRange(month, json::getText(r, "start"), json::getText(r, "end")))
      throw UserError("Esta renda não está ativa em " + monthLabel(month) + ".", "received");
    if (wantReceived) member("received")[month] = e.clock().todayIso();
    else json::removeMember(member("received"), month);
    done.push_back(wantReceived ? "recebimento marcado" : "recebimento desmarcado");
  }
  // When nothing changed, nothing is written and no undo is offered.
  if (done.empty()) return json::object{{"changed", false}};
  std::string text = std::string(json::getText(r, "name")) + " em " + monthLabel(month) + ": ";
  // The parts are joined with " e ", for example "valor ajustado para … e recebimento marcado".
  for (size_t i = 0; i < done.size(); ++i) text += (i ? " e " : "") + done[i];
  UndoEntry undo;
  // r was changed only locally, so recordBefore still reads the stored version that undo must
  // restore.
  undo.records.push_back(recordBefore(e, "incomes", json::getText(r, "id")));
  e.store().upsert("incomes", std::move(r), false);
  json::value answer = actionAnswer(e, text + ".", "success", std::move(undo));
  answer.get_object()["changed"] = true;
  return answer;
}

json::value toggleIncomeReceived(Engine& e, const json::object& a) {
  std::string month = argMonth(a, "month");
  json::object r = storedRecord(e, "incomes", argText(a, "income"), "income");
  if (!inMonthRange(month, json::getText(r, "start"), json::getText(r, "end")))
    throw UserError("Esta renda não está ativa em " + monthLabel(month) + ".", "month");
  UndoEntry undo;
  undo.records.push_back(recordBefore(e, "incomes", json::getText(r, "id")));
  if (!r["received"].is_object()) r["received"] = json::object();
  json::object& received = r["received"].get_object();
  // Each call flips the month. Marking stores today's date; unmarking removes the entry and
  // answers with the "info" tone.
  bool marking = !received.contains(month);
  if (marking) received[month] = e.clock().todayIso();
  else json::removeMember(received, month);
  std::string text = "Recebimento de " + std::string(json::getText(r, "name")) + " em " + monthLabel(month) +
                     (marking ? " marcado." : " desmarcado.");
  e.store().upsert("incomes", std::move(r), false);
  return actionAnswer(e, std::move(text), marking ? "success" : "info", std::move(undo));
}

json::value endIncome(Engine& e, const json::object& a) {
  std::string month = argMonth(a, "month");
  json::object r = storedRecord(e, "incomes", argText(a, "income"), "income");
  std::string start(json::getText(r, "start"));
  // The income must have started strictly before the month. Ending it in its first month would set
  // the end before the start.
  if (!(start < month) || !inMonthRange(month, start, json::getText(r, "end")))
    throw UserError(
        "Só dá para encerrar uma renda que começou antes de " + monthLabel(month) + " e ainda está ativa nele.",
        "month");
  UndoEntry undo;
  undo.records.push_back(recordBefore(e, "incomes", json::getText(r, "id")));
  // The end becomes the month before the one given, so that month is the first one no longer paid.
  r["end"] = addMonths(month, -1);
  std::string text =
      "Renda \"" + std::string(json::getText(r, "name")) + "\" encerrada a partir de " + monthLabel(month) + ".";
  e.store().upsert("incomes", std::move(r), false);
  return actionAnswer(e, std::move(text), "success", std::move(undo));
}

// Deleting an income that has received months would take those months out of every report: it is
// ended after the later of the month before the one viewed and its last received month instead.
json::value removeIncome(Engine& e, const json::object& a) {
  std::string month = argMonth(a, "month");
  std::string id = argText(a, "income");
  json::object r = storedRecord(e, "incomes", id, "income");
  const json::object& received = json::getObject(r, "received");
  // With no received months, this delegates to the registered removeWithUndo operation and marks
  // the answer ended: false.
  if (received.empty()) {
    json::value answer =
        operations().find("removeWithUndo")->run(e, json::object{{"collection", "incomes"}, {"id", id}});
    answer.get_object()["ended"] = false;
    return answer;
  }
  std::string last;
  // last is the latest key that is a valid month. Keys that are not months are ignored.
  for (const auto& kv : received)
    if (isMonthText(kv.key()) && std::string(kv.key()) > last) last = kv.key();
  // The end is the later of the month before the viewed one and the last received month. Viewing
  // month M with a receipt in M+2 ends the income at M+2, so the received months stay in range.
  std::string end = std::max(addMonths(month, -1), last);
  std::string_view oldEnd = json::getText(r, "end");
  // An existing end that is already earlier, or equal, is kept rather than pushed later.
  if (isMonthText(oldEnd) && std::string(oldEnd) <= end) end = oldEnd;
  std::string name(json::getText(r, "name"));
  // If the end would not change, nothing is written, no undo is offered, and an info toast
  // explains why the income stays.
  if (end == oldEnd)
    return json::object{
        {"ended", true},
        {"toast", json::object{{"text", "A renda \"" + name +
                                            "\" já está encerrada e tem meses recebidos: ela fica para os relatórios."},
                               {"tone", "info"}}}};
  UndoEntry undo;
  undo.records.push_back(recordBefore(e, "incomes", id));
  r["end"] = end;
  e.store().upsert("incomes", std::move(r), false);
  // The toast names the month after the new end, which is the first month no longer counted.
  json::value answer = actionAnswer(e,
                                    "Renda \"" + name + "\" encerrada a partir de " + monthLabel(addMonths(end, 1)) +
                                        ": os meses recebidos continuam nos relatórios.",
                                    "success", std::move(undo));
  answer.get_object()["ended"] = true;
  return answer;
}

}  // namespace

void registerIncomePageOps(Registry& r) {
  // The income view is cached separately for each viewed month under "income|" plus the month.
  r.add("view.income", {"month"}, [](Engine& e, const json::object& a) -> json::value {
    std::string month = viewedMonthArg(e, a);
    return views::cachedView(e, "income|" + month, [&] { return views::incomeView(e.store().data(), month); });
  });
  r.add("incomeFormFacts", {"income", "month"}, [](Engine& e, const json::object& a) -> json::value {
    return views::incomeFormFacts(e.store().data(), draftArg(a, "income"), argMonth(a, "month"));
  });
  r.addPure("incomeWithGross", {"income", "gross"}, [](Engine&, const json::object& a) -> json::value {
    // The gross must lie between 0 and 1e11 and is rounded to the cent before incomeWithGross
    // recomputes the INSS deduction.
    double gross = argNumber(a, "gross");
    if (gross < 0 || gross > 1e11) throw UserError("Informe um valor bruto válido.", "gross");
    return incomeWithGross(draftArg(a, "income"), roundCents(gross));
  });
  r.add("saveIncome", {"income"}, saveIncome);
  r.add("saveIncomeMonth", {"income", "month", "value", "received"}, saveIncomeMonth);
  r.add("toggleIncomeReceived", {"income", "month"}, toggleIncomeReceived);
  r.add("endIncome", {"income", "month"}, endIncome);
  r.add("removeIncome", {"income", "month"}, removeIncome);
}

}  // namespace lorva::api
