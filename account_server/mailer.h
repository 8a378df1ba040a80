// Sends the e-mail codes. With an SMTP address configured the message goes through libcurl (TLS
// verified); otherwise it is written to an outbox folder, one file per message, for a self-hoster
// without mail and for the tests. Safe from any thread.
#pragma once

#include <memory>
#include <string>

namespace lorva::account {

struct SmtpSettings {
  std::string url;       // "smtps://host:465" or "smtp://host:587" (STARTTLS required)
  std::string user;      // may be empty
  std::string password;  // from the environment, never from the command line
  std::string from;      // the sender's address
};

class Mailer {
 public:
  virtual ~Mailer() = default;
  // Sends the code `code` to `email`. Throws std::runtime_error when the message could not go.
  virtual void sendCode(const std::string& email, const std::string& code) = 0;
  // Where messages go, for the server's log ("a pasta …" or the SMTP address).
  virtual std::string where() const = 0;
};

// Writes "{folder}/{n}.eml" (n counts up), owner-only; the folder is created when missing.
std::unique_ptr<Mailer> outboxMailer(const std::string& folder);
std::unique_ptr<Mailer> smtpMailer(const SmtpSettings& settings);

// The message's text: headers and the Portuguese body with the code.
std::string codeMessage(const std::string& from, const std::string& email, const std::string& code);

}  // namespace lorva::account
