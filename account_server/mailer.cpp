/*
 * Provides the two Mailer implementations behind the outboxMailer and smtpMailer factories, both
 * of which build their message with codeMessage. The outbox one writes each message to its folder
 * as a numbered file, using a counter that is shared across threads and seeded from the files
 * already there. The SMTP one opens a fresh libcurl handle per message and streams the text to it
 * through readUpload.
 */
#include "account_server/mailer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace lorva::account {
namespace {

class OutboxMailer final : public Mailer {
 public:
  explicit OutboxMailer(std::string folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    // Seeds the counter past existing numbers so a restart does not reuse names. With "1.eml" and
    // "2.eml" present, stems "1" and "2" give next_ 3; "3.eml.tmp" has stem "3.eml" and is
    // skipped.
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      auto stem = entry.path().stem().string();
      if (!stem.empty() && stem.find_first_not_of("0123456789") == std::string::npos)
        next_ = std::max<long>(next_, std::stol(stem) + 1);
    }
  }

  void sendCode(const std::string& email, const std::string& code) override {
    std::string text = codeMessage("lorva-server@localhost", email, code);
    // Written under a temporary name and renamed, so a reader never sees half a message.
    long n = next_.fetch_add(1);
    std::string path = folder_ + "/" + std::to_string(n) + ".eml";
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("não escreveu " + temp + ": " + std::strerror(errno));
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) throw std::runtime_error("não escreveu " + path);
  }
  std::string where() const override { return "a pasta " + folder_; }

 private:
  std::string folder_;
  std::atomic<long> next_{1};
};

// Read position into the message that libcurl uploads; the text must outlive the transfer.
struct Upload {
  const std::string* text;
  std::size_t at = 0;
};

// libcurl calls this until it returns 0, which ends the upload. For example, a 1000-byte text read
// through a 600-byte buffer yields 600, then 400, then 0.
std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  std::size_t n = std::min(size * count, upload->text->size() - upload->at);
  std::memcpy(buffer, upload->text->data() + upload->at, n);
  upload->at += n;
  return n;
}

class SmtpMailer final : public Mailer {
 public:
  explicit SmtpMailer(SmtpSettings settings) : s_(std::move(settings)) { curl_global_init(CURL_GLOBAL_DEFAULT); }

  void sendCode(const std::string& email, const std::string& code) override {
    std::string text = codeMessage(s_.from, email, code);
    Upload upload{&text};
    CURL* curl = curl_easy_init();
    if (!curl) throw std::runtime_error("libcurl não iniciou");
    curl_slist* to = curl_slist_append(nullptr, ("<" + email + ">").c_str());
    std::string from = "<" + s_.from + ">";
    curl_easy_setopt(curl, CURLOPT_URL, s_.url.c_str());
    // CURLUSESSL_ALL makes the transfer fail unless TLS is in place. The two verify options check
    // the certificate chain and that the certificate names the host.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Login options are set only when a user is configured; with an empty user no credentials are
    // sent.
    if (!s_.user.empty()) {
      curl_easy_setopt(curl, CURLOPT_USERNAME, s_.user.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, s_.password.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, to);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Caps the connection at 10 s and the whole transfer at 30 s, which bounds how long sendCode's
    // caller waits.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    CURLcode rc = curl_easy_perform(curl);
    // The recipient list and the handle are freed before the result is checked, so a failure does
    // not leak them.
    curl_slist_free_all(to);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) throw std::runtime_error(std::string("SMTP: ") + curl_easy_strerror(rc));
  }
  std::string where() const override { return "o SMTP " + s_.url; }

 private:
  SmtpSettings s_;
};

}  // namespace

// Header lines end in CRLF, and a blank line separates them from the body. The Subject is an
// encoded-word so non-ASCII text survives transport, and the 8bit UTF-8 body carries the code as
// given.
std::string codeMessage(const std::string& from, const std::string& email, const std::string& code) {
  return "From: Lorva <" + from + ">\r\nTo: <" + email +
         ">\r\nSubject: =?UTF-8?B?U2V1IGPDs2RpZ28gZG8gTG9ydmE=?=\r\n"
         "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
         "Seu código para confirmar o e-mail no Lorva: " +
         code + "\r\n\r\nEle vale por 15 minutos. Se não foi você que pediu, ignore esta mensagem.\r\n";
}

std::unique_ptr<Mailer> outboxMailer(const std::string& folder) { return std::make_unique<OutboxMailer>(folder); }
std::unique_ptr<Mailer> smtpMailer(const SmtpSettings& settings) { return std::make_unique<SmtpMailer>(settings); }

}  // namespace lorva::account
