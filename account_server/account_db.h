// Where the account service keeps its state, behind an interface so that another database can serve
// several machines: accounts, sessions, e-mail codes, wrong-password counts, sign-ups per network and
// the file store's index (the files' bytes live on disk, see file_vault.h). Nothing here holds a secret
// in the clear: the service hands in hashes and digests only.
// A request's changes go through one `write` call: one transaction, all or nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lorva::account {

struct User {
  std::int64_t id = 0;
  std::string email;           // normalised
  std::string authHash;        // slowHash of the login verifier
  std::string rcSalt;          // random, per account
  std::string rcDigest;        // saltedDigest(rcSalt, recovery verifier)
  std::string wrapPw, wrapRc;  // the data key sealed by the password and by the recovery code
  bool verified = false;
  std::int64_t createdAt = 0;
};

struct Session {
  std::int64_t id = 0;
  std::int64_t userId = 0;
  std::string tokenDigest;  // saltedDigest("", token)
  std::string device;
  std::int64_t createdAt = 0, seenAt = 0;
};

struct EmailCode {
  std::string salt, digest;  // saltedDigest(salt, code)
  std::int64_t expiresAt = 0;
  int wrongTries = 0;
};

struct Attempts {
  int failures = 0;
  std::int64_t lockedUntil = 0;  // 0: not locked
};

struct FileEntry {
  std::string name;
  std::string version;  // the concurrency token, also the name of its bytes on disk
  std::int64_t size = 0;
};

// One transaction's view. Its calls throw std::runtime_error on a database failure (the transaction
// then rolls back).
class AccountTx {
 public:
  virtual ~AccountTx() = default;

  virtual std::optional<User> userByEmail(const std::string& email) = 0;
  virtual std::optional<User> userById(std::int64_t id) = 0;
  // Returns the new id; the e-mail must be free.
  virtual std::int64_t addUser(const User& user) = 0;
  virtual void updateUser(const User& user) = 0;
  // Removes the account with its sessions, code, send log and file index.
  virtual void removeUser(std::int64_t id) = 0;

  // Keyed by the e-mail's digest, so unknown addresses are counted like known ones.
  virtual Attempts attempts(const std::string& emailKey) = 0;
  virtual void setAttempts(const std::string& emailKey, const Attempts& attempts) = 0;

  virtual std::int64_t addSession(const Session& session) = 0;
  virtual std::optional<Session> sessionByDigest(const std::string& tokenDigest) = 0;
  virtual std::vector<Session> sessions(std::int64_t userId) = 0;
  // Returns false when the user has no such session.
  virtual bool removeSession(std::int64_t userId, std::int64_t sessionId) = 0;
  virtual void touchSession(std::int64_t sessionId, std::int64_t seenAt) = 0;

  virtual std::optional<EmailCode> emailCode(std::int64_t userId) = 0;
  virtual void setEmailCode(std::int64_t userId, const std::optional<EmailCode>& code) = 0;
  // Codes sent to the account since `since`; noteCodeSent records one more.
  virtual int codesSentSince(std::int64_t userId, std::int64_t since) = 0;
  virtual void noteCodeSent(std::int64_t userId, std::int64_t at) = 0;

  virtual int signupsSince(const std::string& network, std::int64_t since) = 0;
  virtual void noteSignup(const std::string& network, std::int64_t at) = 0;

  virtual std::optional<FileEntry> file(std::int64_t userId, const std::string& name) = 0;
  virtual std::vector<FileEntry> files(std::int64_t userId) = 0;
  virtual void putFile(std::int64_t userId, const FileEntry& entry) = 0;
  virtual bool removeFile(std::int64_t userId, const std::string& name) = 0;
  virtual std::int64_t usedBytes(std::int64_t userId) = 0;
};

class AccountDb {
 public:
  virtual ~AccountDb() = default;
  // Runs `body` in one transaction and commits when it returns; an exception rolls everything back and
  // goes on to the caller. Transactions run one at a time. Any thread.
  virtual void write(const std::function<void(AccountTx&)>& body) = 0;
  // Makes what removed rows held unreadable in the files too (after an account is deleted). Any thread.
  virtual void scrub() = 0;
};

// The SQLite database `path` (created owner-only when missing, WAL). Throws std::runtime_error when it
// cannot be opened or its schema is newer than this program.
std::unique_ptr<AccountDb> openSqliteAccountDb(const std::string& path);

}  // namespace lorva::account
