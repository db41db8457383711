#pragma once
// GET helpers with the program's retry rule: up to four attempts with waits
// of 400, 800 and 1,600 ms; a 404 answers NotFound at once, and a redirect
// loop fails at once.

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/net/http_client.h"

namespace launcher_core {

// Takes a successful (2xx) answer as it arrives. An error returned by either
// call ends the transfer and becomes the result of the request.
class BodyReceiver {
 public:
  virtual ~BodyReceiver() = default;
  virtual Status begin(long status, const std::vector<HttpHeader>& headers) = 0;
  virtual Status take(std::string_view chunk) = 0;
};

// A GET with the retry rule above, streaming the successful answer into the
// receiver. Unsuccessful answers never reach it. A failure while the body is
// arriving is not retried, since the receiver has already taken part of it.
Status stream_get(HttpClient& client, std::string_view url, BodyReceiver& receiver,
                  std::stop_token stop = {});

// A successful (2xx) answer with its body, or the error after all attempts.
// A failure while reading a successful answer's body is not retried; a body
// past the policy's document limit is such a failure.
Result<HttpResponse> send_get(HttpClient& client, std::string_view url, std::stop_token stop = {});

// The body as UTF-8 text, malformed sequences replaced.
Result<std::string> get_text(HttpClient& client, std::string_view url, std::stop_token stop = {});

// The digest of a maven file from its companion ".sha1" file, in lower case.
Result<std::string> get_sha1(HttpClient& client, std::string_view file_url, std::stop_token stop = {});
// The first word of a checksum text as a digest, or none.
std::optional<std::string> sha1_from_checksum_text(std::string_view text);

// The answer of the NeoForge versions service.
struct MavenVersions {
  std::vector<std::string> versions;
};
Result<MavenVersions> parse_maven_versions(std::string_view text);
Result<MavenVersions> get_maven_versions(HttpClient& client, std::string_view url, std::stop_token stop = {});

// Network "{status} ({address})" for an answer that stayed unsuccessful.
LauncherError unsuccessful_status_error(long status, std::string_view url);

}  // namespace launcher_core
