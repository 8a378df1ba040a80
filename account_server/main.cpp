// lorva-server: the account service (accounts, e-mail codes, devices and the encrypted file store).
//   lorva-server --data-dir DIR --listen 127.0.0.1:PORT [--behind-proxy] [--signups-per-day N]
// Mail goes through SMTP when LORVA_SMTP_URL is set (with LORVA_SMTP_USER, LORVA_SMTP_PASSWORD and
// LORVA_SMTP_FROM), otherwise to DIR/outbox.
#include "account_server/account_service.h"
#include "account_server/http_listener.h"
#include "engine/core/errors.h"
#include "engine/platform/private_folder.h"

#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

constexpr const char* kUsage =
    "uso: lorva-server --data-dir PASTA --listen 127.0.0.1:PORTA [--behind-proxy] [--signups-per-day N]\n";

// Unset and empty variables both give "", so an empty LORVA_SMTP_URL also selects the outbox.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

int run(int argc, char** argv) {
  using namespace lorva::account;
  std::string dataDir;
  ListenerOptions listen;
  Limits limits;
  bool haveListen = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Consumes the next argument as this option's value and advances i past it. A missing value,
    // as with a trailing "--listen", is a UserError.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw lorva::UserError("Falta o valor de " + arg + ".");
      return argv[++i];
    };
    if (arg == "--data-dir") dataDir = value();
    else if (arg == "--listen") {
      if (!parseListenAddress(value(), listen)) throw lorva::UserError("Endereço inválido em --listen (use IP:PORTA).");
      haveListen = true;
    } else if (arg == "--behind-proxy") listen.behindProxy = true;
    else if (arg == "--signups-per-day") {
      std::string n = value();
      // Allowing at most six digits keeps stoi within int range.
      if (n.empty() || n.size() > 6 || n.find_first_not_of("0123456789") != std::string::npos)
        throw lorva::UserError("--signups-per-day precisa de um número.");
      limits.signupsPerNetworkPerDay = std::stoi(n);
    } else throw lorva::UserError("Opção desconhecida: " + arg + ".");
  }
  // Both options are required, and a repeated option keeps its last value.
  if (dataDir.empty() || !haveListen) throw lorva::UserError("Informe --data-dir e --listen.");

  lorva::ensurePrivateDirectory(dataDir);
  auto db = openSqliteAccountDb(dataDir + "/accounts.db");
  FileVault files(dataDir + "/files");
  std::unique_ptr<Mailer> mailer;
  if (!env("LORVA_SMTP_URL").empty())
    mailer =
        smtpMailer({env("LORVA_SMTP_URL"), env("LORVA_SMTP_USER"), env("LORVA_SMTP_PASSWORD"), env("LORVA_SMTP_FROM")});
  else mailer = outboxMailer(dataDir + "/outbox");
  lorva::SystemClock clock;
  // service holds references to db, files, mailer and clock, which are declared before it so they
  // outlive it.
  AccountService service(*db, files, *mailer, clock, limits);

  // Blocked before any thread starts, so every thread inherits it and only sigwait below sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // The listener is declared after service, so it is destroyed first in reverse declaration order;
  // it keeps a reference to service.
  HttpListener listener(service, listen);
  std::cout << "lorva-server: ouvindo em http://" << listen.host << ":" << listener.port() << std::endl;
  std::cerr << "lorva-server: os e-mails vão para " << mailer->where() << std::endl;
  int signal = 0;
  // Blocks until SIGINT or SIGTERM arrives; stop then ends the connections and waits for them
  // before run returns.
  sigwait(&stopSignals, &signal);
  listener.stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const lorva::UserError& e) {
    std::cerr << "lorva-server: " << e.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "lorva-server: " << e.what() << "\n";
    return 1;
  }
}
