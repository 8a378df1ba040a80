/*
 * Reads and deletes single attachment files in the remote copy, and each call opens the remote for
 * the resolved target.
 */
#include "engine/sync/attachment_files.h"

namespace lorva::sync {

std::optional<std::string> fetchSealedAttachment(Engine& engine, const ResolvedTarget& target, const std::string& id) {
  return openRemote(engine, target.target)->readAttachmentFile(attachmentPath(target.target, id));
}

bool removeRemoteAttachment(Engine& engine, const ResolvedTarget& target, const std::string& id) {
  try {
    // Any std::exception from opening the remote or from deleting becomes false.
    return openRemote(engine, target.target)->deleteFile(attachmentPath(target.target, id), "chore: remove attachment");
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace lorva::sync
