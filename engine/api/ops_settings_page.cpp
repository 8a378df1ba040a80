// The settings page's actions: the profile (stamped, each field checked), one preference at a time
// (this device's own ones written without a stamp) and the PIN's creation, change and removal with
// the same throttling as the lock screen.
#include <algorithm>
#include <cmath>
#include <set>

#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/pin_failures.h"
#include "engine/api/views/view_settings.h"
#include "engine/core/dates.h"
#include "engine/core/document.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/envelope.h"

namespace lorva::api {
namespace {

// Limit on the whole data URL's length in characters, its "data:image/jpeg;base64," header
// included.
constexpr size_t kMaxPhotoChars = 400 * 1024;  // a 256-pixel JPEG is far below this

// Preferences named in deviceLocalSettings() are written by setPreference with change's silent
// flag set.
bool isDeviceLocal(std::string_view key) {
  const auto& names = deviceLocalSettings();
  return std::find(names.begin(), names.end(), key) != names.end();
}

// Trims before measuring, and size() counts bytes: "  Ana  " is 3, while each accented letter uses
// two of max.
std::string textOf(const json::value& v, std::string_view field, size_t max) {
  if (!v.is_string()) throw UserError("O campo deve ser um texto.", std::string(field));
  std::string t = trimText(v.get_string());
  if (t.size() > max) throw UserError("Texto longo demais.", std::string(field));
  return t;
}

// Rounds before the range test: with 0 to 10, 10.4 becomes 10 and passes while 10.6 becomes 11 and
// is refused. A non-number and an out-of-range number get the same message.
double wholeIn(const json::value& v, std::string_view field, double lo, double hi, const std::string& message) {
  if (!json::isNumber(v)) throw UserError(message, std::string(field));
  double n = std::round(json::toNumber(v));
  if (!std::isfinite(n) || n < lo || n > hi) throw UserError(message, std::string(field));
  return n;
}

bool boolOf(const json::value& v, std::string_view field) {
  if (!v.is_bool()) throw UserError("O valor deve ser verdadeiro ou falso.", std::string(field));
  return v.get_bool();
}

// Checks every field of the patch, then writes them at once; the answer carries a warning that does
// not stop the write (a retirement age not above the current age).
json::value saveProfile(Engine& e, const json::object& a) {
  const json::object& patch = argObject(a, "patch");
  const json::object& current = json::getObject(e.store().data(), "profile");
  // Validated values gather here; nothing is written until every key has passed, so one bad field
  // leaves the stored profile untouched.
  json::object next;
  for (const auto& [key, value] : patch) {
    if (key == "name") {
      std::string name = textOf(value, "name", 80);
      if (name.empty()) throw UserError("Escreva um nome. Ele aparece no Início.", "name");
      next["name"] = name;
    } else if (key == "birthDate") {
      std::string d = textOf(value, "birthDate", 10);
      // An empty date is accepted and later erases the field; a filled one must be date text for
      // which ageOn gives an age on today's date.
      if (!d.empty() && (!isDateText(d) || !views::ageOn(d, e.clock().todayIso())))
        throw UserError("Data de nascimento inválida.", "birthDate");
      next["birthDate"] = d;
    } else if (key == "uf") {
      std::string uf = textOf(value, "uf", 2);
      if (!uf.empty() && !views::isChoice("states", uf)) throw UserError("Estado desconhecido.", "uf");
      next["uf"] = uf;
      // Compared with the stored state, so resending the same state keeps the city; a new state
      // clears it unless this patch also sets a city.
      if (uf != json::getText(current, "uf") && !patch.contains("city")) next["city"] = "";
    } else if (key == "city") {
      next["city"] = textOf(value, "city", 100);
    } else if (key == "incomeType" || key == "riskProfile") {
      std::string v = textOf(value, key, 20);
      if (!views::isChoice(key == "incomeType" ? "incomeTypes" : "riskProfiles", v))
        throw UserError("Escolha uma das opções.", std::string(key));
      next[key] = v;
    } else if (key == "dependents") {
      next["dependents"] = wholeIn(value, "dependents", 0, 10, "Use de 0 a 10 dependentes.");
    } else if (key == "retirementAge") {
      next["retirementAge"] = wholeIn(value, "retirementAge", 30, 90, "Use uma idade entre 30 e 90 anos.");
    } else if (key == "objectives") {
      if (!value.is_array()) throw UserError("Objetivos inválidos.", "objectives");
      json::array ids;
      std::set<std::string> seen;
      for (const json::value& o : value.get_array()) {
        if (!o.is_string() || !views::isChoice("objectives", o.get_string()))
          throw UserError("Objetivo desconhecido.", "objectives");
        // Duplicates are dropped and first-seen order kept: ["a","b","a"] is stored as ["a","b"].
        if (seen.insert(std::string(o.get_string())).second) ids.push_back(o);
      }
      next["objectives"] = std::move(ids);
    } else if (key == "photo") {
      // A non-string becomes "?", which fails the prefix test; an empty string passes and later
      // removes the photo.
      std::string photo = value.is_string() ? std::string(value.get_string()) : "?";
      if (!photo.empty() && (!photo.starts_with("data:image/jpeg;base64,") || photo.size() > kMaxPhotoChars))
        throw UserError("Não deu para abrir essa imagem. Escolha outra foto.", "photo");
      next["photo"] = photo;
    } else {
      // Any unknown key refuses the whole patch, including the valid fields beside it.
      throw UserError("Campo do perfil desconhecido: " + std::string(key) + ".", "patch");
    }
  }
  std::string now = e.clock().nowIso();
  e.store().change({"profile"}, false, [&](json::object& doc) {
    json::value& slot = doc["profile"];
    if (!slot.is_object()) slot = json::object{};
    json::object& profile = slot.get_object();
    json::object before = profile;
    for (auto& [key, value] : next) {
      // An empty string means removal, so "" erases the field instead of storing it.
      if (value.is_string() && value.get_string().empty()) json::removeMember(profile, key);
      else profile[key] = value;
    }
    // Stamped on the first save that reaches this point and left as it is after that.
    if (!json::hasText(profile, "completedAt")) profile["completedAt"] = now;
    // Returning false for an identical patch tells change that nothing was modified.
    return profile != before;
  });
  json::object answer{{"saved", true}};
  const json::object& saved = json::getObject(e.store().data(), "profile");
  // Checked on the profile as saved, after the write, with retirementAge defaulting to 65: birth
  // date giving 40 years and retirement age 38 yields the warning "…40 anos.", yet the values stay
  // stored.
  if (patch.contains("retirementAge") || patch.contains("birthDate")) {
    auto age = views::ageOn(json::getText(saved, "birthDate"), e.clock().todayIso());
    if (age && json::getNumber(saved, "retirementAge", 65) <= *age)
      answer["warning"] = "Tem que ser maior que a sua idade, " + std::to_string(*age) + " anos.";
  }
  return answer;
}

// One preference: its value checked, then written (without a stamp when it belongs to this device).
json::value setPreference(Engine& e, const json::object& a) {
  std::string key = argText(a, "key");
  const json::value& value = argValue(a, "value");
  // Returns the value untouched only when it equals one of the allowed strings exactly; case
  // matters.
  auto oneOf = [&](std::initializer_list<const char*> allowed) {
    if (!value.is_string() ||
        std::none_of(allowed.begin(), allowed.end(), [&](const char* s) { return value.get_string() == s; }))
      throw UserError("Escolha uma das opções.", "value");
    return value;
  };
  // The settings member actually written; it differs from key only for dalvi and hideValues.
  std::string member = key;
  json::value stored;
  if (key == "theme") stored = oneOf({"system", "light", "dark"});
  else if (key == "palette") stored = oneOf({"marinho", "petroleo", "grafite", "roxo", "cafe"});
  else if (key == "font") stored = oneOf({"geist", "inter", "serif", "nunito"});
  else if (key == "animations" || key == "privacy" || key == "keepInTray" || key == "launchAtLogin" ||
           key == "notifications" || key == "allowanceAlert")
    stored = boolOf(value, "value");
  else if (key == "alertHour") stored = wholeIn(value, "value", 6, 21, "Escolha um horário entre 6h e 21h.");
  else if (key == "alertDays") {
    if (!value.is_array()) throw UserError("Dias inválidos.", "value");
    // Descending order with duplicates removed: [1, 7, 7, 15] is stored as [15, 7, 1].
    std::set<int, std::greater<int>> days;
    for (const json::value& d : value.get_array()) {
      // Rounding comes first, so 6.6 becomes 7 and is accepted; anything else outside 15, 7, 3, 1
      // or 0 is refused.
      int n = static_cast<int>(wholeIn(d, "value", 0, 15, "Dias inválidos."));
      if (n != 15 && n != 7 && n != 3 && n != 1 && n != 0) throw UserError("Dias inválidos.", "value");
      days.insert(n);
    }
    json::array sorted;
    for (int d : days) sorted.push_back(d);
    stored = std::move(sorted);
  } else if (key == "alertKinds") {
    if (!value.is_object()) throw UserError("Avisos inválidos.", "value");
    json::object kinds;
    // The stored object holds only the kinds sent and replaces the previous alertKinds whole, so
    // an omitted kind is dropped.
    for (const auto& [k, v] : value.get_object()) {
      if (k != "contas" && k != "faturas" && k != "orcamento" && k != "noticias" && k != "versao")
        throw UserError("Aviso desconhecido.", "value");
      kinds[k] = boolOf(v, "value");
    }
    stored = std::move(kinds);
  } else if (key == "dalvi" || key == "hideValues") {
    // Members of an object setting: dalvi.enabled, server.hideValues.
    member = key == "dalvi" ? "dalvi" : "server";
    // Starts from the stored object, so the other members of dalvi or server are kept and only the
    // one flag is replaced.
    json::object inner = json::getObject(json::getObject(e.store().data(), "settings"), member);
    inner[key == "dalvi" ? "enabled" : "hideValues"] = boolOf(value, "value");
    stored = std::move(inner);
  } else {
    throw UserError("Configuração desconhecida: " + key + ".", "key");
  }
  // Decided on member, so for hideValues the device-local test is on "server".
  bool silent = isDeviceLocal(member);
  e.store().change({"settings"}, silent, [&](json::object& doc) {
    json::value& s = doc["settings"];
    if (!s.is_object()) s = json::object{};
    json::object& settings = s.get_object();
    // Choosing any palette erases customColor; when one was there, the write counts as a change
    // even if the palette is the same.
    bool customGone = key == "palette" && json::removeMember(settings, "customColor");
    if (const json::value* old = settings.if_contains(member); old && *old == stored && !customGone) return false;
    settings[member] = stored;
    return true;
  });
  // Answers with the store's revision read after the change.
  return json::object{{"rev", e.store().revision()}};
}

// An empty string passes; callers check length separately.
bool allDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The current PIN, when one is set: nothing when it is right (failures forgotten), else the refusal
// {ok: false, error, field}. A wrong PIN is counted, so this answers instead of throwing.
std::optional<json::value> verifyCurrent(Engine& e, const json::object& a) {
  const json::object& settings = json::getObject(e.store().data(), "settings");
  // With no PIN set there is nothing to check and any "current" argument is ignored.
  if (!json::hasText(settings, "pinHash")) return std::nullopt;
  auto refuse = [](std::string error) {
    return json::value(json::object{{"ok", false}, {"error", std::move(error)}, {"field", "current"}});
  };
  // During the wait the PIN is not compared at all, so even the right one is refused and no
  // failure is counted.
  if (int wait = pinWaitSeconds(e); wait > 0)
    return refuse("Muitas tentativas. Aguarde " + std::to_string(wait) + "s.");
  std::string current = optText(a, "current").value_or("");
  if (current.empty()) return refuse("Digite o PIN atual.");
  // Length and digit tests run before hashing; any of the three mismatches counts as one failed
  // attempt.
  if (current.size() > 8 || !allDigits(current) ||
      sync::hashPin(current, std::string(json::getText(settings, "pinSalt"))).hash !=
          json::getText(settings, "pinHash")) {
    // The wait in seconds that this failure brings; 0 means none yet.
    int wait = recordPinFailure(e);
    return refuse(wait > 0 ? "PIN atual incorreto. Muitas tentativas: aguarde " + std::to_string(wait) + "s."
                           : std::string("PIN atual incorreto."));
  }
  clearPinFailures(e);
  return std::nullopt;
}

json::value savePin(Engine& e, const json::object& a) {
  std::string pin = optText(a, "pin").value_or(""), confirm = optText(a, "confirm").value_or("");
  // Problems with the new PIN throw and are not counted as failed attempts, unlike a wrong current
  // PIN.
  if (pin.size() < 4 || pin.size() > 8 || !allDigits(pin)) throw UserError("Use de 4 a 8 dígitos.", "pin");
  if (pin != confirm) throw UserError("Os PINs não conferem.", "confirm");
  // Read before any write so the message can tell a change from a first activation.
  bool had = json::hasText(json::getObject(e.store().data(), "settings"), "pinHash");
  if (auto refused = verifyCurrent(e, a)) return *refused;
  // hashPin is called with no salt here; the new hash, salt and length are stored with the silent
  // flag set.
  sync::PinHash hashed = sync::hashPin(pin);
  e.store().setSettings(
      json::object{{"pinHash", hashed.hash}, {"pinSalt", hashed.salt}, {"pinLength", static_cast<int>(pin.size())}},
      true);
  return json::object{{"ok", true},
                      {"message", had ? "PIN trocado." : "PIN ativado. Use o cadeado no topo para bloquear na hora."}};
}

json::value removePin(Engine& e, const json::object& a) {
  // With no PIN, answers success without any check or write, so a second removal succeeds the same
  // way.
  if (!json::hasText(json::getObject(e.store().data(), "settings"), "pinHash"))
    return json::object{{"ok", true}, {"message", "PIN removido."}};
  if (auto refused = verifyCurrent(e, a)) return *refused;
  e.store().change({"settings"}, true, [](json::object& doc) {
    json::object& settings = doc["settings"].as_object();
    // The biometric setting goes together with the three PIN fields.
    for (const char* key : {"pinHash", "pinSalt", "pinLength", "biometric"}) json::removeMember(settings, key);
    return true;
  });
  return json::object{{"ok", true}, {"message", "PIN removido."}};
}

}  // namespace

void registerSettingsPageOps(Registry& r) {
  // Not cached: the time since the last upload moves with the clock.
  r.add("view.settings", {}, [](Engine& e, const json::object&) { return views::settingsView(e); });
  r.add("saveProfile", {"patch"}, saveProfile);
  r.add("setPreference", {"key", "value"}, setPreference);
  r.add("savePin", {"current", "pin", "confirm"}, savePin);
  r.add("removePin", {"current"}, removePin);
}

}  // namespace lorva::api
