/*
 * Checks records against a per-collection table of date and month fields and reports, in
 * Portuguese, the first field that fails. rulesOf finds a collection's rules in ruleTable, fits
 * judges one field, problemWith writes the sentence, and problemOf checks the fields in table
 * order. eachDamaged walks the document's record collections through problemOf and stops when its
 * visitor returns false: damagedRecords collects every problem, and hasDamagedRecord stops at the
 * first. withoutDamagedRecords rebuilds the document without the failing records, and
 * documentShapeProblem checks only the container types.
 */
#include "engine/core/record_shape.h"

#include <algorithm>
#include <array>

#include "engine/core/dates.h"
#include "engine/core/document.h"

namespace lorva {
namespace {

// Selects the text check a field gets: isDateText for date, isMonthText for month.
enum class Kind { date, month };

// With required false, an absent, null or empty value passes; any other value must still be text
// of the right kind.
struct FieldRule {
  std::string_view field;
  Kind kind;
  bool required;
};

// noun and article build the "da compra parcelada" / "do lançamento" part of each message.
struct Rules {
  std::string_view collection;
  std::string_view noun;     // "compra parcelada"
  std::string_view article;  // "a" or "o"
  std::vector<FieldRule> fields;
};

// Only fields the plan reads as calendar dates or months: a malformed one would stop every month.
const std::array<Rules, 4>& ruleTable() {
  // Built once on the first call. The order of a collection's fields is the order problemOf checks
  // them, so it decides which problem is reported: a bill with a bad start and a bad end reports
  // start.
  static const std::array<Rules, 4> table = {{
      {"transactions", "lançamento", "o", {{"date", Kind::date, true}}},
      {"purchases", "compra parcelada", "a", {{"firstDue", Kind::date, true}}},
      {"bills",
       "conta fixa",
       "a",
       {{"start", Kind::month, false}, {"end", Kind::month, false}, {"loyaltyFrom", Kind::month, false}}},
      {"incomes", "renda", "a", {{"start", Kind::month, false}, {"end", Kind::month, false}}},
  }};
  return table;
}

// Linear search over the four entries. Any other name gives nullptr, and problemOf then only
// requires an object.
const Rules* rulesOf(std::string_view collection) {
  for (const Rules& r : ruleTable())
    if (r.collection == collection) return &r;
  return nullptr;
}

// The value as the message quotes it: its JSON text, cut short.
std::string shown(const json::value& v) {
  // kMax counts bytes, not characters.
  constexpr std::size_t kMax = 40;
  std::string text = json::stringify(v);
  if (text.size() <= kMax) return text;
  std::size_t cut = kMax;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // a whole UTF-8 character
  return text.substr(0, cut) + "…";
}

// Absent, null and "" all leave an optional field unset.
bool isBlank(const json::value* v) { return !v || v->is_null() || (v->is_string() && v->get_string().empty()); }

// A blank value passes only for an optional field. A non-string value, such as a number, always
// fails, even when the field is optional.
bool fits(const FieldRule& rule, const json::value* v) {
  if (isBlank(v)) return !rule.required;
  if (!v->is_string()) return false;
  std::string_view text = v->get_string();
  return rule.kind == Kind::date ? isDateText(text) : isMonthText(text);
}

// The message is only written for a record that has the problem: the check runs over every record.
RecordProblem problemWith(const Rules& rules, const FieldRule& rule, const json::value* v) {
  std::string shape = rule.kind == Kind::date ? "uma data no formato AAAA-MM-DD" : "um mês no formato AAAA-MM";
  std::string of = std::string(rules.article == "a" ? "da " : "do ") + std::string(rules.noun);
  std::string head = "O campo \"" + std::string(rule.field) + "\" " + of;
  // Called only when fits failed, so a blank value here means a required field is missing.
  // Example: an absent firstDue gives 'O campo "firstDue" da compra parcelada é obrigatório: uma
  // data no formato AAAA-MM-DD.'
  return RecordProblem{std::string(rule.field), isBlank(v)
                                                    ? head + " é obrigatório: " + shape + "."
                                                    : head + " deve ser " + shape + " (veio " + shown(*v) + ")."};
}

std::optional<RecordProblem> problemOf(const Rules* rules, const json::value& record) {
  // This check comes before the rules, so even a collection without rules rejects a non-object
  // record, with an empty field name.
  if (!record.is_object()) return RecordProblem{"", "O registro deve ser um objeto."};
  if (!rules) return std::nullopt;
  for (const FieldRule& rule : rules->fields) {
    // if_contains gives null for an absent key, and isBlank counts that as unset.
    const json::value* v = record.get_object().if_contains(rule.field);
    if (!fits(rule, v)) return problemWith(*rules, rule, v);
  }
  return std::nullopt;
}

// Calls visit(collection, index, record, problem) for each damaged record until it returns false.
template <typename Visit>
void eachDamaged(const json::value& document, std::initializer_list<std::string_view> skip, Visit visit) {
  // Walks in recordCollections order, not in the document's member order.
  for (const std::string& name : recordCollections()) {
    if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
    const json::value* list = json::field(document, name);
    // A missing collection, or one that is not an array, is passed over here; documentShapeProblem
    // reports the non-array case.
    if (!list || !list->is_array()) continue;
    const Rules* rules = rulesOf(name);
    const json::array& records = list->get_array();
    for (std::size_t i = 0; i < records.size(); ++i) {
      std::optional<RecordProblem> p = problemOf(rules, records[i]);
      // A false return from visit ends both loops at once.
      if (p && !visit(name, i, records[i], std::move(*p))) return;
    }
  }
}

}  // namespace

std::optional<RecordProblem> recordProblem(std::string_view collection, const json::value& record) {
  return problemOf(rulesOf(collection), record);
}

json::value toJson(const DamagedRecord& d) {
  return json::object{{"collection", d.collection},
                      {"index", d.index},
                      {"id", d.id},
                      {"field", d.problem.field},
                      {"message", d.problem.message}};
}

std::string describe(const DamagedRecord& d) {
  std::string message = d.problem.message;
  if (!message.empty() && message.back() == '.') message.pop_back();
  // With an id the result reads 'transactions "t1": …' (a space before the quote); without one,
  // the index follows the name directly: 'transactions[3]: …'.
  std::string who = d.id.empty() ? "[" + std::to_string(d.index) + "]" : " \"" + d.id + "\"";
  return d.collection + who + ": " + message;
}

std::vector<DamagedRecord> damagedRecords(const json::value& document) {
  std::vector<DamagedRecord> out;
  eachDamaged(document, {},
              [&](const std::string& collection, std::size_t index, const json::value& record, RecordProblem problem) {
                // identityField chooses which field holds the identity; an empty id makes describe
                // fall back to the index.
                std::string id(json::getText(record, identityField(collection)));
                out.push_back({collection, index, std::move(id), std::move(problem)});
                return true;
              });
  return out;
}

bool hasDamagedRecord(const json::value& document, std::initializer_list<std::string_view> skip) {
  bool found = false;
  // Returning false stops the walk at the first damaged record.
  eachDamaged(document, skip, [&](const std::string&, std::size_t, const json::value&, RecordProblem) {
    found = true;
    return false;
  });
  return found;
}

std::optional<json::value> withoutDamagedRecords(const json::value& document) {
  // Checking first means a sound document is never rebuilt.
  if (!hasDamagedRecord(document)) return std::nullopt;
  json::object sound;
  // Walks the document's own members, so member order is kept in the result.
  for (const auto& member : document.get_object()) {
    const json::value& v = member.value();
    const Rules* rules = rulesOf(member.key());
    // Members that are not record collections, and record collections that are not arrays, are
    // copied unchanged.
    if (!isRecordCollection(member.key()) || !v.is_array()) {
      sound.emplace(member.key(), v);
      continue;
    }
    json::array kept;
    for (const json::value& record : v.get_array())
      if (!problemOf(rules, record)) kept.push_back(record);
    sound.emplace(member.key(), std::move(kept));
  }
  return json::value(std::move(sound));
}

std::optional<std::string> documentShapeProblem(const json::value& document) {
  // Stops at the first fault: the document's type, then each record collection in
  // recordCollections order, then settings, then profile.
  if (!document.is_object()) return "o documento não é um objeto";
  for (const std::string& name : recordCollections()) {
    const json::value* list = json::field(document, name);
    // An absent or null collection is accepted; only some other non-list value is a fault.
    if (list && !list->is_null() && !list->is_array()) return name + " não é uma lista";
  }
  for (const char* name : {"settings", "profile"}) {
    const json::value* v = json::field(document, name);
    // Here too null is accepted, and anything that is not a plain object is refused.
    if (v && !v->is_null() && !json::isPlainObject(*v)) return std::string(name) + " não é um objeto";
  }
  return std::nullopt;
}

}  // namespace lorva
