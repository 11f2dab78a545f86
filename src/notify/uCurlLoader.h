// libcurl, opened only when a mail goes out. Linked at start it would map
// itself and its TLS, LDAP, SSH and IDN libraries into every run, though
// most runs send nothing.
#pragma once

#include <curl/curl.h>  // types and constants only; the functions come from TCurlApi

#include <atomic>
#include <mutex>
#include <string>

namespace vorsa {

inline constexpr const char* kCurlLibrary = "libcurl.so.4";

// The libcurl functions the mail sender calls.
struct TCurlApi {
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_setopt) easySetopt = nullptr;
  decltype(&curl_easy_perform) easyPerform = nullptr;
  decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&curl_easy_strerror) easyStrerror = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

// Loads one library once, on the first call of api(), from any thread, and
// runs curl_global_init there. A library once loaded stays mapped until the
// process ends: it and the TLS libraries keep global state that must not be
// unmapped under them.
class TCurlLoader {
public:
  explicit TCurlLoader(std::string sLibrary = kCurlLibrary) : FsLibrary(std::move(sLibrary)) {}
  TCurlLoader(const TCurlLoader&) = delete;
  TCurlLoader& operator=(const TCurlLoader&) = delete;

  // The functions; nullptr when they cannot be had, sError then says why.
  const TCurlApi* api(std::string& sError);

private:
  void load();

  std::string FsLibrary;
  std::once_flag FaOnce;
  TCurlApi FaApi;
  bool FbReady = false;
  std::string FsError;
};

// The loader sends use: the process's own, or one a test put in its place.
TCurlLoader& curlLoader();

// While it lives, sends use the given loader (tests: a library that is missing).
class TCurlLoaderOverride {
public:
  explicit TCurlLoaderOverride(TCurlLoader& loader);
  ~TCurlLoaderOverride();
  TCurlLoaderOverride(const TCurlLoaderOverride&) = delete;
  TCurlLoaderOverride& operator=(const TCurlLoaderOverride&) = delete;

private:
  TCurlLoader* FaPrevious;
};

}  // namespace vorsa
