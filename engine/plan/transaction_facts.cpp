#include "engine/plan/transaction_facts.h"

#include <algorithm>
#include <cmath>

#include "engine/plan/card_cycle.h"

namespace lorva {
namespace {

bool truthy(const json::value& v) {
  if (v.is_bool()) return v.get_bool();
  if (v.is_string()) return !v.get_string().empty();
  if (json::isNumber(v)) {
    double x = json::toNumber(v);
    return x == x && x != 0;
  }
  return v.is_object() || v.is_array();
}

std::string_view textOf(const json::value& v) {
  return v.is_string() ? std::string_view(v.get_string().data(), v.get_string().size()) : std::string_view();
}

const std::pair<std::string_view, TxFlag> kFlags[] = {
    {"transfer", TxFlag::transfer}, {"reversal", TxFlag::reversal}, {"loan", TxFlag::loan},
    {"cardPayment", TxFlag::cardPayment}, {"reserve", TxFlag::reserve}, {"gone", TxFlag::gone},
    {"pending", TxFlag::pending}};

std::uint32_t dayKeyOf(std::string_view date) {
  if (!isDateText(date)) return 0;
  std::uint32_t key = 0;
  for (char c : date)
    if (c != '-') key = key * 10 + static_cast<std::uint32_t>(c - '0');
  return key;
}

// YYYYMM for a text that starts "DDDD-DD", else 0 (months asked for are always of that shape).
std::uint32_t monthKeyOf(std::string_view text) {
  if (text.size() < 7 || text[4] != '-') return 0;
  std::uint32_t key = 0;
  for (size_t i : {0, 1, 2, 3, 5, 6}) {
    if (text[i] < '0' || text[i] > '9') return 0;
    key = key * 10 + static_cast<std::uint32_t>(text[i] - '0');
  }
  return key;
}

}  // namespace

std::unordered_map<std::string_view, std::vector<const TxFacts*>> datedByInstitution(
    const std::vector<const TxFacts*>& transactions) {
  // Sorting on a number beside the pointer keeps the sort in cache: comparing date texts through the
  // pointers cost more than everything else a card's figures do.
  std::unordered_map<std::string_view, std::vector<std::pair<std::uint32_t, const TxFacts*>>> keyed;
  for (const TxFacts* tx : transactions)
    if (tx->dayKey) keyed[tx->institutionId].emplace_back(tx->dayKey, tx);
  std::unordered_map<std::string_view, std::vector<const TxFacts*>> out;
  for (auto& [id, list] : keyed) {
    auto byDay = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(list.begin(), list.end(), byDay)) std::stable_sort(list.begin(), list.end(), byDay);
    std::vector<const TxFacts*>& sorted = out[id];
    sorted.reserve(list.size());
    for (const auto& entry : list) sorted.push_back(entry.second);
  }
  return out;
}

bool isNeutral(const TxFacts& tx) {
  for (TxFlag f : {TxFlag::transfer, TxFlag::reversal, TxFlag::loan, TxFlag::cardPayment, TxFlag::reserve, TxFlag::gone})
    if (tx.has(f)) return true;
  return false;
}

bool isFuturePending(const TxFacts& tx, std::string_view today) { return tx.has(TxFlag::pending) && tx.date > today; }

TransactionIndex::TransactionIndex(const json::value& document) {
  const json::array& list = json::getArray(document, "transactions");
  own_.reserve(list.size());
  for (const json::value& v : list) {
    if (!v.is_object()) continue;
    TxFacts& f = own_.emplace_back();
    f.record = &v.get_object();
    // One pass over the record's fields instead of one lookup per field.
    for (const auto& kv : v.get_object()) {
      std::string_view key = kv.key();
      const json::value& value = kv.value();
      if (key == "id") f.id = textOf(value);
      else if (key == "date") f.date = textOf(value);
      else if (key == "type") f.type = textOf(value);
      else if (key == "amount") {
        double d = json::isNumber(value) ? json::toNumber(value) : 0;
        f.amount = std::isfinite(d) ? d : 0;
      } else if (key == "institutionId") f.institutionId = textOf(value);
      else if (key == "categoryId") f.categoryId = textOf(value);
      else if (key == "settles") f.settles = textOf(value);
      else if (key == "receives") f.receives = textOf(value);
      else if (key == "description") f.description = textOf(value);
      else {
        for (const auto& [name, flag] : kFlags) {
          if (key != name) continue;
          std::uint8_t b = TxFacts::bit(flag);
          if (truthy(value)) f.truthy_ |= b;
          if (value.is_bool() && value.get_bool()) f.exactlyTrue_ |= b;
          if (value.is_string() && !value.get_string().empty()) f.text_ |= b;
          break;
        }
      }
    }
  }
  all_.reserve(own_.size());
  for (TxFacts& f : own_) {
    f.dayKey = dayKeyOf(f.date);
    all_.push_back(&f);
    addToMonths(&f);
  }
}

TransactionIndex::TransactionIndex(const TransactionIndex& base,
                                   const std::unordered_set<const json::object*>& countedNow,
                                   const std::unordered_set<const json::object*>& leftOut) {
  own_.reserve(countedNow.size());
  all_.reserve(base.all_.size());
  for (const TxFacts* f : base.all_) {
    if (leftOut.count(f->record)) continue;
    if (countedNow.count(f->record) && f->has(TxFlag::pending)) {
      TxFacts& changed = own_.emplace_back(*f);
      std::uint8_t b = TxFacts::bit(TxFlag::pending);
      changed.truthy_ &= static_cast<std::uint8_t>(~b);
      changed.exactlyTrue_ &= static_cast<std::uint8_t>(~b);
      changed.text_ &= static_cast<std::uint8_t>(~b);
      f = &changed;
    }
    all_.push_back(f);
    addToMonths(f);
  }
}

void TransactionIndex::addToMonths(const TxFacts* tx) {
  if (std::uint32_t key = tx->dayKey ? tx->dayKey / 100 : monthKeyOf(tx->date)) byMonth_[key].push_back(tx);
}

const TransactionIndex::List& TransactionIndex::inMonth(std::string_view month) const {
  static const List none;
  if (month.size() != 7) return none;
  auto it = byMonth_.find(monthKeyOf(month));
  return it == byMonth_.end() ? none : it->second;
}

}  // namespace lorva
