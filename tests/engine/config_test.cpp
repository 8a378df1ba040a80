// The config file and web addresses: defaults, validation and the allow-list built from it.
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/platform/config.h"
#include "engine/platform/url.h"
#include "tests/support/test_engine.h"

namespace lorva {
namespace {

using testing::errorOf;

// With an empty object, github takes the public API address, server is empty and loopback http is
// off. allowedHosts then lists the fixed hosts and ends with github's host.
TEST(Config, ReleaseDefaultsAndOverrides) {
  Config d = parseConfig("{}");
  EXPECT_EQ(d.github, "https://api.github.com");
  EXPECT_EQ(d.server, "");
  EXPECT_FALSE(d.allowLoopbackHttp);
  EXPECT_EQ(d.allowedHosts(), (std::vector<std::string>{"api.pluggy.ai", "api.bcb.gov.br", "servicodados.ibge.gov.br",
                                                        "api.github.com"}));

  // The trailing slash on github is dropped. allowedHosts gains each configured host with its port
  // when one is written, so the feed host appears without one.
  Config c = parseConfig(R"({"endpoints":{"github":"http://127.0.0.1:8080/","server":"https://srv.example:8443",
    "feeds":{"a":"https://feeds.example/rss"}},"allowLoopbackHttp":true})");
  EXPECT_EQ(c.github, "http://127.0.0.1:8080");
  EXPECT_EQ(c.feeds.at("a"), "https://feeds.example/rss");
  std::vector<std::string> hosts = c.allowedHosts();
  for (const char* h : {"127.0.0.1:8080", "srv.example:8443", "feeds.example"})
    EXPECT_NE(std::find(hosts.begin(), hosts.end(), h), hosts.end()) << h;
}

// The bad files are a non-object root, text that is not JSON, and http without allowLoopbackHttp.
// The rest are http to a non-loopback host even with that flag, an ftp scheme, a number as an
// endpoint, and a URL carrying user info.
TEST(Config, RefusesUnsafeOrMalformedFiles) {
  const char* bad[] = {
      "[]",
      "not json",
      R"({"endpoints":{"github":"http://127.0.0.1:8080"}})",                         // http without permission
      R"({"endpoints":{"github":"http://evil.example"},"allowLoopbackHttp":true})",  // http off loopback
      R"({"endpoints":{"server":"ftp://x"}})",
      R"({"endpoints":{"server":42}})",
      R"({"endpoints":{"feeds":{"a":"https://user@feeds.example"}}})",
  };
  // rfind with position 0 returns 0 only when the message starts with the prefix.
  for (const char* text : bad)
    EXPECT_EQ(errorOf([&] { parseConfig(text); }).rfind("Configuração inválida: ", 0), 0u) << text;
}

// The host is lower-cased, the path keeps its query, an IPv6 host keeps its brackets, and port is
// 0 when none is written. An explicit port 0, a space in the host, user info, a file URL and a
// backslash before @ are all refused.
TEST(Url, SplitsAndTellsLoopback) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
    const char* path;
  } cases[] = {
      {"https://API.GitHub.com/repos/a/b?ref=main", true, "api.github.com", 0, "/repos/a/b?ref=main"},
      {"http://[::1]:9000", true, "[::1]", 9000, ""},
      {"https://h:0/", false, "", 0, ""},
      {"https://a b/", false, "", 0, ""},
      {"https://u:p@h/", false, "", 0, ""},
      {"file:///etc/passwd", false, "", 0, ""},
      {"https://h\\@evil/", false, "", 0, ""},
  };
  for (const auto& c : cases) {
    auto url = parseUrl(c.text);
    ASSERT_EQ(url.has_value(), c.ok) << c.text;
    if (!url) continue;
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->path, c.path);
  }
  // Accepted are localhost, 127.x.y.z addresses and [::1]. Refused are names that only begin with
  // a loopback form, other private ranges, and a first octet like 1270.
  for (const char* h : {"localhost", "127.0.0.1", "127.255.0.9", "[::1]"}) EXPECT_TRUE(isLoopbackHost(h)) << h;
  for (const char* h : {"127.0.0.1.evil.com", "128.0.0.1", "10.0.0.1", "localhost.evil", "1270.0.0.1"})
    EXPECT_FALSE(isLoopbackHost(h)) << h;
  // Slash, space and plus are escaped, and ç becomes its two UTF-8 bytes.
  EXPECT_EQ(encodeUriComponent("anexos/a b+ç.bin"), "anexos%2Fa%20b%2B%C3%A7.bin");
}

}  // namespace
}  // namespace lorva
