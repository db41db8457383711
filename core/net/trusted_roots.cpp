#include "core/net/trusted_roots.h"

#include <atomic>
#include <map>
#include <mutex>

#include <curl/curl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include "core/net/http_client.h"

namespace launcher_core {

namespace {

std::atomic<std::uint64_t> reads{0};

// Null when the source yields nothing to verify a server with.
X509_STORE* read_roots(const std::string& bundle) {
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return nullptr;
  bool loaded = false;
  if (!bundle.empty()) {
    loaded = X509_STORE_load_file(store, bundle.c_str()) == 1;
  } else {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info->cainfo != nullptr) loaded |= X509_STORE_load_file(store, info->cainfo) == 1;
    // The folder is looked up by subject hash when a chain needs it, not read whole.
    if (info->capath != nullptr) loaded |= X509_STORE_load_path(store, info->capath) == 1;
    if (!loaded) loaded = X509_STORE_set_default_paths(store) == 1;
  }
  reads.fetch_add(1);
  if (!loaded) {
    X509_STORE_free(store);
    return nullptr;
  }
  return store;
}

}  // namespace

Result<x509_store_st*> trusted_roots(const std::string& bundle) {
  static std::mutex mutex;
  static std::map<std::string, X509_STORE*> stores;
  std::lock_guard lock(mutex);
  auto found = stores.find(bundle);
  if (found == stores.end()) {
    X509_STORE* store = read_roots(bundle);
    if (store == nullptr) return fail(network_error_from_code(CURLE_SSL_CACERT_BADFILE));
    found = stores.emplace(bundle, store).first;
  }
  return found->second;
}

std::uint64_t trusted_roots_reads() { return reads.load(); }

}  // namespace launcher_core
