/*
 * Reads each transaction record into a PassTx in a single walk over its members. Every member name
 * is looked up in a small static table that names the field or flag it fills. After an edit,
 * entries are refreshed one by one, or all are read again when the log's noted places no longer
 * match the list. Folded descriptions are cached per distinct text and shared between entries.
 */
#include "engine/reconcile/pass_transactions.h"

#include <array>
#include <cmath>

#include "engine/core/dates.h"
#include "engine/core/text.h"
#include "engine/plan/counting.h"

namespace lorva {
namespace {

std::string_view textOf(const json::value& v) {
  // A non-text value reads as an empty view. A text value reads as a view into the record's own
  // string.
  return v.is_string() ? std::string_view(v.get_string().data(), v.get_string().size()) : std::string_view();
}

// What a member of a record fills in: a text, the amount, a flag (with its reading), or nothing.
enum class Kind : std::uint8_t { text, type, amount, truthy, exactlyTrue, list };
// A member the reading knows. `text`, when set, is the PassTx field that takes its text, and
// `flag` is the bit set for the truthy and exactlyTrue kinds.
struct Member {
  std::string_view name;
  Kind kind;
  std::string_view PassTx::*text = nullptr;
  PassFlag flag = PassFlag::transfer;
};

const Member kMembers[] = {
    {"id", Kind::text, &PassTx::id},
    {"date", Kind::text, &PassTx::date},
    {"type", Kind::type},
    {"institutionId", Kind::text, &PassTx::institution},
    {"categoryId", Kind::text, &PassTx::category},
    {"settles", Kind::text, &PassTx::settles},
    {"receives", Kind::text, &PassTx::receives},
    {"description", Kind::text, &PassTx::description},
    {"amount", Kind::amount},
    // `reversal` is both the pair's id (a text) and a flag.
    {"reversal", Kind::truthy, &PassTx::reversal, PassFlag::reversal},
    {"transfer", Kind::truthy, nullptr, PassFlag::transfer},
    {"loan", Kind::truthy, nullptr, PassFlag::loan},
    {"cardPayment", Kind::truthy, nullptr, PassFlag::cardPayment},
    {"reserve", Kind::truthy, nullptr, PassFlag::reserve},
    {"gone", Kind::truthy, nullptr, PassFlag::gone},
    {"pending", Kind::truthy, nullptr, PassFlag::pending},
    {"notReversal", Kind::exactlyTrue, nullptr, PassFlag::notReversal},
    {"notReserve", Kind::exactlyTrue, nullptr, PassFlag::notReserve},
    {"notTransfer", Kind::exactlyTrue, nullptr, PassFlag::notTransfer},
    {"notReceives", Kind::exactlyTrue, nullptr, PassFlag::notReceives},
    {"notLoan", Kind::exactlyTrue, nullptr, PassFlag::notLoan},
    {"notCardPayment", Kind::exactlyTrue, nullptr, PassFlag::notCardPayment},
    {"settlesPaid", Kind::exactlyTrue, nullptr, PassFlag::settlesPaid},
    {"settlesAmount", Kind::exactlyTrue, nullptr, PassFlag::settlesAmount},
    {"notSettles", Kind::list},
};

// The members above by their name's length, first and last letter: a record's other members are
// passed over after one comparison at most.
size_t slotOf(std::string_view name) {
  // For example, "id" gives 2*31 + 'i'*7 + 'd' = 62 + 735 + 100 = 897, and 897 & 255 = 129. Names
  // that collide share a slot and are told apart by full comparison.
  return name.empty() ? 0
                      : (name.size() * 31 + static_cast<unsigned char>(name.front()) * 7 +
                         static_cast<unsigned char>(name.back())) &
                            255;
}

const Member* memberNamed(std::string_view name) {
  // Built once, on the first call. Its pointers stay valid because kMembers is a static array.
  static const auto table = [] {
    std::array<std::vector<const Member*>, 256> t;
    for (const Member& m : kMembers) t[slotOf(m.name)].push_back(&m);
    return t;
  }();
  for (const Member* m : table[slotOf(name)])
    if (m->name == name) return m;
  return nullptr;
}

}  // namespace

PassTransactions::PassTransactions(const json::object& doc, const ReconcileScope& scope) : doc_(doc), scope_(scope) {
  readAll();
}

void PassTransactions::readAll() {
  const json::array& records = list();
  // assign resets every entry, so an element that is not an object keeps a null record.
  txs_.assign(records.size(), PassTx{});
  for (size_t i = 0; i < records.size(); ++i) read(txs_[i], records[i]);
}

const json::array& PassTransactions::list() const { return json::getArray(doc_, "transactions"); }

void PassTransactions::refresh(size_t at) {
  const json::array& records = list();
  // An index past either list is ignored.
  if (at >= txs_.size() || at >= records.size()) return;
  // The entry is reset first because read sets only the members present, so a removed field would
  // otherwise keep its old value. The reset also clears the cached folded text.
  txs_[at] = PassTx{};
  read(txs_[at], records[at]);
}

void PassTransactions::read(PassTx& tx, const json::value& v) {
  if (!v.is_object()) return;
  tx.record = &v.get_object();
  tx.value = &v;
  // One walk over the record's members: each lookup by name would walk them again.
  for (const auto& member : *tx.record) {
    const Member* m = memberNamed(std::string_view(member.key().data(), member.key().size()));
    if (!m) continue;
    const json::value& value = member.value();
    // A member with a text field is read as text whatever its kind, so `reversal` fills both its
    // text and its flag.
    if (m->text) tx.*m->text = textOf(value);
    // Any other `type` leaves kind_ at 0, so the entry is neither expense nor income.
    if (m->kind == Kind::type) tx.kind_ = textOf(value) == "expense" ? 1 : textOf(value) == "income" ? 2 : 0;
    else if (m->kind == Kind::list) tx.notSettles = value.is_array() ? &value.get_array() : nullptr;
    else if (m->kind == Kind::amount)
      tx.amount = json::isNumber(value) && std::isfinite(json::toNumber(value)) ? json::toNumber(value) : 0;
    else if ((m->kind == Kind::truthy && isTruthy(value)) ||
             (m->kind == Kind::exactlyTrue && value.is_bool() && value.get_bool()))
      tx.flags_ |= PassTx::bit(m->flag);
  }
  // Worked out after the walk, because they depend on the date and institution, in whatever order
  // those members came.
  tx.datedOk = isDateText(tx.date);
  tx.knownInstitution = scope_.institutionExists(tx.institution);
  tx.onCard = tx.knownInstitution && scope_.isCard(tx.institution);
}

// The index comes from the entry's place in txs_, so tx must be an element of all().
void PassTransactions::refresh(PassTx& tx) { refresh(static_cast<size_t>(&tx - txs_.data())); }

void PassTransactions::sync(const EditLog& log) {
  const json::array& records = list();
  // A change in length means the noted places cannot be trusted.
  bool moved = records.size() != txs_.size();
  for (const RecordWas& was : log.records()) {
    if (moved || was.collection != "transactions") continue;
    // The place noted is where the record stood; nothing is added or removed during a pass.
    if (was.index < records.size() && json::getText(records[was.index], "id") == was.id) refresh(was.index);
    else moved = true;
  }
  if (moved) readAll();  // not expected: the list changed behind the log's back
}

const std::string& PassTransactions::folded(PassTx& tx) {
  // The result is stored in the entry after the first call, and a refresh clears it.
  if (!tx.folded_) {
    auto it = foldedTexts_.find(tx.description);
    // The transparent hash finds a string_view without building a string. Elements of an
    // unordered_map keep their addresses across later inserts, so the stored pointer stays valid.
    if (it == foldedTexts_.end())
      it = foldedTexts_.emplace(std::string(tx.description), foldText(tx.description)).first;
    tx.folded_ = &it->second;
  }
  return *tx.folded_;
}

}  // namespace lorva
