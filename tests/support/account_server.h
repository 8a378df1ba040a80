// A real lorva-server (the account service) on loopback for one test: SQLite database, file store
// and outbox in a temporary folder, a clock that stands still until moved.
#pragma once

#include "account_server/account_service.h"
#include "account_server/http_listener.h"
#include "engine/platform/clock.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

namespace lorva::testing {

struct AccountServer {
  explicit AccountServer(const char* now = "2025-05-28T12:00", account::Limits limits = {})
      : clock(*parseLocalTime(now)),
        db(account::openSqliteAccountDb(dir.file("accounts.db"))),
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

  // Every byte the service keeps on disk (database with its journal, and the stored files).
  std::string everythingStored() const {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (!entry.is_regular_file() || entry.path().parent_path().filename() == "outbox") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      all += bytes.str();
    }
    return all;
  }

  TempDir dir;
  FixedClock clock;
  std::unique_ptr<account::AccountDb> db;
  account::FileVault vault;
  std::unique_ptr<account::Mailer> mailer;
  account::AccountService service;
  account::HttpListener listener;
};

}  // namespace lorva::testing
