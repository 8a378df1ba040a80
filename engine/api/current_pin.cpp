/*
 * Checks the PIN typed before a protected change against the salted hash kept in settings. It
 * refuses with a field-tagged answer while throttled, when nothing was typed or when the PIN is
 * wrong, and counts each wrong try through the failure counter.
 */
#include "engine/api/current_pin.h"

#include <algorithm>
#include <string>

#include "engine/api/args.h"
#include "engine/api/pin_failures.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/envelope.h"

namespace lorva::api {

std::optional<json::value> verifyCurrentPin(Engine& e, const json::object& a, const char* wrongText) {
  const json::object& settings = json::getObject(e.store().data(), "settings");
  // With no stored hash, no PIN is set and nothing is asked.
  if (!json::hasText(settings, "pinHash")) return std::nullopt;
  auto refuse = [](std::string error) {
    return json::value(json::object{{"ok", false}, {"error", std::move(error)}, {"field", "current"}});
  };
  // The wait is checked before the input is read, so a try made during the wait is refused without
  // being counted.
  if (int wait = pinWaitSeconds(e); wait > 0)
    return refuse("Muitas tentativas. Aguarde " + std::to_string(wait) + "s.");
  std::string current = optText(a, "current").value_or("");
  if (current.empty()) return refuse("Digite o PIN atual.");
  bool digits = std::all_of(current.begin(), current.end(), [](char c) { return c >= '0' && c <= '9'; });
  // More than eight characters or any non-digit counts as a wrong try without hashing: "12a4"
  // records a failure just like a wrong number does.
  if (current.size() > 8 || !digits ||
      sync::hashPin(current, std::string(json::getText(settings, "pinSalt"))).hash !=
          json::getText(settings, "pinHash")) {
    int wait = recordPinFailure(e);
    return refuse(wait > 0 ? std::string(wrongText) + ". Muitas tentativas: aguarde " + std::to_string(wait) + "s."
                           : std::string(wrongText) + ".");
  }
  // A right PIN forgets earlier failures, so the next wrong try starts the count afresh.
  clearPinFailures(e);
  return std::nullopt;
}

}  // namespace lorva::api
