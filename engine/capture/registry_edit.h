// What saving on the registry page does to the document: an institution from its form (with the
// shared-limit partner and a typed balance), the shared-limit switch of a brand group, a category, and
// a service logo picked from the brand-icon file. Each reader checks the form's answer and throws
// UserError (field named) before anything is built; each builder returns the whole new list, so the
// caller stores it as one change. Pure; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

struct InstitutionEdit {
  json::object fields;  // id (empty for a new one), name (trimmed), kind, brand, color, and, when given:
                        // icon, logo, limit, closingDay, dueDay (rounded and held to 1–31)
  // The card to share the limit with, "" for none; absent: the card keeps its group.
  std::optional<std::string> partner;
  bool balanceGiven = false;
  std::optional<double> balance;  // signed, to the cent; nothing removes the typed balance
};

// Reads {institution, partner?, balance?} as the institution form sends it.
InstitutionEdit readInstitutionEdit(const json::object& args);

struct InstitutionsAfter {
  json::array institutions;
  std::string id;
  bool created = false;
};

// The list after saving `edit`: an existing record keeps every field the form does not edit (bank
// figures, typed balance when untouched); a new one gets `newId` and goes last. A chosen partner and the
// card both take the partner's group text (a new "lg-{partner id}" when it has none); a group the card
// leaves with a single member gives that member an empty group; a card that is not connected gets
// closing day 1 and due day 10 when missing. A typed balance is stored with `manualBalanceAt` = today
// and `manualBalanceSeen` = `seenToday`. Throws UserError for an unknown id or partner.
InstitutionsAfter applyInstitutionEdit(const json::array& institutions, const InstitutionEdit& edit,
                                       std::string_view today, const json::array& seenToday, const std::string& newId);

// The list after switching the shared limit of these cards (in the group's order): on, all take the
// group text of the first card that has one (else "lg-" + the first card's id); off, all get "".
// Throws UserError when fewer than two of the ids are cards of the list.
json::array applySharedLimit(const json::array& institutions, const std::vector<std::string>& cardIds, bool on);

// A category from its form, {id?, name, group?, color?, icon?}; a new one (no id) takes icon "star",
// colour "#5f8aa0" and group "essenciais" for what it leaves out. Returns the record to upsert.
json::object readCategoryEdit(const json::object& category, const json::array& categories, const std::string& newId);

// A service logo {key "si:{slug}", name, color "#RRGGBB", path}; the list after putting it in place
// of the one with the same key, or at the end.
json::object readCustomService(const json::object& service);
json::array applyCustomService(const json::array& services, const json::object& service);

}  // namespace lorva
