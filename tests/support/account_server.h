// A real lorva-server (the account service) on loopback for one test: its database (a SQLite file, or a
// fresh database in the process's PostgreSQL cluster), file store and outbox in a temporary folder, a
// clock that stands still until moved.
#pragma once

#include "account_server/account_service.h"
#include "account_server/http_listener.h"
#include "engine/platform/clock.h"
#include "tests/support/postgres_cluster.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

namespace lorva::testing {

enum class Backend { sqlite, postgres };
// How test names and failures show the backend.
inline void PrintTo(Backend backend, std::ostream* out) {
  *out << (backend == Backend::sqlite ? "sqlite" : "postgres");
}

struct AccountServer {
  // For `postgres` the caller has checked that PostgresCluster::shared() has a cluster.
  explicit AccountServer(Backend backend = Backend::sqlite, const char* now = "2025-05-28T12:00",
                         account::Limits limits = {})
      : clock(*parseLocalTime(now)),
        database(backend == Backend::postgres ? postgresCluster().createDatabase() : ""),
        db(database.empty() ? account::openSqliteAccountDb(dir.file("accounts.db"))
                            : account::openPostgresAccountDb(database)),
        vault(dir.file("files")),
        mailer(account::outboxMailer(dir.file("outbox"))),
        service(*db, vault, *mailer, clock, limits),
        listener(service, account::ListenerOptions{}) {}

  // A second server on the database of `other` (a PostgreSQL one), as another machine would run it.
  AccountServer(const AccountServer& other, account::Limits limits)
      : clock(other.clock.nowMs()),
        database(other.database),
        db(account::openPostgresAccountDb(database)),
        vault(dir.file("files")),
        mailer(account::outboxMailer(dir.file("outbox"))),
        service(*db, vault, *mailer, clock, limits),
        listener(service, account::ListenerOptions{}) {}

  std::string base() const { return "http://127.0.0.1:" + std::to_string(listener.port()); }

  // The code of the newest message to `email` in the outbox; empty when none.
  std::string codeFor(const std::string& email) const {
    std::string code;
    long newest = -1;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("outbox"))) {
      if (entry.path().extension() != ".eml") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      std::smatch m;
      std::string body = text.str();
      long n = std::stol(entry.path().stem().string());
      if (body.find("To: <" + email + ">") == std::string::npos || n < newest) continue;
      if (std::regex_search(body, m, std::regex("Lorva: ([0-9]{6})"))) {
        code = m[1];
        newest = n;
      }
    }
    return code;
  }

  // Every byte the service keeps: on disk (the SQLite file with its journal, the stored files) and, on
  // PostgreSQL, every row of its database.
  std::string everythingStored() const {
    std::string all = database.empty() ? "" : PostgresCluster::contents(database);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (!entry.is_regular_file() || entry.path().parent_path().filename() == "outbox") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      all += bytes.str();
    }
    return all;
  }

  static PostgresCluster& postgresCluster() {
    std::string why;
    PostgresCluster* cluster = PostgresCluster::shared(why);
    if (!cluster) throw std::runtime_error(why);
    return *cluster;
  }

  TempDir dir;
  FixedClock clock;
  std::string database;  // the PostgreSQL address; empty for SQLite
  std::unique_ptr<account::AccountDb> db;
  account::FileVault vault;
  std::unique_ptr<account::Mailer> mailer;
  account::AccountService service;
  account::HttpListener listener;
};

}  // namespace lorva::testing
