/*
 * Builds and reads the synchronisation payload. buildSyncPayload wraps a PIN-free copy of the
 * document together with the synced secrets that have values. readSyncPayload accepts either that
 * wrapper or a bare document, refuses shapes that normalising would hide, and returns the
 * normalised data. storeSyncedSecrets writes carried secrets back into the device's store. The
 * fixed list from syncedSecretNames bounds every direction: any other name is neither sent, kept
 * nor stored.
 */
#include "engine/sync/payload.h"

#include "engine/core/document.h"
#include "engine/core/errors.h"
#include "engine/platform/secrets.h"

#include <algorithm>

namespace lorva::sync {

const std::vector<std::string>& syncedSecretNames() {
  // Function-local static built on the first call; this one list filters what is sent, what is
  // kept on reading and what is written back.
  static const std::vector<std::string> names = {"pluggy-client-id", "pluggy-client-secret", "server-token"};
  return names;
}

json::value withoutPin(const json::value& document) {
  // The caller's document stays untouched; a non-object document, or settings that is not an
  // object, passes through unchanged.
  json::value copy = document;
  if (copy.is_object()) {
    if (auto* settings = copy.get_object().if_contains("settings"); settings && settings->is_object()) {
      for (const char* name : {"pinHash", "pinSalt", "pinLength"}) json::removeMember(settings->get_object(), name);
    }
  }
  return copy;
}

std::string buildSyncPayload(const json::value& document, Secrets& secrets) {
  json::object carried;
  const json::value* github = json::field(json::getObject(document, "settings"), "github");
  // With no github settings at all the secrets travel; only a syncSecrets value that getBool reads
  // as false keeps them back.
  bool syncSecrets = !github || json::getBool(*github, "syncSecrets", true);
  if (syncSecrets) {
    for (const auto& name : syncedSecretNames()) {
      auto value = secrets.get(name);
      // Empty values are skipped, so "secrets" holds only names with text and may be an empty
      // object.
      if (value && !value->empty()) carried[name] = *value;
    }
  }
  json::object payload{{"format", "lorva-sync"}, {"v", 2}, {"data", withoutPin(document)}, {"secrets", carried}};
  return json::stringify(payload);
}

SyncPayload readSyncPayload(std::string_view text, const std::string& nowIso) {
  auto parsed = json::tryParse(text);
  if (!parsed) throw UserError("O conteúdo aberto não é um JSON válido. Nada foi alterado.");
  json::value data;
  json::object secrets;
  // A payload is recognised by the format marker alone; "v" is not checked here, and anything
  // without the marker takes the bare-document branch.
  if (json::getText(*parsed, "format") == "lorva-sync") {
    data = json::getObject(*parsed, "data");
    if (const json::value* d = json::field(*parsed, "data"); !d || !json::isPlainObject(*d))
      throw UserError(
          "Os dados têm campos inválidos ou de uma versão que este app não lê (data não é um objeto). Nada foi "
          "alterado.");
    for (const auto& name : syncedSecretNames()) {
      // Only text values survive; a missing "secrets" object or a non-text entry reads as empty
      // and is dropped.
      std::string_view value = json::getText(json::getObject(*parsed, "secrets"), name);
      if (!value.empty()) secrets[name] = value;
    }
  } else {
    if (!json::isPlainObject(*parsed))
      throw UserError(
          "Os dados têm campos inválidos ou de uma versão que este app não lê (o documento não é um objeto). Nada "
          "foi alterado.");
    data = std::move(*parsed);
  }
  // Until the full document check exists, refuse the shapes that normalising would silently empty.
  for (const auto& name : recordCollections()) {
    const json::value* list = json::field(data, name);
    if (list && !list->is_null() && !list->is_array())
      throw UserError("Os dados têm campos inválidos ou de uma versão que este app não lê (" + name +
                      " não é uma lista). Nada foi alterado.");
  }
  if (const json::value* settings = json::field(data, "settings"); settings && !json::isPlainObject(*settings))
    throw UserError(
        "Os dados têm campos inválidos ou de uma versão que este app não lê (settings não é um objeto). Nada foi "
        "alterado.");
  // For a bare document the secrets object stays empty.
  return {normaliseDocument(std::move(data), nowIso), std::move(secrets)};
}

std::vector<std::string> storeSyncedSecrets(const json::object& secrets, bool onlyIfMissing, Secrets& store) {
  std::vector<std::string> written;
  for (const auto& name : syncedSecretNames()) {
    std::string_view value = json::getText(secrets, name);
    if (value.empty()) continue;
    // A name stored with an empty value counts as missing and is overwritten.
    if (onlyIfMissing) {
      auto existing = store.get(name);
      if (existing && !existing->empty()) continue;
    }
    store.set(name, value);
    // Names are returned in syncedSecretNames order, not in the order of the input object.
    written.push_back(name);
  }
  return written;
}

}  // namespace lorva::sync
