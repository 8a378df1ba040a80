// The income page and the income form's live figures. Every amount comes from engine/plan/incomes.h and
// thirteenth.h; this file only chooses what to show and in which words.
#include <algorithm>
#include <cmath>

#include "engine/api/views/payable_view.h"
#include "engine/api/views/plan_views.h"
#include "engine/api/views/texts.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/plan/incomes.h"
#include "engine/plan/thirteenth.h"

namespace lorva::views {
namespace {

// Returns a pointer into the document's own "incomes" array, so it stays valid only while that
// array is unchanged. An empty id never matches, and entries that are not objects are skipped. If
// ids repeat, the first match wins.
const json::value* incomeById(const json::value& doc, std::string_view id) {
  if (id.empty()) return nullptr;
  for (const json::value& r : json::getArray(doc, "incomes"))
    if (r.is_object() && json::getText(r, "id") == id) return &r;
  return nullptr;
}

// A record counts as a 13th-salary record only when its "thirteenth" object has at least one key.
// An empty object or a missing key both read as a regular income.
bool isThirteenthRecord(const json::value& income) { return !json::getObject(income, "thirteenth").empty(); }

// Gives an empty string both when no institution id is set and when no institution carries that
// id, so callers treat "no account" and "unknown account" alike.
std::string accountName(const json::value& doc, std::string_view institutionId) {
  if (institutionId.empty()) return "";
  for (const json::value& i : json::getArray(doc, "institutions"))
    if (json::getText(i, "id") == institutionId) return std::string(json::getText(i, "name"));
  return "";
}

// "seg 05/03".
std::string shortDate(std::string_view date) { return weekdayShort(date) + " " + ddmm(date); }

// Builds one display row per deduction. A blank name falls back to "Desconto". "pct" holds the
// rate with two decimals only in percent mode and is null otherwise. "value" always comes from
// deductionValue for the given month, so fixed and percent deductions show the same kind of
// amount.
json::array deductionRows(const json::value& income, std::string_view month) {
  json::array rows;
  for (const json::value& d : json::getArray(income, "deductions")) {
    bool percent = json::getText(d, "mode") == "percent";
    rows.push_back(json::object{
        {"name", json::getText(d, "name").empty() ? "Desconto" : json::getText(d, "name")},
        {"pct", percent ? json::value(formatPercent(json::getNumber(d, "value"), 2)) : json::value(nullptr)},
        {"value", roundCents(deductionValue(income, month, d))}});
  }
  return rows;
}

// The 13th part's value: its record's net when the record exists, else gross − estimated deductions.
double partValue(const json::value& doc, const json::value& income, int year, const json::value& part) {
  // Rebuilds the id under which a part's 13th record is stored. For example, income "sal", year
  // 2024 and part 2 give "13-sal-2024-2".
  std::string id = "13-" + std::string(json::getText(income, "id")) + "-" + std::to_string(year) + "-" +
                   json::numberToString(json::getNumber(part, "part"));
  // An existing record wins and is valued in its own "start" month, so the figure also reflects
  // any net override stored on that record.
  if (const json::value* record = incomeById(doc, id)) return netFor(*record, json::getText(*record, "start"));
  double deductions = 0;
  // Without a record, the schedule's estimated deductions are summed and taken from the part's
  // gross. For example, a gross of 3000 with deductions of 300 and 50 gives 2650.
  for (const json::value& d : json::getArray(part, "deductions")) deductions += json::getNumber(d, "value");
  return roundCents(json::getNumber(part, "gross") - deductions);
}

// Assembles one card on the income page: the rule and date line, account, gross, deductions, net,
// override note, received toggle, 13th line and the month-edit box.
json::object incomeCard(const json::value& doc, const json::value& income, const std::string& month) {
  std::string id(json::getText(income, "id"));
  std::string name(json::getText(income, "name"));
  bool active = inMonthRange(month, json::getText(income, "start"), json::getText(income, "end"));
  bool thirteenth = isThirteenthRecord(income);
  // The parent is found through "thirteenth.of". It is null when that id matches no income, and
  // every use below checks for that.
  const json::value* parent =
      thirteenth ? incomeById(doc, json::getText(json::getObject(income, "thirteenth"), "of")) : nullptr;
  // Editing a 13th record opens its parent income instead. When the parent cannot be found,
  // "editId" and "editLabel" both become null.
  const json::value* editTarget = thirteenth ? parent : &income;

  std::string date = payDate(income, month);
  double gross = grossFor(income, month), planned = plannedNet(income, month), net = netFor(income, month);
  // An override exists only when this exact month string is a key of "netOverrides". The card then
  // shows "Valor deste mês" and a note comparing it to the plan.
  bool hasOverride = json::getObject(income, "netOverrides").contains(month);
  std::string institutionId(json::getText(income, "institutionId"));
  std::string account = accountName(doc, institutionId);

  json::value overrideNote = nullptr;
  if (hasOverride) {
    Segments s;
    // The 0.004 margin keeps rounding leftovers from reading as a shortfall. For example, planned
    // 2500 and net 2499.997 gives the muted "previsto 2500", while net 2400 gives the warning "100
    // abaixo do previsto (2500)".
    bool below = net < planned - 0.004;
    if (below) s.money(planned - net).text(" abaixo do previsto (").money(planned).text(")");
    else s.text("previsto ").money(planned);
    overrideNote = json::object{{"tone", below ? "warn" : "muted"}, {"parts", s.take()}};
  }

  json::value receive = nullptr;
  // The received toggle is offered only in months where the income is active, so an inactive
  // card's "receive" stays null.
  if (active) {
    const json::object& received = json::getObject(income, "received");
    if (const json::value* on = received.if_contains(month)) {
      // A stored date string is shown as the receipt day. Any other stored value, such as true or
      // a malformed text, falls back to the planned pay date.
      std::string when = on->is_string() && isDateText(on->get_string()) ? ddmm(on->get_string()) : ddmm(date);
      receive = json::object{{"received", true},
                             {"label", "Recebido em " + when},
                             {"aria", "Recebido em " + when + ": " + name + ". Toque para desmarcar"}};
    } else {
      receive = json::object{
          {"received", false}, {"label", "Marcar como recebido"}, {"aria", "Marcar como recebido: " + name}};
    }
  }

  json::value thirteenthNote = nullptr;
  if (thirteenth)
    thirteenthNote = "Calculado a partir de " + (parent ? std::string(json::getText(*parent, "name")) : "outra renda") +
                     ". Para mudar, edite essa renda ou ajuste o valor do mês.";

  // "thirteenthLine" is only computed for regular incomes. Its year is the first four characters
  // of the month, and std::stoi throws if they hold no digits.
  return json::object{{"id", id},
                      {"name", name},
                      {"active", active},
                      {"thirteenth", thirteenth},
                      {"mark", markOf(doc, institutionId, "", "wallet", "#7fa58a")},
                      {"ruleLine", active ? payRuleLabel(income) + " · " + shortDate(date) : "inativa neste mês"},
                      {"account", account.empty() ? json::value(nullptr) : json::value(account)},
                      {"editId", editTarget ? json::value(json::getText(*editTarget, "id")) : json::value(nullptr)},
                      {"editLabel", !editTarget  ? json::value(nullptr)
                                    : thirteenth ? json::value("Editar " + std::string(json::getText(*parent, "name")))
                                                 : json::value("Editar e descontos")},
                      {"gross", roundCents(gross)},
                      {"deductions", deductionRows(income, month)},
                      {"thirteenthNote", thirteenthNote},
                      {"totalLabel", hasOverride ? "Valor deste mês" : "Líquido previsto"},
                      {"net", roundCents(net)},
                      {"overrideNote", overrideNote},
                      {"receive", receive},
                      {"thirteenthLine",
                       thirteenth ? json::value(nullptr) : thirteenthLine(doc, income, std::stoi(month.substr(0, 4)))},
                      {"monthBox", json::object{{"title", name + " · " + monthLabel(month)},
                                                {"planned", roundCents(planned)},
                                                {"gross", roundCents(gross)},
                                                {"deductions", roundCents(deductionsFor(income, month))},
                                                {"dateText", "Data prevista: " + formatDate(date)},
                                                {"current", roundCents(net)},
                                                {"hasOverride", hasOverride},
                                                {"received", json::getObject(income, "received").contains(month)}}},
                      {"record", income}};
}

}  // namespace

// Describes a year's 13th for an income. It returns null when the income earns none and a warning
// when the hire date is not a valid date. With no schedule, it returns one of two muted
// explanations. Otherwise it returns the gross total, the twelfths counted and each part's value
// and deadline.
json::value thirteenthLine(const json::value& document, const json::value& income, int year) {
  if (!hasThirteenth(income)) return nullptr;
  auto line = [](std::string_view tone, json::array parts) {
    return json::object{{"tone", tone}, {"parts", std::move(parts)}};
  };
  if (!isDateText(json::getText(income, "hiredAt")))
    return line("warn", Segments().text("Informe a data de admissão para o app prever o 13º.").take());
  std::string y = std::to_string(year);
  std::optional<json::object> schedule = thirteenthSchedule(income, year);
  if (!schedule) {
    std::string_view end = json::getText(income, "end");
    // Month texts are "YYYY-MM", so plain string comparison orders them. For example, an end of
    // "2024-08" in year 2024 sorts before "2024-12" and picks the termination message.
    if (isMonthText(end) && end < y + "-12")
      return line("muted", Segments()
                               .text("Sem parcelas de 13º em " + y +
                                     ": a renda termina antes de dezembro (o proporcional vem na rescisão).")
                               .take());
    return line("muted", Segments().text("Sem 13º em " + y + ": nenhum mês com 15 dias ou mais de trabalho.").take());
  }
  Segments s;
  s.text("13º de " + y + ": ")
      .money(json::getNumber(*schedule, "total"))
      .text(" bruto (" + json::numberToString(json::getNumber(*schedule, "shares")) + "/12 do salário)");
  // Set when any part carries estimated deductions, even if that part's value came from a stored
  // record instead.
  bool estimated = false;
  for (const json::value& part : json::getArray(*schedule, "parts")) {
    s.text(" · " + json::numberToString(json::getNumber(part, "part")) + "ª parcela ")
        .money(partValue(document, income, year, part))
        .text(" até " + ddmm(json::getText(part, "date")));
    if (!json::getArray(part, "deductions").empty()) estimated = true;
  }
  if (estimated) s.text(" (descontos estimados)");
  return line("muted", s.take());
}

// Builds the whole income page for one month: totals over active incomes, one card per income, a
// draft for the new-income form and the lists the form needs.
json::value incomeView(const json::value& doc, const std::string& month) {
  double net = 0, gross = 0, deductions = 0;
  for (const json::object* income : activeIncomes(doc, month)) {
    json::value v(*income);
    double g = grossFor(v, month);
    net += netFor(v, month);
    gross += g;
    // Deductions are measured against the planned net, so net overrides do not change this total.
    // A plan above gross counts as zero rather than lowering the sum.
    deductions += std::max(0.0, g - plannedNet(v, month));
  }
  json::array cards;
  for (const json::value& income : json::getArray(doc, "incomes")) {
    if (!income.is_object()) continue;
    bool active = inMonthRange(month, json::getText(income, "start"), json::getText(income, "end"));
    // Regular incomes get a card even in months they are inactive, while 13th records appear only
    // in months they are active.
    if (isThirteenthRecord(income) && !active) continue;
    cards.push_back(incomeCard(doc, income, month));
  }

  // A new income's defaults: paid on the 5th business day, started two months before the month viewed.
  json::object draft{{"name", "Salário"},
                     {"gross", 0},
                     {"day", 5},
                     {"payRule", "business"},
                     {"countSaturday", true},
                     {"deductions", json::array()},
                     {"start", addMonths(month, -2)},
                     {"overrides", json::object()},
                     {"received", json::object()},
                     {"netOverrides", json::object()}};
  // The profile's income type presets the draft's employment only for these three types. Any other
  // type leaves it unset.
  std::string_view type = json::getText(json::getObject(doc, "profile"), "incomeType");
  if (type == "clt" || type == "servidor" || type == "aposentado") draft["employment"] = type;

  // The accounts an income can be paid into (cards cannot receive a salary).
  json::array accounts;
  for (const json::value& i : json::getArray(doc, "institutions"))
    if (i.is_object() && json::getText(i, "kind") != "card")
      accounts.push_back(json::object{{"id", json::getText(i, "id")}, {"name", json::getText(i, "name")}});

  // Gross is rounded before the share is computed, so the percentage matches the figure shown. For
  // example, gross 5000 with deductions 750 shows 15 percent "do bruto", and a zero gross shows no
  // share.
  gross = roundCents(gross);
  return json::object{
      {"month", month},
      {"subtitle", monthLabel(month)},
      {"figures", json::object{{"net", roundCents(net)},
                               {"gross", gross},
                               {"deductions", roundCents(deductions)},
                               {"share", gross != 0 ? json::value(formatPercent(deductions / gross * 100) + " do bruto")
                                                    : json::value(nullptr)}}},
      {"cards", std::move(cards)},
      {"empty", json::getArray(doc, "incomes").empty()},
      {"draft", std::move(draft)},
      {"employmentTypes", employmentTypes()},
      {"deductionPresets", deductionPresets()},
      {"accounts", std::move(accounts)},
  };
}

// Recomputes the income form's live figures from an unsaved draft. These are the per-deduction
// captions, the pay-date preview, totals, INSS, the 13th hints and whether the stored income can
// be ended this month.
json::value incomeFormFacts(const json::value& document, const json::value& draft, const std::string& month) {
  double gross = grossFor(draft, month);
  json::array captions;
  for (const json::value& d : json::getArray(draft, "deductions")) {
    Segments s;
    if (json::getText(d, "mode") == "percent")
      s.text(formatPercent(json::getNumber(d, "value"), 2) + " de ").money(gross);
    else s.text("Valor fixo por mês");
    s.text(" = − ").money(deductionValue(draft, month, d));
    captions.push_back(s.take());
  }
  std::string date = payDate(draft, month);
  std::string_view employment = json::getText(draft, "employment");
  bool earns = hasThirteenth(draft);
  std::string year = month.substr(0, 4);
  std::string_view end = json::getText(draft, "end");
  json::value note = nullptr;
  // Only the first matching note applies. Internship and self-employed types come first, then an
  // end before December for incomes that earn a 13th, then the CLT and retiree explanations.
  if (employment == "estagio" || employment == "autonomo") note = "Esse tipo de vínculo não tem 13º.";
  else if (earns && isMonthText(end) && end < year + "-12")
    note = "Renda encerrada: o 13º proporcional vem na rescisão e não entra como parcela.";
  else if (employment == "clt")
    note = "CLT: 1ª parcela até 30/11, sem descontos; 2ª até 20/12, com INSS (e IR, se houver) sobre o 13º inteiro.";
  else if (employment == "aposentado")
    note =
        "O INSS muda os meses do 13º de um ano para outro (nos últimos anos, abril e maio): confira o calendário do "
        "ano.";

  const json::value* stored = incomeById(document, json::getText(draft, "id"));
  // Ending needs a saved income that started strictly before this month and is still active in it.
  // An income therefore cannot be ended in its first month.
  bool canEnd = stored && std::string(json::getText(*stored, "start")) < month &&
                inMonthRange(month, json::getText(*stored, "start"), json::getText(*stored, "end"));
  std::string_view start = json::getText(draft, "start");
  // Builds the period text. With a start but no end it reads "Desde … · sem data de fim", and with
  // only an end it is just " até …".
  std::string period = isMonthText(start) ? "Desde " + monthLabel(start) : "";
  period += isMonthText(end) ? " até " + monthLabel(end) : " · sem data de fim";
  auto months = thirteenthPayMonths(draft);

  // Only non-CLT incomes that earn a 13th ask for pay months, and "endQuestion" exists only when
  // the draft matches a saved income.
  return json::object{
      {"preview", json::object{{"label", "Em " + monthLabel(month) + " cai em"}, {"date", shortDate(date)}}},
      {"captions", std::move(captions)},
      {"gross", roundCents(gross)},
      {"deductions", roundCents(deductionsFor(draft, month))},
      {"net", roundCents(plannedNet(draft, month))},
      {"inss", inssFor(gross)},
      {"earnsThirteenth", earns},
      {"hiredLabel", employment == "aposentado" ? "Início do benefício" : "Data de admissão"},
      {"askMonths", earns && employment != "clt"},
      {"payMonths", json::array{months[0], months[1]}},
      {"thirteenthNote", note},
      {"thirteenthLine", thirteenthLine(document, draft, std::stoi(year))},
      {"period", period},
      {"canEnd", canEnd},
      {"endQuestion", stored ? json::value("Encerrar " + std::string(json::getText(*stored, "name")) + " a partir de " +
                                           monthLabel(month) + "?")
                             : json::value(nullptr)},
  };
}

}  // namespace lorva::views
