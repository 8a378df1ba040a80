// The transactions page: each row's classification follows the counting rules of the month plan, so the
// list and the month figures always agree.
#include <algorithm>
#include <map>
#include <set>

#include "engine/api/views/texts.h"
#include "engine/api/views/transactions_view.h"
#include "engine/core/catalogue.h"
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/core/find_record.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/plan/counting.h"
#include "engine/plan/incomes.h"
#include "engine/plan/month_status.h"

namespace lorva::views {
namespace {

const json::object* byId(const json::value& doc, std::string_view collection, std::string_view id) {
  return findRecord(doc, collection, id);
}

// A missing institution and one with an empty name both read as "outra conta".
std::string cardName(const json::object* inst) {
  if (!inst) return "outra conta";
  std::string name(json::getText(*inst, "name"));
  return name.empty() ? "outra conta" : name;
}

// The legs of the transfers around the month, by pair id: a leg may fall in a neighbouring month.
std::map<std::string_view, std::vector<const json::object*>> transferLegs(MonthPlan& plan, const std::string& month) {
  std::map<std::string_view, std::vector<const json::object*>> legs;
  for (int shift = -1; shift <= 1; ++shift)
    for (const TxFacts* tx : plan.transactions().inMonth(addMonths(month, shift)))
      if (tx->isText(TxFlag::transfer)) legs[json::getText(*tx->record, "transfer")].push_back(tx->record);
  return legs;
}

}  // namespace

// A live settle link comes first: badge "Paga" with its label. If that link has no label, or is
// not live, a live income link is tried. When neither applies, the result is null.
json::value linkOf(const json::value& doc, const LiveLinks& live, const json::object& r) {
  std::string_view settles = json::getText(r, "settles"), receives = json::getText(r, "receives");
  if (!settles.empty() && live(settles))
    if (std::optional<std::string> label = linkLabel(doc, settles))
      return json::object{{"badge", "Paga"}, {"text", "ligado a " + *label}, {"key", settles}};
  if (!receives.empty() && isLiveIncomeLink(doc, receives)) {
    size_t colon = receives.rfind(':');
    // The income id is read from after the key's four-character prefix up to its last colon. The
    // month is read from after that colon.
    std::string_view incomeId = receives.substr(4, colon - 4), month = receives.substr(colon + 1);
    if (const json::object* inc = byId(doc, "incomes", incomeId))
      return json::object{{"badge", "Renda"},
                          {"text", "ligado a " + json::getString(*inc, "name") + " · " + monthShort(month)},
                          {"key", receives}};
  }
  return nullptr;
}

json::value transactionsBase(MonthPlan& plan, const std::string& month, bool current) {
  const json::value& doc = plan.document();
  const json::array& categories = json::getArray(doc, "categories");
  const LiveLinks& live = plan.liveLinks();
  const std::string& today = plan.today();
  auto legs = transferLegs(plan, month);
  // Institutions and categories are indexed once by id for the row loop. On duplicate ids,
  // `emplace` keeps the first one.
  std::map<std::string_view, const json::value*> institutions;
  for (const json::value& v : json::getArray(doc, "institutions"))
    if (v.is_object()) institutions.emplace(json::getText(v, "id"), &v);
  // `methodLabel` takes the institution as a `json::value`, so the raw value is kept alongside the
  // object view.
  auto instValue = [&](std::string_view id) -> const json::value* {
    auto it = institutions.find(id);
    return it == institutions.end() ? nullptr : it->second;
  };
  auto inst = [&](std::string_view id) -> const json::object* {
    const json::value* v = instValue(id);
    return v ? &v->get_object() : nullptr;
  };
  std::map<std::string_view, const json::value*> categoryById;
  for (const json::value& c : categories)
    if (c.is_object()) categoryById.emplace(json::getText(c, "id"), &c);

  // The list is copied so it can be sorted without reordering the plan's index. It compares the
  // date texts, newest first. Because the sort is stable, rows of the same date keep their order
  // from `inMonth`.
  std::vector<const TxFacts*> list(plan.transactions().inMonth(month).begin(),
                                   plan.transactions().inMonth(month).end());
  std::stable_sort(list.begin(), list.end(), [](const TxFacts* a, const TxFacts* b) { return a->date > b->date; });
  json::array rows;
  double spentListed = 0, extra = 0;
  int extraCount = 0;
  for (const TxFacts* tx : list) {
    // Rows with a malformed date are left out of the list. They are still in `list`, so the
    // `spent` loop below still sees them.
    if (!isDateText(tx->date)) continue;
    const json::object& r = *tx->record;
    bool expense = tx->isExpense();
    bool isTransfer = tx->has(TxFlag::transfer);
    bool cardPayment = tx->has(TxFlag::cardPayment);
    // The sign, the totals and the wide chip all come from the plan's counting rules, not from the
    // record's type. A pending future expense or a transfer can therefore read as outside the
    // figures.
    bool countsOut = countsAsExpense(*tx, live, today), countsIn = countsAsIncome(*tx, live, today);
    if (countsOut) spentListed += tx->amount;
    // `extraCount` lets the result tell "no extra income" (null) apart from a total of 0.
    if (countsIn) extra += tx->amount, ++extraCount;
    auto foundCategory = categoryById.find(tx->categoryId);
    const json::value* category = foundCategory == categoryById.end() ? nullptr : foundCategory->second;
    std::string categoryName = category ? std::string(json::getText(*category, "name")) : std::string();
    const json::object* institution = inst(tx->institutionId);
    std::string method =
        methodLabel(json::getText(r, "method"), instValue(tx->institutionId), json::getText(r, "payer"));

    std::string phoneSub, wideSub;
    if (isTransfer) {
      phoneSub = "Transferência entre suas contas · fora dos gastos";
      const json::object* other = nullptr;
      // The partner leg is any other record sharing this transfer id, across the three scanned
      // months. When several match, the last one wins.
      for (const json::object* leg : legs[tx->record->at("transfer").as_string()])
        if (leg != tx->record) other = leg;
      const json::object* otherInst = other ? inst(json::getText(*other, "institutionId")) : nullptr;
      // An outgoing leg runs from this account to the partner's. An incoming leg runs from the
      // partner's account to this one.
      std::string from = cardName(expense ? institution : otherInst), to = cardName(expense ? otherInst : institution);
      if (!other) (expense ? to : from) = "outra conta";
      wideSub = "Transferência · " + from + " → " + to;
    } else if (cardPayment) {
      phoneSub = "Pagamento de fatura · fora dos gastos";
      wideSub = "Pagamento de fatura";
    } else {
      phoneSub = categoryName;
      if (!method.empty()) phoneSub += (phoneSub.empty() ? "" : " · ") + method;
      wideSub = phoneSub;
    }
    // Phone chip precedence: transfer first, then a row settling an instalment ("inst:" key), then
    // income, and otherwise "gastos".
    std::string phoneChip = isTransfer                         ? "transferencias"
                            : tx->settles.starts_with("inst:") ? "parcelas"
                            : tx->isIncome()                   ? "entradas"
                                                               : "gastos";
    std::string wideChip = countsOut ? "saidas" : countsIn ? "entrou" : "fora";
    // Icon precedence: the row's own icon, then the transfer arrow, then the category's icon, then
    // a default by direction.
    std::string icon = json::hasText(r, "icon") ? std::string(json::getText(r, "icon"))
                       : isTransfer             ? "arrow-left-right"
                       : category               ? std::string(json::getText(*category, "icon"))
                       : tx->isIncome()         ? "banknote"
                                                : "receipt";
    std::string color = json::hasText(r, "color") ? std::string(json::getText(r, "color"))
                        : category                ? std::string(json::getText(*category, "color"))
                                                  : std::string();
    rows.push_back(json::object{
        {"id", tx->id},
        {"date", tx->date},
        {"description", tx->description},
        {"amount", roundCents(tx->amount)},
        {"sign", countsOut  ? "−"
                 : countsIn ? "+"
                            : ""},
        {"income", tx->isIncome()},
        {"counts", countsOut  ? "saída"
                   : countsIn ? "entrada"
                              : "fora dos gastos"},
        {"subtitle", phoneSub},
        {"wideSubtitle", wideSub},
        {"icon", icon},
        {"color", color},
        {"transfer", isTransfer},
        {"phoneChip", phoneChip},
        {"wideChip", wideChip},
        {"categoryId", tx->categoryId},
        {"institutionId", tx->institutionId},
        {"method", json::getText(r, "method")},
        {"link", linkOf(doc, live, r)},
        {"search", foldText(std::string(tx->description) + " " + categoryName)},
    });
  }

  // The summary's `spent` (spending outside the categories with an envelope this month), without
  // computing the month's payables: an envelope is an open-day monthly bill of a category whose kind is
  // not fixed.
  std::set<std::string_view> envelopes;
  // Only the categories of envelope bills active in this month are collected. Bills with a due
  // day, one-off bills, bills with no category and bills of the fixed kind never make an envelope.
  for (const json::value& b : json::getArray(doc, "bills"))
    if (b.is_object() && json::isTrue(b, "noDueDay") && json::getText(b, "recurrence") != "once" &&
        json::hasText(b, "categoryId") && inMonthRange(month, json::getText(b, "start"), json::getText(b, "end")) &&
        billKind(b, categories) != "fixed")
      envelopes.insert(json::getText(b, "categoryId"));
  // Worked example: a counted 100 in an envelope category plus a counted 50 taxi gives `spent` 50,
  // while `spentListed` above gives 150.
  double spent = 0;
  for (const TxFacts* tx : list)
    if (!tx->has(TxFlag::transfer) && countsAsExpense(*tx, live, today) && !envelopes.count(tx->categoryId))
      spent += tx->amount;
  // Income received this month: the incomes linked for the month, with the extra income
  // transactions passed in. It is null when nothing was received.
  ReceivedTotal received =
      receivedInMonth(doc, extraIncomeTransactions(plan.transactions(), live, month, today), month);
  json::value salary = nullptr;
  // The prompt to record salary appears only on the current month, and only while some income is
  // due by today.
  if (current && !incomesDueBy(doc, month, today).empty())
    salary = json::object{{"text", "Lançar salário de " + monthName(month)}, {"href", "/renda"}};
  return json::object{{"month", month},
                      {"name", monthName(month)},
                      {"title", "Lançamentos de " + monthName(month)},
                      {"short", monthShort(month)},
                      {"spentListed", roundCents(spentListed)},
                      {"extraIncome", extraCount ? json::value(roundCents(extra)) : json::value(nullptr)},
                      {"spent", roundCents(spent)},
                      {"received", received.count ? json::value(received.value) : json::value(nullptr)},
                      {"salary", salary},
                      {"rows", std::move(rows)}};
}

json::value transactionsView(const json::value& base, const TransactionFilters& f, const json::array& categories,
                             const json::array& institutions) {
  static const std::vector<std::string> kChips{"",       "todos",  "gastos", "entradas", "parcelas", "transferencias",
                                               "saidas", "entrou", "fora"};
  if (std::find(kChips.begin(), kChips.end(), f.chip) == kChips.end())
    throw UserError("Filtro desconhecido: " + f.chip + ".", "chip");
  std::string query = foldText(trimText(f.search));
  // A category or institution that no longer exists resets its filter to any.
  std::string category = f.category, institution = f.institution;
  // The category "none" is a real filter: it keeps only rows without a category.
  if (!category.empty() && category != "none" && !findCategory(categories, category)) category.clear();
  bool instKnown = false;
  // An institution filter is kept only when some institution has exactly that id. Otherwise it is
  // cleared, and an empty filter stays empty.
  for (const json::value& v : institutions) instKnown = instKnown || json::getText(v, "id") == institution;
  if (!instKnown) institution.clear();
  bool phoneChip = f.chip == "gastos" || f.chip == "entradas" || f.chip == "parcelas" || f.chip == "transferencias";
  bool wideChip = f.chip == "saidas" || f.chip == "entrou" || f.chip == "fora";

  json::array groups;
  std::string last;
  size_t shown = 0;
  for (const json::value& row : json::getArray(base, "rows")) {
    if (!query.empty() && json::getText(row, "search").find(query) == std::string_view::npos) continue;
    if (phoneChip && json::getText(row, "phoneChip") != f.chip) continue;
    if (wideChip && json::getText(row, "wideChip") != f.chip) continue;
    if (category == "none" && json::hasText(row, "categoryId")) continue;
    if (!category.empty() && category != "none" && json::getText(row, "categoryId") != category) continue;
    if (!institution.empty() && json::getText(row, "institutionId") != institution) continue;
    if (!f.method.empty() && json::getText(row, "method") != f.method) continue;
    std::string date(json::getText(row, "date"));
    // A new group opens whenever the date changes. This relies on the base rows being sorted
    // newest first, so each date forms one group.
    if (date != last) {
      groups.push_back(json::object{{"date", date}, {"heading", longDate(date)}, {"items", json::array()}});
      last = date;
    }
    // Each item is a copy of the row without its `search` text, which exists only for matching.
    json::object item = row.as_object();
    json::removeMember(item, "search");
    groups.back().as_object()["items"].as_array().push_back(std::move(item));
    ++shown;
  }
  // This uses the category and institution after any reset above, so a stale filter does not
  // switch on the "Nada encontrado" message.
  bool filtering = !query.empty() || (!f.chip.empty() && f.chip != "todos") || !category.empty() ||
                   !institution.empty() || !f.method.empty();
  json::object empty =
      filtering ? json::object{{"title", "Nada encontrado"}, {"text", "Tente outra palavra ou volte para Todos."}}
                : json::object{{"title", "Nenhum lançamento em " + std::string(json::getText(base, "name"))},
                               {"text", "Os gastos e entradas do mês aparecem aqui."}};
  json::object out;
  // Every summary field of the base is passed through unchanged. Only `rows` is replaced by the
  // filtered `groups`.
  for (const auto& member : base.as_object())
    if (member.key() != "rows") out[member.key()] = member.value();
  out["groups"] = std::move(groups);
  out["count"] = shown;
  out["filtering"] = filtering;
  out["empty"] = shown ? json::value(nullptr) : json::value(std::move(empty));
  out["applied"] = json::object{{"search", f.search},
                                {"chip", f.chip.empty() ? "todos" : f.chip},
                                {"category", category},
                                {"institution", institution},
                                {"method", f.method}};
  return out;
}

json::value transactionDetail(MonthPlan& plan, const std::string& id) {
  const json::value& doc = plan.document();
  // The transaction is looked up in the whole document, not only in the viewed month.
  const json::object* found = byId(doc, "transactions", id);
  if (!found) throw UserError("Lançamento não encontrado.", "id");
  const json::object& tx = *found;
  // The record is copied into a `json::value` because the flag and counting helpers below take a
  // value.
  json::value v(tx);
  const LiveLinks& live = plan.liveLinks();
  const std::string& today = plan.today();
  bool income = json::getText(tx, "type") == "income";
  std::string settles(json::getText(tx, "settles")), receives(json::getText(tx, "receives"));
  bool liveSettles = !settles.empty() && live(settles);
  bool liveReceives = !receives.empty() && isLiveIncomeLink(doc, receives);
  const json::object* institution = byId(doc, "institutions", json::getText(tx, "institutionId"));

  std::string text, tone, hint;
  // The first condition that holds chooses the badge. The order matters: for example, a transfer
  // that is also pending and in the future shows as "Transferência".
  if (isFlagSet(v, "gone")) text = "Sumiu do banco", tone = "bad", hint = "Confira o anexo e exclua";
  else if (isFlagSet(v, "loan"))
    text = "Empréstimo", hint = income ? "Dinheiro emprestado: não conta como entrada"
                                       : "Repasse do dinheiro emprestado: as parcelas é que contam";
  else if (isFlagSet(v, "reversal"))
    text = income ? "Estorno" : "Estornado",
    hint = income ? "Devolve um débito: os dois não contam" : "O valor voltou para a conta: não conta";
  else if (isFlagSet(v, "transfer")) {
    text = "Transferência";
    const json::object* other = nullptr;
    // Scans every transaction for the other leg with the same transfer id. When more than one
    // matches, the last one wins.
    for (const json::value& o : json::getArray(doc, "transactions"))
      if (json::getText(o, "transfer") == json::getText(tx, "transfer") && json::getText(o, "id") != id)
        other = &o.get_object();
    const json::object* otherInst = other ? byId(doc, "institutions", json::getText(*other, "institutionId")) : nullptr;
    std::string mine = cardName(institution), theirs = other ? cardName(otherInst) : "outra conta";
    // An income leg is the receiving side, so the arrow points from the other account to this one.
    hint = income ? theirs + " → " + mine : mine + " → " + theirs;
  } else if (isFlagSet(v, "cardPayment")) text = "Pagamento de fatura", hint = "Não conta como gasto";
  else if (isFlagSet(v, "reserve")) text = "Reserva ou investimento", hint = "Não conta como gasto";
  else if (isFuturePending(v, today) && !liveSettles) text = "Futuro", tone = "warn", hint = "Ainda não conta";
  else if (liveReceives) {
    text = "Renda", tone = "good";
    // The income id is cut from the receive key the same way `linkOf` does it.
    std::string incomeId = receives.substr(4, receives.rfind(':') - 4);
    if (const json::object* inc = byId(doc, "incomes", incomeId)) hint = json::getText(*inc, "name");
  } else if (liveSettles) text = "Paga", tone = "good", hint = linkLabel(doc, settles).value_or("");
  else if (income) text = "Entrada extra", tone = "good";
  else text = "Gasto";

  bool countsOut = countsAsExpense(v, live, today), countsIn = countsAsIncome(v, live, today);
  json::array rows;
  // Rows whose value is empty are skipped, so missing data leaves no blank line.
  auto row = [&](std::string label, std::string value) {
    if (!value.empty()) rows.push_back(json::object{{"label", std::move(label)}, {"value", std::move(value)}});
  };
  row("Data", formatDate(json::getText(tx, "date")));
  row("Tipo", isFlagSet(v, "transfer") ? "Transferência entre contas" : income ? "Entrada extra" : "Gasto");
  const json::array& categories = json::getArray(doc, "categories");
  // The classification row is shown only for non-transfer expenses whose kind matches one of
  // `expenseKinds`.
  if (!income && !isFlagSet(v, "transfer"))
    if (std::optional<std::string> kind = itemKind(tx, categories))
      for (const json::value& k : expenseKinds())
        if (json::getText(k, "key") == *kind) row("Classificação", std::string(json::getText(k, "label")));
  if (institution)
    row(json::getText(*institution, "kind") == "card" ? "Cartão" : "Conta",
        std::string(json::getText(*institution, "name")));
  if (const json::value* c = findCategory(categories, json::getText(tx, "categoryId")))
    row("Categoria", std::string(json::getText(*c, "name")));
  std::string method(json::getText(tx, "method"));
  // A card expense with no recorded method is shown as credit.
  if (method.empty() && institution && json::getText(*institution, "kind") == "card") method = "credito";
  // The third-party label needs the institution as a `json::value`, so the record is copied. A
  // null pointer is passed when there is no institution.
  if (method == "terceiro") {
    json::value instValue = institution ? json::value(*institution) : json::value(nullptr);
    row("Forma de pagamento", methodLabel(method, institution ? &instValue : nullptr, json::getText(tx, "payer")));
  } else if (const json::object* m = paymentMethod(method)) {
    row("Forma de pagamento", std::string(json::getText(*m, "label")));
  }
  if (isFlagSet(v, "pending")) row("Situação no banco", "Pendente");
  if (json::hasText(tx, "externalId")) row("Origem", "Importado do banco (Open Finance)");
  return json::object{{"transaction", tx},
                      {"badge", json::object{{"text", text}, {"tone", tone}, {"hint", hint}}},
                      {"amount", roundCents(json::getNumber(tx, "amount"))},
                      {"sign", countsOut  ? "−"
                               : countsIn ? "+"
                                          : ""},
                      {"income", income},
                      {"rows", std::move(rows)}};
}

}  // namespace lorva::views
