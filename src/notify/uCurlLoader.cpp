/*
 * Opens libcurl at run time and hands out its functions as a table of pointers. The first api()
 * call on a loader runs load(), which opens the library, binds the functions and initialises it;
 * later calls return the stored outcome, good or bad. curlLoader picks the loader in force, which
 * a TCurlLoaderOverride can replace for a while.
 */
#include "notify/uCurlLoader.h"

#include <dlfcn.h>

#include <memory>

namespace vorsa {

namespace {

struct TDlCloser {
  void operator()(void* p) const { ::dlclose(p); }
};
using TLibraryHandle = std::unique_ptr<void, TDlCloser>;

std::atomic<TCurlLoader*> gOverride{nullptr};

std::string lastDlError() {
  const char* s = ::dlerror();
  return s ? s : "unknown error";
}

}  // namespace

void TCurlLoader::load() {
  ::dlerror();  // clear a stale message of this thread
  TLibraryHandle lib(::dlopen(FsLibrary.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!lib) {
    FsError = FsLibrary + " could not be loaded: " + lastDlError();
    return;
  }
  TCurlApi a;
  bool bComplete = true;
  // After the first missing function the remaining calls do nothing, so FsError keeps the name of
  // that one.
  auto bind = [&](auto& fn, const char* sName) {
    if (!bComplete) return;
    void* p = ::dlsym(lib.get(), sName);
    if (!p) {
      FsError = FsLibrary + " could not be used: " + lastDlError();
      bComplete = false;
      return;
    }
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
  };
  bind(a.globalInit, "curl_global_init");
  bind(a.easyInit, "curl_easy_init");
  bind(a.easySetopt, "curl_easy_setopt");
  bind(a.easyPerform, "curl_easy_perform");
  bind(a.easyGetinfo, "curl_easy_getinfo");
  bind(a.easyStrerror, "curl_easy_strerror");
  bind(a.easyCleanup, "curl_easy_cleanup");
  bind(a.slistAppend, "curl_slist_append");
  bind(a.slistFreeAll, "curl_slist_free_all");
  if (!bComplete) return;  // the handle closes
  if (const CURLcode code = a.globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    // Half-initialised global state stays where it is: the library is not unloaded.
    FsError = FsLibrary + " could not be initialised: " + a.easyStrerror(code);
    (void)lib.release();
    return;
  }
  (void)lib.release();  // mapped until the process ends
  FaApi = a;
  FbReady = true;
}

const TCurlApi* TCurlLoader::api(std::string& sError) {
  // A failed load is not tried again. Threads arriving meanwhile wait here, and call_once makes
  // the fields written by load() visible to them without a lock.
  std::call_once(FaOnce, [this] { load(); });
  if (FbReady) return &FaApi;
  sError = FsError;
  return nullptr;
}

TCurlLoader& curlLoader() {
  if (TCurlLoader* p = gOverride.load()) return *p;
  static TCurlLoader loader;
  return loader;
}

TCurlLoaderOverride::TCurlLoaderOverride(TCurlLoader& loader) : FaPrevious(gOverride.exchange(&loader)) {}

// Puts back what was in force before, so nested overrides must end in reverse order.
TCurlLoaderOverride::~TCurlLoaderOverride() { gOverride = FaPrevious; }

}  // namespace vorsa
