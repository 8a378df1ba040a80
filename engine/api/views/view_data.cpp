/*
 * Builds the data page's JSON from the engine's store document, its secret store and its clock. It
 * counts five record collections into one sentence, reports the storage kind and the GitHub
 * settings, and turns the last sync stamp into an ago/at/stale block. Secrets are only checked for
 * presence through get(...).has_value(), so no secret value enters the result. "ready" needs the
 * GitHub storage kind plus both a stored token and a stored sync password.
 */
#include "engine/api/views/view_data.h"

#include "engine/api/views/sync_texts.h"
#include "engine/api/views/texts.h"
#include "engine/platform/secrets.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/storage.h"

namespace lorva::views {
namespace {

// Joins the size of the array under `collection` with the word plural() picks for that count: one
// bill gives "1 conta fixa", three give "3 contas fixas".
std::string counted(const json::value& doc, std::string_view collection, std::string_view one, std::string_view many) {
  size_t n = json::getArray(doc, collection).size();
  return std::to_string(n) + " " + std::string(plural(static_cast<long>(n), one, many));
}

}  // namespace

json::value dataView(Engine& e) {
  const json::value& doc = e.store().data();
  const json::object& settings = json::getObject(doc, "settings");
  const json::object& github = json::getObject(settings, "github");
  std::string counts = "Hoje neste aparelho: " + counted(doc, "transactions", "lançamento", "lançamentos") + ", " +
                       counted(doc, "bills", "conta fixa", "contas fixas") + ", " +
                       counted(doc, "purchases", "compra parcelada", "compras parceladas") + ", " +
                       counted(doc, "debts", "dívida", "dívidas") + ", " + counted(doc, "goals", "meta", "metas") + ".";
  std::string kind = sync::storageKind(doc);
  bool tokenStored = e.secrets().get("github-token").has_value();
  bool passwordStored = e.secrets().get("sync-password").has_value();
  std::string repo(json::getText(github, "repo"));
  json::value lastSync = nullptr;
  std::string last(json::getText(settings, "lastSync"));
  std::int64_t now = e.clock().nowMs();
  // When timeSince gives no value for the stored stamp, lastSync stays null. Otherwise it carries
  // how long ago the sync was, the local date-time and whether the stamp is more than a week old.
  if (auto ago = timeSince(last, now))
    lastSync = json::object{{"ago", *ago}, {"at", localDateTime(last)}, {"stale", olderThanAWeek(last, now)}};
  // Absent settings count as true here, as "auto" does below. The same flag is reported both
  // inside "github" and at the top level.
  bool syncSecrets = json::getBool(github, "syncSecrets", true);
  return json::object{
      {"counts", counts},
      {"storage", json::object{{"kind", kind},
                               {"name", sync::storageDisplayName(kind)},
                               {"email", json::getText(json::getObject(settings, "account"), "email")}}},
      {"github", json::object{{"repo", repo},
                              {"branch", json::getText(github, "branch")},
                              {"path", json::getText(github, "path")},
                              {"auto", json::getBool(github, "auto", true)},
                              {"syncSecrets", syncSecrets},
                              {"tokenStored", tokenStored},
                              {"passwordStored", passwordStored},
                              {"ready", kind == "github" && tokenStored && passwordStored}}},
      {"lastSync", std::move(lastSync)},
      {"syncSecrets", syncSecrets},
      {"cloud", kind == "github"},
  };
}

}  // namespace lorva::views
