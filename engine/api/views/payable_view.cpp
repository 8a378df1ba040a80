/*
 * Turns a Payable into the view object every list shows, along with its status, its mark and its
 * category name. payableView reads the plan's document and today, works out the action flags and
 * labels, and calls payableStatus, subtitle and markOf for the nested parts. markOf and
 * categoryName look records up by id in the document's "institutions" and "categories" arrays.
 * payableView and payableStatus each call payableHint with the same today, so they agree on the
 * "auto" case.
 */
#include "engine/api/views/payable_view.h"

#include "engine/api/views/texts.h"
#include "engine/core/banks.h"
#include "engine/core/catalogue.h"
#include "engine/core/dates.h"
#include "engine/core/money.h"
#include "engine/plan/month_status.h"
#include "engine/plan/payable.h"

namespace lorva::views {
namespace {

// The institution record as it sits in the document (never copied: a card carries its bank invoices).
const json::value* institutionOf(const json::value& document, std::string_view id) {
  // An empty id never matches, so a payable without an institution id cannot pick up an
  // institution record that also lacks one.
  if (id.empty()) return nullptr;
  for (const json::value& v : json::getArray(document, "institutions"))
    if (v.is_object() && json::getText(v, "id") == id) return &v;
  return nullptr;
}

// Unlike the month grid's rule, a reminder keeps its day here; only envelopes and payables without
// a fixed day lose it.
bool hasDay(const Payable& p) { return p.hasFixedDay() && !p.envelope; }

// Joins the non-empty parts with " · ". Example: a card invoice computed by the app with two items
// gives "Fatura de cartão · calculada pelo app · 2 parcelas"; an empty category name or method
// label is skipped and leaves no double separator.
std::string subtitle(const json::value& document, const Payable& p) {
  std::vector<std::string> parts;
  if (p.isCard()) {
    parts.push_back("Fatura de cartão");
    parts.push_back(p.bankBill || p.fromBank ? "valor do banco" : "calculada pelo app");
    if (!p.items.empty())
      parts.push_back(p.items.size() == 1 ? "1 parcela" : std::to_string(p.items.size()) + " parcelas");
  } else {
    parts.push_back(categoryName(document, p.categoryId));
    if (p.progress && !p.progress->empty())
      parts.push_back(p.progress->find("ª") != std::string::npos ? *p.progress : "parcela " + *p.progress);
    parts.push_back(methodLabel(p.method, institutionOf(document, p.institutionId), p.payer));
    if (p.reminder) parts.push_back("compras do cartão já contam");
  }
  std::string out;
  for (const std::string& s : parts) {
    if (s.empty()) continue;
    if (!out.empty()) out += " · ";
    out += s;
  }
  return out;
}

}  // namespace

// Returns "" both for an empty id and for an id missing from "categories", so callers cannot tell
// the two apart.
std::string categoryName(const json::value& document, std::string_view categoryId) {
  if (categoryId.empty()) return "";
  const json::value* c = findCategory(json::getArray(document, "categories"), categoryId);
  return c ? std::string(json::getText(*c, "name")) : "";
}

json::object markOf(const json::value& document, std::string_view institutionId, std::string_view categoryId,
                    std::string_view icon, std::string_view color) {
  // The bank badge is used only when the institution's brand is in the bank catalogue; otherwise,
  // or with no institution, the icon path below runs.
  const json::value* inst = institutionOf(document, institutionId);
  if (inst) {
    std::string_view brand = json::getText(*inst, "brand");
    if (isCatalogueBank(brand)) {
      const json::object& bank = bankOf(brand);
      std::string_view shortName = json::getText(bank, "mark");
      // short is the catalogue's "mark", else the first two bytes of the bank's name; color is the
      // institution's own, else the catalogue's.
      return json::object{{"kind", "bank"},
                          {"short", shortName.empty() ? json::getText(bank, "name").substr(0, 2) : shortName},
                          {"color", json::getText(*inst, "color").empty() ? json::getText(bank, "color")
                                                                          : json::getText(*inst, "color")},
                          {"text", json::getText(bank, "text")}};
    }
  }
  const json::value* category =
      categoryId.empty() ? nullptr : findCategory(json::getArray(document, "categories"), categoryId);
  // Icon and color fall back separately: the record's own value, then the category's, then the
  // institution's, then the fixed "receipt" or "#5f8aa0". So a record with its own color but no
  // icon can show the category's icon in its own color.
  std::string_view useIcon = !icon.empty() ? icon : category ? json::getText(*category, "icon") : "";
  std::string_view useColor = !color.empty() ? color : category ? json::getText(*category, "color") : "";
  if (useIcon.empty() && inst) useIcon = json::getText(*inst, "icon");
  if (useColor.empty() && inst) useColor = json::getText(*inst, "color");
  return json::object{{"kind", "icon"},
                      {"icon", useIcon.empty() ? "receipt" : useIcon},
                      {"color", useColor.empty() ? "#5f8aa0" : useColor}};
}

// The status follows a fixed precedence: paid, then reminder, then an "auto" hint, then no fixed
// day, and last the due wording from the day difference.
json::object payableStatus(const Payable& p, std::string_view today) {
  std::optional<std::string> hint = payableHint(p, today);
  json::object s;
  // alert is derived from the text, so only the overdue wordings set it.
  auto set = [&](std::string_view kind, std::string text) {
    s["kind"] = kind;
    s["alert"] = text.starts_with("venceu");
    s["text"] = std::move(text);
  };
  // days is null exactly when there is no fixed day, or the payable is an envelope; paid and
  // reminder payables that have a day still carry their count.
  if (!hasDay(p)) s["days"] = nullptr;
  else s["days"] = daysBetween(today, p.dueDate);
  if (p.paid) set("paid", "Paga");
  else if (p.reminder) set("reminder", "lembrete");
  else if (hint == "auto") set("auto", "automático");
  else if (!hasDay(p)) set("none", "sem dia fixo");
  else {
    // Example: daysBetween giving 0 reads "hoje", 1 "amanhã", -1 "venceu ontem", -5 "venceu há 5
    // dias" with alert true, and 12 "em 12 dias".
    int days = daysBetween(today, p.dueDate);
    std::string text = days == 0    ? "hoje"
                       : days == 1  ? "amanhã"
                       : days == -1 ? "venceu ontem"
                       : days < 0   ? "venceu há " + std::to_string(-days) + " dias"
                                    : "em " + std::to_string(days) + " dias";
    set("due", std::move(text));
  }
  return s;
}

json::object payableView(MonthPlan& plan, const Payable& p) {
  const json::value& doc = plan.document();
  const std::string& today = plan.today();
  std::optional<std::string> hint = payableHint(p, today);
  bool watched = isBankWatched(doc, p);
  // Marking is offered only for unpaid payables that are not reminders, whose hint is not "auto",
  // and that awaitingBank does not hold back.
  bool canMark = !p.paid && !p.reminder && hint != "auto" && !awaitingBank(doc, p, today);
  // Paid by the person's own mark: paid by the bank, a savings move or a bank invoice is not theirs to undo.
  bool canUnmark = p.paid && !p.paidBy && !p.autoPaid && (!p.isCard() || !p.items.empty());
  std::string category = categoryName(doc, p.categoryId);
  // kindLabel names only the record type, while typeLabel puts the category name in place of
  // "Conta" when there is one. detail joins category and method with " · ", or shows whichever of
  // the two is present.
  std::string kindLabel = p.isCard() ? "Fatura de cartão" : p.source == "installment" ? "Parcela" : "Conta";
  std::string typeLabel = p.isCard()                  ? "Fatura de cartão"
                          : p.source == "installment" ? "Parcela"
                          : category.empty()          ? "Conta"
                                                      : category;
  std::string method = methodLabel(p.method, institutionOf(doc, p.institutionId), p.payer);
  std::string detail = p.isCard()         ? "Fatura de cartão"
                       : category.empty() ? method
                       : method.empty()   ? category
                                          : category + " · " + method;

  json::object v;
  v["key"] = p.key;
  v["source"] = p.source;
  v["refId"] = p.refId;
  v["name"] = p.name;
  // amount is effectiveAmount rounded to cents, not the raw p.amount.
  v["amount"] = roundCents(effectiveAmount(p));
  // Without a day, dueDate, day, weekday and ddmm are all null and noDue is true; the date helpers
  // run only when there is a day.
  v["dueDate"] = hasDay(p) ? json::value(p.dueDate) : json::value(nullptr);
  v["day"] = hasDay(p) ? json::value(dayNumber(p.dueDate)) : json::value(nullptr);
  v["weekday"] = hasDay(p) ? json::value(weekdayShort(p.dueDate)) : json::value(nullptr);
  v["ddmm"] = hasDay(p) ? json::value(ddmm(p.dueDate)) : json::value(nullptr);
  v["noDue"] = !hasDay(p);
  v["reminder"] = p.reminder;
  v["envelope"] = p.envelope;
  v["paid"] = p.paid;
  v["paidBy"] = p.paidBy ? json::value(*p.paidBy) : json::value(nullptr);
  v["hint"] = hint ? json::value(*hint) : json::value(nullptr);
  v["progress"] = p.progress ? json::value(*p.progress) : json::value(nullptr);
  v["autoMethod"] = !p.isCard() && isAutoMethod(p.method);
  v["bankWatched"] = watched;
  v["canMark"] = canMark;
  // When the bank is watched, the button reads "Já paguei" and the aria text warns that the bank
  // has not shown the payment yet.
  v["markLabel"] = watched ? "Já paguei" : "Marcar paga";
  v["markAria"] = watched ? "O banco ainda não mostrou o pagamento de " + p.name + ". Marcar como paga"
                          : "Marcar " + p.name + " como paga";
  v["canUnmark"] = canUnmark;
  v["unmarkAria"] = "Desmarcar pagamento de " + p.name;
  v["status"] = payableStatus(p, today);
  v["subtitle"] = subtitle(doc, p);
  v["kindLabel"] = kindLabel;
  v["typeLabel"] = typeLabel;
  v["dayLabel"] = hasDay(p) ? "dia " + std::to_string(dayNumber(p.dueDate)) : "sem dia fixo";
  v["dueDayText"] = hasDay(p) ? longDate(p.dueDate) : "Sem dia fixo";
  v["detail"] = detail;
  // Only cards and bills link anywhere: cards to "/cartoes", bills to their own page by refId.
  // Every other source gets null.
  v["href"] = p.isCard()           ? json::value("/cartoes")
              : p.source == "bill" ? json::value("/contas?conta=" + p.refId)
                                   : json::value(nullptr);
  v["mark"] = markOf(doc, p.institutionId, p.categoryId, p.icon, p.color);
  return v;
}

}  // namespace lorva::views
