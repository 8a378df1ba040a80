// The account service's state in one SQLite file: WAL, full sync on commit, one connection whose
// transactions run one at a time (each is short: the slow hashes run outside them).
#include "account_server/account_db.h"

#include "engine/platform/sqlite_statement.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <mutex>

namespace lorva::account {
namespace {

constexpr int kSchemaVersion = 1;

// Every statement uses IF NOT EXISTS, so running this on each open leaves an existing database
// unchanged. Child tables cascade from users, so removing a user also removes its sessions, code,
// send log and file entries; this needs foreign_keys on the connection.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE, auth_hash TEXT NOT NULL, rc_salt TEXT NOT NULL,
  rc_digest TEXT NOT NULL, wrap_pw TEXT NOT NULL, wrap_rc TEXT NOT NULL, verified INTEGER NOT NULL,
  created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  token_digest TEXT NOT NULL UNIQUE, device TEXT NOT NULL, created_at INTEGER NOT NULL, seen_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_user ON sessions(user_id);
CREATE TABLE IF NOT EXISTS email_codes (
  user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE, salt TEXT NOT NULL,
  digest TEXT NOT NULL, expires_at INTEGER NOT NULL, wrong_tries INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS codes_sent (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS codes_sent_user ON codes_sent(user_id, at);
CREATE TABLE IF NOT EXISTS attempts (
  email_key TEXT PRIMARY KEY, failures INTEGER NOT NULL, locked_until INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS signups (network TEXT NOT NULL, at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS signups_network ON signups(network, at);
CREATE TABLE IF NOT EXISTS files (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, name TEXT NOT NULL,
  version TEXT NOT NULL, size INTEGER NOT NULL, PRIMARY KEY (user_id, name));
)sql";

// sqlite3_exec may leave the message null. It is copied, then freed with sqlite3_free before
// throwing.
void exec(sqlite3* db, const char* sql, const char* what) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string reason = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(std::string(what) + ": " + reason);
  }
}

// Column indexes follow kUserColumns, so the two must change together. verified is stored as 0 or
// 1.
User readUser(SqliteStatement& s) {
  User u;
  u.id = s.integer(0);
  u.email = s.text(1);
  u.authHash = s.text(2);
  u.rcSalt = s.text(3);
  u.rcDigest = s.text(4);
  u.wrapPw = s.text(5);
  u.wrapRc = s.text(6);
  u.verified = s.integer(7) != 0;
  u.createdAt = s.integer(8);
  return u;
}

// Fields are read positionally in kSessionColumns order, so the two must change together.
Session readSession(SqliteStatement& s) {
  return Session{s.integer(0),           s.integer(1), std::string(s.text(2)),
                 std::string(s.text(3)), s.integer(4), s.integer(5)};
}

// The trailing space lets a WHERE clause be appended directly.
constexpr const char* kUserColumns =
    "SELECT id, email, auth_hash, rc_salt, rc_digest, wrap_pw, wrap_rc, verified, created_at FROM users ";
constexpr const char* kSessionColumns = "SELECT id, user_id, token_digest, device, created_at, seen_at FROM sessions ";

// Used only inside SqliteAccountDb::write, which holds the lock, opens the transaction and
// commits. Each method prepares its statement afresh on the shared connection.
class SqliteTx final : public AccountTx {
 public:
  explicit SqliteTx(sqlite3* db) : db_(db) {}

  std::optional<User> userByEmail(const std::string& email) override {
    SqliteStatement s(db_, (std::string(kUserColumns) + "WHERE email = ?").c_str(), "conta");
    s.bind(1, email);
    if (!s.step()) return std::nullopt;
    return readUser(s);
  }
  std::optional<User> userById(std::int64_t id) override {
    SqliteStatement s(db_, (std::string(kUserColumns) + "WHERE id = ?").c_str(), "conta");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return readUser(s);
  }
  std::int64_t addUser(const User& u) override {
    SqliteStatement s(db_,
                      "INSERT INTO users (email, auth_hash, rc_salt, rc_digest, wrap_pw, wrap_rc, verified, "
                      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                      "nova conta");
    s.bind(1, u.email).bind(2, u.authHash).bind(3, u.rcSalt).bind(4, u.rcDigest).bind(5, u.wrapPw);
    s.bind(6, u.wrapRc).bind(7, std::int64_t{u.verified}).bind(8, u.createdAt).run();
    // The rowid of the insert just made on this connection, which is users.id because id is the
    // INTEGER PRIMARY KEY. The held lock keeps another insert on this connection from intervening.
    return sqlite3_last_insert_rowid(db_);
  }
  // email and created_at are left as stored; every other column is overwritten from u.
  void updateUser(const User& u) override {
    SqliteStatement s(db_,
                      "UPDATE users SET auth_hash = ?, rc_salt = ?, rc_digest = ?, wrap_pw = ?, wrap_rc = ?, "
                      "verified = ? WHERE id = ?",
                      "conta");
    s.bind(1, u.authHash).bind(2, u.rcSalt).bind(3, u.rcDigest).bind(4, u.wrapPw).bind(5, u.wrapRc);
    s.bind(6, std::int64_t{u.verified}).bind(7, u.id).run();
  }
  // With foreign_keys on, the cascades delete the user's rows in the other tables as well.
  void removeUser(std::int64_t id) override {
    SqliteStatement s(db_, "DELETE FROM users WHERE id = ?", "apagar conta");
    s.bind(1, id).run();
  }

  // A key with no row yields the default Attempts.
  Attempts attempts(const std::string& key) override {
    SqliteStatement s(db_, "SELECT failures, locked_until FROM attempts WHERE email_key = ?", "tentativas");
    s.bind(1, key);
    if (!s.step()) return {};
    return Attempts{static_cast<int>(s.integer(0)), s.integer(1)};
  }
  void setAttempts(const std::string& key, const Attempts& a) override {
    // A reset to zero deletes the row instead of storing zeros, so the table holds only keys that
    // have failures or a lock.
    if (a.failures == 0 && a.lockedUntil == 0) {
      SqliteStatement s(db_, "DELETE FROM attempts WHERE email_key = ?", "tentativas");
      s.bind(1, key).run();
      return;
    }
    // INSERT OR REPLACE swaps out any row with the same email_key.
    SqliteStatement s(db_, "INSERT OR REPLACE INTO attempts (email_key, failures, locked_until) VALUES (?, ?, ?)",
                      "tentativas");
    s.bind(1, key).bind(2, std::int64_t{a.failures}).bind(3, a.lockedUntil).run();
  }

  std::int64_t addSession(const Session& x) override {
    SqliteStatement s(
        db_, "INSERT INTO sessions (user_id, token_digest, device, created_at, seen_at) VALUES (?, ?, ?, ?, ?)",
        "sessão");
    s.bind(1, x.userId).bind(2, x.tokenDigest).bind(3, x.device).bind(4, x.createdAt).bind(5, x.seenAt).run();
    return sqlite3_last_insert_rowid(db_);
  }
  std::optional<Session> sessionByDigest(const std::string& digest) override {
    SqliteStatement s(db_, (std::string(kSessionColumns) + "WHERE token_digest = ?").c_str(), "sessão");
    s.bind(1, digest);
    if (!s.step()) return std::nullopt;
    return readSession(s);
  }
  // Returned in id order; an account with no sessions gives an empty vector.
  std::vector<Session> sessions(std::int64_t userId) override {
    SqliteStatement s(db_, (std::string(kSessionColumns) + "WHERE user_id = ? ORDER BY id").c_str(), "sessões");
    s.bind(1, userId);
    std::vector<Session> out;
    while (s.step()) out.push_back(readSession(s));
    return out;
  }
  // Matching on userId as well means a session id belonging to another user deletes nothing.
  // sqlite3_changes reports whether a row was removed.
  bool removeSession(std::int64_t userId, std::int64_t sessionId) override {
    SqliteStatement s(db_, "DELETE FROM sessions WHERE user_id = ? AND id = ?", "sessão");
    s.bind(1, userId).bind(2, sessionId).run();
    return sqlite3_changes(db_) > 0;
  }
  void touchSession(std::int64_t sessionId, std::int64_t seenAt) override {
    SqliteStatement s(db_, "UPDATE sessions SET seen_at = ? WHERE id = ?", "sessão");
    s.bind(1, seenAt).bind(2, sessionId).run();
  }

  std::optional<EmailCode> emailCode(std::int64_t userId) override {
    SqliteStatement s(db_, "SELECT salt, digest, expires_at, wrong_tries FROM email_codes WHERE user_id = ?", "código");
    s.bind(1, userId);
    if (!s.step()) return std::nullopt;
    return EmailCode{std::string(s.text(0)), std::string(s.text(1)), s.integer(2), static_cast<int>(s.integer(3))};
  }
  // nullopt clears the user's code. A value replaces any earlier one, because user_id is the
  // primary key.
  void setEmailCode(std::int64_t userId, const std::optional<EmailCode>& code) override {
    if (!code) {
      SqliteStatement s(db_, "DELETE FROM email_codes WHERE user_id = ?", "código");
      s.bind(1, userId).run();
      return;
    }
    SqliteStatement s(db_,
                      "INSERT OR REPLACE INTO email_codes (user_id, salt, digest, expires_at, wrong_tries) "
                      "VALUES (?, ?, ?, ?, ?)",
                      "código");
    s.bind(1, userId).bind(2, code->salt).bind(3, code->digest).bind(4, code->expiresAt);
    s.bind(5, std::int64_t{code->wrongTries}).run();
  }
  // Counts sends strictly after since. count(*) always yields one row, so step's result need not
  // be checked.
  int codesSentSince(std::int64_t userId, std::int64_t since) override {
    SqliteStatement s(db_, "SELECT count(*) FROM codes_sent WHERE user_id = ? AND at > ?", "códigos");
    s.bind(1, userId).bind(2, since);
    s.step();
    return static_cast<int>(s.integer(0));
  }
  void noteCodeSent(std::int64_t userId, std::int64_t at) override {
    SqliteStatement old(db_, "DELETE FROM codes_sent WHERE user_id = ? AND at < ?", "códigos");
    // Times are milliseconds, so 24*3600*1000 is one day. Before logging a send, this user's
    // entries older than a day before at are pruned; for example, at 90000000 drops anything
    // before 3600000.
    old.bind(1, userId).bind(2, at - 24 * 3600 * 1000LL).run();
    SqliteStatement s(db_, "INSERT INTO codes_sent (user_id, at) VALUES (?, ?)", "códigos");
    s.bind(1, userId).bind(2, at).run();
  }

  int signupsSince(const std::string& network, std::int64_t since) override {
    SqliteStatement s(db_, "SELECT count(*) FROM signups WHERE network = ? AND at > ?", "cadastros");
    s.bind(1, network).bind(2, since);
    s.step();
    return static_cast<int>(s.integer(0));
  }
  void noteSignup(const std::string& network, std::int64_t at) override {
    SqliteStatement old(db_, "DELETE FROM signups WHERE at < ?", "cadastros");
    // Pruning spans every network and keeps the seven days (604800000 ms) before at, so a
    // signupsSince window longer than a week would count only what is left.
    old.bind(1, at - 7 * 24 * 3600 * 1000LL).run();
    SqliteStatement s(db_, "INSERT INTO signups (network, at) VALUES (?, ?)", "cadastros");
    s.bind(1, network).bind(2, at).run();
  }

  std::optional<FileEntry> file(std::int64_t userId, const std::string& name) override {
    SqliteStatement s(db_, "SELECT name, version, size FROM files WHERE user_id = ? AND name = ?", "arquivo");
    s.bind(1, userId).bind(2, name);
    if (!s.step()) return std::nullopt;
    return FileEntry{std::string(s.text(0)), std::string(s.text(1)), s.integer(2)};
  }
  // There is no ORDER BY, so the order of entries is unspecified.
  std::vector<FileEntry> files(std::int64_t userId) override {
    SqliteStatement s(db_, "SELECT name, version, size FROM files WHERE user_id = ?", "arquivos");
    s.bind(1, userId);
    std::vector<FileEntry> out;
    while (s.step()) out.push_back(FileEntry{std::string(s.text(0)), std::string(s.text(1)), s.integer(2)});
    return out;
  }
  // (user_id, name) is the primary key, so this replaces the entry of the same name, for example
  // pointing it at a new version.
  void putFile(std::int64_t userId, const FileEntry& e) override {
    SqliteStatement s(db_, "INSERT OR REPLACE INTO files (user_id, name, version, size) VALUES (?, ?, ?, ?)",
                      "arquivo");
    s.bind(1, userId).bind(2, e.name).bind(3, e.version).bind(4, e.size).run();
  }
  bool removeFile(std::int64_t userId, const std::string& name) override {
    SqliteStatement s(db_, "DELETE FROM files WHERE user_id = ? AND name = ?", "arquivo");
    s.bind(1, userId).bind(2, name).run();
    return sqlite3_changes(db_) > 0;
  }
  // coalesce turns the NULL sum for an account with no files into 0.
  std::int64_t usedBytes(std::int64_t userId) override {
    SqliteStatement s(db_, "SELECT coalesce(sum(size), 0) FROM files WHERE user_id = ?", "espaço");
    s.bind(1, userId);
    s.step();
    return s.integer(0);
  }

 private:
  sqlite3* db_;
};

class SqliteAccountDb final : public AccountDb {
 public:
  explicit SqliteAccountDb(const std::string& path) {
    // Created owner-only: the file holds hashes that cost an attacker work, never to be handed out.
    mode_t previous = ::umask(077);
    // FULLMUTEX lets the one handle be used from several threads; grouping statements into
    // transactions still relies on mutex_.
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    ::umask(previous);
    if (rc != SQLITE_OK) {
      // sqlite3_open_v2 can return a handle even when it fails, so the handle is read for the
      // message and then closed.
      std::string reason = db_ ? sqlite3_errmsg(db_) : "?";
      sqlite3_close(db_);
      throw std::runtime_error("não abriu " + path + ": " + reason);
    }
    // A lock held by another connection to the file is waited on for up to 10 seconds before a
    // statement fails as busy.
    sqlite3_busy_timeout(db_, 10000);
    // WAL lets readers overlap a writer, and FULL syncs on every commit. foreign_keys enables the
    // cascades and must be set on each connection, and secure_delete overwrites deleted content.
    exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; PRAGMA secure_delete=ON;",
         "abrir o banco");
    SqliteStatement version(db_, "PRAGMA user_version", "versão do banco");
    version.step();
    // An equal or lower version, including 0 for a new file, continues to the schema below.
    if (version.integer(0) > kSchemaVersion) throw std::runtime_error("banco de uma versão mais nova do servidor");
    // The tables and user_version are set in one transaction, so a failure rolls both back.
    exec(db_, "BEGIN IMMEDIATE", "criar as tabelas");
    try {
      exec(db_, kSchema, "criar as tabelas");
      exec(db_, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), "versão do banco");
      exec(db_, "COMMIT", "criar as tabelas");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
  ~SqliteAccountDb() override { sqlite3_close_v2(db_); }

  // mutex_ keeps transactions from different threads apart. They share one connection, where a
  // second BEGIN inside an open transaction would fail.
  void write(const std::function<void(AccountTx&)>& body) override {
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock at the start, so the transaction never has to upgrade a read
    // lock midway and fail as busy.
    exec(db_, "BEGIN IMMEDIATE", "transação");
    try {
      SqliteTx tx(db_);
      body(tx);
      exec(db_, "COMMIT", "transação");
    } catch (...) {
      // Any exception from body or COMMIT rolls back and is rethrown, so either all of body's
      // writes persist or none do.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  // Deleted rows are zeroed in their pages (secure_delete); the journal still holds older page images
  // until it is folded into the database and emptied.
  void scrub() override {
    std::lock_guard lock(mutex_);
    // TRUNCATE copies the journal into the database and then cuts the journal to zero bytes.
    exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", "limpar o diário");
  }

 private:
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace

// Throws std::runtime_error when the file cannot be opened or set up, or when it comes from a
// newer schema.
std::unique_ptr<AccountDb> openSqliteAccountDb(const std::string& path) {
  return std::make_unique<SqliteAccountDb>(path);
}

}  // namespace lorva::account
