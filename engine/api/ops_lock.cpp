// The PIN lock and the end of onboarding: locking, checking a PIN with its throttling (each change of
// the lock is announced as the event "lock" {locked}), and the onboarding's finishing steps as one change.
#include <algorithm>

#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/pin_failures.h"
#include "engine/core/banks.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/core/text.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/envelope.h"

namespace lorva::api {
namespace {

// An empty string counts as all digits. Each caller checks the length first, so empty input is
// refused there.
bool allDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Sets the lock and tells every window, which cover or uncover the data at once.
void setLock(Engine& e, bool locked) {
  // The store is updated before the event goes out, so a window reacting to "lock" finds the new
  // state already in place.
  e.store().setLocked(locked);
  e.events().emit({"lock", json::object{{"locked", locked}}});
}

// Whether the typed digits are the PIN. Waiting: nothing is checked. Wrong: one more failure. Right: the
// failures are forgotten, the lock opens and an unknown length is remembered (silently).
json::value checkPin(Engine& e, const json::object& a) {
  std::string pin = argText(a, "pin");
  // The format is checked before throttling, so malformed input is refused without counting as a
  // failure.
  if (pin.size() < 4 || pin.size() > 8 || !allDigits(pin)) throw UserError("O PIN tem de 4 a 8 dígitos.", "pin");
  // While a wait is running, the PIN is not hashed and no failure is recorded. The remaining
  // seconds are returned instead.
  int wait = pinWaitSeconds(e);
  if (wait > 0) return json::object{{"ok", false}, {"wait", wait}};
  const json::object& settings = json::getObject(e.store().data(), "settings");
  std::string hash(json::getText(settings, "pinHash")), salt(json::getText(settings, "pinSalt"));
  // With no stored hash, any well-formed PIN opens the lock.
  if (hash.empty()) {
    setLock(e, false);
    return json::object{{"ok", true}, {"wait", 0}};
  }
  // The typed PIN is hashed with the stored salt. A mismatch records a failure, and the wait that
  // recordPinFailure returns goes back to the caller.
  if (sync::hashPin(pin, salt).hash != hash) return json::object{{"ok", false}, {"wait", recordPinFailure(e)}};
  clearPinFailures(e);
  // pinLength is stored only when it is absent or not a number. For example, a right 6-digit PIN
  // then stores 6.
  if (!settings.contains("pinLength") || !settings.at("pinLength").is_number())
    e.store().setSettings(json::object{{"pinLength", static_cast<int>(pin.size())}}, true);
  setLock(e, false);
  return json::object{{"ok", true}, {"wait", 0}};
}

// Fills only keys the profile lacks, so any values already present are kept.
json::object startingProfile(const json::object& existing) {
  json::object p = existing;
  auto fill = [&](const char* key, json::value v) {
    if (!p.contains(key)) p[key] = std::move(v);
  };
  fill("name", "");
  fill("incomeType", "clt");
  fill("dependents", 0);
  fill("riskProfile", "moderado");
  fill("riskScore", 7);
  fill("retirementAge", 65);
  fill("objectives", json::array{"reserva", "aposentadoria"});
  return p;
}

// Runs once: a profile already completed makes a repeated press do nothing.
json::value finishOnboarding(Engine& e, const json::object& a) {
  // All input checks run before the completedAt test, so bad input is refused even after
  // onboarding is done.
  std::string name = trimText(optText(a, "name").value_or(""));
  if (name.size() > 80) throw UserError("Use um nome de até 80 letras.", "name");
  std::vector<std::string> banks;
  if (a.contains("banks") && !a.at("banks").is_null())
    for (const json::value& b : argArray(a, "banks")) {
      // Each entry must be a string naming a catalogue bank. A single bad entry refuses the whole
      // request.
      if (!b.is_string() || !isCatalogueBank(b.get_string())) throw UserError("Banco desconhecido.", "banks");
      banks.emplace_back(b.get_string());
    }
  bool other = optBool(a, "otherBank", false);
  bool dalvi = optBool(a, "dalvi", true);
  std::optional<std::string> pin = optText(a, "pin");
  // The onboarding PIN is exactly 4 digits, unlike the 4 to 8 that checkPin accepts.
  if (pin && (pin->size() != 4 || !allDigits(*pin))) throw UserError("O PIN tem 4 dígitos.", "pin");
  if (json::hasText(json::getObject(e.store().data(), "profile"), "completedAt")) return json::object{{"done", false}};
  std::optional<sync::PinHash> hashed;
  // Hashing happens outside the change callback, once, before the document is touched.
  if (pin) hashed = sync::hashPin(*pin);
  std::string now = e.clock().nowIso();
  // Institutions, settings and profile are written as one change, so onboarding's results appear
  // together.
  e.store().change({"institutions", "settings", "profile"}, false, [&](json::object& doc) {
    json::value& instValue = doc["institutions"];
    if (!instValue.is_array()) instValue = json::array();
    json::array& institutions = instValue.get_array();
    // hasBank matches by kind "bank" and brand. Banks pushed in the loop are seen by later checks,
    // so a repeated key adds only one institution.
    auto hasBank = [&](std::string_view brand) {
      return std::any_of(institutions.begin(), institutions.end(), [&](const json::value& v) {
        return json::getText(v, "kind") == "bank" && json::getText(v, "brand") == brand;
      });
    };
    for (const std::string& key : banks) {
      if (hasBank(key)) continue;
      const json::object& bank = bankOf(key);
      institutions.push_back(json::object{{"id", newId()},
                                          {"name", json::getText(bank, "name")},
                                          {"kind", "bank"},
                                          {"brand", key},
                                          {"color", json::getText(bank, "color")}});
    }
    if (other && !hasBank("generic"))
      institutions.push_back(json::object{{"id", newId()},
                                          {"name", "Outro banco ou carteira"},
                                          {"kind", "bank"},
                                          {"brand", "generic"},
                                          {"color", json::getText(bankOf("generic"), "color")}});
    json::value& settingsValue = doc["settings"];
    if (!settingsValue.is_object()) settingsValue = json::object();
    json::object& settings = settingsValue.get_object();
    // Only "enabled" is set, and any other fields under settings.dalvi are kept.
    json::value& dalviValue = settings["dalvi"];
    if (!dalviValue.is_object()) dalviValue = json::object();
    dalviValue.get_object()["enabled"] = dalvi;
    // Without a PIN, the stored pin fields are left as they are.
    if (hashed) {
      settings["pinHash"] = hashed->hash;
      settings["pinSalt"] = hashed->salt;
      settings["pinLength"] = 4;
    }
    json::object existing =
        doc.contains("profile") && doc["profile"].is_object() ? doc["profile"].get_object() : json::object();
    json::object profile = startingProfile(existing);
    // An empty or blank name becomes "Você".
    profile["name"] = name.empty() ? "Você" : name;
    profile["completedAt"] = now;
    doc["profile"] = std::move(profile);
    return true;
  });
  return json::object{{"done", true}};
}

}  // namespace

void registerLockOps(Registry& r) {
  r.add("recordPinFailure", {}, [](Engine& e, const json::object&) -> json::value { return recordPinFailure(e); });
  r.add("clearPinFailures", {}, [](Engine& e, const json::object&) -> json::value {
    clearPinFailures(e);
    return nullptr;
  });
  r.add("pinWaitSeconds", {}, [](Engine& e, const json::object&) -> json::value { return pinWaitSeconds(e); });
  r.add("checkPin", {"pin"}, checkPin);
  // The padlock, the window going to the tray or staying hidden: locks only when a PIN exists.
  r.add("lockNow", {}, [](Engine& e, const json::object&) -> json::value {
    // The answer is whether the lock was applied. Without a stored PIN, nothing changes and no
    // event is emitted.
    bool pin = json::hasText(json::getObject(e.store().data(), "settings"), "pinHash");
    if (pin) setLock(e, true);
    return pin;
  });
  r.add("finishOnboarding", {"name", "banks", "otherBank", "dalvi", "pin"}, finishOnboarding);
}

}  // namespace lorva::api
