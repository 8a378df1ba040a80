// Redoing the initial setup from the settings page: the current PIN is asked first, then the wizard's
// choices are applied over the existing data. Only the name, the assistant switch, the banks (added,
// never removed) and a new PIN change; every record stays. Skipping the PIN step keeps the PIN there is.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/api/args.h"
#include "engine/api/current_pin.h"
#include "engine/api/op_groups.h"
#include "engine/core/banks.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/envelope.h"

namespace lorva::api {
namespace {

constexpr const char* kWrongPin = "PIN incorreto";

json::value okAnswer(const char* message = nullptr) {
  json::object out{{"ok", true}};
  if (message) out["message"] = message;
  return out;
}

// Every choice checked before anything is written.
struct RedoChoices {
  std::string name;
  std::vector<std::string> banks;
  bool otherBank = false;
  std::optional<bool> dalvi;
  std::optional<std::string> pin;
};

RedoChoices readChoices(const json::object& a) {
  RedoChoices c;
  c.name = trimText(optText(a, "name").value_or(""));
  if (c.name.size() > 80) throw UserError("Use um nome de até 80 letras.", "name");
  if (a.contains("banks") && !a.at("banks").is_null())
    for (const json::value& b : argArray(a, "banks")) {
      if (!b.is_string() || !isCatalogueBank(b.get_string())) throw UserError("Banco desconhecido.", "banks");
      c.banks.emplace_back(b.get_string());
    }
  c.otherBank = optBool(a, "otherBank", false);
  if (a.contains("dalvi") && !a.at("dalvi").is_null()) c.dalvi = optBool(a, "dalvi", true);
  c.pin = optText(a, "pin");
  if (c.pin && (c.pin->size() != 4 ||
                !std::all_of(c.pin->begin(), c.pin->end(), [](char ch) { return ch >= '0' && ch <= '9'; })))
    throw UserError("O PIN tem 4 dígitos.", "pin");
  return c;
}

// Adds the chosen banks this document does not have yet (by brand); never removes one.
bool addBanks(json::object& doc, const RedoChoices& c) {
  json::value& value = doc["institutions"];
  if (!value.is_array()) value = json::array();
  json::array& institutions = value.get_array();
  auto has = [&](std::string_view brand) {
    return std::any_of(institutions.begin(), institutions.end(), [&](const json::value& v) {
      return json::getText(v, "kind") == "bank" && json::getText(v, "brand") == brand;
    });
  };
  bool added = false;
  auto add = [&](const std::string& brand, std::string_view name) {
    if (has(brand)) return;
    institutions.push_back(json::object{{"id", newId()},
                                        {"name", name},
                                        {"kind", "bank"},
                                        {"brand", brand},
                                        {"color", json::getText(bankOf(brand), "color")}});
    added = true;
  };
  for (const std::string& key : c.banks) add(key, json::getText(bankOf(key), "name"));
  if (c.otherBank) add("generic", "Outro banco ou carteira");
  return added;
}

json::value redoSetup(Engine& e, const json::object& a) {
  RedoChoices c = readChoices(a);
  if (auto refused = verifyCurrentPin(e, a, kWrongPin)) return *refused;
  std::optional<sync::PinHash> hashed;
  if (c.pin) hashed = sync::hashPin(*c.pin);
  e.store().change({"institutions", "settings", "profile"}, false, [&](json::object& doc) {
    bool changed = addBanks(doc, c);
    json::value& settingsValue = doc["settings"];
    if (!settingsValue.is_object()) settingsValue = json::object();
    json::object& settings = settingsValue.get_object();
    if (c.dalvi) {
      json::value& dalvi = settings["dalvi"];
      if (!dalvi.is_object()) dalvi = json::object();
      if (json::getBool(dalvi, "enabled", !*c.dalvi) != *c.dalvi) changed = true;
      dalvi.get_object()["enabled"] = *c.dalvi;
    }
    if (hashed) {
      settings["pinHash"] = hashed->hash;
      settings["pinSalt"] = hashed->salt;
      settings["pinLength"] = 4;
      changed = true;
    }
    json::value& profileValue = doc["profile"];
    if (!profileValue.is_object()) profileValue = json::object();
    json::object& profile = profileValue.get_object();
    if (!c.name.empty() && json::getText(profile, "name") != c.name) {
      profile["name"] = c.name;
      changed = true;
    }
    if (!json::hasText(profile, "completedAt")) {
      profile["completedAt"] = e.clock().nowIso();
      changed = true;
    }
    return changed;
  });
  return okAnswer("Configuração inicial refeita. Seus dados continuam.");
}

}  // namespace

void registerRedoSetupOps(Registry& r) {
  // "Refazer agora": the current PIN before the wizard opens.
  r.add("checkRedoPin", {"current"}, [](Engine& e, const json::object& a) -> json::value {
    if (auto refused = verifyCurrentPin(e, a, kWrongPin)) return *refused;
    return okAnswer();
  });
  // The wizard's end: the PIN is asked again, so no choice applies without it.
  r.add("redoSetup", {"current", "name", "banks", "otherBank", "dalvi", "pin"}, redoSetup);
}

}  // namespace lorva::api
