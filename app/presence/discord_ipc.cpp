#include "app/presence/discord_ipc.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

namespace vantorel {

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kDiscardBuffer = 8192;

void put_u32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t get_u32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

using Clock = std::chrono::steady_clock;

// Waits until the socket is ready for the events or the deadline has passed.
// A hang-up or an error counts as ready: the call that follows reports it.
bool wait_ready(int socket, short events, Clock::time_point deadline) {
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd wanted{socket, events, 0};
    const int ready = ::poll(&wanted, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

bool send_all(int socket, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    if (!wait_ready(socket, POLLOUT, deadline)) return false;
    const ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads up to `size` bytes; the count read, which is short only at the end of
// the stream, or -1 on a read error or when the deadline passes.
ssize_t read_up_to(int socket, std::uint8_t* out, std::size_t size, Clock::time_point deadline) {
  std::size_t got = 0;
  while (got < size) {
    if (!wait_ready(socket, POLLIN, deadline)) return -1;
    const ssize_t n = ::recv(socket, out + got, size - got, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

std::string discord_frame(std::uint32_t opcode, std::string_view body) {
  std::string frame;
  frame.reserve(kHeaderSize + body.size());
  put_u32(frame, opcode);
  put_u32(frame, static_cast<std::uint32_t>(body.size()));
  frame.append(body);
  return frame;
}

launcher_core::UniqueFd connect_discord_socket(const std::filesystem::path& folder, std::string_view prefix,
                                               int first, int last, std::chrono::milliseconds limit) {
  // A UNIX stream connect waits for room in the listener's backlog for as long
  // as the send time-out allows; without one a client that never accepts would
  // hold it for ever.
  const auto limit_us = std::chrono::duration_cast<std::chrono::microseconds>(limit).count();
  timeval send_limit{};
  send_limit.tv_sec = static_cast<time_t>(limit_us / 1'000'000);
  send_limit.tv_usec = static_cast<suseconds_t>(limit_us % 1'000'000);
  if (send_limit.tv_sec == 0 && send_limit.tv_usec == 0) send_limit.tv_usec = 1;
  for (int index = first; index <= last; ++index) {
    const std::string path = (folder / fmt::format("{}-{}", prefix, index)).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) continue;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    launcher_core::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) continue;
    if (::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof(send_limit)) != 0) continue;
    int result;
    do {
      result = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    if (result == 0) return socket;
  }
  return {};
}

bool discord_exchange(int socket, std::uint32_t opcode, const nlohmann::json& value,
                      std::chrono::milliseconds limit) {
  // One deadline for the whole exchange, so a peer that trickles bytes cannot
  // stretch it either.
  const auto deadline = Clock::now() + limit;
  const std::string body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (!send_all(socket, discord_frame(opcode, body), deadline)) return false;
  std::array<std::uint8_t, kHeaderSize> header{};
  if (read_up_to(socket, header.data(), header.size(), deadline) != static_cast<ssize_t>(header.size())) {
    return false;
  }
  std::uint64_t remaining = get_u32(header.data() + 4);
  std::array<std::uint8_t, kDiscardBuffer> discard{};
  while (remaining > 0) {
    const std::size_t want =
        remaining < discard.size() ? static_cast<std::size_t>(remaining) : discard.size();
    const ssize_t n = read_up_to(socket, discard.data(), want, deadline);
    if (n < 0) return false;
    // A reply cut short still counts: only its opcode matters.
    if (static_cast<std::size_t>(n) < want) break;
    remaining -= static_cast<std::uint64_t>(n);
  }
  return get_u32(header.data()) != kDiscordClose;
}

}  // namespace vantorel
