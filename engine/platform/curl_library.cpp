/*
 * Loads libcurl on the first call and binds its functions by name. The library and the function
 * table are kept for the life of the process, and curl's global setup runs once, before any handle
 * is made.
 */
#include "engine/platform/curl_library.h"

#include "engine/platform/shared_library.h"

namespace lorva {

const CurlLibrary& curlLibrary() {
  // A static local is initialised once even when several threads call at the same time. If loading
  // throws, nothing is stored and the next call tries again.
  static const CurlLibrary loaded = [] {
    // Static so that the library stays loaded as long as the function pointers taken from it.
    static const SharedLibrary library("libcurl.so.4");
    CurlLibrary c{
        library.function<decltype(&curl_global_init)>("curl_global_init"),
        library.function<decltype(&curl_easy_init)>("curl_easy_init"),
        library.function<decltype(&curl_easy_cleanup)>("curl_easy_cleanup"),
        library.function<decltype(&curl_easy_setopt)>("curl_easy_setopt"),
        library.function<decltype(&curl_easy_perform)>("curl_easy_perform"),
        library.function<decltype(&curl_easy_getinfo)>("curl_easy_getinfo"),
        library.function<decltype(&curl_easy_strerror)>("curl_easy_strerror"),
        library.function<decltype(&curl_slist_append)>("curl_slist_append"),
        library.function<decltype(&curl_slist_free_all)>("curl_slist_free_all"),
    };
    c.global_init(CURL_GLOBAL_DEFAULT);
    return c;
  }();
  return loaded;
}

}  // namespace lorva
