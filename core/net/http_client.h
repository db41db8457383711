#pragma once
// The one HTTP client of the program (libcurl). Shared by every thread; each
// thread keeps its own transfer handle so connections are reused, while DNS
// answers, TLS sessions and the store of trusted roots are shared between
// threads.

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/net/endpoints.h"

namespace launcher_core {

struct HttpHeader {
  std::string name;
  std::string value;
};

// A body read from an open file as it is sent, never held whole in memory.
// The descriptor stays the caller's; exactly `size` bytes from offset 0 go out.
struct FileBody {
  int fd = -1;
  std::uint64_t size = 0;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;
  // Takes the place of `body` when set.
  std::optional<FileBody> file_body;
  // Off for requests that carry a token, so that a redirect never takes it
  // to another host; the redirect itself is then the answer.
  bool follow_redirects = true;
};

struct HttpResponse {
  long status = 0;
  std::vector<HttpHeader> headers;
  std::string body;
  // The first header of that name, compared without case.
  std::optional<std::string> header(std::string_view name) const;
};

// Receives an answer as it arrives. Returning false from either call ends the
// transfer; the caller then reports its own reason.
class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  virtual bool on_headers(long status, const std::vector<HttpHeader>& headers) = 0;
  virtual bool on_data(std::string_view chunk) = 0;
};

struct TransferOutcome {
  long status = 0;
  // The final answer's head arrived (redirects already followed).
  bool headers_done = false;
  // The sink ended the transfer.
  bool aborted_by_sink = false;
  // Transport failure (Network without the address), Cancelled, or Io when a
  // file body could not be read to its size; none on success.
  std::optional<LauncherError> error;
};

class HttpClient {
 public:
  struct State;

  static Result<std::shared_ptr<HttpClient>> build(NetPolicy policy = {});
  ~HttpClient();

  // One attempt. Any status is an answer; no retries.
  TransferOutcome execute(const HttpRequest& request, ResponseSink& sink, std::stop_token stop = {});
  // One attempt with the whole body in memory, up to the policy's document limit.
  Result<HttpResponse> perform(const HttpRequest& request, std::stop_token stop = {});

  const NetPolicy& policy() const;

 private:
  explicit HttpClient(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

// Network error from a transfer code of the client: its description, never the address.
LauncherError network_error_from_code(int curl_code);

// The transport failure of an address that redirects without end. Another
// attempt meets the same loop, so no retry rule repeats it.
bool is_redirect_loop(const LauncherError& error);

// The failure of an answer whose body grew past the bound it is read with.
// Another attempt meets the same body, so no retry rule repeats it either.
LauncherError body_past_limit_error();
bool is_body_past_limit(const LauncherError& error);

// Adds a piece of an answer that is kept whole in memory, refusing the piece
// that would take the body past `limit` bytes.
Status append_within_limit(std::string& body, std::string_view chunk, std::uint64_t limit);

}  // namespace launcher_core
