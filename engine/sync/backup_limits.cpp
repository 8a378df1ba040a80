/*
 * Checks a backup's size and then its nesting, refusing text past either limit before it is
 * parsed.
 */
#include "engine/sync/backup_limits.h"

#include <algorithm>

#include "engine/core/errors.h"

namespace lorva::sync {

// Scans the text once and skips string contents, escaped quotes included; stray closers never take
// the depth below zero.
int jsonNesting(std::string_view text, int stop) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '{':
      case '[':
        deepest = std::max(deepest, ++depth);
        // Stops at `stop`: with the default of 201, text that opens 300 brackets returns 201,
        // which still exceeds 200 and is refused.
        if (deepest >= stop) return deepest;
        break;
      case '}':
      case ']':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return deepest;
}

void checkBackupLimits(std::string_view text) {
  // The size is checked first, so nesting is never scanned in text over 64 MB.
  if (text.size() > kMaxBackupBytes) throw UserError(kBackupTooLarge);
  if (jsonNesting(text) > kMaxBackupDepth) throw UserError(kBackupTooDeep);
}

}  // namespace lorva::sync
