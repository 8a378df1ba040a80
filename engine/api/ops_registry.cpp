// The registry page: its view models and the actions behind its forms (institutions, the shared-limit
// switch, categories, service logos) and its delete buttons. Each save is one store change.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/plan_scope.h"
#include "engine/api/views/registry_views.h"
#include "engine/api/views/view_cache.h"
#include "engine/capture/registry_edit.h"
#include "engine/capture/registry_rules.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/plan/balances.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// The toast object of the answers in this file; the tone defaults to "success".
json::value toast(std::string text, std::string_view tone = "success") {
  return json::object{{"text", std::move(text)}, {"tone", tone}};
}

// Returns the first element of the collection whose "id" text equals `id`, or nullptr when none
// does.
const json::value* findRecord(const json::value& doc, std::string_view collection, std::string_view id) {
  for (const json::value& v : json::getArray(doc, collection))
    if (json::getText(v, "id") == id) return &v;
  return nullptr;
}

// Replaces the whole member with `list` in one store change. The callback always returns true.
void replaceMember(Engine& e, std::string_view member, json::array list) {
  e.store().change({std::string(member)}, false, [&](json::object& doc) {
    doc[member] = std::move(list);
    return true;
  });
}

json::value saveInstitution(Engine& e, const json::object& a) {
  InstitutionEdit edit = readInstitutionEdit(a);
  std::string today = e.clock().todayIso();
  // What the typed balance already holds: the account's movements dated today.
  json::array seen;
  // Only an edit that carries a balance needs these keys. An edit with an empty id, or with an id
  // that finds no institution, leaves `seen` empty.
  if (edit.balance) {
    std::string_view id = json::getText(edit.fields, "id");
    const json::value* account = id.empty() ? nullptr : findRecord(e.store().data(), "institutions", id);
    if (account) {
      PlanScope scope(e);
      seen = accountDayKeys(scope.monthPlan(), *account, today);
    }
  }
  // The new institution list is computed from the current one, the edit, today, the keys already
  // seen and a fresh id. `after.created` tells whether a new institution was added.
  InstitutionsAfter after =
      applyInstitutionEdit(json::getArray(e.store().data(), "institutions"), edit, today, seen, newId());
  replaceMember(e, "institutions", std::move(after.institutions));
  std::string name(json::getText(edit.fields, "name"));
  return json::object{{"id", after.id},
                      {"toast", toast(after.created ? "Cadastro de \"" + name + "\" salvo." : "Alterações salvas.")}};
}

json::value setSharedLimit(Engine& e, const json::object& a) {
  std::string key = argText(a, "group");
  bool on = optBool(a, "on", false);
  const json::array& institutions = json::getArray(e.store().data(), "institutions");
  std::vector<std::string> cards;
  // Only the cards of the group whose key matches are collected. An unknown group leaves `cards`
  // empty, and the list is still rewritten.
  for (const InstitutionGroup& g : groupInstitutions(institutions))
    if (g.key == key)
      for (const json::object* inst : g.items)
        if (json::getText(*inst, "kind") == "card") cards.emplace_back(json::getText(*inst, "id"));
  replaceMember(e, "institutions", applySharedLimit(institutions, cards, on));
  return json::object{
      {"toast", toast(on ? "Os cartões agora dividem o mesmo limite." : "Cada cartão voltou a ter o próprio limite.")}};
}

json::value saveCategory(Engine& e, const json::object& a) {
  const json::array& categories = json::getArray(e.store().data(), "categories");
  json::object record = readCategoryEdit(argObject(a, "category"), categories, newId());
  // Whether the category is new is decided before the upsert, by whether its id is already stored.
  bool created = !findRecord(e.store().data(), "categories", json::getText(record, "id"));
  // The name and id are copied out before the record is moved into upsert.
  std::string name(json::getText(record, "name"));
  std::string id(json::getText(record, "id"));
  e.store().upsert("categories", std::move(record), false);
  return json::object{{"id", id},
                      {"toast", toast(created ? "Categoria \"" + name + "\" criada." : "Categoria atualizada.")}};
}

json::value saveCustomService(Engine& e, const json::object& a) {
  json::object service = readCustomService(argObject(a, "service"));
  replaceMember(e, "customServices", applyCustomService(json::getArray(e.store().data(), "customServices"), service));
  // Answers the service as it was read, not the stored list.
  return service;
}

// Asks first (the answer carries the confirmation to show); removes with undo once confirmed.
json::value removeRegistryItem(Engine& e, const json::object& a) {
  std::string collection = argText(a, "collection");
  // Only institutions and categories can be removed through this operation.
  if (collection != "institutions" && collection != "categories")
    throw UserError("Coleção desconhecida: " + collection + ".", "collection");
  std::string id = argText(a, "id");
  const json::value* record = findRecord(e.store().data(), collection, id);
  if (!record) throw UserError("Registro não encontrado.", "id");
  // Without confirmation, nothing changes. The answer carries the dialog, whose text warns when
  // the record is in use and names the category or bank that the dependent records will lose.
  if (!optBool(a, "confirmed", false)) {
    bool inUse = recordInUse(e.store().data(), collection, id);
    std::string text = inUse ? std::string(
                                   "Está em uso em contas, compras, lançamentos, rendas, dívidas ou investimentos, "
                                   "que ficarão sem ") +
                                   (collection == "categories" ? "categoria." : "banco.")
                             : "Você ainda pode desfazer logo em seguida.";
    // An institution with an externalId gets an extra warning that it comes back on the next Open
    // Finance sync.
    if (collection == "institutions" && json::hasText(*record, "externalId"))
      text +=
          " Ele vem do Open Finance e volta na próxima sincronização enquanto a conexão existir; para tirar de vez, "
          "remova a conexão na tela de Open Finance.";
    return json::object{
        {"changed", false},
        {"inUse", inUse},
        {"confirm", json::object{{"title", "Excluir \"" + std::string(json::getText(*record, "name")) + "\"?"},
                                 {"text", text},
                                 {"confirmLabel", "Excluir"},
                                 {"danger", true}}}};
  }
  // Once confirmed, removal goes through the registered "removeWithUndo" operation, and its answer
  // is then marked as changed.
  json::value removed =
      operations().find("removeWithUndo")->run(e, json::object{{"collection", collection}, {"id", id}});
  removed.as_object()["changed"] = true;
  return removed;
}

}  // namespace

void registerRegistryOps(Registry& r) {
  r.add("view.registry", {}, [](Engine& e, const json::object&) -> json::value {
    // Cached under the single key "registry".
    return views::cachedView(e, "registry", [&] {
      PlanScope scope(e);
      return views::registryView(scope.monthPlan());
    });
  });
  r.add("view.institutionForm", {"id"}, [](Engine& e, const json::object& a) -> json::value {
    // An absent id gives "", so the form for a new institution is cached under "institutionForm|".
    std::string id = optText(a, "id").value_or("");
    return views::cachedView(e, "institutionForm|" + id, [&] {
      PlanScope scope(e);
      return views::institutionFormView(scope.monthPlan(), id);
    });
  });
  r.add("saveInstitution", {"institution", "partner", "balance"}, saveInstitution);
  r.add("setSharedLimit", {"group", "on"}, setSharedLimit);
  r.add("saveCategory", {"category"}, saveCategory);
  r.add("saveCustomService", {"service"}, saveCustomService);
  r.add("removeRegistryItem", {"collection", "id", "confirmed"}, removeRegistryItem);
}

}  // namespace lorva::api
