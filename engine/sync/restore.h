// Bringing this device's data from elsewhere when the person already uses Lorva on another device:
// from a backup file (plain or sealed) or from the encrypted copy in a GitHub repository. Neither
// replaces a device that holds data of its own (holdsData) unless told to, and each replacement of the
// document is one change. Both derive keys or wait on the network: workers only, never the store
// thread. Failures throw UserError with the final Portuguese text and leave everything as it was.
#pragma once

#include "engine/core/json.h"

#include <functional>
#include <optional>
#include <string>

namespace lorva {
class Engine;
}

namespace lorva::sync {

inline constexpr const char* kNotABackup = "Esse arquivo não parece ser um backup do Lorva.";
inline constexpr const char* kInvalidFile = "Arquivo inválido.";
inline constexpr const char* kRepoFormat = "Use o formato usuario/repositorio, por exemplo seu-usuario/lorva-dados.";
inline constexpr const char* kNoBackupYet =
    "Ainda não há backup nesse repositório. Envie primeiro pelo outro aparelho (Backup e sincronização → Enviar "
    "agora).";

// What a restore answered: {needsPassword: true} (a sealed file and no password), {needsConfirm: true}
// (the device holds data and `replace` was false; nothing changed) or {restored: true, completed: the
// restored profile is complete, name: the restored profile's name}.

// Restores the backup file `text`: the document (or the payload sealed in it) must have a `bills` list
// and `settings`. The restored document keeps this device's own settings (backupSettingsOnDevice), is
// normalised and validated before it replaces the current one; the secrets it carries are stored only
// where this device has none.
// A file over 64 MB or nested deeper than 200 levels is refused before it is parsed (backup_limits.h).
// `onReplaced`, when given, runs on the store thread right after the replacement, in the same task,
// with the document that was replaced (for undo).
json::value restoreBackupFile(Engine& engine, const std::string& text, const std::optional<std::string>& password,
                              bool replace, const std::function<void(json::value before)>& onReplaced = {});

// Opens and checks the backup file `text` as restoreBackupFile does, without changing anything:
// {needsPassword: true}, or {ok: true} when it would be accepted. Throws the same refusals.
json::value inspectBackupFile(const std::string& text, const std::optional<std::string>& password);

struct GithubRestore {
  std::string repo, token, password;
};
// Under the synchronisation lock: checks the repository text, reads the copy there (none: kNoBackupYet),
// then stores the token and password, points the storage settings at the repository (this device's
// path and branch, else "backup.enc.json" and "main") with automatic synchronisation off, pulls by
// force and turns automatic synchronisation on. A failure before the pull completed puts back the
// previous storage settings and secrets.
json::value restoreFromGithub(Engine& engine, const GithubRestore& form, bool replace);

// The backup document `file` with the settings this device keeps: its device-local settings and
// `lastSync` (present or absent alike), and `github`, `server` and `openFinance` when this device has
// them; `github.syncBase` is always dropped. Pure.
json::value backupSettingsOnDevice(const json::value& device, json::value file);

}  // namespace lorva::sync
