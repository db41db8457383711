/*
 * Runs one HTTP transfer per call on the calling thread through libcurl and hands the answer to a
 * sink as it arrives. A client's state holds the curl share and the handles made for it; execute()
 * takes this thread's handle, sets it up afresh and points the callbacks at a Transfer on its own
 * stack. The callbacks record there why they stopped, which the curl code alone does not tell.
 * execute() turns that record into an outcome, and perform() adds a sink that collects the body up
 * to a limit.
 */
#include "core/net/http_client.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <mutex>

#include "core/net/trusted_roots.h"

namespace launcher_core {

namespace {

constexpr const char* kUserAgent = "Vantorel/0.1.6";

// The sizes are compared first because std::equal reads as many characters from b as a has.
// std::tolower is undefined for a negative char, hence the casts.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// The shared part: DNS cache and TLS sessions, guarded by one mutex per data
// kind, and every transfer handle made for this client on any thread. When
// the client goes, its handles go with it, so no idle connection outlives it.
struct HttpClient::State {
  NetPolicy policy;
  CURLSH* share = nullptr;
  std::mutex locks[CURL_LOCK_DATA_LAST];
  // Never reused, unlike an address: a new State may be placed where an old one was, and a thread
  // would then take a dead handle for its own.
  std::uint64_t id = 0;
  std::mutex handles_mutex;
  std::vector<CURL*> handles;

  // Handles go before the share, because curl refuses to free a share that is still in use. Their
  // cleanup may call the lock callbacks, which works because the mutexes are members and outlive
  // this body.
  ~State() {
    for (CURL* h : handles) curl_easy_cleanup(h);
    if (share != nullptr) curl_share_cleanup(share);
  }
};

namespace {

void share_lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<HttpClient::State*>(user)->locks[data].lock();
}
void share_unlock(CURL*, curl_lock_data data, void* user) { static_cast<HttpClient::State*>(user)->locks[data].unlock(); }

// One easy handle per thread and client, so each thread reuses its connections.
// The client owns the handles; a thread that ends gives its own back.
struct ThreadHandles {
  struct Entry {
    std::uint64_t id;
    CURL* handle;
    std::weak_ptr<HttpClient::State> state;
  };
  std::vector<Entry> entries;

  // A handle is taken off the state's list before its cleanup, or ~State would free it a second
  // time. When the state is already gone, ~State has charge of the handle and nothing is touched
  // here. The guard is declared after `state`, so the mutex is released before the last reference
  // can go.
  ~ThreadHandles() {
    for (auto& e : entries) {
      if (auto state = e.state.lock()) {
        std::lock_guard lock(state->handles_mutex);
        std::erase(state->handles, e.handle);
        curl_easy_cleanup(e.handle);
      }
    }
  }

  CURL* get(const std::shared_ptr<HttpClient::State>& state) {
    for (auto& e : entries) {
      if (e.id == state->id) return e.handle;
    }
    // Handles of clients that are gone were cleaned up with them.
    std::erase_if(entries, [](const Entry& e) { return e.state.expired(); });
    CURL* handle = curl_easy_init();
    if (handle == nullptr) return nullptr;
    {
      std::lock_guard lock(state->handles_mutex);
      state->handles.push_back(handle);
    }
    entries.push_back({state->id, handle, state});
    return handle;
  }
};

thread_local ThreadHandles thread_handles;

// What the callbacks know about one transfer, reached through their user pointer. They run inside
// curl_easy_perform on the thread that called it, so the fields need no lock.
struct Transfer {
  ResponseSink* sink = nullptr;
  std::stop_token stop;
  // Inactivity: the answer fails when nothing arrives (or leaves) for this long.
  std::chrono::steady_clock::duration read_timeout{};
  std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
  curl_off_t last_down = 0;
  curl_off_t last_up = 0;
  bool timed_out = false;
  long status = 0;
  bool location = false;
  // Without following, a redirect's head is the final answer.
  bool follow = true;
  bool headers_done = false;
  bool aborted_by_sink = false;
  std::vector<HttpHeader> headers;
  // The file body and how far it was read; set when it could not be read.
  std::optional<FileBody> file_body;
  std::uint64_t body_offset = 0;
  std::optional<LauncherError> body_error;
};

// Gets one header line per call. A status line starts a new head and drops the headers of an
// earlier redirect or 1xx answer; the empty line ends the head and decides whether it goes to the
// sink. Returning a count other than the one given makes curl end the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  t->last_activity = std::chrono::steady_clock::now();
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    t->headers.clear();
    t->location = false;
    const auto space = line.find(' ');
    // In "HTTP/1.1 404 Not Found" the space is at 8, so the three characters from 9 give 404.
    t->status = space == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    return n;
  }
  if (line.empty()) {
    const bool informational = t->status >= 100 && t->status < 200;
    // A 302 with a Location that curl will follow is passed over, while a 304 without one is final
    // and goes to the sink.
    const bool redirect = t->follow && t->status >= 300 && t->status < 400 && t->location;
    if (!informational && !redirect && !t->headers_done) {
      t->headers_done = true;
      if (!t->sink->on_headers(t->status, t->headers)) {
        t->aborted_by_sink = true;
        return 0;
      }
    }
    return n;
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string_view name = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (iequals(name, "location")) t->location = true;
    t->headers.push_back({std::string(name), std::string(value)});
  }
  return n;
}

// Reads at an offset of our own, so a rewind never depends on the descriptor's.
std::size_t on_read_body(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const FileBody& file = *t->file_body;
  // Cannot wrap below zero: on_seek_body refuses offsets past the size, and a read moves the
  // offset by at most `left`. With a size of 100 and an offset of 96 a larger buffer gets 4 bytes;
  // the next call wants 0, which tells curl that the body is complete.
  const std::uint64_t left = file.size - t->body_offset;
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, size * count));
  if (want == 0) return 0;
  for (;;) {
    const ssize_t n = ::pread(file.fd, buffer, want, static_cast<off_t>(t->body_offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      t->body_error = LauncherError::io_errno(errno);
      return CURL_READFUNC_ABORT;
    }
    if (n == 0) {
      t->body_error = LauncherError::io_message("the file became shorter while it was sent");
      return CURL_READFUNC_ABORT;
    }
    t->body_offset += static_cast<std::uint64_t>(n);
    t->last_activity = std::chrono::steady_clock::now();
    return static_cast<std::size_t>(n);
  }
}

// curl calls this when it has to send the body again from an earlier point. An offset equal to the
// size is allowed and makes the next read end the body.
int on_seek_body(void* user, curl_off_t offset, int origin) {
  auto* t = static_cast<Transfer*>(user);
  if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > t->file_body->size) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  t->body_offset = static_cast<std::uint64_t>(offset);
  return CURL_SEEKFUNC_OK;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (!t->sink->on_data(std::string_view(data, n))) {
    t->aborted_by_sink = true;
    return 0;
  }
  return n;
}

// curl calls this even while nothing moves, so silence and a stop request are both noticed here.
// Both return 1 and give the same curl code; timed_out tells them apart afterwards. With a read
// timeout of 30 s, one byte every 20 s keeps a transfer going.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto* t = static_cast<Transfer*>(user);
  if (t->stop.stop_requested()) return 1;
  const auto now = std::chrono::steady_clock::now();
  if (down != t->last_down || up != t->last_up) {
    t->last_down = down;
    t->last_up = up;
    t->last_activity = now;
  } else if (now - t->last_activity > t->read_timeout) {
    t->timed_out = true;
    return 1;
  }
  return 0;
}

// The roots are read when the first TLS connection needs them, not when a
// client is built: start-up makes no connection, and a bundle costs tens of
// milliseconds to read.
CURLcode use_trusted_roots(CURL*, void* ssl_context, void* bundle) {
  auto roots = trusted_roots(*static_cast<const std::string*>(bundle));
  if (!roots) return CURLE_SSL_CACERT_BADFILE;
  // The set1 form takes its own reference, so freeing this context does not free the store that
  // other connections share.
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_context), *roots);
  return CURLE_OK;
}

class BufferSink final : public ResponseSink {
 public:
  BufferSink(HttpResponse& out, std::uint64_t limit) : out_(out), limit_(limit) {}
  bool on_headers(long status, const std::vector<HttpHeader>& headers) override {
    out_.status = status;
    out_.headers = headers;
    return true;
  }
  bool on_data(std::string_view chunk) override {
    Status appended = append_within_limit(out_.body, chunk, limit_);
    if (appended) return true;
    refusal_ = std::move(appended).error();
    return false;
  }
  std::optional<LauncherError>& refusal() { return refusal_; }

 private:
  HttpResponse& out_;
  std::uint64_t limit_;
  std::optional<LauncherError> refusal_;
};

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& h : headers) {
    if (iequals(h.name, name)) return h.value;
  }
  return std::nullopt;
}

LauncherError network_error_from_code(int curl_code) {
  return LauncherError(ErrorKind::Network, curl_easy_strerror(static_cast<CURLcode>(curl_code)));
}

bool is_redirect_loop(const LauncherError& error) {
  return error == network_error_from_code(CURLE_TOO_MANY_REDIRECTS);
}

LauncherError body_past_limit_error() {
  return network_error_from_code(CURLE_FILESIZE_EXCEEDED);
}

bool is_body_past_limit(const LauncherError& error) {
  return error == body_past_limit_error();
}

Status append_within_limit(std::string& body, std::string_view chunk, std::uint64_t limit) {
  // The first test keeps the subtraction from wrapping, and no sum is formed that could overflow.
  // With a limit of 10 and a chunk of 4, a body of 6 grows to exactly 10; a body of 7 is refused
  // and left unchanged.
  if (chunk.size() > limit || body.size() > limit - chunk.size()) return fail(body_past_limit_error());
  body.append(chunk);
  return {};
}

HttpClient::HttpClient(std::shared_ptr<State> state) : state_(std::move(state)) {}
HttpClient::~HttpClient() = default;

const NetPolicy& HttpClient::policy() const { return state_->policy; }

Result<std::shared_ptr<HttpClient>> HttpClient::build(NetPolicy policy) {
  global_init();
  static std::atomic<std::uint64_t> next_id{1};
  auto state = std::make_shared<State>();
  state->policy = policy;
  state->id = next_id.fetch_add(1);
  state->share = curl_share_init();
  if (state->share == nullptr) return fail(ErrorKind::Network, "the HTTP client could not be built");
  curl_share_setopt(state->share, CURLSHOPT_LOCKFUNC, share_lock);
  curl_share_setopt(state->share, CURLSHOPT_UNLOCKFUNC, share_unlock);
  // curl keeps this raw pointer for the lock callbacks. It stays valid because the state owns the
  // share and frees it in its destructor.
  curl_share_setopt(state->share, CURLSHOPT_USERDATA, state.get());
  curl_share_setopt(state->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(state->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  return std::shared_ptr<HttpClient>(new HttpClient(std::move(state)));
}

// Blocks until the transfer is over and calls the sink on this thread, from inside curl. A sink
// must therefore not start another transfer on the same client: it would get this very handle
// while it is in use.
TransferOutcome HttpClient::execute(const HttpRequest& request, ResponseSink& sink, std::stop_token stop) {
  TransferOutcome outcome;
  if (stop.stop_requested()) {
    outcome.error = LauncherError(ErrorKind::Cancelled);
    return outcome;
  }
  CURL* h = thread_handles.get(state_);
  if (h == nullptr) {
    outcome.error = network_error_from_code(CURLE_FAILED_INIT);
    return outcome;
  }
  // Drops the previous transfer's options, among them pointers to a Transfer that no longer
  // exists. Open connections survive the reset and can be reused.
  curl_easy_reset(h);
  Transfer t;
  t.sink = &sink;
  t.stop = stop;
  t.read_timeout = state_->policy.read_timeout;
  t.follow = request.follow_redirects;

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_SHARE, state_->share);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(state_->policy.connect_timeout.count() * 1000));
  // No low-speed limit: it also drops a slow transfer that never falls
  // silent. Inactivity is measured in the progress callback instead.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // Connections verify against the shared store instead of reading a bundle each.
  curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, use_trusted_roots);
  curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &state_->policy.certificate_bundle);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  // Progress calls are off by default; without this line on_progress would not run, and the read
  // timeout would have no effect.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);

  curl_slist* headers = nullptr;
  bool has_accept = false;
  for (const auto& header : request.headers) {
    if (iequals(header.name, "accept")) has_accept = true;
    // curl_slist_append copies the text, so the temporary string may go. The handle keeps only a
    // pointer to the list, which has to live until the transfer is over.
    headers = curl_slist_append(headers, (header.name + ": " + header.value).c_str());
  }
  if (!has_accept) headers = curl_slist_append(headers, "Accept: */*");
  // No body of ours is ever sent as "Expect: 100-continue".
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

  if (request.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (request.file_body) {
    t.file_body = request.file_body;
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.file_body->size));
    curl_easy_setopt(h, CURLOPT_READFUNCTION, on_read_body);
    curl_easy_setopt(h, CURLOPT_READDATA, &t);
    curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, on_seek_body);
    curl_easy_setopt(h, CURLOPT_SEEKDATA, &t);
    if (request.method != "PUT") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else {
    if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // A POST without a body still sends one of length 0, while a DELETE without a body sends none.
    if (request.body || request.method == "POST") {
      // Both branches are lvalues, so this names the request's own text: curl
      // reads the body during the transfer and does not copy it.
      static const std::string kNoBody;
      const std::string& body = request.body ? *request.body : kNoBody;
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    }
  }

  const CURLcode code = curl_easy_perform(h);
  // The handle outlives this call and must not be left pointing at the freed list.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);

  outcome.status = t.status;
  outcome.headers_done = t.headers_done;
  outcome.aborted_by_sink = t.aborted_by_sink;
  if (code == CURLE_OK) {
    if (!t.headers_done) {
      // An answer without a blank line after its head (or a bare HEAD answer).
      long status = 0;
      curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
      outcome.status = status;
      outcome.headers_done = true;
      if (!sink.on_headers(status, t.headers)) outcome.aborted_by_sink = true;
    }
    return outcome;
  }
  // No error is set, since the sink ended the transfer and holds the reason.
  if (t.aborted_by_sink) return outcome;
  // The recorded causes are tested before the curl code, because a failed file read and a timeout
  // come back as CURLE_ABORTED_BY_CALLBACK, just as a stop does. Testing the code first would
  // report them as Cancelled.
  if (t.body_error) {
    outcome.error = std::move(t.body_error);
  } else if (t.timed_out) {
    outcome.error = network_error_from_code(CURLE_OPERATION_TIMEDOUT);
  } else if (code == CURLE_ABORTED_BY_CALLBACK || stop.stop_requested()) {
    outcome.error = LauncherError(ErrorKind::Cancelled);
  } else {
    outcome.error = network_error_from_code(code);
  }
  return outcome;
}

Result<HttpResponse> HttpClient::perform(const HttpRequest& request, std::stop_token stop) {
  HttpResponse response;
  BufferSink sink(response, state_->policy.document_limit);
  auto outcome = execute(request, sink, stop);
  // A refused chunk leaves outcome.error empty, so without this check a body cut off at the limit
  // would be returned as if whole.
  if (sink.refusal()) return fail(std::move(*sink.refusal()));
  if (outcome.error) return fail(std::move(*outcome.error));
  response.status = outcome.status;
  return response;
}

}  // namespace launcher_core
