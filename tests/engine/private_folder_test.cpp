// The data folder and the secrets file against other users of the machine: a folder they can write is
// refused before anything is read or written there, and the secrets' temporary file is never one that
// someone prepared (a link to their own file, or an existing file).
#include "engine/platform/private_folder.h"
#include "engine/core/errors.h"
#include "engine/platform/secrets.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace lorva {
namespace {

namespace fs = std::filesystem;

// Masks with 07777 so only the permission, setuid, setgid and sticky bits are compared; the
// file-type bits drop out, and a case such as 01777 keeps its sticky bit in the comparison.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Reads the whole file as text; the secrets test uses it to check that the other user's file still
// holds only what it held before.
std::string contentOf(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Turns a refusal into its message and an acceptance into an empty string, so each test compares
// one string; exceptions other than UserError are not caught and fail the test.
std::string refusal(const std::string& dir) {
  try {
    ensurePrivateDirectory(dir);
  } catch (const UserError& e) {
    return e.what();
  }
  return "";
}

// Both parents "a" and "b" are missing too, so the call has to create the whole chain, and the
// last folder must end up owner-only.
TEST(PrivateFolder, CreatesMissingFoldersOwnerOnly) {
  testing::TempDir root;
  std::string dir = root.file("a/b/lorva");
  EXPECT_EQ(refusal(dir), "");
  EXPECT_EQ(modeOf(dir), 0700u);
  EXPECT_EQ(refusal(dir), "") << "a folder it made is accepted again";
}

TEST(PrivateFolder, RefusesAFolderOthersCanChangeAndNeverTightensIt) {
  struct Case {
    mode_t mode;
    bool refused;
  };
  // A mode is refused when the group or others can write, e.g. 0770, 0707 or 0720 (group write
  // alone), and the sticky bit in 01777 does not save it; read and search for others, as in 0750
  // and 0755, are accepted.
  const Case cases[] = {
      {0700, false}, {0750, false}, {0755, false}, {0770, true},
      {0707, true},  {0777, true},  {01777, true}, {0720, true},
  };
  for (const Case& c : cases) {
    testing::TempDir root;
    std::string dir = root.file("dados");
    // The folder is made with mkdir and then given its mode by chmod, because mkdir's mode passes
    // through the umask while chmod sets the exact bits the case needs.
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
    std::string message = refusal(dir);
    char mode[8];
    // Formats the mode as at least four octal digits, e.g. 0770 as "0770" and 01777 as "1777", the
    // same text the refusal message embeds.
    std::snprintf(mode, sizeof mode, "%04o", unsigned(c.mode));
    if (c.refused) {
      EXPECT_EQ(message, "A pasta de dados " + dir + " pode ser alterada por outros usuários (permissões " + mode +
                             "); por segurança o Lorva não a usa. Restrinja-a com: chmod 700 " + dir);
    } else {
      EXPECT_EQ(message, "") << mode;
    }
    // Checked for accepted and refused cases alike, since refusing must not change the folder's
    // mode either.
    EXPECT_EQ(modeOf(dir), c.mode) << "the person's folder is left as it was";
  }
}

TEST(PrivateFolder, RefusesSomethingThatIsNotAFolderAndFollowsALinkToAPrivateOne) {
  testing::TempDir root;
  std::ofstream(root.file("arquivo")) << "x";
  // A regular file at the folder's path gets its own message, not the permissions message.
  EXPECT_EQ(refusal(root.file("arquivo")), "A pasta de dados " + root.file("arquivo") + " não é uma pasta.");
  ASSERT_EQ(::mkdir(root.file("real").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(root.file("real").c_str(), root.file("link").c_str()), 0);
  // The link is accepted because its target is a private folder, so the check goes by what the
  // link points to.
  EXPECT_EQ(refusal(root.file("link")), "");
}

TEST(SecretsFile, NeverWritesThroughATemporaryFileSomeonePrepared) {
  struct Case {
    const char* name;
    bool asLink;  // the planted temporary is a link to a file of the other user; else a plain file
  };
  // Both cases run the same steps; only what waits at the temporary path differs.
  for (const Case& c : {Case{"planted link", true}, Case{"leftover file", false}}) {
    SCOPED_TRACE(c.name);
    testing::TempDir data, elsewhere;
    std::string theirs = elsewhere.file("theirs.txt");
    std::ofstream(theirs) << "deles";
    std::string tmp = data.file("secrets.json.tmp");
    if (c.asLink) ASSERT_EQ(::symlink(theirs.c_str(), tmp.c_str()), 0);
    else std::ofstream(tmp) << "deles";

    // The temporary sits at the secrets path plus ".tmp", where the planted link or file already
    // waits before the first write.
    auto secrets = openFileSecrets(data.file("secrets.json"));
    secrets->set("github-token", "ghp_segredo");
    // Their file must keep its old text, whether the temporary was a link to it or a separate
    // file.
    EXPECT_EQ(contentOf(theirs), "deles") << "the secret went into their file";
    EXPECT_EQ(secrets->get("github-token"), "ghp_segredo");
    EXPECT_EQ(modeOf(data.file("secrets.json")), 0600u);
    // symlink_status does not follow links, so this also fails if the planted link itself is left
    // behind, even when it points to an existing file.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp)));
  }
}

TEST(SecretsFile, IsNeitherReadNorWrittenInAFolderOthersCanChange) {
  testing::TempDir data;
  auto secrets = openFileSecrets(data.file("secrets.json"));
  secrets->set("github-token", "ghp_segredo");
  // The folder is loosened only after the secrets file exists, so the check must run on each get
  // and set, not only when the secrets are opened.
  ASSERT_EQ(::chmod(data.path().c_str(), 0777), 0);
  EXPECT_THROW(secrets->get("github-token"), UserError);
  EXPECT_THROW(secrets->set("github-token", "outro"), UserError);
  // Once the folder is private again the same object reads the first value, so the refused set
  // stored nothing.
  ASSERT_EQ(::chmod(data.path().c_str(), 0700), 0);
  EXPECT_EQ(secrets->get("github-token"), "ghp_segredo");
}

}  // namespace
}  // namespace lorva
