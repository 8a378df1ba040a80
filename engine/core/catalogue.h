// The fixed vocabularies every computation shares: the built-in expense categories and their budget
// groups ("essenciais", "lazer", "futuro"), the three expense kinds and the payment methods. Records
// (categories, bills, purchases, transactions, institutions) are JSON objects read tolerantly: a
// missing or wrongly typed field counts as absent. Pure; the tables are immutable and safe to share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/json.h"

namespace lorva {

// The 35 built-in categories in catalogue order, each {id, name, icon, color, group}. The first
// `mainCategoryCount` are the first catalogue version; the rest came in later versions.
const json::array& categoryCatalogue();
inline constexpr int mainCategoryCount = 16;

// The expense kinds in order ("fixed", "essential", "nonessential"), each {key, label, chip, short,
// plural, examples, color}; color is the chart colour ("var(--primary)", the theme's first series colour,
// for "fixed").
const json::array& expenseKinds();
// Whether key is one of the three expense kinds.
bool isExpenseKind(std::string_view key);

// Categories whose spending is fixed by nature (housing, bills, internet, education, subscriptions,
// card invoices, loans, insurance).
const std::vector<std::string>& fixedCategoryIds();

// The payment methods in order, each {key, short, label, need}; need is "account", "card", "person"
// or "none": what the entry form must ask for.
const json::array& paymentMethods();
// The payment method with that key, or nullptr.
const json::object* paymentMethod(std::string_view key);
// The method keys offered, in order, by the form for a use: "expense", "income", "bill" or
// "purchase". Throws UserError for any other use.
const std::vector<std::string>& methodsByUse(std::string_view use);

// The first object of categories whose id is id; nullptr when there is none or id is empty.
const json::value* findCategory(const json::array& categories, std::string_view id);

// The expense kind a category implies: none without a category or for group "futuro"; "fixed" for
// the fixed category ids; "nonessential" for group "lazer"; otherwise "essential".
std::optional<std::string> kindOfCategory(const json::value* category);
// A bill's kind: its own `kind` when it is one of the three; else "fixed" for a bill with a `service`
// other than "none" or a monthly bill with a due day (no `noDueDay`); else its category's kind (found
// by `categoryId` in categories); else "fixed" for a monthly bill and "essential" for a single one.
std::string billKind(const json::value& bill, const json::array& categories);
// A purchase's or transaction's kind: its own `kind` when it is one of the three, else its
// category's kind (none when the category gives none).
std::optional<std::string> itemKind(const json::value& record, const json::array& categories);
std::optional<std::string> itemKind(const json::object& record, const json::array& categories);

// Whether the method pays itself on the due date: "debito-automatico", "pix-automatico", "credito".
bool isAutoMethod(std::string_view method);
// The text naming how something is paid. The method is the given one, or "credito" when none is given
// and the institution is a card ({kind: "card"}). "terceiro": "Cartão de " + trimmed personName, or
// "Cartão de outra pessoa"; "credito" with an institution: the institution's name; another method
// with an institution: its short text + " · " + the name; a method without institution: its label;
// no method: the institution's name, or "". An institution without a name counts as none for the text;
// an unknown method key is shown as it is.
std::string methodLabel(std::string_view method, const json::value* institution, std::string_view personName);

}  // namespace lorva
