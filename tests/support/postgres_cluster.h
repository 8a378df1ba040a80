// A throw-away PostgreSQL cluster for the tests of one process: initdb into a temporary folder, the
// server on a free loopback port with its sockets in that folder and trust for local connections only,
// stopped and removed when the process ends. Each test takes a fresh database from it.
#pragma once

#include "tests/support/temp_dir.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace lorva::testing {

class PostgresCluster {
 public:
  // The process's cluster, started on first use. nullptr, with `why` set, when PostgreSQL's programs
  // are not installed. Throws when they are but the cluster does not start. Not thread-safe.
  static PostgresCluster* shared(std::string& why) {
    static std::unique_ptr<PostgresCluster> cluster;
    static std::string missing;
    if (!cluster && missing.empty()) {
      std::string bin = programFolder();
      if (bin.empty()) missing = "initdb not found (install the postgresql package): PostgreSQL cases skipped";
      else if (::geteuid() == 0 && !::getpwnam("postgres"))
        missing = "running as root without a 'postgres' user to own the cluster: PostgreSQL cases skipped";
      else cluster.reset(new PostgresCluster(bin));
    }
    why = missing;
    return cluster.get();
  }

  ~PostgresCluster() { (void)std::system(command(bin_ + "/pg_ctl -D " + data() + " -m immediate -w stop").c_str()); }

  // A new empty database; returns its connection address.
  std::string createDatabase() {
    std::string name = "lorva_" + std::to_string(++databases_);
    std::string admin = address("postgres");
    PGconn* conn = PQconnectdb(admin.c_str());
    // The name is made here from a counter, never from outside input.
    PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    std::string error = PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
    if (!ok) throw std::runtime_error("CREATE DATABASE failed: " + error);
    return address(name);
  }

  // Every row of every table in `database` as text.
  static std::string contents(const std::string& database) {
    PGconn* conn = PQconnectdb(database.c_str());
    PGresult* r = PQexec(conn, "SELECT database_to_xml(true, false, '')");
    std::string out = PQresultStatus(r) == PGRES_TUPLES_OK ? PQgetvalue(r, 0, 0) : "";
    std::string error = PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
    if (out.empty()) throw std::runtime_error("reading the database failed: " + error);
    return out;
  }

 private:
  explicit PostgresCluster(std::string bin) : bin_(std::move(bin)) {
    // The server refuses to run as root; then the cluster belongs to the postgres user.
    if (::geteuid() == 0) {
      const passwd* pg = ::getpwnam("postgres");
      if (::chown(dir_.path().c_str(), pg->pw_uid, pg->pw_gid) != 0) throw std::runtime_error("chown failed");
    }
    if (std::system(command(bin_ + "/initdb -D " + data() + " -U lorva -A trust -E UTF8 --locale=C --no-sync").c_str()))
      throw std::runtime_error("initdb failed, see " + dir_.file("initdb.log"));
    // A port found free may be taken by another process before the server binds it: try a few.
    for (int tries = 0; tries < 5; ++tries) {
      port_ = freePort();
      std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) + " -k " + dir_.path() +
                            " -c fsync=off -c full_page_writes=off";
      // -w: pg_ctl returns once the server accepts connections (or has failed).
      if (std::system(command(bin_ + "/pg_ctl -D " + data() + " -l " + dir_.file("server.log") + " -o '" + options +
                              "' -w -t 120 start")
                          .c_str()) == 0)
        return;
    }
    throw std::runtime_error("the PostgreSQL server did not start, see " + dir_.file("server.log"));
  }

  std::string data() const { return dir_.file("data"); }
  std::string address(const std::string& database) const {
    return "postgresql://lorva@127.0.0.1:" + std::to_string(port_) + "/" + database;
  }
  // `line` as the cluster's owner, its output kept in the folder.
  std::string command(const std::string& line) const {
    std::string run = ::geteuid() == 0 ? "runuser -u postgres -- " + line : line;
    return run + " >>" + dir_.file("initdb.log") + " 2>&1";
  }

  // PATH first, then where Debian puts the server's programs (newest version first).
  static std::string programFolder() {
    namespace fs = std::filesystem;
    if (const char* path = std::getenv("PATH")) {
      std::string all = path;
      for (std::size_t start = 0; start <= all.size();) {
        std::size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        fs::path folder = all.substr(start, end - start);
        if (!folder.empty() && fs::exists(folder / "initdb") && fs::exists(folder / "pg_ctl"))
          return fs::canonical(folder / "initdb").parent_path().string();
        start = end + 1;
      }
    }
    std::string best;
    std::error_code ec;
    for (const auto& v : fs::directory_iterator("/usr/lib/postgresql", ec)) {
      if (fs::exists(v.path() / "bin/initdb") && v.path().string() > best) best = v.path().string();
    }
    return best.empty() ? "" : best + "/bin";
  }

  static int freePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
  }

  TempDir dir_;
  std::string bin_;
  int port_ = 0;
  int databases_ = 0;
};

}  // namespace lorva::testing
