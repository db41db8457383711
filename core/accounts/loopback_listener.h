#pragma once
// The small HTTP listener on the loopback interface that receives the
// browser's redirect after the Microsoft sign-in page.

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/platform/unique_fd.h"

namespace launcher_core {

// How long one connection may take to send its request head.
inline constexpr std::chrono::milliseconds kRedirectHeadLimit{5'000};

struct RedirectWait {
  // The attempt's state; a redirect must carry exactly these bytes.
  std::string_view state;
  // The 200 answer's body.
  std::string_view page;
  std::chrono::steady_clock::time_point deadline;
  std::chrono::milliseconds head_limit = kRedirectHeadLimit;
};

class LoopbackListener {
 public:
  // 127.0.0.1 on a port the system picks, and ::1 on the same port when that
  // can be bound too. Io when the IPv4 side fails.
  static Result<LoopbackListener> open();

  std::uint16_t port() const { return port_; }
  bool has_ipv6() const { return static_cast<bool>(v6_); }

  // Serves connections one at a time until a redirect with the right state
  // arrives: its code, or LoginDeclined / Login for an error it carries.
  // LoginTimeout once the deadline has passed with no connection waiting;
  // Cancelled as soon as the token is stopped; Io when accepting fails.
  Result<std::string> wait_for_redirect(const RedirectWait& wait, std::stop_token stop);

  // Frees the port.
  void close();

 private:
  UniqueFd v4_;
  UniqueFd v6_;
  std::uint16_t port_ = 0;
};

// Writes "HTTP/1.1 {status}" with the fixed headers and the body, shuts the
// sending side and closes the connection.
Status write_loopback_response(UniqueFd connection, std::string_view status, std::string_view body);

}  // namespace launcher_core
