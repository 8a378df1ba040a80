// The GitHub card of the data page: saving its form (with the password change that re-encrypts the
// copy already in the cloud), "Testar conexão", "Sincronizar agora" and "Baixar do GitHub". Each action
// answers a sentence, or a question the face asks first: {confirm} (call again with confirmed) or, when
// both sides changed, {choice} (answered by keepVersion).
// Everything that reaches the network or derives keys runs off the store thread.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/views/sync_texts.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/platform/config.h"
#include "engine/platform/secrets.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/compare.h"
#include "engine/sync/github.h"
#include "engine/sync/service.h"
#include "engine/sync/storage.h"
#include "engine/sync/sync_engine.h"

namespace lorva::api {
namespace {

// A plain answer carrying one sentence for the face to show.
json::value said(std::string message) { return json::object{{"message", std::move(message)}}; }

// Both sides changed: the face offers "Usar a da nuvem" and "Usar a deste aparelho" (keepVersion).
json::value versionChoice(const std::string& remoteAt, const std::string& localAt) {
  // Both dates are formatted with views::localDateTime, the same formatter `when` uses.
  return json::object{
      {"choice",
       json::object{{"title", "Escolha qual versão manter"},
                    {"text",
                     "Este aparelho e a cópia na nuvem mudaram desde a última sincronização. A versão que você "
                     "não escolher é substituída."},
                    {"dates", "Nuvem alterada em " + views::localDateTime(remoteAt) + "; este aparelho em " +
                                  views::localDateTime(localAt) + "."}}}};
}

// The face shows this dialog and, if the user accepts, repeats the call with confirmed set.
json::value question(std::string title, std::string text, std::string confirmLabel) {
  return json::object{
      {"confirm",
       json::object{{"title", std::move(title)}, {"text", std::move(text)}, {"confirmLabel", confirmLabel}}}};
}

// Three states: absent or null gives nullopt, so "not sent" stays distinct from false. A
// non-boolean value throws.
std::optional<bool> optFlag(const json::object& a, std::string_view name) {
  const json::value* v = json::field(a, name);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_bool())
    throw UserError("O parâmetro \"" + std::string(name) + "\" deve ser verdadeiro ou falso.", std::string(name));
  return v->get_bool();
}

std::string when(std::string_view iso) { return views::localDateTime(iso); }

// Validation before an action of the card; then the target.
sync::ResolvedTarget readyTarget(Engine& e) {
  // The document and secret checks run on the store thread: the store must be writable, the
  // repository must contain a '/', and both the token and the sync password must exist. The target
  // is resolved after that and must be of kind "github".
  e.onStore([&] {
    e.store().requireWritable();
    const json::object& github = json::getObject(json::getObject(e.store().data(), "settings"), "github");
    if (json::getText(github, "repo").find('/') == std::string_view::npos)
      throw UserError("Informe o repositório no formato usuario/repositorio.", "repo");
    if (!e.secrets().get("github-token")) throw UserError("Informe a chave de acesso do GitHub.", "token");
    if (!e.secrets().get("sync-password")) throw UserError("Defina a senha de criptografia.", "password");
  });
  auto t = sync::resolveTarget(e);
  if (!t || t->target.kind != "github") throw UserError(sync::kNotConfigured);
  return *t;
}

// The card's fields after readForm. An absent flag means the form did not send it.
struct Form {
  std::string repo, path, branch, token, password, confirm;
  std::optional<bool> autoSync, syncSecrets;
};

// Text fields are trimmed, except password and confirm, whose spaces count. Path defaults to
// "backup.enc.json" and branch to "main". An empty repository passes here; only non-empty ones are
// checked with isValidRepo.
Form readForm(const json::object& a) {
  Form f;
  f.repo = trimText(optText(a, "repo").value_or(""));
  f.path = trimText(optText(a, "path").value_or(""));
  f.branch = trimText(optText(a, "branch").value_or(""));
  f.token = trimText(optText(a, "token").value_or(""));
  f.password = optText(a, "password").value_or("");
  f.confirm = optText(a, "confirm").value_or("");
  f.autoSync = optFlag(a, "auto");
  f.syncSecrets = optFlag(a, "syncSecrets");
  if (f.path.empty()) f.path = "backup.enc.json";
  if (f.branch.empty()) f.branch = "main";
  if (!f.repo.empty() && !sync::isValidRepo(f.repo))
    throw UserError("Informe o repositório no formato usuario/repositorio.", "repo");
  return f;
}

// Writes settings.github from the form: the synchronisation base stays only while repository, path and
// branch are the same; stamped only when syncSecrets changed (the next upload must carry the change).
void writeStorageSettings(Engine& e, const Form& f) {
  // Refuses while the provider is "lorva". "auto" takes the form's value, otherwise keeps the
  // stored one, and only then defaults to true. secretsChanged compares the sent flag with the
  // stored one, which counts as true when absent.
  e.onStore([&] {
    const json::object& settings = json::getObject(e.store().data(), "settings");
    json::object github = json::getObject(settings, "github");
    if (json::getText(github, "provider") == "lorva")
      throw UserError(
          "A cópia está no Armazenamento do Lorva. Para usar o GitHub, troque o armazenamento em Conta e "
          "armazenamento.");
    bool samePlace = json::getText(github, "repo") == f.repo && json::getText(github, "path") == f.path &&
                     json::getText(github, "branch") == f.branch;
    bool secretsChanged = f.syncSecrets && json::getBool(github, "syncSecrets", true) != *f.syncSecrets;
    github["repo"] = f.repo;
    github["path"] = f.path;
    github["branch"] = f.branch;
    if (f.autoSync) github["auto"] = *f.autoSync;
    else if (!github.contains("auto")) github["auto"] = true;
    if (f.syncSecrets) github["syncSecrets"] = *f.syncSecrets;
    // A new repository, path or branch drops syncBase and syncHash, so the next sync starts with
    // no base.
    if (!samePlace) {
      json::removeMember(github, "syncBase");
      json::removeMember(github, "syncHash");
    }
    e.store().change({"settings"}, !secretsChanged, [&](json::object& doc) {
      json::value& s = doc["settings"];
      if (!s.is_object()) s = json::object{};
      json::value& slot = s.get_object()["github"];
      // Returning false when settings.github already equals the new object leaves the store
      // unchanged.
      if (slot == json::value(github)) return false;
      slot = github;
      return true;
    });
  });
}

// The stored password is read on the store thread. A password is new when it is non-empty and
// differs from the stored one. It is a change only when one was stored before; retyping the stored
// password is neither.
json::value saveGithubForm(Engine& e, const json::object& a) {
  Form f = readForm(a);
  bool confirmed = optBool(a, "confirmed", false);
  std::optional<std::string> stored = e.onStore([&] {
    e.store().requireWritable();
    return e.secrets().get("sync-password");
  });
  bool newPassword = !f.password.empty() && f.password != stored.value_or("");
  bool changing = newPassword && stored.has_value();
  // Everything is checked before anything is written.
  if (newPassword && f.password.size() < 8)
    throw UserError("A senha de criptografia precisa de pelo menos 8 caracteres.", "password");
  if (newPassword && !stored && f.password != f.confirm)
    throw UserError("As senhas não conferem. Digite a mesma senha em \"Confirme a senha\".", "confirm");
  if (changing && f.password != f.confirm)
    throw UserError("Para trocar a senha, digite a senha nova também em \"Confirme a senha nova\".", "confirm");
  if (changing && !confirmed)
    return question("Trocar a senha de criptografia?",
                    "O arquivo da nuvem e os anexos serão criptografados de novo com a senha nova. O outro aparelho "
                    "só volta a abrir os dados depois que você digitar a senha nova nele.",
                    "Trocar a senha");

  // Secrets first: the settings change tells every window to read the card again, and that reading must
  // already see them (else it shows a card that is not ready and nothing tells it otherwise).
  if (!f.token.empty()) e.onStore([&] { e.secrets().set("github-token", f.token); });
  // A first password is stored before the settings are written. A changed one waits until the
  // cloud copy has been re-encrypted.
  if (newPassword && !changing) e.onStore([&] { e.secrets().set("sync-password", f.password); });
  writeStorageSettings(e, f);
  bool reencrypted = false;
  // Re-encryption runs under the sync lock. If it fails, the UserError is rewrapped and the old
  // password stays stored. When the target is not GitHub, nothing is re-encrypted, the new
  // password is still stored below, and the answer is "Configuração salva."
  if (changing) {
    auto t = sync::resolveTarget(e);
    if (t && t->target.kind == "github") {
      try {
        auto lock = sync::syncLock(e);
        sync::reencryptRemote(e, *t, *stored, f.password);
        reencrypted = true;
      } catch (const UserError& err) {
        throw UserError(std::string("A troca de senha não terminou (") + err.what() +
                        "). A senha antiga continua salva neste aparelho: repita a troca.");
      }
    }
  }
  if (changing) e.onStore([&] { e.secrets().set("sync-password", f.password); });
  return json::object{
      {"message", reencrypted ? "Senha trocada. A cópia na nuvem foi criptografada de novo." : "Configuração salva."},
      {"reencrypted", reencrypted}};
}

// Succeeds in both cases; a public repository only adds a warning to the sentence.
json::value testConnection(Engine& e, const json::object&) {
  sync::ResolvedTarget t = readyTarget(e);
  sync::GithubStore store(sync::httpOf(e), e.config().github, t.target);
  auto info = store.checkRepository();
  if (info.isPrivate) return said("Conectado a " + info.fullName + " (privado).");
  return said(
      "Conectado a " + info.fullName +
      ", mas o repositório é PÚBLICO. Os dados vão criptografados, mesmo assim prefira um repositório privado.");
}

// With no remote copy, the status counts as "local-newer" and a plain push follows. When the
// status is "up-to-date", matching fingerprints need no push; otherwise the push carries a new
// stamp.
json::value sendNow(Engine& e, const json::object& a) {
  bool confirmed = optBool(a, "confirmed", false);
  sync::ResolvedTarget t = readyTarget(e);
  auto lock = sync::syncLock(e);
  sync::RemoteCopy copy = sync::readRemote(e, t);
  json::value local = e.onStore([&] { return e.store().data(); });
  std::string status = copy.remote ? sync::compareSync(local, copy.remote->data) : "local-newer";
  const std::string sent = "Dados criptografados e enviados ao GitHub.";
  if (status == "up-to-date") {
    if (sync::fingerprint(local) == sync::fingerprint(copy.remote->data))
      return said("A nuvem já está igual a este aparelho.");
    sync::push(e, t, copy.sha, e.clock().nowIso());
    return said(sent);
  }
  // Local changes only: pushed without a new stamp.
  if (status == "local-newer") {
    sync::push(e, t, copy.sha);
    return said(sent);
  }
  std::string remoteAt = json::getString(copy.remote->data, "updatedAt"), localAt = json::getString(local, "updatedAt");
  // Both sides changed: the face must choose through keepVersion. Any other status means the cloud
  // changed alone, so sending it needs confirmation.
  if (status == "conflict") return versionChoice(remoteAt, localAt);
  if (!confirmed)
    return question("A nuvem tem alterações de outro aparelho",
                    "Nuvem alterada em " + when(remoteAt) + "; este aparelho em " + when(localAt) +
                        ". Enviar vai substituir o que está na nuvem pelos dados deste aparelho.",
                    "Enviar este");
  // A new stamp: the other device must see the cloud as changed, never as its own base.
  sync::push(e, t, copy.sha, e.clock().nowIso());
  return said(sent);
}

// pull receives the confirmation flag. Only "local-newer" asks for confirmation first, and any
// status not named below counts as downloaded and applied.
json::value downloadNow(Engine& e, const json::object& a) {
  bool confirmed = optBool(a, "confirmed", false);
  sync::ResolvedTarget t = readyTarget(e);
  auto lock = sync::syncLock(e);
  sync::PullResult r = sync::pull(e, t, confirmed);
  if (r.status == "empty") return said("Ainda não há backup nesse repositório. Use \"Sincronizar agora\".");
  if (r.status == "up-to-date") return said("Este aparelho já está igual à nuvem.");
  if (r.status == "local-newer")
    return question("Há alterações não enviadas",
                    "Este aparelho tem alterações feitas em " + when(r.localAt) +
                        " que ainda não foram enviadas. Baixar vai descartá-las.",
                    "Usar a da nuvem");
  if (r.status == "conflict") return versionChoice(r.remoteAt, r.localAt);
  return said("Dados baixados e aplicados.");
}

}  // namespace

// These operations run off the store thread, which is why their store and secret work goes through
// onStore.
void registerGithubCardOps(Registry& r) {
  r.addOffStore("saveGithubForm",
                {"repo", "token", "password", "confirm", "branch", "path", "auto", "syncSecrets", "confirmed"},
                saveGithubForm);
  r.addOffStore("githubTestConnection", {}, testConnection);
  r.addOffStore("githubSendNow", {"confirmed"}, sendNow);
  r.addOffStore("githubDownloadNow", {"confirmed"}, downloadNow);
}

}  // namespace lorva::api
