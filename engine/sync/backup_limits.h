// Limits on a backup file brought from outside: checked on the raw text before anything parses it, so
// a huge or deeply nested file is refused with a message instead of taking the memory or the stack.
// Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace lorva::sync {

inline constexpr std::size_t kMaxBackupBytes = 64u * 1024u * 1024u;
inline constexpr int kMaxBackupDepth = 200;

inline constexpr const char* kBackupTooLarge = "O arquivo passa de 64 MB e não pode ser importado.";
inline constexpr const char* kBackupTooDeep =
    "O arquivo tem dados aninhados demais (mais de 200 níveis) e não pode ser importado.";

// How deeply the JSON text nests objects and arrays (brackets inside strings do not count). Text that
// is not JSON gives whatever its brackets give; the parser judges the rest. Stops counting past `stop`.
int jsonNesting(std::string_view text, int stop = kMaxBackupDepth + 1);

// Throws UserError (kBackupTooLarge, kBackupTooDeep) when `text` passes a limit; reads it once.
void checkBackupLimits(std::string_view text);

}  // namespace lorva::sync
