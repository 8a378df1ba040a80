/*
 * municipalities checks the state code, then reads the cached list on the store thread. On a miss
 * it fetches the list from IBGE through the engine's HTTP client and caches the answer. The
 * service's answer and the cache both pass through checkedName and the same count limits, so a
 * list read from either obeys one rule. A cached entry that fails those checks is deleted, and the
 * call goes on to the network.
 */
#include "engine/profile/municipalities.h"

#include "engine/core/errors.h"
#include "engine/core/json.h"
#include "engine/core/text.h"
#include "engine/platform/config.h"
#include "engine/platform/database.h"
#include "engine/platform/http.h"
#include "engine/runtime/engine.h"
#include "engine/sync/service.h"

#include <algorithm>

namespace lorva::profile {
namespace {

// The largest state's answer (with IBGE's nested regions) is under 1 MB.
constexpr std::size_t kMaxAnswerBytes = 4 * 1024 * 1024;

// "SP" gives "lorva:cidades:SP".
std::string cacheKey(const std::string& uf) { return "lorva:cidades:" + uf; }

// A null pointer is refused too. Trimming comes before the length check, so a name of only spaces
// counts as empty.
std::optional<std::string> checkedName(const json::value* v) {
  if (!v || !v->is_string()) return std::nullopt;
  std::string name = trimText(std::string_view(v->get_string()));
  bool control = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  if (name.empty() || name.size() > kMaxNameLength || control) return std::nullopt;
  return name;
}

// The cached list: the names as they were accepted from the service.
std::optional<std::vector<std::string>> readCache(std::string_view text) {
  // The cache holds a plain array of strings, unlike the service's array of objects.
  auto parsed = json::tryParse(text);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  const json::array& items = parsed->get_array();
  if (items.empty() || items.size() > kMaxMunicipalities) return std::nullopt;
  std::vector<std::string> names;
  for (const json::value& item : items) {
    auto name = checkedName(&item);
    if (!name) return std::nullopt;
    names.push_back(std::move(*name));
  }
  return names;
}

std::optional<std::vector<std::string>> cached(Engine& engine, const std::string& uf) {
  // Runs on the store thread and blocks until done. With no open database, this returns nothing
  // and the caller fetches.
  return engine.onStore([&]() -> std::optional<std::vector<std::string>> {
    Database* db = engine.database();
    if (!db) return std::nullopt;
    auto text = db->readLocal(cacheKey(uf));
    if (!text) return std::nullopt;
    auto names = readCache(*text);
    // Deleted so the bad entry is not read again; the fetched list is written in its place
    // afterwards.
    if (!names) db->removeLocal(cacheKey(uf));
    return names;
  });
}

void keep(Engine& engine, const std::string& uf, const std::vector<std::string>& names) {
  // Any write failure is swallowed, so the list already fetched is still returned.
  try {
    engine.onStore([&] {
      if (Database* db = engine.database())
        db->writeLocal(cacheKey(uf), json::stringify(json::array(names.begin(), names.end())));
    });
  } catch (const std::exception&) {
    // A cache that could not be written only costs another request next time.
  }
}

std::vector<std::string> fetch(Engine& engine, const std::string& uf) {
  const std::string& base = engine.config().ibge;
  // An empty base address means the service is not configured.
  if (base.empty()) throw UserError(kIbgeUnreachable);
  HttpRequest request;
  // For "MG" the request goes to base + "/api/v1/localidades/estados/MG/municipios?orderBy=nome".
  // The names are kept in the order the service returns them.
  request.url = base + "/api/v1/localidades/estados/" + uf + "/municipios?orderBy=nome";
  request.headers = {{"Accept", "application/json"}};
  request.timeoutMs = 30000;
  request.maxBodyBytes = kMaxAnswerBytes;
  HttpResponse response;
  try {
    response = sync::httpOf(engine).send(request);
  } catch (const NetworkError&) {
    throw UserError(kIbgeUnreachable);
  }
  std::optional<std::vector<std::string>> names;
  // A failed status is never parsed and ends in the same user error as an invalid body.
  if (response.ok()) names = readMunicipalityNames(response.body);
  if (!names) throw UserError(kIbgeUnreachable);
  return *names;
}

}  // namespace

std::optional<std::vector<std::string>> readMunicipalityNames(std::string_view body) {
  auto parsed = json::tryParse(body);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  const json::array& items = parsed->get_array();
  if (items.empty() || items.size() > kMaxMunicipalities) return std::nullopt;
  std::vector<std::string> names;
  names.reserve(items.size());
  for (const json::value& item : items) {
    if (!item.is_object()) return std::nullopt;
    // A missing or non-text `nome` makes checkedName return nothing, which rejects the whole
    // answer.
    auto name = checkedName(json::field(item.get_object(), "nome"));
    if (!name) return std::nullopt;
    names.push_back(std::move(*name));
  }
  return names;
}

std::vector<std::string> municipalities(Engine& engine, const std::string& uf) {
  // Only ASCII upper-case letters count, so "sp" and "S1" throw before any cache read or request.
  bool twoCapitals = uf.size() == 2 && std::all_of(uf.begin(), uf.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  if (!twoCapitals) throw UserError("Estado desconhecido.", "uf");
  // A cached list answers without any network request.
  if (auto names = cached(engine, uf)) return *names;
  std::vector<std::string> names = fetch(engine, uf);
  keep(engine, uf, names);
  return names;
}

}  // namespace lorva::profile
