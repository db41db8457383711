/*
 * Builds the addresses from which loader metadata and installers are fetched. The fixed ones join
 * a host from Endpoints to a path. loader_meta_url takes free text and is stricter: it checks the
 * base, has libcurl parse it, splices encoded segments into the parsed text and parses the result
 * once more. Small owning types release what libcurl allocates on every return path.
 */
#include "core/loaders/loader_urls.h"

#include <curl/curl.h>

#include <cctype>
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
  // The group path net/neoforged/neoforge with version 20.4.1 gives the artifact neoforge and the
  // file name neoforge-20.4.1-installer.jar; a group path without a slash is itself the artifact.
  const std::size_t slash = group_path.rfind('/');
  const std::string_view artifact = slash == std::string_view::npos ? group_path : group_path.substr(slash + 1);
  return fmt::format("{}/{}/{}/{}-{}-installer.jar", repository, group_path, version, artifact, version);
}

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
// Owns one string allocated by curl_url_get. It must not be copied, since both copies would free
// the same text.
struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

// Everything but the unreserved characters and the sub-delimiters that a
// path segment may carry as they are.
void append_segment(std::string& out, std::string_view segment) {
  // The slash and the percent sign are not kept: "a/b" becomes a%2Fb and stays one segment, and an
  // already escaped %20 becomes %2520.
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@";
  for (const char c : segment) {
    // As unsigned, a byte from 0x80 up formats as two hex digits even where char is signed, so a
    // UTF-8 "é" becomes %C3%A9.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        kKept.find(c) != std::string_view::npos) {
      out.push_back(c);
    } else {
      out += fmt::format("%{:02X}", byte);
    }
  }
}

// A scheme ("x:", letters first, then letters, digits, "+", "-", ".") that is
// not followed by "/" marks an address without a path, such as "mailto:".
bool cannot_carry_path(std::string_view base) {
  // In "localhost:8080/v2" the host reads as a scheme and no slash follows the colon, so the base
  // is refused. Text without a colon passes here and is left to the parser.
  const std::size_t colon = base.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(base[0]))) {
    return false;
  }
  for (const char c : base.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return !base.substr(colon + 1).starts_with('/');
}

Result<std::string> get_part(CURLU* url, CURLUPart part) {
  CurlText text;
  if (const CURLUcode rc = curl_url_get(url, part, &text.text, 0); rc != CURLUE_OK) {
    return fail(ErrorKind::Data, curl_url_strerror(rc));
  }
  return std::string(text.text == nullptr ? "" : text.text);
}

Result<std::unique_ptr<CURLU, UrlDeleter>> parse_url(const std::string& text) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return fail(ErrorKind::Data, "out of memory");
  // The flag admits schemes that this libcurl cannot transfer. No default scheme is set, so a base
  // without one fails here.
  if (const CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
      rc != CURLUE_OK) {
    return fail(ErrorKind::Data, curl_url_strerror(rc));
  }
  return url;
}

}  // namespace

Result<std::string> loader_meta_url(std::string_view base, const std::vector<std::string>& segments) {
  const std::string base_text(base);
  if (cannot_carry_path(base)) return fail(ErrorKind::Data, base_text);
  LC_TRY_ASSIGN(const auto url, parse_url(base_text));
  LC_TRY_ASSIGN(const std::string whole, get_part(url.get(), CURLUPART_URL));
  LC_TRY_ASSIGN(const std::string path, get_part(url.get(), CURLUPART_PATH));

  // The path is replaced in the parsed text itself: handing a path to the
  // parser on its own would change the case of its escapes.
  const std::size_t authority = whole.find("://");
  const std::size_t start = whole.find('/', authority == std::string::npos ? 0 : authority + 3);
  // The splice below cuts path.size() characters out at start, which is only right if the path
  // really stands there.
  if (start == std::string::npos || whole.compare(start, path.size(), path) != 0) {
    return fail(ErrorKind::Data, base_text);
  }
  // The root alone is an empty path, not an empty first segment.
  std::string joined = path == "/" ? std::string() : path;
  joined += "/loader";
  for (const auto& segment : segments) {
    if (segment == "." || segment == "..") continue;
    joined.push_back('/');
    append_segment(joined, segment);
  }
  LC_TRY_ASSIGN(const auto out, parse_url(whole.substr(0, start) + joined + whole.substr(start + path.size())));
  return get_part(out.get(), CURLUPART_URL);
}

}  // namespace launcher_core
