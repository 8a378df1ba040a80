// Attachments of transactions, bills and purchases: adding files (bytes stored first, each in its own
// write, then the records in one store change), the batches of editors that may be cancelled, deleting
// an owner's files, the counts lists show, the orphan sweep, reading the bytes back (fetched from the
// synchronised copy when only it has them) and forgetting a removed file's bytes.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/orphan_sweep.h"
#include "engine/capture/attachment_rules.h"
#include "engine/core/errors.h"
#include "engine/core/money.h"
#include "engine/platform/blob_listing.h"
#include "engine/platform/database.h"
#include "engine/platform/image_reduction.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"
#include "engine/sync/attachment_files.h"
#include "engine/sync/base64.h"
#include "engine/sync/envelope.h"
#include "engine/sync/sync_engine.h"

namespace lorva::api {
namespace {

// What the engine remembers between calls (never stored): per owner the open batch and the ids added in
// it and the discarded batch numbers. Store thread only.
struct AttachmentBook {
  explicit AttachmentBook(Engine&) {}
  std::uint64_t nextBatch = 0;
  std::map<std::string, std::pair<std::uint64_t, std::set<std::string>>> open;
  std::set<std::uint64_t> discarded;
};

Database& database(Engine& e) {
  Database* db = e.database();
  if (!db) throw UserError("Os anexos precisam dos dados deste aparelho.", "owner");
  return *db;
}

std::string ownerArg(const json::object& a) {
  std::string owner = argText(a, "owner");
  for (const char* prefix : {"transaction:", "bill:", "purchase:"})
    if (owner.starts_with(prefix) && owner.size() > std::string_view(prefix).size() && owner.size() <= 200)
      return owner;
  throw UserError("Dono do anexo inválido.", "owner");
}

// Removes the records with these ids (one store change) and then their bytes.
int removeAttachments(Engine& e, const std::set<std::string>& ids, bool silent) {
  if (ids.empty()) return 0;
  int removed = 0;
  e.store().change({"attachments"}, silent, [&](json::object& doc) {
    json::value& list = doc["attachments"];
    if (!list.is_array()) return false;
    json::array& a = list.get_array();
    auto end = std::remove_if(a.begin(), a.end(),
                              [&](const json::value& v) { return ids.count(std::string(json::getText(v, "id"))) > 0; });
    removed = static_cast<int>(a.end() - end);
    a.erase(end, a.end());
    return removed > 0;
  });
  Database& db = database(e);
  for (const std::string& id : ids) db.removeBlob(id);
  return removed;
}

constexpr const char* kNotDownloaded =
    "Este anexo ainda não foi baixado. Conecte-se à internet e sincronize em Backup e sincronização.";

// The bytes of a record kept only in the synchronised copy, fetched, opened and kept on this device.
// Off the store thread (it waits on the network).
std::string downloadAttachment(Engine& e, const json::value& record) {
  if (!json::isTrue(record, "remote")) throw UserError(kNotDownloaded, "id");
  std::optional<sync::ResolvedTarget> target = sync::resolveTarget(e);
  if (!target) throw UserError("Configure a sincronização com o GitHub para baixar este anexo.", "id");
  std::string id(json::getText(record, "id"));
  std::optional<std::string> sealed;
  try {
    sealed = sync::fetchSealedAttachment(e, *target, id);
  } catch (const UserError&) {
    throw UserError(kNotDownloaded, "id");  // offline, most likely: the person can sync later
  }
  if (!sealed) throw UserError("Anexo não encontrado no GitHub.", "id");
  std::string bytes = sync::decryptBytes(*sealed, target->password);
  e.onStore([&] { database(e).writeBlob(id, bytes); });
  return bytes;
}

json::value toast(std::string text, std::string_view tone) {
  return json::object{{"text", std::move(text)}, {"tone", tone}};
}

json::value addAttachments(Engine& e, const json::object& a) {
  std::string owner = ownerArg(a);
  std::string kind = optText(a, "kind").value_or("outro");
  if (!isAttachmentKind(kind)) throw UserError("Tipo de anexo desconhecido.", "kind");
  std::optional<std::uint64_t> batch;
  if (std::optional<double> b = optNumber(a, "batch")) batch = static_cast<std::uint64_t>(std::max(0.0, *b));
  e.store().requireWritable();
  Database& db = database(e);
  AttachmentBook& book = e.component<AttachmentBook>();

  // Everything is read and checked before anything is stored.
  struct File {
    std::string name, type, bytes;
  };
  std::vector<File> files;
  std::vector<std::string> tooLarge, tooManyPixels;
  for (const json::value& f : argArray(a, "files")) {
    std::string name = cleanAttachmentName(json::getText(f, "name"));
    std::optional<std::string> bytes = sync::base64Decode(json::getText(f, "data"));
    if (!bytes) throw UserError("Arquivo ilegível: " + name + ".", "files");
    // A small file may declare an enormous picture: refused before anything decodes it.
    if (std::optional<PixelSize> px = declaredPixelSize(*bytes); px && px->width * px->height > kMaxAttachmentPixels) {
      tooManyPixels.push_back(name);
      continue;
    }
    std::string type = recordedType(json::getText(f, "type"));
    // A photo is kept reduced when that is smaller; the limit applies to what is kept.
    if (std::optional<ReducedImage> small = reduceImage(*bytes); small && small->bytes.size() < bytes->size()) {
      *bytes = std::move(small->bytes);
      type = small->type;
    }
    if (static_cast<std::int64_t>(bytes->size()) > kMaxAttachmentBytes) {
      tooLarge.push_back(name);
      continue;
    }
    files.push_back({std::move(name), std::move(type), std::move(*bytes)});
  }

  bool discarded = batch && book.discarded.count(*batch);
  json::array records;
  if (!discarded) {
    // Bytes first, each in its own write: a crash leaves at most an orphan that the sweep removes.
    for (File& f : files) {
      std::string id = newId();
      db.writeBlob(id, f.bytes);
      records.push_back(json::object{{"id", id},
                                     {"owner", owner},
                                     {"kind", attachmentKindFor(kind, f.type, f.name)},
                                     {"name", f.name},
                                     {"type", f.type},
                                     {"size", static_cast<std::int64_t>(f.bytes.size())},
                                     {"createdAt", e.clock().nowIso()}});
    }
    if (!records.empty()) {
      try {
        e.store().change({"attachments"}, false, [&](json::object& doc) {
          json::value& list = doc["attachments"];
          if (!list.is_array()) list = json::array();
          for (const json::value& r : records) list.get_array().push_back(r);
          return true;
        });
      } catch (...) {
        for (const json::value& r : records) db.removeBlob(json::getText(r, "id"));
        throw;
      }
      auto open = book.open.find(owner);
      if (batch && open != book.open.end() && open->second.first == *batch)
        for (const json::value& r : records) open->second.second.insert(std::string(json::getText(r, "id")));
    }
  }
  int added = discarded ? 0 : static_cast<int>(records.size());
  json::value message = nullptr;
  auto joined = [](const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
  };
  if (!tooLarge.empty()) message = toast("Maior que 10 MB, não anexado: " + joined(tooLarge), "error");
  else if (!tooManyPixels.empty())
    message = toast("Imagem grande demais (mais de 50 megapixels), não anexada: " + joined(tooManyPixels), "error");
  else if (added > 1) message = toast(std::to_string(added) + " anexos adicionados.", "success");
  else if (added == 1) message = toast("Anexo adicionado.", "success");
  json::array skipped;
  for (const std::string& n : tooLarge) skipped.push_back(json::value(n));
  for (const std::string& n : tooManyPixels) skipped.push_back(json::value(n));
  return json::object{{"added", added}, {"skipped", std::move(skipped)}, {"toast", std::move(message)}};
}

}  // namespace

void registerAttachmentOps(Registry& r) {
  r.addPure("formatSize", {"bytes"}, [](Engine&, const json::object& a) -> json::value {
    double bytes = argNumber(a, "bytes");
    return json::value(formatSize(static_cast<std::int64_t>(std::max(0.0, bytes))));
  });
  r.add("addAttachments", {"owner", "kind", "files", "batch"}, addAttachments);
  r.add("attachmentCounts", {}, [](Engine& e, const json::object&) -> json::value {
    json::object counts;
    for (const json::value& v : json::getArray(e.store().data(), "attachments")) {
      std::string owner = json::getString(v, "owner");
      if (owner.empty()) continue;
      json::value& n = counts[owner];
      n = (n.is_int64() ? n.get_int64() : 0) + 1;
    }
    return counts;
  });
  r.add("attachmentsOf", {"owner"}, [](Engine& e, const json::object& a) -> json::value {
    std::string owner = ownerArg(a);
    Database* db = e.database();
    json::array out;
    for (const json::value& v : json::getArray(e.store().data(), "attachments"))
      if (json::getText(v, "owner") == owner) {
        json::object row = v.get_object();
        row["sizeText"] = formatSize(static_cast<std::int64_t>(json::getNumber(v, "size")));
        // The bytes can be saved when kept here or fetched from the synchronised copy.
        row["available"] = json::isTrue(v, "remote") || (db && hasBlob(*db, json::getText(v, "id")));
        out.push_back(std::move(row));
      }
    return out;
  });
  r.add("openAttachmentBatch", {"owner"}, [](Engine& e, const json::object& a) -> json::value {
    AttachmentBook& book = e.component<AttachmentBook>();
    std::uint64_t n = ++book.nextBatch;
    book.open[ownerArg(a)] = {n, {}};
    return json::object{{"batch", n}};
  });
  // The editor was cancelled: what its batch added goes, and a late add to that batch stores nothing.
  r.add("discardAttachmentBatch", {"owner"}, [](Engine& e, const json::object& a) -> json::value {
    AttachmentBook& book = e.component<AttachmentBook>();
    auto open = book.open.find(ownerArg(a));
    if (open == book.open.end()) return json::object{{"removed", 0}};
    book.discarded.insert(open->second.first);
    std::set<std::string> ids = std::move(open->second.second);
    book.open.erase(open);
    return json::object{{"removed", removeAttachments(e, ids, true)}};
  });
  r.add("deleteAttachmentsOf", {"owner"}, [](Engine& e, const json::object& a) -> json::value {
    std::string owner = ownerArg(a);
    std::set<std::string> ids;
    for (const json::value& v : json::getArray(e.store().data(), "attachments"))
      if (json::getText(v, "owner") == owner) ids.insert(std::string(json::getText(v, "id")));
    return json::object{{"removed", removeAttachments(e, ids, true)}};
  });
  r.add("sweepOrphanBlobs", {"graceMs"}, [](Engine& e, const json::object& a) -> json::value {
    OrphanSweep swept =
        sweepOrphanBlobs(e, static_cast<std::int64_t>(std::max(0.0, optNumber(a, "graceMs").value_or(kSweepGraceMs))));
    return json::object{{"deleted", swept.deleted}, {"waiting", swept.waiting}};
  });
  // The bytes for the viewer, with the type they may be shown as (none: offer the download only). Bytes
  // kept only in the synchronised copy are fetched, opened and kept here first.
  r.addOffStore("attachmentData", {"id"}, [](Engine& e, const json::object& a) -> json::value {
    std::string id = argText(a, "id");
    struct Found {
      json::value record;
      std::optional<std::string> bytes;
    };
    Found found = e.onStore([&] {
      Found f;
      for (const json::value& v : json::getArray(e.store().data(), "attachments"))
        if (json::getText(v, "id") == id) f.record = v;
      if (!f.record.is_null()) f.bytes = database(e).readBlob(id);
      return f;
    });
    if (found.record.is_null()) throw UserError("Anexo não encontrado.", "id");
    if (!found.bytes) found.bytes = downloadAttachment(e, found.record);
    std::optional<std::string> shown =
        servedType(json::getText(found.record, "type"), json::getText(found.record, "name"));
    std::int64_t size = static_cast<std::int64_t>(found.bytes->size());
    return json::object{{"name", json::getText(found.record, "name")},
                        {"type", shown ? json::value(*shown) : json::value(nullptr)},
                        {"size", size},
                        {"sizeText", formatSize(size)},
                        {"data", sync::base64Encode(*found.bytes)}};
  });
  // After a removal's undo window: when the record did not come back, its bytes go here and in the
  // synchronised copy (a failure there is ignored).
  r.addOffStore("forgetAttachment", {"id"}, [](Engine& e, const json::object& a) -> json::value {
    std::string id = argText(a, "id");
    bool gone = e.onStore([&] {
      for (const json::value& v : json::getArray(e.store().data(), "attachments"))
        if (json::getText(v, "id") == id) return false;
      database(e).removeBlob(id);
      return true;
    });
    bool remote = false;
    if (gone && sync::isValidAttachmentId(id))
      if (std::optional<sync::ResolvedTarget> t = sync::resolveTarget(e))
        remote = sync::removeRemoteAttachment(e, *t, id);
    return json::object{{"removed", gone}, {"remote", remote}};
  });
}

}  // namespace lorva::api
