#include "engine/runtime/store.h"

#include "engine/core/document.h"
#include "engine/core/errors.h"

#include <xxhash.h>

#include <unordered_map>

namespace lorva {
namespace {

constexpr size_t kChatMessages = 200;
constexpr size_t kChats = 50;

json::value changedEvent(std::uint64_t rev, const std::vector<std::string>& collections) {
  json::array names;
  for (const auto& c : collections) names.emplace_back(c);
  return json::object{{"rev", rev}, {"collections", std::move(names)}};
}

std::vector<std::string> everyField(const json::value& doc) {
  std::vector<std::string> out;
  for (const auto& kv : doc.get_object()) out.emplace_back(kv.key());
  return out;
}

std::string requireId(const json::value& record, std::string_view field, const char* argName) {
  if (!record.is_object()) throw UserError("O registro deve ser um objeto.", argName);
  std::string id = json::getString(record, field);
  if (id.empty()) throw UserError("O registro precisa de um identificador (" + std::string(field) + ").", argName);
  return id;
}

void requireCollection(const std::string& name) {
  if (!isRecordCollection(name)) throw UserError("Coleção desconhecida: " + name + ".", "collection");
}

bool hasPin(const json::value& doc) {
  const json::value* pin = json::field(json::getObject(doc, "settings"), "pinHash");
  return pin && !pin->is_null() && !(pin->is_string() && pin->get_string().empty());
}

}  // namespace

void writeEnvelope(std::string& out, const json::value& document) {
  out += "{\"state\":{\"data\":";
  json::stringifyTo(out, document);
  out += "},\"version\":0}";
}

std::string envelopeOf(const json::value& document) {
  std::string out;
  writeEnvelope(out, document);
  return out;
}

json::value documentFromEnvelope(const std::string& text) {
  auto parsed = json::tryParse(text);
  if (!parsed) throw std::runtime_error("os dados gravados não são um JSON válido");
  const json::value* state = json::field(*parsed, "state");
  const json::value* data = state ? json::field(*state, "data") : nullptr;
  if (!data || !data->is_object()) throw std::runtime_error("os dados gravados não contêm um documento");
  const json::value* version = json::field(*parsed, "version");
  if (!version || !json::isNumber(*version) || json::toNumber(*version) != 0)
    throw std::runtime_error("os dados gravados estão em um formato desconhecido");
  return std::move(parsed->get_object()["state"].get_object()["data"]);
}

Store::Store(const Clock& clock, EventBus& events, std::unique_ptr<DocumentStorage> storage)
    : clock_(clock), events_(events), storage_(std::move(storage)) {
  doc_ = defaultDocument(clock_.nowIso());
  month_ = clock_.currentMonth();
}

void Store::load() {
  try {
    std::optional<std::string> text = storage_ ? storage_->read() : std::nullopt;
    if (text) {
      // Kept only while the load has not succeeded: it is what "Baixar dados brutos" offers.
      rawText_ = *text;
      adopt(normaliseDocument(documentFromEnvelope(*text), clock_.nowIso()));
      lastSaved_ = TextDigest::of(*text);
      rawText_.reset();
    }
  } catch (const std::exception& e) {
    // Read-only from now on: writing anything would overwrite data we could not read.
    hydrationError_ = e.what();
    readOnly_ = true;
  }
  hydrated_ = true;
}

void Store::refreshIfChangedElsewhere() {
  if (!hydrated_ || readOnly_ || !storage_) return;
  std::optional<std::string> text;
  try {
    if (!storage_->changedElsewhere()) return;
    text = storage_->read();
  } catch (const std::exception&) {
    return;  // the next save reports a storage that fails
  }
  if (!text) return;
  TextDigest digest = TextDigest::of(*text);
  if (lastSaved_ && *lastSaved_ == digest) return;
  json::value stored;
  try {
    stored = documentFromEnvelope(*text);
  } catch (const std::exception&) {
    return;  // unreadable: keep ours; our next save writes a good copy
  }
  std::string syncBaseBefore = json::getString(json::getObject(json::getObject(doc_, "settings"), "github"), "syncBase");
  bool wasLocked = locked_;
  doc_ = normaliseDocument(std::move(stored), clock_.nowIso());
  locked_ = wasLocked && hasPin(doc_);
  if (json::getString(json::getObject(json::getObject(doc_, "settings"), "github"), "syncBase") != syncBaseBefore)
    ++replacements_;
  lastSaved_ = digest;
  ++revision_;
  events_.emit({"changed", changedEvent(revision_, everyField(doc_))});
}

void Store::loadText(const std::string& text) {
  storage_.reset();
  readOnly_ = true;
  auto parsed = json::tryParse(text);
  if (!parsed) throw UserError("O arquivo não é um JSON válido.");
  const json::value* state = json::field(*parsed, "state");
  json::value document = state && json::field(*state, "data") ? documentFromEnvelope(text) : std::move(*parsed);
  adopt(normaliseDocument(std::move(document), clock_.nowIso()));
  hydrated_ = true;
}

void Store::adopt(json::value document) {
  doc_ = std::move(document);
  locked_ = hasPin(doc_);
}

std::optional<std::string> Store::rawStoredText() const {
  if (!rawText_) return std::nullopt;
  // A PIN-protected document is never offered raw: "pinHash" followed by a colon and a text value.
  const std::string& text = *rawText_;
  auto skipSpace = [&](size_t i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t')) ++i;
    return i;
  };
  for (size_t at = text.find("\"pinHash\""); at != std::string::npos; at = text.find("\"pinHash\"", at + 1)) {
    size_t i = skipSpace(at + 9);
    if (i < text.size() && text[i] == ':') {
      i = skipSpace(i + 1);
      if (i < text.size() && text[i] == '"') return std::nullopt;
    }
  }
  return rawText_;
}

void Store::requireWritable() const {
  if (hydrationError_)
    throw UserError("Os dados deste aparelho não puderam ser abertos; nada é gravado até o Lorva ser aberto de novo.");
  if (readOnly_) throw UserError("Este documento foi aberto somente para leitura; nada foi alterado.");
}

std::string Store::envelopeText() const { return envelopeOf(doc_); }

json::array& Store::collection(const std::string& name) {
  json::value& v = doc_.get_object()[name];
  if (!v.is_array()) v = json::array{};
  return v.get_array();
}

void Store::commit(const std::vector<std::string>& collections, bool stamp) {
  if (stamp) doc_.get_object()["updatedAt"] = clock_.nowIso();
  ++revision_;
  events_.emit({"changed", changedEvent(revision_, collections)});
  save();
}

Store::TextDigest Store::TextDigest::of(std::string_view text) {
  XXH128_hash_t h = XXH3_128bits(text.data(), text.size());
  return {h.low64, h.high64, text.size()};
}

void Store::save() {
  if (!hydrated_ || readOnly_ || !storage_) return;
  // One buffer reused for every save: a fresh 16 MB string per edit costs more in page faults than
  // the writing itself.
  saveBuffer_.clear();
  writeEnvelope(saveBuffer_, doc_);
  TextDigest digest = TextDigest::of(saveBuffer_);
  if (lastSaved_ && *lastSaved_ == digest) return;
  try {
    storage_->write(saveBuffer_);
    lastSaved_ = digest;
  } catch (const std::exception& e) {
    // Forget the last text so the next change tries again.
    lastSaved_.reset();
    events_.emit({"save-error", json::object{{"message", e.what()}}});
  }
}

void Store::change(const std::vector<std::string>& collections, bool silent,
                   const std::function<bool(json::object&)>& apply) {
  requireWritable();
  if (apply(doc_.get_object())) commit(collections, !silent);
}

void Store::upsert(const std::string& name, json::value record, bool silent) {
  requireWritable();
  requireCollection(name);
  std::string_view idField = identityField(name);
  std::string id = requireId(record, idField, "record");
  normaliseRecord(name, record.get_object());
  json::array& list = collection(name);
  auto it = std::find_if(list.begin(), list.end(), [&](const json::value& r) {
    return json::getText(r, idField) == id;
  });
  if (it != list.end()) *it = std::move(record);
  else list.push_back(std::move(record));
  commit({name}, !silent);
}

void Store::upsertMany(const std::string& name, const json::array& records, bool silent) {
  requireWritable();
  requireCollection(name);
  std::string_view idField = identityField(name);
  for (const auto& r : records) requireId(r, idField, "records");
  json::array& list = collection(name);
  std::unordered_map<std::string, size_t> position;
  for (size_t i = 0; i < list.size(); ++i) position.emplace(json::getString(list[i], idField), i);
  for (const auto& r : records) {
    json::value record = r;
    normaliseRecord(name, record.get_object());
    std::string id = json::getString(record, idField);
    auto it = position.find(id);
    if (it != position.end()) {
      list[it->second] = std::move(record);
    } else {
      position.emplace(id, list.size());
      list.push_back(std::move(record));
    }
  }
  commit({name}, !silent);
}

void Store::remove(const std::string& name, const std::string& id) {
  requireWritable();
  requireCollection(name);
  std::string_view idField = identityField(name);
  json::array& list = collection(name);
  for (auto it = list.begin(); it != list.end();) {
    if (json::getText(*it, idField) == id) it = list.erase(it);
    else ++it;
  }
  commit({name}, true);
}

void Store::setSettings(const json::object& patch, bool silent) {
  requireWritable();
  json::value& settings = doc_.get_object()["settings"];
  if (!settings.is_object()) settings = json::object{};
  bool onlyLastSync = true;
  for (const auto& kv : patch) {
    settings.get_object()[kv.key()] = kv.value();
    if (kv.key() != "lastSync") onlyLastSync = false;
  }
  normaliseAppearance(settings.get_object());
  commit({"settings"}, !silent && !onlyLastSync);
}

void Store::saveDalviChat(json::value chat) {
  requireWritable();
  std::string id = requireId(chat, "id", "chat");
  normaliseRecord("dalviChats", chat.get_object());
  json::array& messages = chat.get_object()["messages"].get_array();
  if (messages.size() > kChatMessages) messages.erase(messages.begin(), messages.end() - kChatMessages);
  json::array list;
  list.push_back(std::move(chat));
  for (auto& c : collection("dalviChats")) {
    if (list.size() >= kChats) break;
    if (json::getString(c, "id") != id) list.push_back(std::move(c));
  }
  doc_.get_object()["dalviChats"] = std::move(list);
  commit({"dalviChats"}, true);
}

void Store::removeDalviChat(const std::string& id) { remove("dalviChats", id); }

void Store::replaceData(json::value document) {
  requireWritable();
  if (!document.is_object()) throw UserError("O documento deve ser um objeto JSON.", "document");
  ++replacements_;
  bool wasLocked = locked_;
  doc_ = normaliseDocument(std::move(document), clock_.nowIso());
  locked_ = wasLocked && hasPin(doc_);
  commit(everyField(doc_), false);
}

void Store::resetAll() {
  requireWritable();
  ++replacements_;
  json::value fresh = defaultDocument(clock_.nowIso());
  json::object& current = doc_.get_object();
  json::object settings = json::getObject(doc_, "settings");
  if (auto* github = settings.if_contains("github"); github && github->is_object()) {
    github->get_object()["auto"] = false;
    github->get_object().erase("syncBase");
  }
  if (auto* of = settings.if_contains("openFinance"); of && of->is_object()) {
    of->get_object()["autoSync"] = false;
  }
  fresh.get_object()["settings"] = std::move(settings);
  if (auto* profile = current.if_contains("profile")) fresh.get_object()["profile"] = std::move(*profile);
  std::vector<std::string> before = everyField(doc_);
  doc_ = std::move(fresh);
  commit(before, false);
}

void Store::setLocked(bool locked) { locked_ = locked; }
void Store::setMonth(const std::string& month) { month_ = month; }

}  // namespace lorva
