#pragma once
// The hosts a pack may name as the source of its files. A pack comes from
// anyone, so the import fetches only from the big file hosts, and the export
// lists by address only files that such a host serves.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace launcher_core {

inline constexpr std::array<std::string_view, 4> kDownloadHosts{
    "cdn.modrinth.com",
    "github.com",
    "raw.githubusercontent.com",
    "gitlab.com",
};

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // lower case, without port or user
};

// The scheme and host of an absolute address of any scheme, or none when the
// text is not one.
std::optional<UrlParts> parse_absolute_url(std::string_view text);

// The host is one of kDownloadHosts, compared exactly.
bool is_download_host(std::string_view host);

// An "https" address on one of the download hosts.
bool is_allowed_download_url(std::string_view url);

}  // namespace launcher_core
