/*
 * Answers each account request. route() picks a handler by path and method, the handler validates
 * its JSON body through Body, and every database step runs in an AccountDb::write transaction,
 * often several short ones per request. Refusals are thrown and turned into JSON error replies by
 * handle(), and any other exception becomes a 500. Slow hashing and verification run outside
 * transactions, and checked() reads the wrong-password count before them and writes it after.
 * E-mail codes are recorded inside a transaction and mailed after it commits; file bytes reach the
 * vault before the index names them and are removed after it stops naming them.
 */
#include "account_server/account_service.h"

#include "account_server/credentials.h"
#include "engine/core/json.h"
#include "engine/sync/account_keys.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdio>
#include <iostream>

namespace lorva::account {
namespace {

// 3,600,000 ms; the code limit looks back one of these and the sign-up limit looks back 24.
constexpr std::int64_t kHourMs = 3600 * 1000;
// Longest sealed-key text wrapped() will parse; anything longer is refused as invalid without
// being parsed.
constexpr std::size_t kMaxWrappedKey = 8192;
// Counted in bytes, not characters, by device().
constexpr std::size_t kMaxDeviceLabel = 80;

// An answer other than success, thrown by the steps below and turned into JSON by handle().
struct Refusal {
  int status;
  std::string code;
  // An ISO time, set only for "locked"; handle() adds "until" to the reply only when this is
  // non-empty.
  std::string until;
};
[[noreturn]] void refuse(int status, const std::string& code) { throw Refusal{status, code, {}}; }
[[noreturn]] void invalid() { refuse(400, "invalid"); }

ServiceReply reply(const json::value& body, int status = 200) { return {status, json::stringify(body)}; }

// Only lower-case digits pass, so a verifier of 64 upper-case hex characters is refused as
// invalid.
bool isHex64(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Each accessor throws a 400 "invalid" refusal on the first bad field, so a handler that reads all
// its fields first refuses before touching the database.
struct Body {
  json::value v;
  std::string text(const char* name) const {
    const json::value* f = json::field(v, name);
    if (!f || !f->is_string()) invalid();
    return std::string(f->get_string());
  }
  std::string email() const {
    std::string e = sync::normaliseEmail(text("email"));
    // The 254-byte limit applies to the normalised form.
    if (!sync::isValidEmail(e) || e.size() > 254) invalid();
    return e;
  }
  std::string verifier(const char* name) const {
    std::string s = text(name);
    if (!isHex64(s)) invalid();
    return s;
  }
  // A data key sealed as a JSON envelope, kept as the text the client sent.
  std::string wrapped(const char* name) const {
    std::string s = text(name);
    // The size is checked first, so an oversized text is refused without being parsed.
    auto parsed = s.size() <= kMaxWrappedKey ? json::tryParse(s) : std::nullopt;
    // Only the envelope's shape is checked; the text itself is stored exactly as sent.
    if (!parsed || !json::isPlainObject(*parsed) || !json::hasText(*parsed, "data")) invalid();
    return s;
  }
  std::string device() const {
    const json::value* f = json::field(v, "device");
    // The device field is optional; a missing or non-string value counts as empty.
    std::string s = f && f->is_string() ? std::string(f->get_string()) : "";
    if (s.size() > kMaxDeviceLabel) invalid();
    // Reading bytes as unsigned lets UTF-8 bytes of 0x80 and above through, while control bytes
    // 0x00 to 0x1f and 0x7f are refused.
    for (unsigned char c : s)
      if (c < 0x20 || c == 0x7f) invalid();
    // An empty label is replaced by a fixed default label.
    return s.empty() ? "Aparelho" : s;
  }
};

Body parseBody(const std::string& text) {
  // An empty body counts as {}, so handlers that read no field accept it, while text() still
  // refuses any required field.
  auto parsed = text.empty() ? std::optional<json::value>(json::object{}) : json::tryParse(text);
  if (!parsed || !json::isPlainObject(*parsed)) invalid();
  return Body{std::move(*parsed)};
}

// Decodes once, so "%252F" becomes "%2F", not "/". A '%' without two hex digits after it stays
// literal, so "a%2" comes out unchanged. '+' is not turned into a space.
std::string percentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      // Two hex digits in base 16 give 0 to 255; for example "2F" gives 47, which is '/'.
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The key the wrong-password count is kept under: the same for known and unknown addresses.
std::string attemptsKey(const std::string& email) { return saltedDigest("lorva-attempts:", email); }
// Only this digest is stored; caller() recomputes it from the header to find the session.
std::string tokenDigest(const std::string& token) { return saltedDigest("lorva-session:", token); }

}  // namespace

// Holds references to the service's collaborators, which must outlive it, and a copy of the
// limits. Every method is const, so all state shared between requests lives in the database.
struct AccountService::Impl {
  AccountDb& db;
  const FileVault& files;
  Mailer& mailer;
  const Clock& clock;
  Limits limits;

  std::int64_t now() const { return clock.nowMs(); }

  // ---- wrong-password count
  void checkLocked(AccountTx& tx, const std::string& key) const {
    Attempts a = tx.attempts(key);
    if (a.lockedUntil > now()) throw Refusal{429, "locked", isoUtc(a.lockedUntil)};
  }
  void noteFailure(AccountTx& tx, const std::string& key) const {
    Attempts a = tx.attempts(key);
    // An expired lock clears the count first. With the defaults, the fifth failure locks for 15
    // minutes, and the first failure after that starts again at 1.
    if (a.lockedUntil != 0 && a.lockedUntil <= now()) a = {};
    // The failure that reaches the limit sets the lock; a further check within lockMs refuses at
    // once.
    if (++a.failures >= limits.wrongPasswordsBeforeLock) a.lockedUntil = now() + limits.lockMs;
    tx.setAttempts(key, a);
  }
  // Runs a slow check of a secret outside any transaction: the count is read before and written after,
  // so the wrong answer is committed before it is given.
  template <typename Check>
  bool checked(const std::string& email, Check check) const {
    std::string key = attemptsKey(email);
    // A locked key is refused before any slow work is spent on it.
    db.write([&](AccountTx& tx) { checkLocked(tx, key); });
    bool ok = check();
    db.write([&](AccountTx& tx) {
      // Another request may have locked the key during the slow check. In that case even a correct
      // answer is refused with 429 and the count is not cleared.
      checkLocked(tx, key);
      if (ok) tx.setAttempts(key, {});
      else noteFailure(tx, key);
    });
    return ok;
  }
  std::optional<User> findUser(const std::string& email) const {
    std::optional<User> user;
    // The result may already be stale when used, so callers that change the account read it again
    // inside their own write.
    db.write([&](AccountTx& tx) { user = tx.userByEmail(email); });
    return user;
  }
  bool passwordMatches(const std::string& email, const std::string& auth) const {
    return checked(email, [&] {
      auto user = findUser(email);
      // An unknown address costs the same slow verification and is counted under the same key as a
      // known one.
      return user ? slowVerify(user->authHash, auth) : slowVerifyNobody(auth);
    });
  }
  bool recoveryMatches(const std::string& email, const std::string& rcAuth) const {
    return checked(email, [&] {
      auto user = findUser(email);
      // For an unknown account a salt of 32 '0' characters still gets a digest computed; the
      // answer is false because `user` is empty.
      std::string digest = saltedDigest(user ? user->rcSalt : std::string(32, '0'), rcAuth);
      return user && sameText(digest, user->rcDigest);
    });
  }

  // ---- sessions
  struct Caller {
    User user;
    Session session;
  };
  // The header must start with exactly "Account " (case-sensitive), and the rest is taken as the
  // token.
  Caller caller(const ServiceRequest& r) const {
    constexpr std::string_view prefix = "Account ";
    if (!r.authorization.starts_with(prefix)) refuse(401, "unauthorized");
    std::string digest = tokenDigest(r.authorization.substr(prefix.size()));
    std::optional<Caller> found;
    db.write([&](AccountTx& tx) {
      auto session = tx.sessionByDigest(digest);
      // A session whose user no longer exists is treated like no session.
      if (!session) return;
      auto user = tx.userById(session->userId);
      if (!user) return;
      // seenAt is refreshed on every authenticated request, both in the database and in the
      // returned Caller.
      session->seenAt = now();
      tx.touchSession(session->id, session->seenAt);
      found = Caller{std::move(*user), std::move(*session)};
    });
    // A missing header, an unknown token and a vanished user all get the same 401.
    if (!found) refuse(401, "unauthorized");
    return std::move(*found);
  }
  std::string openSession(AccountTx& tx, std::int64_t userId, const std::string& device) const {
    std::string token = newSessionToken();
    // Only the digest is stored; the plain token exists only in the reply. createdAt and seenAt
    // both start at now.
    tx.addSession(Session{0, userId, tokenDigest(token), device, now(), now()});
    return token;
  }

  // ---- e-mail codes
  // Draws a code for the account and records it; the caller mails it after the commit.
  std::string issueCode(AccountTx& tx, std::int64_t userId) const {
    // With codesPerHour 5, a sixth code within any 60-minute window is refused. The throw rolls
    // back the caller's whole write, sign-up included.
    if (tx.codesSentSince(userId, now() - kHourMs) >= limits.codesPerHour) refuse(429, "code_limit");
    std::string code = newEmailCode();
    std::string salt = hex(randomBytes(16));
    // A new code replaces any earlier one and resets wrongTries to 0.
    tx.setEmailCode(userId, EmailCode{salt, saltedDigest(salt, code), now() + limits.codeLifeMs, 0});
    tx.noteCodeSent(userId, now());
    return code;
  }
  void mail(const std::string& email, const std::string& code) const {
    try {
      // A failure to send is logged and not rethrown, so the request still succeeds.
      mailer.sendCode(email, code);
    } catch (const std::exception& e) {
      // The account stands; the person asks for another code.
      std::cerr << "lorva-server: o e-mail não saiu: " << e.what() << "\n";
    }
  }

  // ---- endpoints
  ServiceReply signup(const ServiceRequest& r) const {
    Body b = parseBody(r.body);
    std::string email = b.email(), auth = b.verifier("auth"), rcAuth = b.verifier("rcAuth");
    std::string wrapPw = b.wrapped("wrapPw"), wrapRc = b.wrapped("wrapRc"), device = b.device();
    // Refuses a taken address before paying for slowHash; the check is repeated inside the
    // transaction because another sign-up may take the address in between.
    if (findUser(email)) refuse(409, "exists");
    User user;
    user.email = email;
    // Hashed outside the transaction so the slow work does not hold up the one-at-a-time
    // transactions.
    user.authHash = slowHash(auth);
    user.rcSalt = hex(randomBytes(16));
    user.rcDigest = saltedDigest(user.rcSalt, rcAuth);
    user.wrapPw = wrapPw;
    user.wrapRc = wrapRc;
    user.createdAt = now();
    std::string token, code;
    db.write([&](AccountTx& tx) {
      // The sign-up limit is checked first; if a later step throws, the new user rolls back with
      // everything else.
      if (tx.signupsSince(r.network, now() - 24 * kHourMs) >= limits.signupsPerNetworkPerDay) refuse(429, "too_many");
      if (tx.userByEmail(email)) refuse(409, "exists");
      user.id = tx.addUser(user);
      tx.noteSignup(r.network, now());
      token = openSession(tx, user.id, device);
      code = issueCode(tx, user.id);
    });
    // Mailed only after the commit, so no code goes out for an account that was rolled back.
    mail(email, code);
    return reply(json::object{{"email", email}, {"token", token}, {"verified", false}});
  }

  ServiceReply verify(const ServiceRequest& r) const {
    Caller c = caller(r);
    // The code field is read before the verified check, so a body without it gets 400 even on a
    // verified account.
    std::string typed = parseBody(r.body).text("code");
    if (c.user.verified) return reply(json::object{});
    std::string outcome;
    db.write([&](AccountTx& tx) {
      auto code = tx.emailCode(c.user.id);
      // No code, or an expired one, answers 410; a new one comes from resend.
      if (!code || code->expiresAt <= now()) refuse(410, "code_expired");
      // Once the limit is reached the code is not compared at all.
      if (code->wrongTries >= limits.wrongCodeTries) refuse(429, "code_tries");
      if (!sameText(saltedDigest(code->salt, typed), code->digest)) {
        // Counted and committed before the answer; the last wrong try spends the code.
        if (++code->wrongTries >= limits.wrongCodeTries) {
          tx.setEmailCode(c.user.id, std::nullopt);
          outcome = "code_tries";
        } else {
          tx.setEmailCode(c.user.id, code);
          outcome = "bad_code";
        }
        // Returning instead of refusing lets the transaction commit the count; a throw here would
        // roll it back.
        return;
      }
      c.user.verified = true;
      tx.updateUser(c.user);
      tx.setEmailCode(c.user.id, std::nullopt);
    });
    // The refusal is thrown only after the commit.
    if (outcome == "code_tries") refuse(429, outcome);
    if (!outcome.empty()) refuse(400, outcome);
    return reply(json::object{});
  }

  ServiceReply resend(const ServiceRequest& r) const {
    Caller c = caller(r);
    // A verified account gets no new code.
    if (c.user.verified) return reply(json::object{});
    std::string code;
    db.write([&](AccountTx& tx) { code = issueCode(tx, c.user.id); });
    mail(c.user.email, code);
    return reply(json::object{});
  }

  ServiceReply login(const ServiceRequest& r) const {
    Body b = parseBody(r.body);
    std::string email = b.email(), auth = b.verifier("auth"), device = b.device();
    // An unknown address and a wrong password give the same answer.
    if (!passwordMatches(email, auth)) refuse(401, "wrong");
    std::string token, wrapPw;
    db.write([&](AccountTx& tx) {
      auto user = tx.userByEmail(email);
      if (!user) refuse(401, "wrong");  // deleted meanwhile
      token = openSession(tx, user->id, device);
      wrapPw = user->wrapPw;
    });
    return reply(json::object{{"email", email}, {"token", token}, {"wrapPw", wrapPw}});
  }

  ServiceReply recoverStart(const ServiceRequest& r) const {
    Body b = parseBody(r.body);
    std::string email = b.email(), rcAuth = b.verifier("rcAuth");
    // Changes nothing, but the check still counts toward the lock on this address.
    if (!recoveryMatches(email, rcAuth)) refuse(401, "wrong");
    // Read in a new transaction; the account may be gone after the check.
    auto user = findUser(email);
    if (!user) refuse(401, "wrong");
    return reply(json::object{{"wrapRc", user->wrapRc}});
  }

  ServiceReply recoverFinish(const ServiceRequest& r) const {
    Body b = parseBody(r.body);
    std::string email = b.email(), rcAuth = b.verifier("rcAuth"), auth = b.verifier("auth");
    std::string wrapPw = b.wrapped("wrapPw"), device = b.device();
    if (!recoveryMatches(email, rcAuth)) refuse(401, "wrong");
    // Hashed before the transaction for the same reason as in signup.
    std::string authHash = slowHash(auth), token;
    db.write([&](AccountTx& tx) {
      auto user = tx.userByEmail(email);
      // Checked again inside the write, since the recovery code may have changed after
      // recoveryMatches. Existing sessions are kept.
      if (!user || !sameText(saltedDigest(user->rcSalt, rcAuth), user->rcDigest)) refuse(401, "wrong");
      // Only the password hash and the password-sealed key change; the recovery digest and wrapRc
      // stay valid.
      user->authHash = authHash;
      user->wrapPw = wrapPw;
      tx.updateUser(*user);
      token = openSession(tx, user->id, device);
    });
    return reply(json::object{{"email", email}, {"token", token}});
  }

  // Checks the caller's current password (counted like a log-in), then changes the account.
  template <typename Change>
  ServiceReply withPassword(const ServiceRequest& r, const Body& b, Change change) const {
    // The token is checked before the password, and the password is counted under the account's
    // own address, sharing the lock with log-in.
    Caller c = caller(r);
    std::string auth = b.verifier("auth");
    if (!passwordMatches(c.user.email, auth)) refuse(401, "wrong");
    return change(c);
  }

  ServiceReply password(const ServiceRequest& r) const {
    Body b = parseBody(r.body);
    // Fields are read before the password check, so a malformed body gets 400 without counting a
    // failure.
    std::string newAuth = b.verifier("newAuth"), wrapPw = b.wrapped("wrapPw");
    return withPassword(r, b, [&](Caller& c) {
      std::string authHash = slowHash(newAuth);
      db.write([&](AccountTx& tx) {
        // Read again inside the write because the Caller's copy may be stale; other sessions stay
        // open.
        auto user = tx.userById(c.user.id);
        if (!user) refuse(401, "unauthorized");
        user->authHash = authHash;
        user->wrapPw = wrapPw;
        tx.updateUser(*user);
      });
      return reply(json::object{});
    });
  }

  ServiceReply recoveryCode(const ServiceRequest& r) const {
    Body b = parseBody(r.body);
    std::string rcAuth = b.verifier("rcAuth"), wrapRc = b.wrapped("wrapRc");
    return withPassword(r, b, [&](Caller& c) {
      db.write([&](AccountTx& tx) {
        auto user = tx.userById(c.user.id);
        if (!user) refuse(401, "unauthorized");
        // A fresh salt per change.
        user->rcSalt = hex(randomBytes(16));
        user->rcDigest = saltedDigest(user->rcSalt, rcAuth);
        user->wrapRc = wrapRc;
        tx.updateUser(*user);
      });
      return reply(json::object{});
    });
  }

  ServiceReply me(const ServiceRequest& r) const {
    Caller c = caller(r);
    std::int64_t used = 0;
    db.write([&](AccountTx& tx) { used = tx.usedBytes(c.user.id); });
    return reply(json::object{{"email", c.user.email}, {"verified", c.user.verified}, {"used", used}});
  }

  ServiceReply devices(const ServiceRequest& r) const {
    Caller c = caller(r);
    json::array list;
    db.write([&](AccountTx& tx) {
      // Every session of the user is listed, the requesting one flagged as current; ids are sent
      // as strings.
      for (const Session& s : tx.sessions(c.user.id))
        list.push_back(json::object{{"id", std::to_string(s.id)},
                                    {"device", s.device},
                                    {"seenAt", isoUtc(s.seenAt)},
                                    {"current", s.id == c.session.id}});
    });
    return reply(json::object{{"devices", std::move(list)}});
  }

  ServiceReply disconnect(const ServiceRequest& r, const std::string& id) const {
    Caller c = caller(r);
    // At most 18 digits, so stoll cannot overflow; any other form answers 404 like an unknown id.
    if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos)
      refuse(404, "not_found");
    bool removed = false;
    // Scoped to the caller's user, so another account's session id answers 404.
    db.write([&](AccountTx& tx) { removed = tx.removeSession(c.user.id, std::stoll(id)); });
    if (!removed) refuse(404, "not_found");
    return reply(json::object{});
  }

  ServiceReply logout(const ServiceRequest& r) const {
    Caller c = caller(r);
    // The result is ignored: a session already removed still answers 200.
    db.write([&](AccountTx& tx) { tx.removeSession(c.user.id, c.session.id); });
    return reply(json::object{});
  }

  ServiceReply remove(const ServiceRequest& r) const {
    Body b = parseBody(r.body);
    return withPassword(r, b, [&](Caller& c) {
      db.write([&](AccountTx& tx) { tx.removeUser(c.user.id); });
      // The bytes are removed only after the index rows are gone, and scrub runs last.
      files.removeAll(c.user.id);
      db.scrub();
      return reply(json::object{});
    });
  }

  // ---- the file store
  ServiceReply file(const ServiceRequest& r, const std::string& rawName) const {
    Caller c = caller(r);
    // Decoded before validation, so the name checked is the name stored.
    std::string name = percentDecoded(rawName);
    if (!isValidFileName(name)) invalid();
    // An invalid name is refused with 400 before the verified check.
    if (!c.user.verified) refuse(403, "unverified");
    if (r.method == "GET") return readFile(c.user.id, name);
    if (r.method == "PUT") return writeFile(c.user.id, name, parseBody(r.body));
    if (r.method == "DELETE") return deleteFile(c.user.id, name);
    refuse(405, "invalid");
  }

  ServiceReply readFile(std::int64_t userId, const std::string& name) const {
    // A write may replace the version between reading the index and the bytes: look again once more.
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::optional<FileEntry> entry;
      db.write([&](AccountTx& tx) { entry = tx.file(userId, name); });
      if (!entry) refuse(404, "not_found");
      if (auto bytes = files.read(userId, entry->version))
        return reply(json::object{{"content", std::move(*bytes)}, {"sha", entry->version}});
    }
    refuse(503, "busy");
  }

  ServiceReply writeFile(std::int64_t userId, const std::string& name, const Body& b) const {
    std::string content = b.text("content");
    const json::value* sha = json::field(b.v, "sha");
    // sha may be missing, null or a string; anything else is invalid.
    if (sha && !sha->is_null() && !sha->is_string()) invalid();
    // Missing or null becomes "", meaning the client expects that no file exists yet.
    std::string expected = sha && sha->is_string() ? std::string(sha->get_string()) : "";
    // force skips only the version comparison; the quota still applies.
    bool force = json::isTrue(b.v, "force");
    if (static_cast<std::int64_t>(content.size()) > limits.maxFileBytes) refuse(413, "too_large");
    std::string version = FileVault::newVersion();
    // The bytes are written under a fresh version before the index changes, so the index never
    // names missing bytes.
    files.write(userId, version, content);
    std::string replaced;
    try {
      db.write([&](AccountTx& tx) {
        auto current = tx.file(userId, name);
        // For example, sha "" for a name that already exists answers 409, and the catch below
        // deletes the bytes just written.
        if (!force && (current ? current->version : "") != expected) refuse(409, "conflict");
        // The replaced file's size is left out: with 500 MiB used, a 10 MiB file replaced by 20
        // MiB gives 490 + 20 = 510, within 512 MiB.
        std::int64_t used = tx.usedBytes(userId) - (current ? current->size : 0);
        if (used + static_cast<std::int64_t>(content.size()) > limits.quotaBytes) refuse(403, "quota");
        tx.putFile(userId, FileEntry{name, version, static_cast<std::int64_t>(content.size())});
        if (current) replaced = current->version;
      });
    } catch (...) {
      // Any failure deletes the new bytes and rethrows for handle() to answer.
      files.remove(userId, version);
      throw;
    }
    // Old bytes are removed only after the commit, so a concurrent read either finds them or
    // retries with the new version.
    if (!replaced.empty()) files.remove(userId, replaced);
    return reply(json::object{{"sha", version}});
  }

  ServiceReply deleteFile(std::int64_t userId, const std::string& name) const {
    std::optional<FileEntry> entry;
    db.write([&](AccountTx& tx) {
      entry = tx.file(userId, name);
      // Read and removed in one transaction; the bytes are removed after the commit.
      if (entry) tx.removeFile(userId, name);
    });
    if (!entry) refuse(404, "not_found");
    files.remove(userId, entry->version);
    return reply(json::object{});
  }

  ServiceReply route(const ServiceRequest& r) const {
    const std::string& p = r.path;
    // The method is checked before the handler runs, so a wrong method answers 405 before the
    // token is checked.
    auto post = [&](auto fn) -> ServiceReply {
      if (r.method != "POST") refuse(405, "invalid");
      return (this->*fn)(r);
    };
    auto get = [&](auto fn) -> ServiceReply {
      if (r.method != "GET") refuse(405, "invalid");
      return (this->*fn)(r);
    };
    if (p == "/account/signup") return post(&Impl::signup);
    if (p == "/account/verify") return post(&Impl::verify);
    if (p == "/account/verify/resend") return post(&Impl::resend);
    if (p == "/account/login") return post(&Impl::login);
    if (p == "/account/recover/start") return post(&Impl::recoverStart);
    if (p == "/account/recover/finish") return post(&Impl::recoverFinish);
    if (p == "/account/password") return post(&Impl::password);
    if (p == "/account/recovery") return post(&Impl::recoveryCode);
    if (p == "/account/logout") return post(&Impl::logout);
    if (p == "/account/delete") return post(&Impl::remove);
    if (p == "/account/me") return get(&Impl::me);
    if (p == "/account/devices") return get(&Impl::devices);
    constexpr std::string_view devicePrefix = "/account/devices/", filePrefix = "/account/files/";
    if (p.starts_with(devicePrefix)) {
      if (r.method != "DELETE") refuse(405, "invalid");
      // "/account/devices/" with nothing after it gives an empty id and so a 404.
      return disconnect(r, p.substr(devicePrefix.size()));
    }
    if (p.starts_with(filePrefix)) return file(r, p.substr(filePrefix.size()));
    refuse(404, "not_found");
  }
};

AccountService::AccountService(AccountDb& db, const FileVault& files, Mailer& mailer, const Clock& clock, Limits limits)
    : impl_(std::make_shared<Impl>(Impl{db, files, mailer, clock, limits})) {
  // Builds the hash slowVerifyNobody uses now, so the first unknown-address log-in costs no more
  // than any other.
  slowVerifyNobody("");  // prepares the stand-in hash now rather than in the first request
}

ServiceReply AccountService::handle(const ServiceRequest& request) const {
  try {
    return impl_->route(request);
  } catch (const Refusal& refusal) {
    json::object body{{"error", refusal.code}};
    // Only a lock refusal carries "until".
    if (!refusal.until.empty()) body["until"] = refusal.until;
    return reply(body, refusal.status);
  } catch (const std::exception& e) {
    // Only the method, path and message are logged, never the body.
    std::cerr << "lorva-server: " << request.method << " " << request.path << ": " << e.what() << "\n";
    return reply(json::object{{"error", "server"}}, 500);
  }
}

// a.b.c.d becomes "a.b.c.0/24". For IPv6, the first 8 bytes are printed as four groups of four hex
// digits followed by "::/64". Any text that parses as neither is returned unchanged.
std::string networkOf(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    // in_addr holds network byte order, so b[0] is the first octet.
    auto* b = reinterpret_cast<unsigned char*>(&v4);
    char out[32];
    std::snprintf(out, sizeof out, "%u.%u.%u.0/24", b[0], b[1], b[2]);
    return out;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
    char out[48];
    const unsigned char* b = v6.s6_addr;
    std::snprintf(out, sizeof out, "%02x%02x:%02x%02x:%02x%02x:%02x%02x::/64", b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                  b[7]);
    return out;
  }
  return address;
}

}  // namespace lorva::account
