// The account protocol as the service answers it, apart from sockets: sign-up with its e-mail code,
// log in with lock-out, recovery, password and recovery-code changes, account state, devices, log out,
// deletion, and the account's file store. Every answer is JSON; an error answer is
// {"error": code[, "until": ISO time]} with the codes the client knows ("wrong", "locked", "exists",
// "too_many", "unauthorized", "invalid", "bad_code", "code_expired", "code_tries", "code_limit",
// "unverified", "quota", "conflict", "not_found", "server"). Safe to share between threads.
#pragma once

#include "account_server/account_db.h"
#include "account_server/file_vault.h"
#include "account_server/mailer.h"
#include "engine/platform/clock.h"

#include <memory>
#include <string>

namespace lorva::account {

struct Limits {
  int signupsPerNetworkPerDay = 10;
  int wrongPasswordsBeforeLock = 5;
  std::int64_t lockMs = 15 * 60 * 1000;
  std::int64_t codeLifeMs = 15 * 60 * 1000;
  int wrongCodeTries = 5;
  int codesPerHour = 5;
  std::int64_t maxFileBytes = 48ll * 1024 * 1024;
  std::int64_t quotaBytes = 512ll * 1024 * 1024;
};

struct ServiceRequest {
  std::string method;
  std::string path;           // as sent, before "?"
  std::string authorization;  // the header's value, when sent
  std::string body;
  std::string network;  // the client's network (IPv4 /24, IPv6 /64), for the sign-up limit
};

struct ServiceReply {
  int status = 200;
  std::string body;  // JSON
};

class AccountService {
 public:
  // Each must outlive the service.
  AccountService(AccountDb& db, const FileVault& files, Mailer& mailer, const Clock& clock, Limits limits = {});

  // The answer to one request. Never throws: an unexpected failure answers 500 {"error":"server"} and
  // changes nothing.
  ServiceReply handle(const ServiceRequest& request) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// The network a peer address belongs to: "a.b.c.0/24" for IPv4, the first four groups for IPv6.
std::string networkOf(const std::string& address);

}  // namespace lorva::account
