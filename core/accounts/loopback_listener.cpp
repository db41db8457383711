/*
 * Receives the sign-in redirect on the loopback interface. open() binds a port, and
 * wait_for_redirect() accepts connections one at a time and gives each to serve_connection, which
 * reads the request head, checks the state and turns the query into a code or an error. An empty
 * outcome sends control back to the accept loop. The waits for a connection and for its head poll
 * the StopWake descriptor beside the socket, so a cancel ends them early.
 */
#include "core/accounts/loopback_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "core/accounts/redirect_target.h"

namespace launcher_core {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 2048;
constexpr std::size_t kHeadLimit = 65535;

// Wakes a poll when the job is cancelled.
class StopWake {
 public:
  explicit StopWake(std::stop_token stop)
      : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), callback_(std::move(stop), [this] { signal(); }) {}
  int fd() const { return fd_.get(); }

 private:
  // Nothing reads the counter back, so the descriptor stays readable and one cancel also wakes
  // every later poll.
  void signal() {
    const std::uint64_t one = 1;
    if (fd_ && ::write(fd_.get(), &one, sizeof one) < 0) {
      // The counter cannot overflow from one increment; the stop flag is checked anyway.
    }
  }
  // Must be declared before callback_: if stop was already requested, the callback runs during
  // construction and needs the descriptor. Destruction goes in reverse, so the callback is gone
  // before the descriptor closes.
  UniqueFd fd_;
  std::stop_callback<std::function<void()>> callback_;
};

// Rounds up, so 0.4 ms left becomes 1 and not 0, which would make the caller spin until its
// deadline. A five-minute wait is cut to 60 seconds at a time, and wait_for_redirect polls again
// until its deadline.
int poll_timeout(Clock::time_point until) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 60'000 ? 60'000 : static_cast<int>(left);
}

Result<UniqueFd> listen_on(int family, const sockaddr* address, socklen_t size) {
  UniqueFd fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return fail_errno(errno);
  // Keeps this socket to IPv6 alone, apart from the IPv4 socket that uses the same port number.
  if (family == AF_INET6) {
    const int yes = 1;
    ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
  }
  if (::bind(fd.get(), address, size) != 0) return fail_errno(errno);
  if (::listen(fd.get(), 16) != 0) return fail_errno(errno);
  return fd;
}

enum class HeadRead { Complete, Failed, Cancelled };

// Reads until the blank line after the head, the peer's end, or 64 KiB.
HeadRead read_head(int fd, Clock::time_point limit, int wake, const std::stop_token& stop,
                   std::string& head) {
  while (true) {
    if (stop.stop_requested()) return HeadRead::Cancelled;
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    const int ready = ::poll(fds, 2, poll_timeout(limit));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return HeadRead::Failed;
    }
    // Tested before the data, so a cancel wins over a request that arrives at the same moment.
    if (fds[1].revents != 0 || stop.stop_requested()) return HeadRead::Cancelled;
    if (ready == 0) return HeadRead::Failed;  // silent past its limit
    char buffer[kReadChunk];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return HeadRead::Failed;
    }
    // The peer has finished sending; what came so far, even nothing, is left for the parsing to
    // judge.
    if (n == 0) return HeadRead::Complete;
    head.append(buffer, static_cast<std::size_t>(n));
    // Searches the whole head, not just the new chunk, because the blank line may be split between
    // two reads.
    if (head.size() >= 4 && head.find("\r\n\r\n") != std::string::npos) return HeadRead::Complete;
    // Checked after the append, so the head may pass the limit by up to one chunk, to at most
    // 67583 bytes.
    if (head.size() > kHeadLimit) return HeadRead::Complete;
  }
}

// CRYPTO_memcmp takes the same time wherever the first difference lies. It needs equal lengths,
// hence the size test first.
bool same_bytes(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The outcome of one redirect, or none when it does not belong to this
// attempt (answered 404, or dropped) and waiting goes on.
std::optional<Result<std::string>> serve_connection(UniqueFd connection, const RedirectWait& wait, int wake,
                                                    const std::stop_token& stop) {
  std::string head;
  switch (read_head(connection.get(), Clock::now() + wait.head_limit, wake, stop, head)) {
    case HeadRead::Cancelled:
      return Result<std::string>(fail(ErrorKind::Cancelled));
    case HeadRead::Failed:
      return std::nullopt;
    case HeadRead::Complete:
      break;
  }
  const auto url = resolve_redirect_target(request_target(head));
  const auto state = url ? query_param(*url, "state") : std::nullopt;
  // The state is checked before code or error is read, so a stray request, or the redirect of an
  // earlier attempt, cannot end this wait.
  if (!state || !same_bytes(*state, wait.state)) {
    (void)write_loopback_response(std::move(connection), "404 Not Found", "");
    return std::nullopt;
  }
  Result<std::string> outcome;
  if (auto code = query_param(*url, "code")) {
    outcome = std::move(*code);
  } else if (auto error = query_param(*url, "error")) {
    // access_denied is OAuth's error for a refused consent; other error texts are passed on with
    // Login.
    outcome = *error == "access_denied" ? fail(ErrorKind::LoginDeclined) : fail(ErrorKind::Login, *error);
  } else {
    (void)write_loopback_response(std::move(connection), "404 Not Found", "");
    return std::nullopt;
  }
  (void)write_loopback_response(std::move(connection), "200 OK", wait.page);
  // The result of sending the page is ignored, since the outcome is known even if the browser
  // never gets its answer.
  return outcome;
}

}  // namespace

Result<LoopbackListener> LoopbackListener::open() {
  LoopbackListener listener;
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname reads back below.
  v4.sin_port = 0;
  LC_TRY_ASSIGN(listener.v4_, listen_on(AF_INET, reinterpret_cast<const sockaddr*>(&v4), sizeof v4));
  socklen_t size = sizeof v4;
  if (::getsockname(listener.v4_.get(), reinterpret_cast<sockaddr*>(&v4), &size) != 0)
    return fail_errno(errno);
  listener.port_ = ntohs(v4.sin_port);

  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_addr = in6addr_loopback;
  v6.sin6_port = htons(listener.port_);
  // IPv6 is optional: if its socket cannot be opened, v6_ stays empty and IPv4 serves alone.
  if (auto fd = listen_on(AF_INET6, reinterpret_cast<const sockaddr*>(&v6), sizeof v6))
    listener.v6_ = std::move(*fd);
  return listener;
}

void LoopbackListener::close() {
  v4_.reset();
  v6_.reset();
}

Result<std::string> LoopbackListener::wait_for_redirect(const RedirectWait& wait, std::stop_token stop) {
  StopWake wake(stop);
  if (wake.fd() < 0) return fail_errno(errno);
  while (true) {
    if (stop.stop_requested()) return fail(ErrorKind::Cancelled);
    // poll skips a negative descriptor and reports no events for it, so -1 stands for a missing
    // IPv6 socket.
    pollfd fds[3] = {{wake.fd(), POLLIN, 0}, {v4_.get(), POLLIN, 0}, {v6_ ? v6_.get() : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 3, poll_timeout(wait.deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (fds[0].revents != 0 || stop.stop_requested()) return fail(ErrorKind::Cancelled);
    // A waiting connection is served even when the deadline has just passed.
    int listening = -1;
    // One connection is taken per round; one waiting on the other socket stays queued and wakes
    // the next poll at once.
    if (fds[1].revents != 0) {
      listening = v4_.get();
    } else if (fds[2].revents != 0) {
      listening = v6_.get();
    }
    if (listening < 0) {
      if (Clock::now() >= wait.deadline) return fail(ErrorKind::LoginTimeout);
      continue;
    }
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so it is
    // requested here for read_head.
    UniqueFd connection(::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!connection) {
      // A peer that gave up before it was accepted is no failure of ours.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) continue;
      return fail_errno(errno);
    }
    if (auto outcome = serve_connection(std::move(connection), wait, wake.fd(), stop))
      return std::move(*outcome);
  }
}

// Owns the connection, which closes on every return path.
Status write_loopback_response(UniqueFd connection, std::string_view status, std::string_view body) {
  std::string bytes = "HTTP/1.1 ";
  bytes += status;
  bytes += "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  // Content-Length counts bytes, as size() does, not characters.
  bytes += std::to_string(body.size());
  bytes += "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n\r\n";
  bytes += body;
  // Blocking with a time limit: the answer is small, and a peer that does not
  // read must not hold the listener.
  const int flags = ::fcntl(connection.get(), F_GETFL);
  if (flags >= 0) ::fcntl(connection.get(), F_SETFL, flags & ~O_NONBLOCK);
  // The five seconds apply to each send; when they run out, send fails with EAGAIN and the
  // function returns that error.
  const timeval limit{5, 0};
  ::setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE,
    // which by default ends the process. A send may be partial, so the loop goes on from `sent`.
    const ssize_t n = ::send(connection.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (n == 0) return fail_errno(EIO);
    sent += static_cast<std::size_t>(n);
  }
  // Tells the peer that the answer is complete; ENOTCONN only means that it has already left.
  if (::shutdown(connection.get(), SHUT_WR) != 0 && errno != ENOTCONN) return fail_errno(errno);
  return {};
}

}  // namespace launcher_core
