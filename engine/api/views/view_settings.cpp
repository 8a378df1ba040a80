/*
 * Builds the settings screen model from the store's document, reading it without writing. It
 * produces the profile fields with defaults, seven sections each with a one-line summary, and the
 * option lists the forms pick from. Fixed id/label tables feed both the choice lists sent to the
 * client and the isChoice check. reserveMonths reads kReserveBase by position in kIncomeTypes.
 * ageOn and reserveMonths are also exposed on their own.
 */
#include "engine/api/views/view_settings.h"

#include <algorithm>
#include <cmath>

#include "engine/api/views/sync_texts.h"
#include "engine/core/dates.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::views {
namespace {

struct Choice {
  const char* id;
  const char* label;
};

constexpr Choice kIncomeTypes[] = {{"clt", "CLT"},
                                   {"servidor", "Servidor público"},
                                   {"pj", "PJ"},
                                   {"autonomo", "Autônomo / freelancer"},
                                   {"empresario", "Empresário"},
                                   {"aposentado", "Aposentado"},
                                   {"estudante", "Estudante"}};
// Base reserve months, matched to kIncomeTypes by position, so both arrays must keep the same
// length and order. For example, "pj" is third in both and gets 12.
constexpr int kReserveBase[] = {6, 3, 12, 12, 12, 6, 3};
constexpr Choice kRiskProfiles[] = {{"conservador", "Conservador"}, {"moderado", "Moderado"}, {"arrojado", "Arrojado"}};
constexpr Choice kObjectives[] = {{"reserva", "Montar reserva de emergência"},
                                  {"dividas", "Sair das dívidas"},
                                  {"imovel", "Comprar um imóvel"},
                                  {"carro", "Trocar de carro"},
                                  {"viagem", "Viajar"},
                                  {"estudo", "Estudar / especialização"},
                                  {"negocio", "Abrir um negócio"},
                                  {"aposentadoria", "Aposentadoria tranquila"}};
constexpr Choice kStates[] = {{"AC", "Acre"},
                              {"AL", "Alagoas"},
                              {"AP", "Amapá"},
                              {"AM", "Amazonas"},
                              {"BA", "Bahia"},
                              {"CE", "Ceará"},
                              {"DF", "Distrito Federal"},
                              {"ES", "Espírito Santo"},
                              {"GO", "Goiás"},
                              {"MA", "Maranhão"},
                              {"MT", "Mato Grosso"},
                              {"MS", "Mato Grosso do Sul"},
                              {"MG", "Minas Gerais"},
                              {"PA", "Pará"},
                              {"PB", "Paraíba"},
                              {"PR", "Paraná"},
                              {"PE", "Pernambuco"},
                              {"PI", "Piauí"},
                              {"RJ", "Rio de Janeiro"},
                              {"RN", "Rio Grande do Norte"},
                              {"RS", "Rio Grande do Sul"},
                              {"RO", "Rondônia"},
                              {"RR", "Roraima"},
                              {"SC", "Santa Catarina"},
                              {"SP", "São Paulo"},
                              {"SE", "Sergipe"},
                              {"TO", "Tocantins"}};

// Two-column id/label tables read by nameIn when writing the appearance summary.
constexpr const char* kModes[][2] = {{"system", "Sistema"}, {"light", "Claro"}, {"dark", "Escuro"}};
constexpr const char* kPaletteNames[][2] = {
    {"marinho", "Marinho"}, {"petroleo", "Petróleo"}, {"grafite", "Grafite"}, {"roxo", "Roxo"}, {"cafe", "Café"}};
constexpr const char* kFontNames[][2] = {
    {"geist", "Geist"}, {"inter", "Inter"}, {"serif", "Serifada"}, {"nunito", "Nunito"}};
// Five notice kinds. Together with allowanceAlert they make up the "de 6 tipos" count.
constexpr const char* kNoticeKinds[] = {"contas", "faturas", "orcamento", "noticias", "versao"};

// Turns a Choice table into [{id, label}] in table order.
template <size_t N>
json::array choices(const Choice (&list)[N]) {
  json::array out;
  for (const Choice& c : list) out.push_back(json::object{{"id", c.id}, {"label", c.label}});
  return out;
}

// Returns the label for the id, or the fallback when the id is not in the table. A stored palette
// that is not listed reads as the fallback.
template <size_t N>
std::string nameIn(const char* const (&list)[N][2], std::string_view id, const char* fallback) {
  for (const auto& pair : list)
    if (id == pair[0]) return pair[1];
  return fallback;
}

// A null nav falls back to the label.
json::object section(const char* id, const char* label, const char* nav, const char* group, const char* support,
                     std::string summary) {
  return json::object{{"id", id},       {"label", label},     {"nav", nav ? nav : label},
                      {"group", group}, {"support", support}, {"summary", std::move(summary)}};
}

// Joins the parts with " · " and puts no separator before the first.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : " · ") + p;
  return out;
}

// "Nubank, Inter e Itaú conectados pela Pluggy": the banks of the Open Finance connections.
std::string connectedBanks(const json::value& doc) {
  // Only records with an itemId count. Names are deduplicated, so two accounts under the same name
  // appear once.
  std::vector<std::string> names;
  for (const json::value& inst : json::getArray(doc, "institutions")) {
    if (!json::hasText(inst, "itemId")) continue;
    std::string name(json::getText(inst, "name"));
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  if (names.empty()) return "Nenhum banco conectado";
  std::string out;
  // Commas between names and " e " before the last. Three names A, B and C give "A, B e C".
  for (size_t i = 0; i < names.size(); ++i) out += (i == 0 ? "" : i + 1 == names.size() ? " e " : ", ") + names[i];
  return out + (names.size() == 1 ? " conectado" : " conectados") + " pela Pluggy";
}

}  // namespace

// Counts whole years by subtracting the year fields, then takes one off when today's "MM-DD" part
// sorts before the birthday's. This works because both are zero-padded date text. A birth date in
// the future, or an age over 129, gives nullopt.
std::optional<int> ageOn(std::string_view birthDate, std::string_view today) {
  if (!isDateText(birthDate) || !isDateText(today)) return std::nullopt;
  int years = std::stoi(std::string(today.substr(0, 4))) - std::stoi(std::string(birthDate.substr(0, 4)));
  if (today.substr(5) < birthDate.substr(5)) --years;
  if (years < 0 || years > 129) return std::nullopt;
  return years;
}

// Unknown or empty income types keep a base of 6. Dependents are rounded and clamped to 0–3, and a
// non-finite count adds nothing. For example, "pj" with 2.4 dependents gives 12 + 2 = 14, and with
// 7 dependents gives 12 + 3 = 15.
int reserveMonths(std::string_view incomeType, double dependents) {
  int base = 6;
  for (size_t i = 0; i < std::size(kIncomeTypes); ++i)
    if (incomeType == kIncomeTypes[i].id) base = kReserveBase[i];
  double d = std::isfinite(dependents) ? std::clamp(std::round(dependents), 0.0, 3.0) : 0.0;
  return base + static_cast<int>(d);
}

// Checks a value against one of the four named Choice tables. An unknown list name gives false.
// Theme, palette and font are not checked here.
bool isChoice(std::string_view list, std::string_view value) {
  auto in = [&](const auto& choicesList) {
    return std::any_of(std::begin(choicesList), std::end(choicesList), [&](const Choice& c) { return value == c.id; });
  };
  if (list == "incomeTypes") return in(kIncomeTypes);
  if (list == "riskProfiles") return in(kRiskProfiles);
  if (list == "objectives") return in(kObjectives);
  if (list == "states") return in(kStates);
  return false;
}

// Reads the clock once for today, so the age and reserve figures use the same day for the whole
// view.
json::value settingsView(Engine& e) {
  const json::value& doc = e.store().data();
  const json::object& settings = json::getObject(doc, "settings");
  const json::object& stored = json::getObject(doc, "profile");
  const std::string today = e.clock().todayIso();

  // Defaults when a field is unset: income type "clt", risk "moderado", retirement age 65,
  // dependents 0.
  json::object profile{{"name", json::getString(stored, "name")},
                       {"incomeType", json::getString(stored, "incomeType", "clt")},
                       {"dependents", json::getNumber(stored, "dependents", 0)},
                       {"riskProfile", json::getString(stored, "riskProfile", "moderado")},
                       {"retirementAge", json::getNumber(stored, "retirementAge", 65)},
                       {"birthDate", json::getString(stored, "birthDate")},
                       {"uf", json::getString(stored, "uf")},
                       {"city", json::getString(stored, "city")},
                       {"photo", json::getString(stored, "photo")}};
  json::array objectives;
  // Objectives that are not strings are dropped.
  for (const json::value& o : json::getArray(stored, "objectives"))
    if (o.is_string()) objectives.push_back(o);
  profile["objectives"] = std::move(objectives);
  // Age is null when the birth date is missing, malformed or out of range.
  std::optional<int> age = ageOn(json::getText(stored, "birthDate"), today);

  bool pinSet = json::hasText(settings, "pinHash");
  bool privacy = json::isTrue(settings, "privacy");
  std::string theme = json::getString(settings, "theme", "system");
  std::string palette = json::getString(settings, "palette", "marinho");
  std::string font = json::getString(settings, "font", "geist");
  bool custom = json::hasText(settings, "customColor");
  // A custom colour replaces the palette name in the summary with "Sua cor".
  std::string lookSummary = nameIn(kModes, theme, "Sistema") + " · " +
                            (custom ? std::string("Sua cor") : nameIn(kPaletteNames, palette, "Marinho")) + " · " +
                            nameIn(kFontNames, font, "Geist");
  std::vector<std::string> security{pinSet ? "PIN ligado" : "Sem PIN"};
  // Biometrics are listed only while a PIN is set, whatever the stored flag says.
  if (pinSet && json::isTrue(settings, "biometric")) security.push_back("Digital");
  if (privacy) security.push_back("Valores escondidos");

  bool notifications = json::isTrue(settings, "notifications");
  const json::object& kinds = json::getObject(settings, "alertKinds");
  int on = 0;
  json::object kindsOut;
  // A kind with no stored value counts as on. For example, alertKinds {noticias: false} with
  // allowanceAlert true gives 4 + 1 = 5, shown as "5 de 6 tipos ligados · às 9h".
  for (const char* k : kNoticeKinds) {
    bool v = json::getBool(kinds, k, true);
    kindsOut[k] = v;
    on += v ? 1 : 0;
  }
  bool allowanceAlert = json::isTrue(settings, "allowanceAlert");
  on += allowanceAlert ? 1 : 0;
  // The hour defaults to 9 and is truncated to a whole number.
  int hour = static_cast<int>(json::getNumber(settings, "alertHour", 9));
  std::string noticeSummary = notifications
                                  ? std::to_string(on) + " de 6 tipos ligados · às " + std::to_string(hour) + "h"
                                  : "Avisos desligados neste aparelho";
  bool dalviOn = json::isTrue(json::getObject(settings, "dalvi"), "enabled");
  std::string last(json::getText(settings, "lastSync"));
  // When timeSince returns nothing, as for an empty lastSync, the text reads "não feito".
  std::string lastText = timeSince(last, e.clock().nowMs()).value_or("não feito");
  bool desktop = e.host() == "desktop";
  std::vector<std::string> device;
  // The install entry is offered only off desktop.
  if (!desktop) device.push_back("Instalar o app");
  device.push_back("Versão 0.1.55");

  // Sections come in this display order, and sections with the same group text are shown together.
  // "perfil" has an empty group. An explicit nav is given only where a shorter name is wanted.
  json::array sections{
      section("perfil", "Meu perfil", "Perfil", "",
              "Foto, nome e dados usados nas sugestões, na reserva ideal e nas projeções.",
              json::getString(stored, "name").empty() ? "Seu perfil" : json::getString(stored, "name")),
      section("aparencia", "Aparência", nullptr, "Como o app parece e protege",
              "Modo, cor, fonte e o que aparece primeiro no Início.", lookSummary),
      section("seguranca", "Segurança e privacidade", nullptr, "Como o app parece e protege",
              "PIN, digital e valores escondidos.", joined(security)),
      section("avisos", "Avisos e notificações", "Avisos", "O que o app te conta",
              "Quais avisos receber, quando e quais notícias mostrar.", noticeSummary),
      section("dalvi", "Dalvi", nullptr, "O que o app te conta", "Assistente que resume o seu mês em poucas frases.",
              dalviOn ? "Resumo no Início ligado" : "Resumo no Início desligado"),
      section("dados", "Dados e bancos", nullptr, "Dados e aparelho", "Backup, Open Finance e cadastros.",
              "Backup: " + lastText + " · Open Finance · Cartões"),
      section("aparelho", desktop ? "Este computador" : "Este aparelho", nullptr, "Dados e aparelho",
              "Como o app roda aqui e a versão instalada.", joined(device)),
  };

  json::array alertDays;
  // Alert days that are not numbers are dropped.
  for (const json::value& d : json::getArray(settings, "alertDays"))
    if (d.is_number()) alertDays.push_back(d);
  return json::object{
      {"sections", std::move(sections)},
      {"profile", std::move(profile)},
      {"age", age ? json::value(*age) : json::value(nullptr)},
      {"reserveMonths", reserveMonths(json::getText(stored, "incomeType"), json::getNumber(stored, "dependents", 0))},
      {"choices", json::object{{"incomeTypes", choices(kIncomeTypes)},
                               {"riskProfiles", choices(kRiskProfiles)},
                               {"objectives", choices(kObjectives)},
                               {"states", choices(kStates)}}},
      {"look", json::object{{"theme", theme},
                            {"palette", palette},
                            {"font", font},
                            {"customColor", json::getString(settings, "customColor")},
                            {"animations", json::getBool(settings, "animations", true)}}},
      {"security", json::object{{"pinSet", pinSet}, {"privacy", privacy}}},
      {"notices", json::object{{"notifications", notifications},
                               {"kinds", std::move(kindsOut)},
                               {"allowanceAlert", allowanceAlert},
                               {"alertDays", std::move(alertDays)},
                               {"alertHour", hour},
                               {"hideValues", json::isTrue(json::getObject(settings, "server"), "hideValues")}}},
      {"dalvi", json::object{{"enabled", dalviOn}}},
      {"data", json::object{{"account", json::getString(json::getObject(settings, "account"), "email")},
                            {"lastSync", "Último envio: " + lastText},
                            {"openFinance", connectedBanks(doc)}}},
      {"device", json::object{{"desktop", desktop},
                              {"keepInTray", json::getBool(settings, "keepInTray", true)},
                              {"launchAtLogin", json::isTrue(settings, "launchAtLogin")},
                              {"version", "0.1.55"}}},
  };
}

}  // namespace lorva::views
