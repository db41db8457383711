#include "core/modpacks/download_hosts.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "core/text/ascii.h"

namespace launcher_core {

namespace {

std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  // libcurl allocates the part, so it is released with curl_free once copied.
  curl_free(value);
  return out;
}

}  // namespace

std::optional<UrlParts> parse_absolute_url(std::string_view text) {
  // The parser reads a C string and would ignore everything after an embedded zero.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url) return std::nullopt;
  const std::string owned(text);
  // The flag lets schemes unknown to libcurl parse too; the caller judges the scheme.
  if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  auto scheme = url_part(url.get(), CURLUPART_SCHEME);
  auto host = url_part(url.get(), CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return std::nullopt;
  return UrlParts{ascii_lowered(*scheme), ascii_lowered(*host)};
}

bool is_download_host(std::string_view host) {
  return std::ranges::find(kDownloadHosts, host) != kDownloadHosts.end();
}

bool is_allowed_download_url(std::string_view url) {
  const auto parts = parse_absolute_url(url);
  return parts && parts->scheme == "https" && is_download_host(parts->host);
}

}  // namespace launcher_core
