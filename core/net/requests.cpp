/*
 * Fetches addresses with retries and turns the answers into text, a checksum or a list of
 * versions. stream_get() holds the retry loop and the other GET helpers reach the client through
 * it: send_get() gives it a receiver that collects the body, and the text and version helpers
 * parse what send_get() returns. Between client and receiver stands a filter, made anew for each
 * attempt, that passes on successful answers and keeps the receiver's reason for a refusal.
 */
#include "core/net/requests.h"

#include <fmt/format.h>

#include "core/json/read.h"
#include "core/net/status_text.h"
#include "core/sync/stop_wait.h"
#include "core/text/utf8.h"

namespace launcher_core {

LauncherError unsuccessful_status_error(long status, std::string_view url) {
  return LauncherError(ErrorKind::Network, fmt::format("{} ({})", status_text(status), url));
}

namespace {

// Lets only a successful answer through to the receiver; the body of any other
// answer is read and dropped, so its connection stays usable.
class SuccessFilter final : public ResponseSink {
 public:
  explicit SuccessFilter(BodyReceiver& receiver) : receiver_(receiver) {}

  bool on_headers(long status, const std::vector<HttpHeader>& headers) override {
    // Decided before any data comes, because on_data relies on it to choose between passing a
    // chunk on and dropping it.
    success_ = status >= 200 && status < 300;
    if (!success_) return true;
    return keep(receiver_.begin(status, headers));
  }
  bool on_data(std::string_view chunk) override { return !success_ || keep(receiver_.take(chunk)); }

  bool success() const { return success_; }
  // The receiver's own reason for ending the transfer.
  std::optional<LauncherError>& refusal() { return refusal_; }

 private:
  bool keep(Status status) {
    if (status) return true;
    refusal_ = std::move(status).error();
    return false;
  }

  BodyReceiver& receiver_;
  bool success_ = false;
  std::optional<LauncherError> refusal_;
};

class ResponseReceiver final : public BodyReceiver {
 public:
  ResponseReceiver(HttpResponse& out, std::uint64_t limit) : out_(out), limit_(limit) {}
  Status begin(long status, const std::vector<HttpHeader>& headers) override {
    out_.status = status;
    out_.headers = headers;
    out_.body.clear();
    return {};
  }
  Status take(std::string_view chunk) override { return append_within_limit(out_.body, chunk, limit_); }

 private:
  HttpResponse& out_;
  std::uint64_t limit_;
};

}  // namespace

// Every path that starts another round first stores its error in `last`, which is what the caller
// gets once the attempts are used up. The policy must therefore allow at least one attempt, or
// `last` would be empty at the end.
Status stream_get(HttpClient& client, std::string_view url, BodyReceiver& receiver, std::stop_token stop) {
  const NetPolicy& policy = client.policy();
  HttpRequest request;
  request.url = std::string(url);
  std::optional<LauncherError> last;
  for (int attempt = 1; attempt <= policy.attempts; ++attempt) {
    if (attempt > 1) {
      // The shift doubles the wait each time: attempts 2, 3 and 4 wait 1, 2 and 4 times the first
      // wait. A stop request during the wait ends the whole request as Cancelled.
      if (!sleep_for(policy.first_retry_wait * (1 << (attempt - 2)), stop)) return fail(ErrorKind::Cancelled);
    }
    SuccessFilter filter(receiver);
    auto outcome = client.execute(request, filter, stop);
    // Comes first because execute() sets no error when the sink ends a transfer; a refusal would
    // otherwise pass for a success.
    if (filter.refusal()) return fail(std::move(*filter.refusal()));
    const bool success = outcome.headers_done && filter.success();
    if (outcome.error) {
      if (outcome.error->kind() == ErrorKind::Cancelled) return fail(std::move(*outcome.error));
      // The answer was good but its body broke off: reading is not retried.
      if (success) return fail(std::move(*outcome.error));
      if (is_redirect_loop(*outcome.error)) return fail(std::move(*outcome.error));
      // Without a final head there is no status to judge, so the attempt is simply repeated. If
      // the head of, say, a 503 came and its body then broke off, the status below decides
      // instead.
      if (!outcome.headers_done) {
        last = std::move(outcome.error);
        continue;
      }
    }
    if (outcome.status == 404) return fail(ErrorKind::NotFound, std::string(url));
    if (success) return {};
    last = unsuccessful_status_error(outcome.status, url);
  }
  return fail(std::move(*last));
}

Result<HttpResponse> send_get(HttpClient& client, std::string_view url, std::stop_token stop) {
  HttpResponse response;
  ResponseReceiver receiver(response, client.policy().document_limit);
  LC_TRY(stream_get(client, url, receiver, stop));
  return response;
}

Result<std::string> get_text(HttpClient& client, std::string_view url, std::stop_token stop) {
  LC_TRY_ASSIGN(HttpResponse response, send_get(client, url, stop));
  return utf8_lossy(response.body);
}

std::optional<std::string> sha1_from_checksum_text(std::string_view text) {
  std::size_t i = 0;
  std::size_t start = std::string_view::npos;
  std::size_t end = text.size();
  while (i < text.size()) {
    // next_code_point moves i past the character, so its start is kept here; `end` then leaves the
    // space out. For two spaces, 40 digits and a file name after another space, start is 2 and end
    // is 42.
    const std::size_t at = i;
    const char32_t cp = next_code_point(text, i);
    if (is_unicode_space(cp)) {
      if (start != std::string_view::npos) {
        end = at;
        break;
      }
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  if (start == std::string_view::npos) return std::nullopt;
  const std::string_view word = text.substr(start, end - start);
  if (word.size() != 40 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
    return std::nullopt;
  }
  std::string out(word);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

Result<std::string> get_sha1(HttpClient& client, std::string_view file_url, std::stop_token stop) {
  LC_TRY_ASSIGN(const std::string text, get_text(client, std::string(file_url) + ".sha1", stop));
  auto digest = sha1_from_checksum_text(text);
  // The companion file was fetched but its first word is no digest, so this is Integrity and not a
  // network failure.
  if (!digest) return fail(ErrorKind::Integrity, std::string(file_url));
  return *digest;
}

Result<MavenVersions> parse_maven_versions(std::string_view text) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(text));
  LC_TRY_ASSIGN(const json::ObjectReader r, json::ObjectReader::open(doc, "struct MavenVersions"));
  MavenVersions out;
  LC_TRY_ASSIGN(out.versions, r.required<std::vector<std::string>>("versions", [](const json::Value& v) {
    return json::read_list<std::string>(v, json::read_string);
  }));
  return out;
}

Result<MavenVersions> get_maven_versions(HttpClient& client, std::string_view url, std::stop_token stop) {
  LC_TRY_ASSIGN(HttpResponse response, send_get(client, url, stop));
  return parse_maven_versions(response.body);
}

}  // namespace launcher_core
