/*
 * Builds new data documents and reshapes any loaded JSON into one. normaliseDocument lays the
 * input over a default document, keeps only well-typed entries in each collection and records in
 * settings which one-time repairs have run. The filtering helpers copy or move only elements of
 * the wanted JSON type and turn missing or mistyped fields into empty ones. A stored category list
 * carries a catalogue version in settings, and older lists go through migrateCategories, which
 * regroups, recolours and adds the catalogue entries the stored version lacked.
 */
#include "engine/core/document.h"

#include "engine/core/catalogue.h"
#include "engine/core/load_repairs.h"

#include <algorithm>
#include <cctype>

namespace lorva {
namespace {

// Written to settings.categoriesVersion of every new or normalised document; a stored value below
// it makes normaliseDocument migrate the category list.
constexpr int kCategoriesVersion = 4;
// migrateCategories only adds catalogue entries from this index on, so earlier entries are never
// put back into a stored list.
constexpr size_t kMainCategories = 16;

// Allowed values are compared exactly, so case matters. normaliseAppearance falls back to the
// first entry of each list.
const char* const kPalettes[] = {"marinho", "petroleo", "grafite", "roxo", "cafe"};
const char* const kFonts[] = {"geist", "inter", "serif", "nunito"};

template <size_t N>
bool isOneOf(const json::value* v, const char* const (&keys)[N]) {
  // A missing or non-text value never matches.
  if (!v || !v->is_string()) return false;
  return std::any_of(std::begin(keys), std::end(keys), [&](const char* k) { return v->get_string() == k; });
}

json::array recordsOf(const json::value* v) {
  json::array out;
  if (!v || !v->is_array()) return out;
  for (const auto& e : v->get_array()) {
    if (e.is_object()) out.push_back(e);
  }
  return out;
}

// The field's array with only its object elements, taken out of the owner (moved, not copied).
json::array takeRecords(json::object& owner, std::string_view key) {
  json::array out;
  json::value* v = owner.if_contains(key);
  if (!v || !v->is_array()) return out;
  json::array& a = v->get_array();
  out.reserve(a.size());
  for (auto& e : a) {
    // The owner's array keeps the moved-from elements, so callers overwrite that field with the
    // result, as normaliseDocument does.
    if (e.is_object()) out.push_back(std::move(e));
  }
  return out;
}

json::object objectOf(const json::value* v) {
  // Returns a copy; anything else, null included, gives an empty object.
  if (v && v->is_object()) return v->get_object();
  return {};
}

json::array textsOf(const json::value* v) {
  json::array out;
  if (!v || !v->is_array()) return out;
  for (const auto& e : v->get_array()) {
    if (e.is_string()) out.push_back(e);
  }
  return out;
}

json::array numbersOf(const json::value* v) {
  json::array out;
  if (!v || !v->is_array()) return out;
  for (const auto& e : v->get_array()) {
    if (json::isNumber(e)) out.push_back(e);
  }
  return out;
}

// Every one-time repair, as done: the load repairs (run over no transactions) and the reconciliation
// pass's. Those mend what earlier versions left, which a new document cannot hold; "card-relink" run
// later, once a card is connected, would even link back charges the person released by hand.
json::array newDocumentRepairs() {
  json::array noTransactions;
  // The names returned become settings.repairs, the list that normaliseDocument hands back to
  // runLoadRepairs on each load.
  std::vector<std::string> done = runLoadRepairs(noTransactions, {});
  json::array out;
  for (auto& name : done) out.emplace_back(name);
  for (const char* name : {"card-relink", "installment-number"}) out.emplace_back(name);
  return out;
}

// "#RRGGBB" from a text that, trimmed and without a leading "#", is six hexadecimal digits.
std::optional<std::string> customColourOf(const json::value* v) {
  if (!v || !v->is_string()) return std::nullopt;
  std::string s(v->get_string());
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  // Trims whitespace at both ends and then removes at most one "#": " #a1b2c3 " becomes "#A1B2C3",
  // while "##a1b2c3" keeps seven characters and is refused.
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  if (!s.empty() && s[0] == '#') s.erase(0, 1);
  if (s.size() != 6 || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); }))
    return std::nullopt;
  // Upper case gives one spelling per colour.
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "#" + s;
}

// Lets migrateCategories compare stored colours without regard to case.
std::string lowerCase(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

const std::vector<std::string>& recordCollections() {
  // Built once on first call; defaultDocument creates the top-level fields in this order.
  static const std::vector<std::string> names = {"institutions", "categories",   "incomes",        "bills",
                                                 "purchases",    "transactions", "investments",    "goals",
                                                 "debts",        "attachments",  "customServices", "dalviChats"};
  return names;
}

bool isRecordCollection(std::string_view name) {
  const auto& names = recordCollections();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Any other name, known or not, gets "id".
std::string_view identityField(std::string_view collection) { return collection == "customServices" ? "key" : "id"; }

const std::vector<std::string>& deviceLocalSettings() {
  static const std::vector<std::string> names = {
      "theme",     "animations", "privacy",       "mobileNav",     "pinHash", "pinSalt", "pinLength",
      "biometric", "keepInTray", "launchAtLogin", "notifications", "account", "homeTop", "homeTopValue"};
  return names;
}

// There is no font here; normaliseDocument adds it through normaliseAppearance.
json::object defaultSettings() {
  return json::object{
      {"theme", "system"},
      {"palette", "marinho"},
      {"privacy", false},
      {"notifications", false},
      {"budget", json::object{{"essenciais", 50}, {"lazer", 30}, {"futuro", 20}}},
      {"alertDays", json::array{7, 3, 1, 0}},
      {"newsTopics", json::array{"economia", "politica", "mercado", "mundo"}},
      {"emergencyMonths", 6},
  };
}

json::value defaultDocument(const std::string& nowIso) {
  json::object settings = defaultSettings();
  // A new document is already at the current catalogue and needs no repair: without these marks
  // its first reload would bring back deleted categories and re-run repairs over the user's own entries.
  settings["repairs"] = newDocumentRepairs();
  settings["categoriesVersion"] = kCategoriesVersion;
  json::object doc;
  doc["version"] = 1;
  doc["settings"] = std::move(settings);
  for (const auto& name : recordCollections()) {
    // Every collection starts as an empty array; categories is then replaced by the catalogue.
    doc[name] = json::array{};
  }
  doc["categories"] = json::array(categoryCatalogue());
  doc["dismissedExternal"] = json::array{};
  doc["goneExternal"] = json::array{};
  doc["updatedAt"] = nowIso;
  return doc;
}

void normaliseAppearance(json::object& settings) {
  if (!isOneOf(settings.if_contains("palette"), kPalettes)) settings["palette"] = "marinho";
  // customColor is examined only when present. A valid value is rewritten in canonical form; an
  // invalid one is removed, not replaced.
  if (settings.contains("customColor")) {
    auto colour = customColourOf(settings.if_contains("customColor"));
    if (colour) settings["customColor"] = *colour;
    else json::removeMember(settings, "customColor");
  }
  if (!isOneOf(settings.if_contains("font"), kFonts)) settings["font"] = "geist";
}

void normaliseRecord(std::string_view collection, json::object& r) {
  if (collection == "incomes") {
    // Each named sub-field is replaced by a filtered copy, so a missing or mistyped one becomes an
    // empty object or array. Collections not listed here are left untouched.
    r["overrides"] = objectOf(r.if_contains("overrides"));
    r["received"] = objectOf(r.if_contains("received"));
    r["deductions"] = recordsOf(r.if_contains("deductions"));
  } else if (collection == "bills") {
    r["overrides"] = objectOf(r.if_contains("overrides"));
    r["paid"] = objectOf(r.if_contains("paid"));
  } else if (collection == "purchases") {
    r["paid"] = numbersOf(r.if_contains("paid"));
  } else if (collection == "investments") {
    r["contributions"] = recordsOf(r.if_contains("contributions"));
  } else if (collection == "dalviChats") {
    r["messages"] = recordsOf(r.if_contains("messages"));
  }
}

json::array migrateCategories(const json::array& stored, int fromVersion) {
  struct Recolour {
    const char* id;
    const char* from;
    const char* to;
  };
  // Old and new default colours. A category is recoloured only while its colour still equals the
  // old default, so a colour the person chose is kept.
  static const Recolour recolours[] = {{"c-saude", "#b5634b", "#9a6a8c"},
                                       {"c-farmacia", "#b5634b", "#7b84b5"},
                                       {"c-cuidados", "#b07a8f", "#c48f6a"},
                                       {"c-emprestimo", "#9c4a3a", "#9a8573"},
                                       {"c-tarifas", "#9c4a3a", "#7a7f8f"}};
  json::array out;
  std::vector<std::string> ids;
  for (const auto& e : stored) {
    // Non-object entries are dropped.
    if (!e.is_object()) continue;
    json::object c = e.get_object();
    std::string id = json::getString(c, "id");
    // Applies only to lists older than version 3, and only while c-cuidados is still in
    // essenciais.
    if (fromVersion < 3 && id == "c-cuidados" && json::getString(c, "group") == "essenciais") c["group"] = "lazer";
    if (fromVersion < 4) {
      for (const auto& r : recolours) {
        if (id == r.id && lowerCase(json::getString(c, "color")) == r.from) c["color"] = r.to;
      }
    }
    // Kept ids stop catalogue entries that are already present from being added twice.
    ids.push_back(id);
    out.push_back(std::move(c));
  }
  json::array catalogue(categoryCatalogue());
  for (size_t i = kMainCategories; i < catalogue.size(); ++i) {
    std::string id = json::getString(catalogue[i], "id");
    // Version 1 lists gain every catalogue entry from kMainCategories on; version 2 lists gain
    // only c-higiene and c-delivery; version 3 lists gain none. From version 2 with c-delivery
    // already stored, only c-higiene is appended.
    bool introducedAfter = fromVersion < 2 || (fromVersion < 3 && (id == "c-higiene" || id == "c-delivery"));
    if (introducedAfter && std::find(ids.begin(), ids.end(), id) == ids.end()) out.push_back(catalogue[i]);
  }
  return out;
}

json::value normaliseDocument(json::value input, const std::string& nowIso) {
  // A non-object input becomes an empty object, so the result comes from the defaults alone.
  json::object in = input.is_object() ? std::move(input.get_object()) : json::object{};
  json::value defaults = defaultDocument(nowIso);
  json::object& d = defaults.get_object();

  // Copied aside because the overlay below moves the input's settings away, and categoriesVersion
  // must be read from the input: settings will hold the current version.
  json::object inSettings = objectOf(in.if_contains("settings"));
  json::object settings = defaultSettings();
  // Shallow overlay: each input setting replaces its default whole, even with another type; budget
  // is merged again below.
  for (const auto& kv : inSettings) settings[kv.key()] = kv.value();

  // Taken out before the overlay so the repairs act on them; they are written back near the end.
  json::array transactions = takeRecords(in, "transactions");
  std::vector<std::string> done;
  // Non-text entries of settings.repairs are ignored.
  for (const auto& name : textsOf(settings.if_contains("repairs"))) done.emplace_back(name.get_string());
  done = runLoadRepairs(transactions, std::move(done));

  // D overlaid by every top-level field of the input: D's order first, then the input's own fields.
  json::object doc;
  // An input field replaces the default whatever its type; the type checks come afterwards.
  for (auto& kv : d) {
    json::value* mine = in.if_contains(kv.key());
    doc[kv.key()] = mine ? std::move(*mine) : std::move(kv.value());
  }
  for (auto& kv : in) {
    if (!doc.contains(kv.key())) doc[kv.key()] = std::move(kv.value());
  }

  // Works on the separate settings object, which then replaces whatever settings the overlay
  // brought.
  normaliseAppearance(settings);
  json::array repairs;
  for (auto& name : done) repairs.emplace_back(name);
  settings["repairs"] = std::move(repairs);
  settings["categoriesVersion"] = kCategoriesVersion;
  // Merges key by key: an input budget of {"lazer": 40} gives essenciais 50, lazer 40 and futuro
  // 20. A non-object budget leaves the defaults.
  json::object budget = defaultSettings()["budget"].get_object();
  for (const auto& kv : objectOf(inSettings.if_contains("budget"))) budget[kv.key()] = kv.value();
  settings["budget"] = std::move(budget);
  doc["settings"] = std::move(settings);

  for (const char* name : {"institutions", "goals", "debts", "attachments", "customServices"}) {
    // Keeps only object elements; a non-array field becomes an empty array.
    doc[name] = takeRecords(doc, name);
  }
  json::value* categories = doc.if_contains("categories");
  if (categories && categories->is_array()) {
    const json::value* version = inSettings.if_contains("categoriesVersion");
    // A missing or non-numeric version counts as 1, so the whole migration runs; 2.5 becomes 2
    // through the cast.
    double v = version && json::isNumber(*version) ? json::toNumber(*version) : 1;
    if (v < kCategoriesVersion) {
      // Any version below the first reads as the first (and fits an int).
      *categories = migrateCategories(categories->get_array(), static_cast<int>(std::max(v, 1.0)));
    } else {
      // At the current version or a newer one, non-object entries are still dropped.
      doc["categories"] = takeRecords(doc, "categories");
    }
  } else {
    // A missing or non-array field gets the full catalogue.
    doc["categories"] = categoryCatalogue();
  }
  for (const char* name : {"incomes", "bills", "purchases", "investments", "dalviChats"}) {
    json::array records = takeRecords(doc, name);
    for (auto& r : records) normaliseRecord(name, r.get_object());
    doc[name] = std::move(records);
  }
  doc["transactions"] = std::move(transactions);
  // Only text entries are kept in both lists.
  doc["dismissedExternal"] = textsOf(doc.if_contains("dismissedExternal"));
  doc["goneExternal"] = textsOf(doc.if_contains("goneExternal"));
  json::value* updatedAt = doc.if_contains("updatedAt");
  // The input's updatedAt is kept when it is text; otherwise the load time is used.
  if (!updatedAt || !updatedAt->is_string()) doc["updatedAt"] = nowIso;
  // Always 1, whatever the input held.
  doc["version"] = 1;
  return doc;
}

}  // namespace lorva
