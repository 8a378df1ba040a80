/*
 * Builds TransactionIndex, a read-only view of the document's transactions. Each object record
 * gets one TxFacts with views into its texts, its amount, a numeric day key and three bitmasks per
 * flag (truthy, exactly true, non-empty text). These are listed in document order and grouped by
 * YYYYMM month key and by institution id. A second constructor layers a variant on a base index:
 * it drops left-out records, clears pending on those counted now, patches only the lists they
 * touch, and lets lookups fall through to the base. The document must outlive the index, and a
 * base must outlive its variants, since both are held by pointer.
 */
#include "engine/plan/transaction_facts.h"

#include <algorithm>
#include <cmath>

#include <xxhash.h>

#include "engine/core/dates.h"
#include "engine/plan/counting.h"

namespace lorva {
namespace {

// A view into the record's own string, or empty for any non-string; it lives only as long as the
// document.
std::string_view textOf(const json::value& v) {
  return v.is_string() ? std::string_view(v.get_string().data(), v.get_string().size()) : std::string_view();
}

const std::pair<std::string_view, TxFlag> kFlags[] = {
    {"transfer", TxFlag::transfer},       {"reversal", TxFlag::reversal}, {"loan", TxFlag::loan},
    {"cardPayment", TxFlag::cardPayment}, {"reserve", TxFlag::reserve},   {"gone", TxFlag::gone},
    {"pending", TxFlag::pending}};

// YYYYMM for a text that starts "DDDD-DD", else 0 (months asked for are always of that shape).
std::uint32_t monthKeyOf(std::string_view text) {
  // The four year digits and two month digits are read as one number, so keys order like months;
  // any non-digit gives 0.
  if (text.size() < 7 || text[4] != '-') return 0;
  std::uint32_t key = 0;
  for (size_t i : {0, 1, 2, 3, 5, 6}) {
    if (text[i] < '0' || text[i] > '9') return 0;
    key = key * 10 + static_cast<std::uint32_t>(text[i] - '0');
  }
  return key;
}

}  // namespace

// Drops the dashes of a valid date, so later dates give larger keys and dayKey / 100 equals
// monthKeyOf of the same text. 0 means no valid date.
std::uint32_t dateKey(std::string_view date) {
  if (!isDateText(date)) return 0;
  std::uint32_t key = 0;
  for (char c : date)
    if (c != '-') key = key * 10 + static_cast<std::uint32_t>(c - '0');
  return key;
}

TransactionIndex::List datedByDate(const TransactionIndex::List& transactions) {
  // Sorting on a number beside the pointer keeps the sort in cache: comparing date texts through the
  // pointers cost more than everything else a card's figures do.
  std::vector<std::pair<std::uint32_t, const TxFacts*>> keyed;
  // Undated transactions (dayKey 0) are left out of the result.
  for (const TxFacts* tx : transactions)
    if (tx->dayKey) keyed.emplace_back(tx->dayKey, tx);
  auto byDay = [](const auto& a, const auto& b) { return a.first < b.first; };
  // Input that is already sorted skips the sort; stable_sort keeps document order within a day.
  if (!std::is_sorted(keyed.begin(), keyed.end(), byDay)) std::stable_sort(keyed.begin(), keyed.end(), byDay);
  TransactionIndex::List out;
  out.reserve(keyed.size());
  for (const auto& entry : keyed) out.push_back(entry.second);
  return out;
}

std::size_t ShortTextHash::operator()(std::string_view text) const { return XXH3_64bits(text.data(), text.size()); }

// Pending is the one flag that does not make a transaction neutral.
bool isNeutral(const TxFacts& tx) {
  for (TxFlag f :
       {TxFlag::transfer, TxFlag::reversal, TxFlag::loan, TxFlag::cardPayment, TxFlag::reserve, TxFlag::gone})
    if (tx.has(f)) return true;
  return false;
}

// Plain text comparison of same-shaped dates, so a pending transaction dated today is not in the
// future.
bool isFuturePending(const TxFacts& tx, std::string_view today) { return tx.has(TxFlag::pending) && tx.date > today; }

TransactionIndex::TransactionIndex(const json::value& document) {
  const json::array& list = json::getArray(document, "transactions");
  // Reserved up front: the lists below point into it. Everything is read in this one pass, while the
  // record's short texts (kept inside the record) are still in the cache.
  own_.reserve(list.size());
  all_.reserve(list.size());
  for (const json::value& v : list) {
    // Non-object entries are only counted, never indexed.
    if (!v.is_object()) {
      ++unreadable_;
      continue;
    }
    TxFacts& f = own_.emplace_back();
    f.record = &v.get_object();
    // One pass over the record's fields instead of one lookup per field.
    for (const auto& kv : v.get_object()) {
      std::string_view key = kv.key();
      const json::value& value = kv.value();
      if (key == "id") f.id = textOf(value);
      else if (key == "date") f.date = textOf(value);
      else if (key == "type") {
        f.type = textOf(value);
        // Cached kind: 1 for expense, 2 for income, 0 for any other type.
        f.kind_ = f.type == "expense" ? 1 : f.type == "income" ? 2 : 0;
      } else if (key == "amount") {
        double d = json::isNumber(value) ? json::toNumber(value) : 0;
        // Amounts that are not numbers, or not finite, read as 0, so sums stay finite.
        f.amount = std::isfinite(d) ? d : 0;
      } else if (key == "institutionId") f.institutionId = textOf(value);
      else if (key == "categoryId") f.categoryId = textOf(value);
      else if (key == "settles") f.settles = textOf(value);
      else if (key == "receives") f.receives = textOf(value);
      else if (key == "description") f.description = textOf(value);
      else {
        for (const auto& [name, flag] : kFlags) {
          if (key != name) continue;
          // Each flag keeps three views of its value, set independently: truthy, exactly true, and
          // a non-empty string.
          std::uint8_t b = TxFacts::bit(flag);
          if (isTruthy(value)) f.truthy_ |= b;
          if (value.is_bool() && value.get_bool()) f.exactlyTrue_ |= b;
          if (value.is_string() && !value.get_string().empty()) f.text_ |= b;
          break;
        }
      }
    }
    f.dayKey = dateKey(f.date);
    // A record without a valid date is counted as unreadable but still indexed: always by
    // institution, and by month when its date text starts with a month.
    if (!f.dayKey) ++unreadable_;
    all_.push_back(&f);
    add(&f);
  }
}

TransactionIndex::TransactionIndex(const TransactionIndex& base,
                                   const std::unordered_set<const json::object*>& countedNow,
                                   const std::unordered_set<const json::object*>& leftOut)
    : base_(&base) {
  if (base.base_) {
    byMonth_ = base.byMonth_;
    byInstitution_ = base.byInstitution_;
  }
  // A variant of a variant starts from what its base changed, so `changes` stays relative to the
  // document. Lists below are patched only for the months and institutions the changes touch.
  std::unordered_map<const TxFacts*, const TxFacts*> replaced;
  std::unordered_set<std::uint32_t> months;
  std::unordered_set<std::string_view, ShortTextHash> institutions;
  own_.reserve(countedNow.size());
  all_.reserve(base.all_.size());
  for (const TxFacts* f : base.all_) {
    bool out = leftOut.count(f->record) > 0;
    // Only pending records in countedNow change; the others in it are kept as they are.
    bool counted = !out && countedNow.count(f->record) && f->has(TxFlag::pending);
    if (out || counted) {
      // Uses the same month rule as add, so the touched lists are the ones the record sits in.
      std::uint32_t month = f->dayKey ? f->dayKey / 100 : monthKeyOf(f->date);
      if (month) months.insert(month);
      institutions.insert(f->institutionId);
    }
    if (out) {
      replaced[f] = nullptr;
      continue;
    }
    if (counted) {
      // A copy with the pending bits cleared. own_ was reserved for countedNow, which bounds these
      // copies, so the pointers stored here stay valid.
      TxFacts& changed = own_.emplace_back(*f);
      std::uint8_t b = TxFacts::bit(TxFlag::pending);
      changed.truthy_ &= static_cast<std::uint8_t>(~b);
      changed.exactlyTrue_ &= static_cast<std::uint8_t>(~b);
      changed.text_ &= static_cast<std::uint8_t>(~b);
      replaced[f] = &changed;
      f = &changed;
    }
    all_.push_back(f);
  }
  // Replaces changed facts with their copies and drops left-out ones, keeping the list's order.
  auto patch = [&](List& list) {
    List patched;
    patched.reserve(list.size());
    for (const TxFacts* f : list) {
      auto it = replaced.find(f);
      if (it == replaced.end()) patched.push_back(f);
      else if (it->second) patched.push_back(it->second);
    }
    list = std::move(patched);
  };
  // Each touched list starts from the base's current list, whether the base holds it or inherits
  // it through its own chain.
  for (std::uint32_t month : months) patch(byMonth_[month] = base.inMonthKey(month));
  for (std::string_view id : institutions) patch(byInstitution_[id] = base.ofInstitution(id));
}

void TransactionIndex::add(const TxFacts* tx) {
  // Month lists use the day key when there is one, else the month prefix of the date text; a
  // record with neither lands in no month list.
  if (std::uint32_t key = tx->dayKey ? tx->dayKey / 100 : monthKeyOf(tx->date)) byMonth_[key].push_back(tx);
  byInstitution_[tx->institutionId].push_back(tx);
}

const TransactionIndex::List& TransactionIndex::ofInstitution(std::string_view id) const {
  static const List none;
  auto it = byInstitution_.find(id);
  if (it != byInstitution_.end()) return it->second;
  // Lookups fall back along the chain of bases; an unknown id gives a shared empty list.
  return base_ ? base_->ofInstitution(id) : none;
}

bool TransactionIndex::changes(std::string_view institutionId) const {
  // True only on a variant, and only for institutions whose list it holds, either patched here or
  // copied from a variant base.
  return base_ && byInstitution_.count(institutionId);
}

const TransactionIndex::List& TransactionIndex::inMonthKey(std::uint32_t key) const {
  static const List none;
  auto it = byMonth_.find(key);
  if (it != byMonth_.end()) return it->second;
  return base_ ? base_->inMonthKey(key) : none;
}

const TransactionIndex::List& TransactionIndex::inMonth(std::string_view month) const {
  static const List none;
  // Only a seven-character month text is looked up; anything else gives the empty list.
  std::uint32_t key = month.size() == 7 ? monthKeyOf(month) : 0;
  return key ? inMonthKey(key) : none;
}

}  // namespace lorva
