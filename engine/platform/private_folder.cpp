#include "engine/platform/private_folder.h"

#include "engine/core/errors.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace lorva {
namespace {

std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
  return text;
}

// A folder that is already there is refused rather than tightened: whoever could write into it may
// already have planted a link where the database or the secrets go.
void checkExisting(const std::string& dir, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) throw UserError("A pasta de dados " + dir + " não é uma pasta.");
  if (st.st_uid != ::geteuid()) {
    throw UserError("A pasta de dados " + dir + " pertence a outro usuário; por segurança o Lorva não a usa.");
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    throw UserError("A pasta de dados " + dir + " pode ser alterada por outros usuários (permissões " +
                    octal(st.st_mode) + "); por segurança o Lorva não a usa. Restrinja-a com: chmod 700 " + dir);
  }
}

}  // namespace

void ensurePrivateDirectory(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return checkExisting(dir, st);
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(dir).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // Made owner-only at birth (the umask can only take more away): there is no moment when others may write.
  if (!ec && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) ec = std::error_code(errno, std::generic_category());
  if (ec) throw UserError("Não foi possível criar a pasta de dados " + dir + ": " + ec.message() + ".");
  // Created by us, or by a racing process in the meantime: check what is there now either way.
  if (::stat(dir.c_str(), &st) != 0) {
    throw UserError("Não foi possível abrir a pasta de dados " + dir + ": " + std::strerror(errno) + ".");
  }
  checkExisting(dir, st);
}

}  // namespace lorva
