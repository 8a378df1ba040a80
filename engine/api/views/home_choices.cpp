/*
 * Holds the fixed choices for the home band's style (setting homeTop) and its figure (setting
 * homeTopValue). It lists them for display, checks whether an id belongs to a setting, and
 * resolves the stored settings to the ids in use, falling back to "classico" and "falta" when a
 * value is missing or not in the table.
 */
#include "engine/api/views/home_choices.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace lorva::views {
namespace {

struct HomeChoice {
  const char* id;
  const char* label;
  const char* text;
};

constexpr HomeChoice kStyles[] = {
    {"classico", "Clássico", "Valor, contas em aberto e quanto já foi pago."},
    {"destaque", "Valor em destaque", "Valor maior e uma barra com o quanto do mês já foi pago."},
    {"avisos", "Com avisos", "Mostra a conta vencida no topo, com o botão para marcar paga."},
    {"tres", "Três números", "Falta pagar, já pago e gastos do mês lado a lado."},
};
constexpr HomeChoice kFigures[] = {
    {"falta", "Falta pagar", "Quanto das contas do mês ainda está em aberto."},
    {"sobra", "Vai sobrar no mês", "Renda menos contas, parcelas, aportes e gastos até hoje."},
    {"saldo", "Saldo nas contas", "Soma do saldo das contas, sempre de hoje."},
};

// Taking the array by reference keeps N, so std::begin and std::end span the whole table.
template <size_t N>
bool contains(const HomeChoice (&list)[N], std::string_view id) {
  return std::any_of(std::begin(list), std::end(list), [&](const HomeChoice& c) { return id == c.id; });
}

template <size_t N>
json::array listOf(const HomeChoice (&list)[N]) {
  json::array out;
  for (const HomeChoice& c : list) out.push_back(json::object{{"id", c.id}, {"label", c.label}, {"text", c.text}});
  return out;
}

// known is a plain function pointer; the captureless lambdas in homeBand convert to it. A stored
// "outro" or a missing key yields the fallback.
std::string chosen(const json::object& settings, std::string_view key, bool (*known)(std::string_view),
                   std::string_view fallback) {
  std::string_view v = json::getText(settings, key);
  return std::string(known(v) ? v : fallback);
}

}  // namespace

// Any setting other than these two accepts no id.
bool isHomeChoice(std::string_view setting, std::string_view id) {
  if (setting == "homeTop") return contains(kStyles, id);
  if (setting == "homeTopValue") return contains(kFigures, id);
  return false;
}

json::object homeBand(const json::object& settings) {
  auto style = [](std::string_view id) { return contains(kStyles, id); };
  auto figure = [](std::string_view id) { return contains(kFigures, id); };
  return json::object{{"style", chosen(settings, "homeTop", style, "classico")},
                      {"figure", chosen(settings, "homeTopValue", figure, "falta")}};
}

json::array homeTopChoices() { return listOf(kStyles); }
json::array homeTopValueChoices() { return listOf(kFigures); }

}  // namespace lorva::views
