// The data page's actions: export (sealed or plain), import, the example data and erasing everything,
// each replacement with its toast and a whole-document undo; the page's view and the data check.
#include "engine/api/args.h"
#include "engine/api/document_undo.h"
#include "engine/api/op_groups.h"
#include "engine/api/plan_scope.h"
#include "engine/api/views/data_checks.h"
#include "engine/api/views/view_cache.h"
#include "engine/api/views/view_data.h"
#include "engine/core/errors.h"
#include "engine/core/example_document.h"
#include "engine/core/text.h"
#include "engine/platform/database.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/envelope.h"
#include "engine/sync/payload.h"
#include "engine/sync/restore.h"
#include "engine/sync/storage.h"

namespace lorva::api {
namespace {

constexpr int kImportToastMs = 7000;
constexpr int kReplaceToastMs = 20000;

// What was typed, trimmed and in upper case, must be the word.
void requireWord(const json::object& a, std::string_view word) {
  std::string typed = trimText(optText(a, "word").value_or(""));
  for (char& c : typed)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (typed != word) throw UserError("Para confirmar, digite " + std::string(word) + ".", "word");
}

json::value toast(std::string text, int ms) {
  return json::object{{"text", std::move(text)}, {"tone", "success"}, {"ms", ms}};
}

// A leftover onboarding draft would bring back what the person just replaced.
void forgetOnboardingDraft(Engine& e) {
  if (Database* db = e.database()) db->removeLocal("lorva:onboarding-draft");
}

// This device's settings with automatic GitHub synchronisation and automatic Open Finance turned off,
// so that fictitious data never reach the cloud nor mix with a real statement.
json::object settingsWithAutomationOff(const json::value& doc) {
  json::object settings = json::getObject(doc, "settings");
  if (auto* github = settings.if_contains("github"); github && github->is_object()) {
    github->get_object()["auto"] = false;
    json::removeMember(github->get_object(), "syncBase");
  }
  if (auto* of = settings.if_contains("openFinance"); of && of->is_object()) of->get_object()["autoSync"] = false;
  return settings;
}

json::value exportBackup(Engine& e, const json::object& a) {
  std::optional<std::string> password = optText(a, "password");
  if (password && password->size() < 8) throw UserError("Use pelo menos 8 caracteres.", "password");
  std::string today = e.clock().todayIso();
  if (!password) {
    std::string text = e.onStore([&] { return json::stringify(sync::withoutPin(e.store().data()), 2); });
    return json::object{{"name", "lorva-backup-" + today + ".json"}, {"text", std::move(text)}, {"typeName", "JSON"}};
  }
  std::string payload = e.onStore([&] { return sync::buildSyncPayload(e.store().data(), e.secrets()); });
  std::string text = json::stringify(sync::encryptText(payload, *password), 1);
  return json::object{
      {"name", "lorva-backup-" + today + ".enc.json"}, {"text", std::move(text)}, {"typeName", "Backup do Lorva"}};
}

// Without `replace`: opens and checks the file, changes nothing, and answers {needsPassword} or
// {needsConfirm, cloud}. With it: replaces the document and answers the toast, its undo and the
// page's sentence.
json::value importBackup(Engine& e, const json::object& a) {
  std::string text = argText(a, "text");
  std::optional<std::string> password = optText(a, "password");
  bool cloud = e.onStore([&] { return sync::storageKind(e.store().data()) == "github"; });
  if (!optBool(a, "replace", false)) {
    json::value seen = sync::inspectBackupFile(text, password);
    if (json::isTrue(seen, "needsPassword")) return seen;
    return json::object{{"needsConfirm", true}, {"cloud", cloud}};
  }
  std::string token;
  json::value answer = sync::restoreBackupFile(e, text, password, true, [&](json::value before) {
    token = e.component<DocumentUndo>().add(std::move(before));
    forgetOnboardingDraft(e);
  });
  if (!json::isTrue(answer, "restored")) return answer;
  return json::object{
      {"toast", toast("Backup importado.", kImportToastMs)},
      {"undo", token},
      {"message", cloud ? "Backup importado. Para ele substituir a versão da nuvem, use \"Sincronizar agora\"."
                        : "Backup importado com sucesso."}};
}

json::value loadExampleData(Engine& e, const json::object& a) {
  requireWord(a, "EXEMPLO");
  e.store().requireWritable();
  json::value before = e.store().data();
  json::value next = exampleDocument(e.clock().nowIso(), e.clock().todayIso());
  next.get_object()["settings"] = settingsWithAutomationOff(before);
  if (const json::value* profile = json::field(before, "profile")) next.get_object()["profile"] = *profile;
  e.store().replaceData(std::move(next));
  std::string token = e.component<DocumentUndo>().add(std::move(before));
  forgetOnboardingDraft(e);
  return json::object{
      {"toast", toast("Dados de exemplo carregados. Sincronização automática e Open Finance automático desligados.",
                      kReplaceToastMs)},
      {"undo", token}};
}

json::value eraseAllData(Engine& e, const json::object& a) {
  requireWord(a, "APAGAR");
  e.store().requireWritable();
  json::value before = e.store().data();
  e.store().resetAll();
  std::string token = e.component<DocumentUndo>().add(std::move(before));
  forgetOnboardingDraft(e);
  return json::object{{"toast", toast("Dados apagados.", kReplaceToastMs)}, {"undo", token}};
}

}  // namespace

void registerDataPageOps(Registry& r) {
  r.add("view.data", {}, [](Engine& e, const json::object&) -> json::value {
    // Not cached: it tells whether secrets are stored, which no document revision records.
    return views::dataView(e);
  });
  r.add("view.dataCheck", {}, [](Engine& e, const json::object&) -> json::value {
    return views::cachedView(e, "dataCheck", [&] {
      PlanScope scope(e);
      return views::dataCheckView(e, scope.monthPlan());
    });
  });
  r.add("dataChecks", {}, [](Engine& e, const json::object&) -> json::value {
    PlanScope scope(e);
    return views::dataChecks(e, scope.monthPlan());
  });
  // Sealing derives a key: off the store thread.
  r.addOffStore("exportBackup", {"password"}, exportBackup);
  r.addOffStore("importBackup", {"text", "password", "replace"}, importBackup);
  r.add("loadExampleData", {"word"}, loadExampleData);
  r.add("eraseAllData", {"word"}, eraseAllData);
  r.add("undoReplace", {"token"}, [](Engine& e, const json::object& a) -> json::value {
    e.component<DocumentUndo>().undo(argText(a, "token"));
    return json::object{{"rev", e.store().revision()}};
  });
  r.add("releaseReplace", {"token"}, [](Engine& e, const json::object& a) -> json::value {
    e.component<DocumentUndo>().release(argText(a, "token"));
    return nullptr;
  });
}

}  // namespace lorva::api
