/*
 * Turns the editor's JSON state into the next state and into what the form shows. openEditorState
 * builds the state from a bill. applyEditorAction copies the state, applies one ruled action to
 * the copy's bill and returns the copy, so a thrown UserError leaves the caller's state as it was.
 * editorFacts reads the state to produce labels, hints, switches and the history section. Both
 * consult statePriceChangePending, which compares the working amount with amountAtOpening and the
 * stored bill, and shownBill, which rolls a pending change back so the history section edits the
 * values at opening.
 */
#include "engine/capture/bill_editor.h"

#include <cmath>

#include "engine/capture/bill_history.h"
#include "engine/capture/bill_save.h"
#include "engine/core/catalogue.h"
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/core/services.h"
#include "engine/core/text.h"
#include "engine/plan/bill_amounts.h"

namespace lorva {
namespace {

bool isOnce(const json::value& bill) { return json::getText(bill, "recurrence") == "once"; }

// Counts with the noun agreeing: plural(1, "mês", "meses") gives "1 mês", plural(3, …) gives "3
// meses", and 0 takes the plural form.
std::string plural(int n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Reads a month argument; anything isMonthText rejects, a missing field included, throws a
// UserError naming that field.
std::string monthArg(const json::object& action, std::string_view name) {
  std::string m = json::getString(action, name);
  if (!isMonthText(m)) throw UserError("Escolha o mês.", std::string(name));
  return m;
}

// A missing or non-numeric field becomes NaN, so the single finite-and-above-zero check rejects it
// too; an accepted value is rounded to cents.
double positiveArg(const json::object& action, std::string_view name) {
  const json::value* v = json::field(action, name);
  double x = v && json::isNumber(*v) ? json::toNumber(*v) : NAN;
  if (!std::isfinite(x) || x <= 0) throw UserError("Informe um valor maior que zero.", std::string(name));
  return roundCents(x);
}

// Resolves the kind with billKind against the document's categories; without a document an empty
// list is passed.
std::string kindShown(const json::value& bill, const EditorContext& ctx) {
  return billKind(bill, ctx.document ? json::getArray(*ctx.document, "categories") : json::array());
}

// The bill whose history the section shows: with a pending change, its current period keeps the amount
// at opening.
json::value shownBill(const json::object& state, const EditorContext& ctx) {
  // Works on a copy, so the state's own bill keeps the typed amount; opened at 100 and typed 120
  // with a pending change, the copy carries 100.
  json::value bill = json::getObject(state, "bill");
  if (statePriceChangePending(state, ctx)) bill.get_object()["amount"] = json::getNumber(state, "amountAtOpening");
  return bill;
}

// Periods come newest first from the shown bill. Each gets a remove label only when there are at
// least two, since the last period cannot be removed. chargeMin is the start, the earliest month a
// charge may take.
json::object historySection(const json::object& state, const EditorContext& ctx) {
  json::value bill = shownBill(state, ctx);
  json::array periods = pricePeriods(bill);
  bool removable = periods.size() >= 2;
  for (json::value& p : periods) {
    json::object& o = p.get_object();
    o["removeLabel"] =
        removable ? json::value("Remover valor de " + monthShort(json::getText(p, "from"))) : json::value(nullptr);
  }
  json::array charges;
  // Override keys that are not months and values that are not numbers are skipped rather than
  // rejected; the amounts shown are rounded to cents.
  for (const auto& [month, value] : json::getObject(bill, "overrides")) {
    if (!isMonthText(month) || !json::isNumber(value)) continue;
    charges.push_back(json::object{{"month", month},
                                   {"label", "Só em " + monthLabel(month)},
                                   {"amount", roundCents(json::toNumber(value))},
                                   {"removeLabel", "Remover cobrança de " + monthLabel(month)}});
  }
  int values = static_cast<int>(periods.size());
  int months = static_cast<int>(charges.size());
  std::string subtitle;
  // The generic subtitle shows while there is one value and no charge. Otherwise it counts: 2
  // periods and no charge give "2 valores"; 1 period and 1 charge give "1 valor · 1 mês com
  // cobrança diferente".
  if (values <= 1 && months == 0) {
    subtitle = "Valores anteriores, reajustes e cobranças diferentes";
  } else {
    subtitle = plural(values, "valor", "valores");
    if (months > 0) subtitle += " · " + plural(months, "mês", "meses") + " com cobrança diferente";
  }
  return json::object{{"subtitle", subtitle},
                      {"periods", std::move(periods)},
                      {"charges", std::move(charges)},
                      {"chargeMin", json::getString(bill, "start")}};
}

}  // namespace

// Any recurrence other than "once" becomes "monthly". Only a kind isExpenseKind accepts and that
// is not "fixed" is written, together with noDueDay; a fixed or unknown kind leaves both out.
json::object newBillTemplate(std::string id, std::string_view recurrence, std::string_view kind,
                             std::string_view month) {
  json::object bill{{"id", std::move(id)},
                    {"name", ""},
                    {"amount", 0},
                    {"dueDay", 10},
                    {"recurrence", recurrence == "once" ? "once" : "monthly"},
                    {"start", month},
                    {"overrides", json::object()},
                    {"paid", json::object()}};
  if (isExpenseKind(kind) && kind != "fixed") {
    bill["kind"] = kind;
    bill["noDueDay"] = true;
  }
  return bill;
}

// initial keeps the opening bill for the dirty check in editorFacts, and amountAtOpening is what a
// typed amount is compared with. historyFrom is the month before the start, or the current month
// when start is not a month. markPaid stays null until the person touches the switch.
json::object openEditorState(const json::value& bill, bool isNew, std::string_view today) {
  std::string current = monthOf(today);
  std::string start = json::getString(bill, "start");
  return json::object{{"bill", bill},
                      {"initial", bill},
                      {"isNew", isNew},
                      {"amountAtOpening", json::getNumber(bill, "amount")},
                      {"amountEdited", false},
                      {"changeMode", "reajuste"},
                      {"changeFrom", defaultChangeFrom(bill, current)},
                      {"markPaid", nullptr},
                      {"historyFrom", isMonthText(start) ? addMonths(start, -1) : current},
                      {"chargeMonth", current}};
}

// Without a stored bill in the context this is false, because priceChangePending returns false for
// a null stored.
bool statePriceChangePending(const json::object& state, const EditorContext& ctx) {
  json::value bill = json::getObject(state, "bill");
  return priceChangePending(bill, ctx.stored, json::isTrue(state, "amountEdited"),
                            json::getNumber(state, "amountAtOpening"), monthOf(ctx.today));
}

// Every branch edits the copied state's bill in place and returns the copy. A bill that is not an
// object, an unknown type or a bad argument throws.
json::object applyEditorAction(const json::object& stateIn, const json::object& action, const EditorContext& ctx) {
  json::object state = stateIn;
  json::value& billValue = state["bill"];
  if (!billValue.is_object()) throw UserError("Despesa inválida.", "bill");
  json::object& bill = billValue.get_object();
  std::string type = json::getString(action, "type");
  std::string value = json::getString(action, "value");
  if (type == "recurrence") {
    if (value != "monthly" && value != "once") throw UserError("Escolha se a despesa se repete.", "recurrence");
    bill["recurrence"] = value;
    // Going back to monthly drops an end equal to the start, the end a one-month bill gets on
    // saving; a different end is kept.
    if (value == "monthly" && json::getText(bill, "end") == json::getText(bill, "start"))
      json::removeMember(bill, "end");
  } else if (type == "kind") {
    if (!isExpenseKind(value)) throw UserError("Tipo de despesa desconhecido.", "kind");
    bill["kind"] = value;
    // The due-day switch follows the kind only for a new monthly bill: "fixed" removes noDueDay,
    // any other kind sets it. Stored bills and one-month bills keep noDueDay as it is.
    if (json::isTrue(state, "isNew") && json::getText(bill, "recurrence") != "once") {
      if (value == "fixed") json::removeMember(bill, "noDueDay");
      else bill["noDueDay"] = true;
    }
  } else if (type == "service") {
    static const json::value kNone;
    const json::value& doc = ctx.document ? *ctx.document : kNone;
    // An empty value and "none" both set the service to "none".
    if (value.empty() || value == "none") {
      bill["service"] = "none";
    } else {
      std::optional<json::object> service = serviceByKey(doc, value);
      if (!service) throw UserError("Serviço desconhecido.", "service");
      std::string name(json::getText(bill, "name"));
      std::optional<json::object> detected = name.empty() ? std::nullopt : detectService(doc, name);
      // The name is replaced only when it looks unchosen. That is when it is blank after trimming,
      // folds to "assinatura", or is exactly the name detectService finds for it. A typed name
      // stays; the category is filled only when there is none.
      bool rename = trimText(name).empty() || foldText(trimText(name)) == "assinatura" ||
                    (detected && json::getText(*detected, "name") == name);
      bill["service"] = value;
      if (rename) bill["name"] = json::getString(*service, "name");
      if (!json::hasText(bill, "categoryId")) bill["categoryId"] = serviceCategory(value);
    }
  } else if (type == "start") {
    std::string start = monthArg(action, "value");
    // moveBillStart rewrites the start and carries the history along. A monthly bill's end that
    // now falls before the start is dropped, since check rejects an end before the start on
    // saving. historyFrom follows to the month before the new start.
    moveBillStart(bill, start);
    if (json::getText(bill, "end") < start && json::hasText(bill, "end") && json::getText(bill, "recurrence") != "once")
      json::removeMember(bill, "end");
    state["historyFrom"] = addMonths(start, -1);
  } else if (type == "loyalty") {
    if (json::isTrue(action, "on")) {
      const json::value* months = json::field(bill, "loyaltyMonths");
      // Turning loyalty on keeps existing numeric months and a loyaltyFrom text, else it defaults
      // to 12 months from the start; turning it off removes both fields.
      if (!months || !json::isNumber(*months)) bill["loyaltyMonths"] = 12;
      if (!json::hasText(bill, "loyaltyFrom")) bill["loyaltyFrom"] = json::getString(bill, "start");
    } else {
      json::removeMember(bill, "loyaltyMonths");
      json::removeMember(bill, "loyaltyFrom");
    }
  } else if (type == "addHistory" || type == "removePeriod") {
    // With a pending change the section edits the history as it was at opening; the typed amount stays.
    bool pending = statePriceChangePending(stateIn, ctx);
    double typed = json::getNumber(bill, "amount");
    json::value shown = shownBill(stateIn, ctx);
    json::object& edited = shown.get_object();
    if (type == "addHistory") {
      addPriceEntry(edited, monthArg(action, "from"), positiveArg(action, "amount"));
    } else if (!removePricePeriod(edited, monthArg(action, "from"))) {
      throw UserError("Esse período não pode ser removido.", "from");
    }
    // The edit ran on the bill with the opening amount, and setHistory made that bill's amount the
    // newest entry's. That amount becomes the new reference and the typed amount goes back, so the
    // change stays pending. Example: opened at 100, typed 120, add a newer entry at 110;
    // amountAtOpening becomes 110 and amount stays 120.
    if (pending) {
      state["amountAtOpening"] = json::getNumber(shown, "amount");
      edited["amount"] = typed;
    }
    std::string start = json::getString(shown, "start");
    // The whole bill is replaced by the edited copy. historyFrom follows the start, which adding
    // an earlier entry or removing the first period may have moved.
    billValue = std::move(shown);
    state["historyFrom"] = addMonths(start, -1);
  } else if (type == "addCharge") {
    std::string month = monthArg(action, "month");
    // Months compare as "YYYY-MM" text, so this rejects any charge before the start. An existing
    // charge for the month is overwritten, and an overrides that is not an object is replaced by
    // an empty one first.
    if (month < json::getText(bill, "start"))
      throw UserError("O mês não pode ser antes do início da despesa.", "month");
    json::value& overrides = bill["overrides"];
    if (!overrides.is_object()) overrides = json::object();
    overrides.get_object()[month] = positiveArg(action, "amount");
  } else if (type == "removeCharge") {
    json::value& overrides = bill["overrides"];
    // Removing a month without a charge changes nothing; without an overrides object the month
    // argument is not read.
    if (overrides.is_object()) json::removeMember(overrides.get_object(), monthArg(action, "month"));
  } else {
    throw UserError("Ação desconhecida: " + type + ".", "type");
  }
  return state;
}

// Reads the state and context without changing them; pending decides both the amount hint and the
// price-change box.
json::object editorFacts(const json::object& state, const EditorContext& ctx) {
  const json::value bill = json::getObject(state, "bill");
  const json::value initial = json::getObject(state, "initial");
  bool isNew = json::isTrue(state, "isNew");
  bool once = isOnce(bill);
  std::string kind = kindShown(bill, ctx);
  std::string current = monthOf(ctx.today);
  bool auto_ = isAutoMethod(json::getText(bill, "method"));
  bool pending = statePriceChangePending(state, ctx);
  size_t entries = priceEntries(bill).size();
  json::object f;

  f["title"] =
      isNew ? (once ? "Nova conta do mês" : "Nova despesa (se repete)") : "Editar: " + json::getString(initial, "name");
  f["kind"] = kind;
  f["placeholder"] = kind == "essential"      ? "Ex.: Mercado, Transporte, Farmácia"
                     : kind == "nonessential" ? "Ex.: Corte de cabelo, Delivery, Passeios"
                                              : "Ex.: Aluguel, Internet, Faculdade";
  // A bill with two price entries reads "Valor atual". A monthly bill whose kind is not "fixed"
  // and that has one value reads "Valor previsto no mês". Anything else reads "Valor".
  f["amountLabel"] = entries > 1 ? "Valor atual" : !once && kind != "fixed" ? "Valor previsto no mês" : "Valor";
  // There is no hint for a one-month bill, nor for a fixed one while a price change is pending,
  // when the price-change box speaks for the amount.
  f["amountHint"] =
      once              ? json::value(nullptr)
      : kind != "fixed" ? json::value("Uma estimativa; o valor real de cada mês pode ser ajustado em Contas do mês.")
      : pending
          ? json::value(nullptr)
          : json::value("Valor diferente em um mês só: use o histórico abaixo ou toque no valor em Contas do mês.");
  f["dayLabel"] = auto_ ? "Dia da cobrança" : "Dia do vencimento";
  // Times: a monthly bill that is not the reminder of a linked card.
  bool showTimes = !once && !ctx.linkedCard;
  f["showTimes"] = showTimes;
  double times = json::getNumber(bill, "times", 1);
  double amount = json::getNumber(bill, "amount");
  if (showTimes) {
    // The hint is a list of segments, {t} for text and {m} for money. With times 3 and amount 90
    // it gives "3 × ", then 30, then the closing sentence; times is rounded to a whole count
    // first.
    if (times > 1 && amount > 0) {
      int n = static_cast<int>(mathRound(times));
      f["timesHint"] =
          json::array{json::object{{"t", std::to_string(n) + " × "}}, json::object{{"m", roundCents(amount / n)}},
                      json::object{{"t", ". Cada vez é marcada como paga separada; o resto continua pendente."}}};
    } else {
      f["timesHint"] = json::array{json::object{{"t", "Ex.: cabelo 2 vezes no mês. O valor acima é o total do mês."}}};
    }
  }
  // Card-invoice notes.
  json::array notes;
  // A linked card's note takes precedence; the double-count warning shows only for a bill in the
  // "c-fatura" category.
  if (ctx.linkedCard)
    notes.push_back(
        "Este cartão está no Open Finance: as compras dele já contam como gastos. Esta fatura fica só como "
        "lembrete de vencimento e o pagamento que sai da conta é ligado a ela sozinho.");
  else if (json::getText(bill, "categoryId") == "c-fatura")
    notes.push_back(
        "Se você lança ou importa as compras deste cartão, não cadastre a fatura como despesa: o valor contaria "
        "duas vezes. Use esta despesa só se não lança as compras.");
  f["notes"] = std::move(notes);

  // Price change box.
  if (pending) {
    // pending implies ctx.stored is set, since priceChangePending is false without it, and the
    // dereferences below rely on that. fromMin is the month after the stored start.
    double old = json::getNumber(state, "amountAtOpening");
    std::string from = json::getString(state, "changeFrom");
    std::string fromMin = ctx.stored ? addMonths(json::getText(*ctx.stored, "start"), 1) : current;
    json::object box{{"text", json::array{json::object{{"t", "O valor mudou de "}},
                                          json::object{{"m", roundCents(old)}}, json::object{{"t", " para "}},
                                          json::object{{"m", roundCents(amount)}}, json::object{{"t", ". Isso é:"}}}},
                     {"reajuste", "Vale a partir de um mês; os anteriores mantêm o valor antigo."},
                     {"correcao", priceEntries(*ctx.stored).size() > 1
                                      ? "O valor estava errado; corrige o período atual do histórico."
                                      : "O valor estava errado; vale para todos os meses."},
                     {"fromMin", fromMin}};
    // keeps shows the amount billAmountFor gives for the month before changeFrom. It reads that
    // from the stored bill with its amount at opening, so the line shows what earlier months are
    // charged.
    if (isMonthText(from)) {
      json::value oldBill = *ctx.stored;
      oldBill.get_object()["amount"] = old;
      box["keeps"] = json::array{json::object{{"t", "Os meses anteriores continuam com "}},
                                 json::object{{"m", roundCents(billAmountFor(oldBill, addMonths(from, -1)))}},
                                 json::object{{"t", "."}}};
    }
    f["priceChange"] = std::move(box);
  } else {
    f["priceChange"] = nullptr;
  }

  f["startLabel"] = once ? "Mês" : "Começou em";
  f["startHint"] =
      once ? json::value(nullptr) : json::value("Pode ser um mês passado: os meses anteriores entram no histórico.");

  // Loyalty.
  if (!once && json::field(bill, "loyaltyMonths") && json::isNumber(*json::field(bill, "loyaltyMonths"))) {
    // Text appears only when loyaltyStatus returns a status. A finished loyalty names its last
    // month; otherwise the months left are counted with plural.
    std::optional<LoyaltyStatus> s = loyaltyStatus(bill, current);
    if (s) {
      f["loyaltyText"] = s->done ? "Fidelidade cumprida em " + monthLabel(s->last) + ". Dá para cancelar sem multa."
                                 : "Fidelidade até " + monthLabel(s->last) + " · faltam " +
                                       plural(s->left, "mês", "meses") + ". Cancelar antes pode gerar multa.";
    }
  }

  // History section (monthly bills).
  if (!once) f["history"] = historySection(state, ctx);

  // Earlier months marked paid.
  std::vector<std::string> months = monthsToMarkPaid(bill, ctx.stored, ctx.today);
  // With no months to mark, markPaid is null. Otherwise the label depends on one-month, new or
  // stored, and on the count. For example, a stored bill whose start moved three due months back
  // reads "Marcar como pagos os 3 meses anteriores incluídos".
  if (months.empty()) {
    f["markPaid"] = nullptr;
  } else {
    int n = static_cast<int>(months.size());
    std::string label = once ? "Esta conta já foi paga"
                        : isNew
                            ? (n == 1 ? "Marcar como pago o mês anterior a este"
                                      : "Marcar como pagos os " + std::to_string(n) + " meses anteriores a este")
                            : (n == 1 ? "Marcar como pago o mês anterior incluído"
                                      : "Marcar como pagos os " + std::to_string(n) + " meses anteriores incluídos");
    // The person's choice wins once markPaid in the state is a bool; until then the switch shows
    // markPaidByDefault.
    const json::value* chosen = json::field(state, "markPaid");
    bool on = chosen && chosen->is_bool() ? chosen->get_bool() : markPaidByDefault(bill, ctx.today);
    f["markPaid"] = json::object{{"label", label}, {"count", n}, {"on", on}};
  }
  const json::value* touched = json::field(state, "markPaid");
  // The form is dirty when the bill differs from the copy at opening, or when the mark-paid switch
  // was touched even if set back to its default.
  f["dirty"] = bill != initial || (touched && touched->is_bool());
  return f;
}

}  // namespace lorva
