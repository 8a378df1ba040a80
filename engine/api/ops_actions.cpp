// The actions that answer with a toast and an undo token: marking paid or unpaid from any list, and
// removing a record. The face shows what they return; the engine keeps what undo needs.
#include <algorithm>
#include <set>

#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/plan_scope.h"
#include "engine/api/undo_tokens.h"
#include "engine/core/dates.h"
#include "engine/core/errors.h"
#include "engine/plan/month_status.h"
#include "engine/plan/toggle_payable.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// Searches the top-level payables and then one level of their items, so a card's installment is
// found by its own key. The pointer returned points into list and is valid only while list lives.
const Payable* findKey(const std::vector<Payable>& list, std::string_view key) {
  for (const Payable& p : list) {
    if (p.key == key) return &p;
    for (const Payable& item : p.items)
      if (item.key == key) return &item;
  }
  return nullptr;
}

// An explicit month wins. Otherwise a bill: or card: key ending ":YYYY-MM" supplies the seven
// characters after its last colon, which then pass through addMonths with zero months.
std::string monthOfKey(std::string_view key, const std::optional<std::string>& month) {
  if (month) return *month;
  size_t colon = key.rfind(':');
  if ((key.starts_with("bill:") || key.starts_with("card:")) && colon != std::string_view::npos &&
      key.size() >= colon + 8) {
    std::string m(key.substr(colon + 1, 7));
    addMonths(m, 0);
    return m;
  }
  // Other keys, and keys too short to hold a month after the colon, need the month argument.
  throw UserError("Informe o mês da conta.", "month");
}

// The records a toggle of these keys may change, as they are now: the bill or purchases, and every
// transaction that settles or was released from one of the keys.
std::vector<RecordBefore> snapshot(const json::value& doc, const Payable& p, const std::set<std::string>& keys) {
  std::vector<RecordBefore> out;
  auto take = [&](std::string_view collection, std::string_view id) {
    const json::array& list = json::getArray(doc, collection);
    // Finds each record with this id and keeps its current index. The inner loop skips a
    // collection and id already taken, so a purchase named both by the payable and by an item is
    // kept once.
    for (size_t i = 0; i < list.size(); ++i)
      if (json::getText(list[i], "id") == id) {
        for (const RecordBefore& r : out)
          if (r.collection == collection && r.id == id) return;
        out.push_back({std::string(collection), std::string(id), i, list[i]});
      }
  };
  if (p.source == "bill") take("bills", p.refId);
  if (p.source == "installment") take("purchases", p.refId);
  for (const Payable& item : p.items) take("purchases", item.refId);
  // Transactions need no duplicate check: each index is visited once and only here.
  const json::array& txs = json::getArray(doc, "transactions");
  for (size_t i = 0; i < txs.size(); ++i) {
    std::string_view settles = json::getText(txs[i], "settles"), released = json::getText(txs[i], "released");
    if ((!settles.empty() && keys.count(std::string(settles))) ||
        (!released.empty() && keys.count(std::string(released))))
      out.push_back({"transactions", std::string(json::getText(txs[i], "id")), i, txs[i]});
  }
  return out;
}

// Gives empty text when no transaction has that id.
std::string_view descriptionOf(const json::value& doc, std::string_view txId) {
  for (const json::value& t : json::getArray(doc, "transactions"))
    if (json::getText(t, "id") == txId) return json::getText(t, "description");
  return "";
}

json::value toast(std::string text, std::string_view tone) {
  return json::object{{"text", std::move(text)}, {"tone", tone}};
}

json::value togglePaidWithUndo(Engine& e, const json::object& a) {
  std::string key = argText(a, "payable");
  std::optional<std::string> month;
  // A null month counts as absent; any other value must be a YYYY-MM month.
  if (a.contains("month") && !a.at("month").is_null()) month = argMonth(a, "month");
  bool confirmed = optBool(a, "confirmed", false);
  std::string listedIn = monthOfKey(key, month);
  const std::string today = e.clock().todayIso();

  std::optional<Payable> found;
  {
    // The plan is read inside its own scope and the payable is copied out, so nothing points into
    // the plan once the scope ends.
    PlanScope scope(e);
    const Payable* p = findKey(scope.monthPlan().grouped(listedIn), key);
    if (!p) throw UserError("Conta não encontrada em " + monthLabel(listedIn) + ".", "payable");
    found = *p;
  }
  const Payable& p = *found;
  std::optional<std::string> hint = payableHint(p, today);
  // Both hints answer with an info toast and change nothing: "auto" for a charge that is paid by
  // itself on its due day, "future" for a due date still too far ahead.
  if (hint == "auto")
    return json::object{
        {"changed", false},
        {"toast", toast(p.name + " é cobrada sozinha em " + formatDayMonth(p.dueDate) +
                            ". Dá para marcar a partir desse dia; com o banco conectado, ela fica paga sozinha.",
                        "info")}};
  if (hint == "future")
    return json::object{{"changed", false},
                        {"toast", toast(p.name + " vence em " + formatDayMonth(p.dueDate) +
                                            ". Dá para marcar como paga a partir de 10 dias antes do vencimento.",
                                        "info")}};

  std::vector<const Payable*> affected;
  // For a card, only the items sharing the card's paid state are counted as affected; that count
  // is what the toast reports.
  if (p.isCard()) {
    for (const Payable& item : p.items)
      if (item.paid == p.paid) affected.push_back(&item);
  } else {
    affected.push_back(&p);
  }
  // Unmarking a payable that a transaction settles, either the payable itself or an affected item,
  // answers a confirm dialog instead of changing anything. A call with confirmed true goes ahead.
  if (p.paid && !confirmed) {
    std::optional<std::string> settledBy = p.settledBy;
    for (const Payable* item : affected)
      if (!settledBy && item->settledBy) settledBy = item->settledBy;
    if (settledBy)
      return json::object{
          {"changed", false},
          {"confirm",
           json::object{{"title", "Desmarcar " + p.name + "?"},
                        {"text", "O lançamento \"" + std::string(descriptionOf(e.store().data(), *settledBy)) +
                                     "\" volta a contar como gasto do mês."},
                        {"confirmLabel", "Desmarcar"}}}};
  }

  std::set<std::string> keys{p.key};
  for (const Payable& item : p.items) keys.insert(item.key);
  // The snapshot is taken before togglePayable runs, so it holds the records as they were.
  std::vector<RecordBefore> before = snapshot(e.store().data(), p, keys);
  ToggleResult result = togglePayable(e.store(), key, today, month);
  // When the toggle changes nothing, there is no undo token. refused is null when togglePayable
  // gave no reason.
  if (!result.changed)
    return json::object{{"changed", false},
                        {"refused", result.refused ? json::value(*result.refused) : json::value(nullptr)}};

  // Keep only what changed: undo then touches nothing else.
  std::vector<RecordBefore> changed;
  for (RecordBefore& r : before) {
    const json::value* now = nullptr;
    // Each record is looked up again by id. A record now gone also counts as changed, and if an id
    // repeats, the last match is compared.
    for (const json::value& v : json::getArray(e.store().data(), r.collection))
      if (json::getText(v, "id") == r.id) now = &v;
    if (!now || *now != r.before) changed.push_back(std::move(r));
  }
  std::string text;
  // marked is the new state: a payable that was paid has just been unmarked.
  bool marked = !p.paid;
  if (p.isCard()) {
    size_t n = affected.size();
    // With three affected items marked, the text reads "<card>: 3 parcelas marcadas como pagas.".
    text = p.name + ": " +
           (n == 1 ? std::string("1 parcela ") + (marked ? "marcada como paga" : "desmarcada")
                   : std::to_string(n) + " parcelas " + (marked ? "marcadas como pagas" : "desmarcadas")) +
           ".";
  } else {
    text = p.name + (marked ? " marcada como paga." : " desmarcada.");
  }
  // Only the records that changed go into the undo entry; its other fields are left empty or zero.
  std::string token = e.component<UndoTokens>().add(UndoEntry{std::move(changed), std::nullopt, std::nullopt, 0, {}});
  return json::object{
      {"changed", true}, {"toast", toast(std::move(text), marked ? "success" : "info")}, {"undo", token}};
}

json::value removeWithUndo(Engine& e, const json::object& a) {
  std::string collection = argText(a, "collection");
  std::string id = argText(a, "id");
  // Only these collections may be removed. Any other name throws before anything changes.
  static const std::set<std::string> kAllowed{"institutions", "categories",  "incomes", "bills", "purchases",
                                              "transactions", "investments", "goals",   "debts", "attachments"};
  if (!kAllowed.count(collection)) throw UserError("Coleção desconhecida: " + collection + ".", "collection");
  const json::array& list = json::getArray(e.store().data(), collection);
  auto at = std::find_if(list.begin(), list.end(), [&](const json::value& v) { return json::getText(v, "id") == id; });
  if (at == list.end()) throw UserError("Registro não encontrado.", "id");
  UndoEntry entry;
  // The record is kept whole together with its index in the list as it was before removal.
  entry.records.push_back({collection, id, static_cast<size_t>(at - list.begin()), *at});
  // Transactions are named in the toast by their description, all other records by their name.
  std::string name(json::getText(*at, collection == "transactions" ? "description" : "name"));
  std::string externalId(json::getText(*at, "externalId"));
  bool dismiss = false;
  // A debt or investment with an externalId is dismissed only when that id is not already listed,
  // so the entry records the id only when this removal adds it.
  if ((collection == "debts" || collection == "investments") && !externalId.empty()) {
    const json::array& dismissed = json::getArray(e.store().data(), "dismissedExternal");
    dismiss = std::none_of(dismissed.begin(), dismissed.end(),
                           [&](const json::value& v) { return v.is_string() && v.get_string() == externalId; });
  }
  if (dismiss) entry.dismissedAdded = externalId;
  if (collection == "bills" || collection == "purchases" || collection == "transactions") {
    // The owner is the singular collection plus the id: "bills" with id x gives "bill:x".
    // removedAt is the current time in milliseconds.
    entry.attachmentOwner = collection.substr(0, collection.size() - 1) + ":" + id;
    entry.removedAt = e.clock().nowMs();
  }
  std::vector<std::string> touched{collection};
  if (dismiss) touched.push_back("dismissedExternal");
  e.store().change(touched, false, [&](json::object& doc) {
    json::array& records = doc[collection].get_array();
    // The record was found above in the same store data on the store thread, so this search finds
    // it again.
    records.erase(std::find_if(records.begin(), records.end(),
                               [&](const json::value& v) { return json::getText(v, "id") == id; }));
    if (dismiss) {
      json::value& d = doc["dismissedExternal"];
      // A missing or non-array dismissedExternal is replaced with an empty array before the id is
      // appended.
      if (!d.is_array()) d = json::array();
      d.get_array().emplace_back(externalId);
    }
    return true;
  });
  std::string token = e.component<UndoTokens>().add(std::move(entry));
  return json::object{{"toast", toast("\"" + name + "\" excluído.", "info")}, {"undo", token}};
}

}  // namespace

void registerActionOps(Registry& r) {
  r.add("togglePaidWithUndo", {"payable", "month", "confirmed"}, togglePaidWithUndo);
  r.add("removeWithUndo", {"collection", "id"}, removeWithUndo);
  r.add("undo", {"token"}, [](Engine& e, const json::object& a) -> json::value {
    e.component<UndoTokens>().undo(argText(a, "token"));
    // Answers the store revision read after the undo.
    return json::object{{"rev", e.store().revision()}};
  });
  r.add("releaseUndo", {"token"}, [](Engine& e, const json::object& a) -> json::value {
    e.component<UndoTokens>().release(argText(a, "token"));
    return nullptr;
  });
}

}  // namespace lorva::api
