// Attachment bytes that no record names (a crash between storing the bytes and the record, an editor
// closed mid-add) are deleted once they have been orphans for a grace period. Bytes being added wait
// out the grace period; bytes whose record an undo can still put back are never touched.
#pragma once

#include <cstdint>

namespace lorva {
class Engine;
}

namespace lorva::api {

inline constexpr std::int64_t kSweepGraceMs = 60000;

struct OrphanSweep {
  int deleted = 0;  // bytes deleted now
  int waiting = 0;  // orphans still inside their grace period
};

// One look at the stored bytes: an orphan is first noted, and deleted on a later look at least `graceMs`
// (engine clock) after it was first seen. Does nothing while the document is not loaded, failed to
// load or is read-only. Store thread. Throws std::runtime_error on a storage failure.
OrphanSweep sweepOrphanBlobs(Engine& e, std::int64_t graceMs);

}  // namespace lorva::api
