#include "core/loaders/loader_urls.h"

#include <curl/curl.h>

#include <memory>

#include <fmt/format.h>

namespace launcher_core {

std::string fabric_meta_base(const Endpoints& endpoints) { return endpoints.fabric_meta + "/v2/versions"; }
std::string quilt_meta_base(const Endpoints& endpoints) { return endpoints.quilt_meta + "/v3/versions"; }

std::string forge_maven_metadata_url(const Endpoints& endpoints) {
  return endpoints.forge_maven + "/net/minecraftforge/forge/maven-metadata.xml";
}

std::string forge_promotions_url(const Endpoints& endpoints) {
  return endpoints.forge_files + "/net/minecraftforge/forge/promotions_slim.json";
}

std::string neoforge_versions_base(const Endpoints& endpoints) {
  return endpoints.neoforge_maven + "/api/maven/versions/releases/net/neoforged";
}

std::string neoforge_releases(const Endpoints& endpoints) { return endpoints.neoforge_maven + "/releases"; }

std::string installer_url(std::string_view repository, std::string_view group_path, std::string_view version) {
  const std::size_t slash = group_path.rfind('/');
  const std::string_view artifact = slash == std::string_view::npos ? group_path : group_path.substr(slash + 1);
  return fmt::format("{}/{}/{}/{}-{}-installer.jar", repository, group_path, version, artifact, version);
}

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

// Everything but the unreserved characters and the sub-delimiters that a
// path segment may carry as they are.
void append_segment(std::string& out, std::string_view segment) {
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@";
  for (const char c : segment) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        kKept.find(c) != std::string_view::npos) {
      out.push_back(c);
    } else {
      out += fmt::format("%{:02X}", byte);
    }
  }
}

// The base has a scheme followed by "/": an address with a path of its own.
bool carries_path(std::string_view base) {
  const std::size_t colon = base.find(':');
  return colon != std::string_view::npos && base.substr(colon + 1).starts_with('/');
}

}  // namespace

Result<std::string> loader_meta_url(std::string_view base, const std::vector<std::string>& segments) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return fail(ErrorKind::Data, "out of memory");
  const std::string base_text(base);
  if (const CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, base_text.c_str(), CURLU_NON_SUPPORT_SCHEME);
      rc != CURLUE_OK) {
    return fail(ErrorKind::Data, curl_url_strerror(rc));
  }
  if (!carries_path(base)) return fail(ErrorKind::Data, base_text);

  CurlText current;
  if (const CURLUcode rc = curl_url_get(url.get(), CURLUPART_PATH, &current.text, 0); rc != CURLUE_OK) {
    return fail(ErrorKind::Data, curl_url_strerror(rc));
  }
  std::string path = current.text == nullptr ? std::string() : std::string(current.text);
  // The root alone is an empty path, not an empty first segment.
  if (path == "/") path.clear();
  path += "/loader";
  for (const auto& segment : segments) {
    if (segment == "." || segment == "..") continue;
    path.push_back('/');
    append_segment(path, segment);
  }
  if (const CURLUcode rc = curl_url_set(url.get(), CURLUPART_PATH, path.c_str(), 0); rc != CURLUE_OK) {
    return fail(ErrorKind::Data, curl_url_strerror(rc));
  }
  CurlText whole;
  if (const CURLUcode rc = curl_url_get(url.get(), CURLUPART_URL, &whole.text, 0); rc != CURLUE_OK) {
    return fail(ErrorKind::Data, curl_url_strerror(rc));
  }
  return std::string(whole.text);
}

}  // namespace launcher_core
