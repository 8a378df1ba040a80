// The settings page ("Configurações"): the sections with their summaries, the profile with its
// defaults and derived hints (age, ideal reserve), the choices each field offers, and this device's
// switches. Never a secret: only whether a PIN is set. Store thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/json.h"

namespace lorva {
class Engine;
}

namespace lorva::views {

// {sections: [{id, label, nav, group, support, summary}], profile: {…}, age, reserveMonths, choices:
// {incomeTypes, riskProfiles, objectives, states}, look, security, notices, dalvi, data, device}.
json::value settingsView(Engine& engine);

// Whole years from `birthDate` to `today`; nothing when malformed or outside 0 to 129.
std::optional<int> ageOn(std::string_view birthDate, std::string_view today);
// The ideal reserve in months: by income type (6 when unknown) plus min(dependents, 3).
int reserveMonths(std::string_view incomeType, double dependents);
// Whether the value is one of the choices of that list ("incomeTypes", "riskProfiles", "objectives",
// "states").
bool isChoice(std::string_view list, std::string_view value);

}  // namespace lorva::views
