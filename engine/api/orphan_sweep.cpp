/*
 * Deletes stored attachment bytes that no record and no pending undo names, once they have been
 * orphans for at least graceMs. Each look lists the blob ids in the database, skips those still
 * named, deletes those first seen long enough ago, and rebuilds the sighting map from the orphans
 * that remain. Because the map is rebuilt each time, an id that stops being an orphan is
 * forgotten, and it starts a fresh grace period if it is orphaned again. The sighting map is an
 * engine component that carries over from one look to the next.
 */
#include "engine/api/orphan_sweep.h"

#include <map>
#include <set>
#include <string>

#include "engine/api/undo_tokens.h"
#include "engine/platform/blob_listing.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/store.h"

namespace lorva::api {
namespace {

// When each orphan was first seen (engine clock, ms). Never stored: after a restart the grace starts
// again. Store thread only.
struct OrphanSightings {
  // The engine argument is not used.
  explicit OrphanSightings(Engine&) {}
  std::map<std::string, std::int64_t> since;
};

}  // namespace

OrphanSweep sweepOrphanBlobs(Engine& e, std::int64_t graceMs) {
  OrphanSweep result;
  Store& store = e.store();
  Database* db = e.database();
  if (!db || !store.hydrated() || store.hydrationError() || store.readOnly()) return result;
  // The ids that the document's attachment records name; bytes with these ids are never orphans.
  std::set<std::string, std::less<>> known;
  for (const json::value& v : json::getArray(store.data(), "attachments")) known.emplace(json::getText(v, "id"));
  UndoTokens& undo = e.component<UndoTokens>();
  OrphanSightings& sightings = e.component<OrphanSightings>();
  std::int64_t now = e.clock().nowMs();
  std::map<std::string, std::int64_t> still;
  for (const std::string& id : listBlobIds(*db)) {
    if (known.count(id) || undo.holds("attachments", id)) continue;
    auto seen = sightings.since.find(id);
    // A first sighting is never deleted in the same look, even with a grace of 0. With a grace of
    // 60000 ms and a first sighting at 1000, a look at 50000 keeps the orphan waiting and a look
    // at 61000 deletes it.
    if (seen != sightings.since.end() && now - seen->second >= graceMs) {
      db->removeBlob(id);
      ++result.deleted;
    } else {
      still[id] = seen == sightings.since.end() ? now : seen->second;
    }
  }
  result.waiting = static_cast<int>(still.size());
  // Ids deleted now, or named again, drop out here.
  sightings.since = std::move(still);
  return result;
}

}  // namespace lorva::api
