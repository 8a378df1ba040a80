#include "engine/runtime/database_document.h"

#include "engine/core/data_envelope.h"
#include "engine/core/document.h"
#include "engine/runtime/parallel_rows.h"

#include <xxhash.h>

#include <algorithm>

namespace lorva {
namespace {

// Rows are numbered with room between them, so that elements put in the middle of a list take numbers
// between their neighbours instead of renumbering the list.
constexpr std::int64_t kGap = std::int64_t{1} << 20;

std::uint64_t digestOf(std::string_view text) { return XXH3_64bits(text.data(), text.size()); }

const char* kNewerLayout =
    "os dados foram gravados por uma versão mais nova do Lorva; atualize o programa para abri-los";

}  // namespace

DatabaseDocument::DatabaseDocument(Database& db) : db_(db), tables_(db) {}

bool DatabaseDocument::storedAsRows(std::string_view member, const json::value& value) {
  return value.is_array() && isRecordCollection(member);
}

std::optional<json::value> DatabaseDocument::read() {
  bool own = !db_.inTransaction();
  try {
    if (own) db_.beginRead();
    int version = tables_.schemaVersion();
    if (version > DocumentTables::kSchemaVersion) throw LoadFailure(kNewerLayout, std::nullopt);
    std::optional<json::value> doc;
    if (version == 0) {
      if (own) db_.commit();
      own = false;
      doc = migrateLegacy();
    } else {
      doc = readRows();
      generation_ = tables_.generation();
    }
    dataVersion_ = db_.dataVersion();
    if (own) db_.commit();
    stale_ = false;
    compareAll_ = false;
    return doc;
  } catch (const LoadFailure&) {
    if (own) db_.rollback();
    throw;
  } catch (const std::exception& e) {
    std::optional<std::string> raw;
    try {
      raw = rawText();
    } catch (const std::exception&) {
    }
    if (own) db_.rollback();
    throw LoadFailure(e.what(), std::move(raw));
  }
}

// Rows are read here and parsed on two threads meanwhile (ParallelRows): a large household loads in
// about half the time, holding only a few batches of text at once.
std::optional<json::value> DatabaseDocument::readRows() {
  std::vector<DocumentTables::Member> members = tables_.members();
  order_.clear();
  stored_.clear();
  if (members.empty()) return std::nullopt;
  json::Reader reader;
  ParallelRows rows;
  std::vector<std::size_t> listOf(members.size(), 0);
  std::size_t lists = 0;
  json::object doc;
  doc.reserve(members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    auto& m = members[i];
    Stored st;
    st.rows = m.rows;
    if (m.rows) {
      std::size_t list = listOf[i] = lists++;
      tables_.forEachRow(m.name, [&](std::int64_t seq, std::string_view body) {
        rows.add(list, body);
        st.elements.push_back({seq, digestOf(body)});
      });
      doc.emplace(m.name, json::array{});
    } else {
      st.digest = digestOf(m.body);
      doc.emplace(m.name, reader.parse(m.body));
    }
    order_.push_back(m.name);
    stored_.emplace(m.name, std::move(st));
  }
  std::vector<json::array> parsed = rows.finish();
  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i].rows && listOf[i] < parsed.size()) doc[members[i].name] = std::move(parsed[listOf[i]]);
  }
  return json::value(std::move(doc));
}

// The older layout is read as it was and written as rows in the same transaction that removes it, so a
// crash leaves one layout or the other, never both or neither.
std::optional<json::value> DatabaseDocument::migrateLegacy() {
  db_.beginWrite();
  writing_ = true;
  try {
    std::optional<json::value> doc;
    int version = tables_.schemaVersion();
    if (version > DocumentTables::kSchemaVersion) throw LoadFailure(kNewerLayout, std::nullopt);
    if (version == DocumentTables::kSchemaVersion) {  // another process migrated it meanwhile
      doc = readRows();
      generation_ = tables_.generation();
    } else if (std::optional<std::string> text = tables_.legacyText()) {
      try {
        doc = documentFromEnvelope(*text);
      } catch (const std::exception& e) {
        throw LoadFailure(e.what(), *text);
      }
      tables_.create();
      order_.clear();
      stored_.clear();
      generation_ = 0;
      compareAll_ = true;
      write(*doc, {});
      tables_.removeLegacyText();
      tables_.setGeneration(++generation_);
    }
    db_.commit();
    writing_ = false;
    wrote_ = false;
    return doc;
  } catch (...) {
    db_.rollback();
    writing_ = false;
    wrote_ = false;
    throw;
  }
}

bool DatabaseDocument::changedElsewhere() {
  std::int64_t version = db_.dataVersion();
  if (version == dataVersion_) return false;
  dataVersion_ = version;  // other tables (device keys, attachments) change it too
  return tables_.schemaVersion() >= DocumentTables::kSchemaVersion && tables_.generation() != generation_;
}

bool DatabaseDocument::beginWrite() {
  if (stale_) throw std::logic_error("the stored document must be read again before a write");
  db_.beginWrite();
  writing_ = true;
  wrote_ = false;
  changesAtBegin_ = db_.totalChanges();
  try {
    int version = tables_.schemaVersion();
    if (version > DocumentTables::kSchemaVersion) throw std::runtime_error(kNewerLayout);
    if (version < DocumentTables::kSchemaVersion) tables_.create();
    return tables_.generation() == generation_;
  } catch (...) {
    rollback();
    throw;
  }
}

void DatabaseDocument::commit() {
  try {
    if (wrote_ && db_.totalChanges() != changesAtBegin_) tables_.setGeneration(generation_ + 1);
    else wrote_ = false;
    db_.commit();
  } catch (...) {
    db_.rollback();
    writing_ = false;
    if (wrote_) stale_ = true;
    wrote_ = false;
    throw;
  }
  if (wrote_) ++generation_;
  writing_ = false;
  wrote_ = false;
  dataVersion_ = db_.dataVersion();
}

void DatabaseDocument::rollback() {
  db_.rollback();
  writing_ = false;
  if (wrote_) stale_ = true;
  wrote_ = false;
}

void DatabaseDocument::write(const json::value& document, const std::vector<MemberChange>& changes) {
  if (!writing_ || stale_) throw std::logic_error("a document write outside its transaction");
  wrote_ = true;
  const json::object& doc = document.get_object();
  writeMembers(doc);
  for (const auto& kv : doc) {
    std::string name = kv.key();
    Stored& st = stored_[name];
    if (!st.rows) continue;  // written by writeMembers
    const json::array& list = kv.value().get_array();
    if (compareAll_) {
      compareRows(name, list, st);
      continue;
    }
    for (const auto& change : changes) {
      if (change.member != name) continue;
      if (change.positions) writeRowsAt(name, list, st, change);
      else compareRows(name, list, st);
    }
  }
  compareAll_ = false;
}

// The member list itself (names, order, which are rows) and every member kept as one text. Texts are
// small next to the collections, so they are compared on every write; the list is rewritten only when
// it changed.
void DatabaseDocument::writeMembers(const json::object& doc) {
  bool listChanged = doc.size() != order_.size();
  size_t i = 0;
  for (const auto& kv : doc) {
    auto it = stored_.find(std::string_view(kv.key()));
    if (i >= order_.size() || order_[i] != kv.key() || it == stored_.end() ||
        it->second.rows != storedAsRows(kv.key(), kv.value()))
      listChanged = true;
    ++i;
  }
  if (!listChanged) {
    for (const auto& kv : doc)
      if (!storedAsRows(kv.key(), kv.value())) writeBody(kv.key(), kv.value(), stored_[kv.key()]);
    return;
  }
  // Members that left, or changed between rows and one text, lose their rows.
  for (auto it = stored_.begin(); it != stored_.end();) {
    const json::value* now = doc.if_contains(it->first);
    if (it->second.rows && (!now || !storedAsRows(it->first, *now))) tables_.deleteRows(it->first);
    if (!now || it->second.rows != storedAsRows(it->first, *now)) it = stored_.erase(it);
    else ++it;
  }
  std::vector<DocumentTables::Member> members;
  order_.clear();
  for (const auto& kv : doc) {
    std::string name = kv.key();
    bool rows = storedAsRows(name, kv.value());
    auto [it, added] = stored_.try_emplace(name);
    it->second.rows = rows;
    DocumentTables::Member m{name, rows, {}};
    if (!rows) {
      m.body = json::stringify(kv.value());
      it->second.digest = digestOf(m.body);
    } else if (added) {
      writeWholeRows(name, kv.value().get_array(), it->second);
    }
    members.push_back(std::move(m));
    order_.push_back(name);
  }
  tables_.replaceMembers(members);
}

void DatabaseDocument::writeBody(const std::string& name, const json::value& value, Stored& stored) {
  text_.clear();
  json::stringifyTo(text_, value);
  std::uint64_t digest = digestOf(text_);
  if (digest == stored.digest) return;
  tables_.updateMemberBody(name, text_);
  stored.digest = digest;
}

void DatabaseDocument::writeWholeRows(const std::string& name, const json::array& list, Stored& stored) {
  tables_.deleteRows(name);
  stored.elements.clear();
  stored.elements.reserve(list.size());
  std::int64_t seq = 0;
  for (const auto& element : list) {
    text_.clear();
    json::stringifyTo(text_, element);
    seq += kGap;
    tables_.insertRow(name, seq, text_);
    stored.elements.push_back({seq, digestOf(text_)});
  }
}

// The store says where the list changed: removals (old positions), replacements (new positions) and
// elements appended at the end. Anything that does not add up is compared whole instead.
void DatabaseDocument::writeRowsAt(const std::string& name, const json::array& list, Stored& stored,
                                   const MemberChange& change) {
  std::vector<std::size_t> removed = change.removed;
  std::sort(removed.rbegin(), removed.rend());
  removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
  if (!removed.empty() && removed.front() >= stored.elements.size()) return compareRows(name, list, stored);
  for (std::size_t at : removed) {
    tables_.deleteRow(name, stored.elements[at].seq);
    stored.elements.erase(stored.elements.begin() + static_cast<std::ptrdiff_t>(at));
  }
  std::size_t kept = stored.elements.size();
  if (kept + change.appended != list.size()) return compareRows(name, list, stored);
  for (std::size_t at : change.replaced) {
    if (at >= kept) continue;  // appended below
    text_.clear();
    json::stringifyTo(text_, list[at]);
    std::uint64_t digest = digestOf(text_);
    if (digest == stored.elements[at].digest) continue;
    tables_.updateRow(name, stored.elements[at].seq, text_);
    stored.elements[at].digest = digest;
  }
  for (std::size_t at = kept; at < list.size(); ++at) {
    std::int64_t seq = (stored.elements.empty() ? 0 : stored.elements.back().seq) + kGap;
    text_.clear();
    json::stringifyTo(text_, list[at]);
    tables_.insertRow(name, seq, text_);
    stored.elements.push_back({seq, digestOf(text_)});
  }
}

// Compares every element with what is stored: the unchanged run at each end is kept; in between,
// elements are rewritten in place when the counts match, otherwise replaced by rows numbered between
// their neighbours (the whole list is renumbered when there is no room left).
void DatabaseDocument::compareRows(const std::string& name, const json::array& list, Stored& stored) {
  std::vector<std::uint64_t> digests;
  digests.reserve(list.size());
  for (const auto& element : list) {
    text_.clear();
    json::stringifyTo(text_, element);
    digests.push_back(digestOf(text_));
  }
  auto& old = stored.elements;
  std::size_t n = old.size(), m = list.size(), prefix = 0, suffix = 0;
  while (prefix < n && prefix < m && old[prefix].digest == digests[prefix]) ++prefix;
  while (suffix < n - prefix && suffix < m - prefix && old[n - 1 - suffix].digest == digests[m - 1 - suffix]) ++suffix;
  std::size_t oldMiddle = n - prefix - suffix, newMiddle = m - prefix - suffix;
  auto rewrite = [&](std::size_t at, std::int64_t seq, bool insert) {
    text_.clear();
    json::stringifyTo(text_, list[at]);
    if (insert) tables_.insertRow(name, seq, text_);
    else tables_.updateRow(name, seq, text_);
  };
  if (oldMiddle == newMiddle) {
    for (std::size_t k = prefix; k < prefix + newMiddle; ++k) {
      if (old[k].digest == digests[k]) continue;
      rewrite(k, old[k].seq, false);
      old[k].digest = digests[k];
    }
    return;
  }
  std::int64_t low = prefix > 0 ? old[prefix - 1].seq : 0;
  std::int64_t high = suffix > 0 ? old[n - suffix].seq : low + static_cast<std::int64_t>(newMiddle + 1) * kGap;
  if (high - low <= static_cast<std::int64_t>(newMiddle)) return writeWholeRows(name, list, stored);
  for (std::size_t k = prefix; k < prefix + oldMiddle; ++k) tables_.deleteRow(name, old[k].seq);
  std::int64_t step = (high - low) / static_cast<std::int64_t>(newMiddle + 1);
  std::vector<Element> middle;
  for (std::size_t k = 0; k < newMiddle; ++k) {
    std::int64_t seq = low + step * static_cast<std::int64_t>(k + 1);
    rewrite(prefix + k, seq, true);
    middle.push_back({seq, digests[prefix + k]});
  }
  old.erase(old.begin() + static_cast<std::ptrdiff_t>(prefix),
            old.begin() + static_cast<std::ptrdiff_t>(prefix + oldMiddle));
  old.insert(old.begin() + static_cast<std::ptrdiff_t>(prefix), middle.begin(), middle.end());
}

// What "Baixar dados brutos" offers when a stored text cannot be read: the envelope put together from
// the rows as they are, unreadable ones included.
std::string DatabaseDocument::rawText() {
  if (tables_.schemaVersion() == 0) return tables_.legacyText().value_or("");
  std::string out = "{\"state\":{\"data\":{";
  bool first = true;
  for (const auto& m : tables_.members()) {
    if (!first) out += ',';
    first = false;
    json::value name(m.name);
    out += json::stringify(name) + ':';
    if (!m.rows) {
      out += m.body;
      continue;
    }
    out += '[';
    bool firstRow = true;
    tables_.forEachRow(m.name, [&](std::int64_t, std::string_view body) {
      if (!firstRow) out += ',';
      firstRow = false;
      out += body;
    });
    out += ']';
  }
  out += "}},\"version\":0}";
  return out;
}

}  // namespace lorva
