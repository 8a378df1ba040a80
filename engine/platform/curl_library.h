// libcurl's functions, loaded on the first request: the command line and the server start without the
// TLS, Kerberos and LDAP libraries that libcurl brings along.
#pragma once

#include <curl/curl.h>

namespace lorva {

struct CurlLibrary {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// Loaded and globally initialised once, on first use, from any thread; throws LibraryMissing when the
// system has no libcurl.
const CurlLibrary& curlLibrary();

}  // namespace lorva
