// What the home dashboard shows first, chosen per device on the settings page: the band's style
// ("classico", "destaque", "avisos", "tres") and its headline figure ("falta", "sobra", "saldo"), kept in
// the device-local settings `homeTop` and `homeTopValue`. Any thread (pure).
#pragma once

#include <string_view>

#include "engine/core/json.h"

namespace lorva::views {

// {style, figure}: the stored choices, or "classico" and "falta" for missing or unknown ones.
json::object homeBand(const json::object& settings);
// [{id, label, text}] of the band styles, or of the headline figures, in their order.
json::array homeTopChoices();
json::array homeTopValueChoices();
// Whether `id` is one of the band styles ("homeTop") or headline figures ("homeTopValue").
bool isHomeChoice(std::string_view setting, std::string_view id);

}  // namespace lorva::views
