/*
 * Tests the presence mode against a fake client that listens on a real Unix socket in a temporary
 * folder. The first tests check the message builders and a single exchange; the later ones mostly
 * run run_presence to its end and compare the frames the client recorded. TestHooks decides how
 * many cycles the game lives and points the socket search at the temporary folder, while a Script
 * decides how the client treats each frame. FakeDiscord works on its own thread, so what it shares
 * with the test is kept under a mutex.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "app/modes/presence_mode.h"
#include "app/presence/discord_ipc.h"
#include "app/presence/presence_messages.h"
#include "tests/support/temp_dir.h"

using namespace vantorel;
using launcher_core::UniqueFd;
using vantorel_test::TempDir;
namespace fs = std::filesystem;

namespace {

struct Frame {
  std::uint32_t opcode = 0;
  std::string body;
};

// recv may deliver less than asked for, so it is repeated until the size is reached. False means
// that the peer closed or an error came first; a size of 0 succeeds without reading.
bool read_exact(int fd, char* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::recv(fd, out + got, size - got, 0);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// A frame is an 8-byte header, opcode and then body length, followed by the body. For "{}" that is
// a length of 2 and 10 bytes in all. Nothing is returned when the stream ends inside the header or
// the body.
std::optional<Frame> read_frame(int fd) {
  char header[8];
  if (!read_exact(fd, header, 8)) return std::nullopt;
  std::uint32_t opcode = 0, length = 0;
  std::memcpy(&opcode, header, 4);  // little-endian host
  std::memcpy(&length, header + 4, 4);
  std::string body(length, '\0');
  if (!read_exact(fd, body.data(), length)) return std::nullopt;
  return Frame{opcode, body};
}

// MSG_NOSIGNAL turns a write to a peer that has gone into an error. Without it SIGPIPE would end
// the whole test program.
void send_bytes(int fd, const std::string& bytes) {
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// Makes the parent folders too, since some sockets lie several levels down. The socket's name
// stays in the file system after the descriptor is closed, which one test uses to get a stale
// socket.
UniqueFd listen_at(const fs::path& path) {
  fs::create_directories(path.parent_path());
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the field holds, so the zeroed address keeps its terminator.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << path;
  EXPECT_EQ(::listen(fd.get(), 4), 0);
  return fd;
}

// What the fake client does with one received frame: answer with an opcode
// (none: no answer), then optionally hang up.
struct Response {
  // By default a frame is answered with opcode 1, which the exchange takes as success, and the
  // connection stays open.
  std::optional<std::uint32_t> opcode = 1;
  bool hang_up = false;
};
// (connection number from 0, frame number within it, the frame)
using Script = std::function<Response(int, int, const Frame&)>;

// A Discord client's IPC socket: serves one connection at a time and records
// every frame of every connection.
class FakeDiscord {
 public:
  // The socket is already listening before the thread starts, so a client can connect as soon as
  // the constructor returns.
  FakeDiscord(const fs::path& path, Script script) : listener_(listen_at(path)), script_(std::move(script)) {
    thread_ = std::thread([this] { serve(); });
  }
  // The thread looks at stop_ between connections, so a connection still being served has to end
  // before the join can return.
  ~FakeDiscord() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::vector<Frame>> connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
  }
  // Ends the connection being served, as a client that quits would.
  void hang_up() {
    // The lock keeps the descriptor valid during the shutdown: serve resets serving_ under the
    // same lock before it closes the client. The shutdown also wakes a blocked read in serve.
    std::lock_guard lock(mutex_);
    if (serving_ >= 0) ::shutdown(serving_, SHUT_RDWR);
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{listener_.get(), POLLIN, 0};
      // Wakes at least every 20 ms without a connection, so that stop_ is noticed soon.
      if (::poll(&p, 1, 20) <= 0) continue;
      UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!client) continue;
      int number;
      {
        std::lock_guard lock(mutex_);
        number = static_cast<int>(connections_.size());
        // Entered before any frame is read, so a client that connects and sends nothing is counted
        // too.
        connections_.emplace_back();
        serving_ = client.get();
      }
      for (int index = 0;; ++index) {
        auto frame = read_frame(client.get());
        if (!frame) break;
        {
          // Recorded before the reply goes out. A client that has its answer can therefore rely on
          // the frame being in the list already.
          std::lock_guard lock(mutex_);
          connections_[number].push_back(*frame);
        }
        const Response response = script_(number, index, *frame);
        if (response.opcode) send_bytes(client.get(), discord_frame(*response.opcode, R"({"evt":null})"));
        if (response.hang_up) break;
      }
      std::lock_guard lock(mutex_);
      // The lock is released before client is closed, as it was declared later, so hang_up cannot
      // meet a closed descriptor.
      serving_ = -1;
    }
  }

  UniqueFd listener_;
  Script script_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
  // Guards connections_ and serving_, which both threads use.
  mutable std::mutex mutex_;
  std::vector<std::vector<Frame>> connections_;
  int serving_ = -1;
};

Response always_answer(int, int, const Frame&) {
  return {};
}

// Hooks of a game that lives for `cycles` checks and an environment of the given variables.
struct TestHooks {
  explicit TestHooks(int cycles, std::map<std::string, std::string> env)
      : remaining(cycles), vars(std::move(env)) {}
  // The hooks point back to this object, so it must outlive the run that uses them.
  PresenceHooks hooks() {
    PresenceHooks h;
    h.game_running = [this](std::uint32_t pid) {
      pids.push_back(pid);
      // Counts down after the comparison: with 3 cycles the game is running for three checks and
      // gone at the fourth, which makes four recorded process ids.
      return remaining-- > 0;
    };
    // Counts the pause between cycles without sleeping, so the runs take no real waiting time.
    h.wait = [this] { ++waits; };
    h.env = [this](const char* name) -> std::optional<std::string> {
      auto it = vars.find(name);
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
    return h;
  }
  int remaining;
  std::map<std::string, std::string> vars;
  std::vector<std::uint32_t> pids;
  int waits = 0;
};

const PresenceCall kCall{4242, "My world", "Minecraft 1.21.1"};
const PresenceConfig kConfig{"1234567890", "https://cloud.example"};

std::vector<std::uint32_t> opcodes(const std::vector<Frame>& frames) {
  std::vector<std::uint32_t> out;
  for (const auto& f : frames) out.push_back(f.opcode);
  return out;
}

using Ops = std::vector<std::uint32_t>;

// Runs the work; when it has not returned after a long grace, `rescue` frees
// it so that the test fails instead of hanging. True when it returned unaided.
bool returns_unaided(const std::function<void()>& work, const std::function<void()>& rescue) {
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  bool rescued = false;
  std::thread guard([&] {
    std::unique_lock lock(mutex);
    // Repeats the rescue after each further 30 seconds, since one may not be enough to free the
    // work.
    while (!returned.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) {
      rescued = true;
      rescue();
    }
  });
  work();
  {
    // Set under the lock, so the guard cannot miss the change between testing done and going to
    // sleep.
    std::lock_guard lock(mutex);
    done = true;
  }
  returned.notify_all();
  guard.join();
  // Read without the lock because the guard has already been joined.
  return !rescued;
}

}  // namespace

TEST(PresenceMessages, TheActivityAndTheHandshakeInByteOrderOfKeys) {
  EXPECT_EQ(presence_activity("My world", "Minecraft 1.21.1", 1700000000, "https://cloud.example").dump(),
            R"({"assets":{"large_image":"https://cloud.example/discord.png","large_text":"Vantorel"},)"
            R"("details":"My world","state":"Minecraft 1.21.1","timestamps":{"start":1700000000}})");
  EXPECT_EQ(presence_activity("", "", 0, "")["assets"]["large_image"], "/discord.png");
  EXPECT_EQ(discord_handshake("42").dump(), R"({"client_id":"42","v":1})");
  EXPECT_EQ(set_activity_command(7, nlohmann::json::object(), "n").dump(),
            R"({"args":{"activity":{},"pid":7},"cmd":"SET_ACTIVITY","nonce":"n"})");
  EXPECT_EQ(activity_nonce(timespec{1700000000, 5}), "SystemTime { tv_sec: 1700000000, tv_nsec: 5 }");
  // The length of 10 is given because the frame contains zero bytes, at which a plain string would
  // end. The literal is split so that "ab" is not read as more digits of the hex escape before it.
  EXPECT_EQ(discord_frame(1, "ab"), std::string("\x01\x00\x00\x00\x02\x00\x00\x00"
                                                "ab",
                                                10));
}

TEST(PresenceMessages, SocketFoldersFollowTheEnvironment) {
  auto folders = [](std::map<std::string, std::string> vars) {
    return discord_socket_folders([&](const char* name) -> std::optional<std::string> {
      auto it = vars.find(name);
      return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
  };
  using Paths = std::vector<fs::path>;
  // XDG_RUNTIME_DIR wins over TMPDIR, and /tmp is used when neither is set. Whichever base is
  // chosen gives three folders: itself and two below it.
  EXPECT_EQ(folders({{"XDG_RUNTIME_DIR", "/run/user/1"}, {"TMPDIR", "/t"}}),
            (Paths{"/run/user/1", "/run/user/1/app/com.discordapp.Discord", "/run/user/1/snap.discord"}));
  EXPECT_EQ(folders({{"TMPDIR", "/t"}}), (Paths{"/t", "/t/app/com.discordapp.Discord", "/t/snap.discord"}));
  EXPECT_EQ(folders({}), (Paths{"/tmp", "/tmp/app/com.discordapp.Discord", "/tmp/snap.discord"}));
  EXPECT_EQ(folders({{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", "/t"}}).front(), fs::path(""));  // set, even empty
}

TEST(DiscordExchange, ReadsOneReplyFrameWhateverItsBody) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  UniqueFd ours(pair[0]), theirs(pair[1]);
  // A long reply is read through and the next exchange starts on a frame boundary.
  send_bytes(theirs.get(), discord_frame(1, std::string(20000, 'x')) + discord_frame(3, "{}"));
  // Both replies are already waiting in the socket. If this exchange left part of the 20000 bytes
  // unread, the next one would take them for a header.
  EXPECT_TRUE(discord_exchange(ours.get(), 0, {{"v", 1}}));
  // The reply here has opcode 3, which is accepted like 1, whereas 2 below is a refusal.
  EXPECT_TRUE(discord_exchange(ours.get(), 1, {{"v", 2}}));
  EXPECT_EQ(read_frame(theirs.get())->body, R"({"v":1})");
  EXPECT_EQ(read_frame(theirs.get())->body, R"({"v":2})");

  send_bytes(theirs.get(), discord_frame(2, "{}"));
  EXPECT_FALSE(discord_exchange(ours.get(), 1, {}));  // the client refused

  // A body cut short still counts; a header cut short does not.
  send_bytes(theirs.get(), discord_frame(1, "{}").substr(0, 9));
  ::shutdown(theirs.get(), SHUT_WR);
  // Nine bytes arrived, the full header and one of the two body bytes, so the opcode is known and
  // the exchange counts. The next call finds the stream at its end with no header at all.
  EXPECT_TRUE(discord_exchange(ours.get(), 1, {}));
  EXPECT_FALSE(discord_exchange(ours.get(), 1, {}));

  // A peer that has gone is a failure, not a signal that ends the process.
  theirs.reset();
  EXPECT_FALSE(discord_exchange(ours.get(), 1, {}));
}

// Closing the first listener leaves its socket file in the base folder, where connecting is
// refused. The search has to go on to the next folder and reach the socket numbered 3.
TEST(Presence, FindsTheFirstSocketInFolderOrderAndRepeatsTheActivity) {
  TempDir dir;
  // A stale socket nobody listens on comes first and is passed over.
  listen_at(dir / "discord-ipc-0").reset();
  FakeDiscord discord(dir / "app/com.discordapp.Discord/discord-ipc-3", always_answer);
  TestHooks test(3, {{"TMPDIR", dir.path().string()}});
  run_presence(kCall, kConfig, test.hooks());

  // Three cycles wait once each, and the fourth check of the game ends the loop without another
  // wait.
  EXPECT_EQ(test.waits, 3);
  EXPECT_EQ(test.pids, std::vector<std::uint32_t>(4, 4242));
  const auto connections = discord.connections();
  ASSERT_EQ(connections.size(), 1u);
  const auto& frames = connections[0];
  // One handshake opens the connection, and the three cycles then send one command each over it.
  ASSERT_EQ(opcodes(frames), (Ops{0, 1, 1, 1}));
  EXPECT_EQ(frames[0].body, R"({"client_id":"1234567890","v":1})");

  std::set<std::string> nonces;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    auto command = nlohmann::json::parse(frames[i].body);
    EXPECT_EQ(command["cmd"], "SET_ACTIVITY");
    EXPECT_EQ(command["args"]["pid"], 4242);
    auto activity = command["args"]["activity"];
    // The start time depends on the clock, so it is taken from the message and used to rebuild the
    // expected activity. The check below makes sure it is a present-day Unix time and not zero.
    const std::uint64_t start = activity["timestamps"]["start"];
    EXPECT_EQ(activity.dump(),
              presence_activity(kCall.details, kCall.state, start, kConfig.cloud_url).dump());
    EXPECT_GT(start, 1'600'000'000u);
    const std::string nonce = command["nonce"];
    EXPECT_TRUE(std::regex_match(nonce, std::regex(R"(SystemTime \{ tv_sec: \d+, tv_nsec: \d+ \})")))
        << nonce;
    nonces.insert(nonce);
  }
  // The set drops duplicates, so a size of 3 means that each command had its own nonce.
  EXPECT_EQ(nonces.size(), 3u);
}

TEST(Presence, APathTooLongForASocketAddressIsPassedOver) {
  TempDir dir;
  // With 200 characters in one name the path exceeds the 108 bytes Linux allows in a socket
  // address. No connection may come back, not even one to a shortened path.
  EXPECT_FALSE(connect_discord_socket(dir / std::string(200, 'd')));
  FakeDiscord discord(dir / "discord-ipc-5", always_answer);
  EXPECT_TRUE(connect_discord_socket(dir.path()));
}

TEST(Presence, ALostConnectionIsOpenedAgainWithAHandshake) {
  TempDir dir;
  // The client hangs up after answering the first command.
  FakeDiscord discord(dir / "discord-ipc-0", [](int connection, int frame, const Frame&) {
    // Hangs up after the first command of the first connection; frame 0 is the handshake.
    return Response{1, connection == 0 && frame == 1};
  });
  // Three cycles are needed: the first sends the command, the second finds the connection lost,
  // and the third opens a new one.
  TestHooks test(3, {{"XDG_RUNTIME_DIR", dir.path().string()}});
  run_presence(kCall, kConfig, test.hooks());
  const auto connections = discord.connections();
  ASSERT_EQ(connections.size(), 2u);
  EXPECT_EQ(opcodes(connections[0]), (Ops{0, 1}));
  EXPECT_EQ(opcodes(connections[1]), (Ops{0, 1}));  // cycle 2 failed, cycle 3 began anew
}

TEST(Presence, ARefusedHandshakeIsRepeatedInTheNextCycle) {
  TempDir dir;
  FakeDiscord discord(dir / "snap.discord/discord-ipc-9", [](int connection, int, const Frame& f) {
    // Opcode 2 refuses just the handshake of the first connection; other frames get the usual 1.
    return Response{connection == 0 && f.opcode == 0 ? 2u : 1u, false};
  });
  TestHooks test(2, {{"XDG_RUNTIME_DIR", dir.path().string()}});
  run_presence(kCall, kConfig, test.hooks());
  const auto connections = discord.connections();
  ASSERT_EQ(connections.size(), 2u);
  // No command follows a refused handshake. The connection is given up, and the next cycle starts
  // on a new one.
  EXPECT_EQ(opcodes(connections[0]), (Ops{0}));
  EXPECT_EQ(opcodes(connections[1]), (Ops{0, 1}));
}

TEST(Presence, WithoutAClientItKeepsLookingUntilTheGameEnds) {
  TempDir dir;
  TestHooks test(3, {{"XDG_RUNTIME_DIR", dir.path().string()}});
  run_presence(kCall, kConfig, test.hooks());
  // Failing to find a socket does not end the run: each of the three cycles still waits and checks
  // the game again.
  EXPECT_EQ(test.waits, 3);
  EXPECT_EQ(test.pids.size(), 4u);
}

TEST(Presence, AGameThatIsNotRunningEndsTheModeAtOnce) {
  TempDir dir;
  FakeDiscord discord(dir / "discord-ipc-0", always_answer);
  // With 0 cycles the first check already says that the game is gone, so nothing is waited for and
  // no connection is made.
  TestHooks test(0, {{"XDG_RUNTIME_DIR", dir.path().string()}});
  run_presence(kCall, kConfig, test.hooks());
  EXPECT_EQ(test.waits, 0);
  EXPECT_TRUE(discord.connections().empty());

  // The process entry with process 0 (no game) and with malformed command lines.
  for (const Arguments& args : std::vector<Arguments>{{"--presence", "0", "d", "s", "l"},
                                                      {"--presence", "+0", "d", "s", "l"},
                                                      {"--presence", "1", "d", "s"},
                                                      {"--presence", "1", "d", "s", "l", "x"},
                                                      {"--presence", "-1", "d", "s", "l"},
                                                      {"--presence", "4294967296", "d", "s", "l"}}) {
    // Too few or too many arguments, a sign before the number, and 4294967296, one more than 32
    // bits can hold, all end with 0, just as process 0 does.
    EXPECT_EQ(run_presence_mode(args), 0);
  }
}

TEST(Presence, ASilentClientDoesNotOutliveTheGame) {
  // Clients that accept and then never answer the handshake, or the command.
  const std::vector<Script> silences = {
      [](int, int, const Frame&) {
        return Response{std::nullopt, false};
      },
      [](int, int, const Frame& f) {
        return Response{f.opcode == 0 ? std::optional<std::uint32_t>(1) : std::nullopt, false};
      },
  };
  for (std::size_t i = 0; i < silences.size(); ++i) {
    TempDir dir;
    FakeDiscord discord(dir / "discord-ipc-0", silences[i]);
    TestHooks test(1, {{"XDG_RUNTIME_DIR", dir.path().string()}});
    auto hooks = test.hooks();
    // Shortens the wait for a reply so that the run gives up by itself. If the limit were ignored,
    // the rescue would hang up after 30 seconds and the test would fail instead of hanging.
    hooks.time_limit = std::chrono::milliseconds(100);
    EXPECT_TRUE(returns_unaided([&] { run_presence(kCall, kConfig, hooks); }, [&] { discord.hang_up(); }))
        << "case " << i;
    EXPECT_EQ(test.pids.size(), 2u) << "the end of the game was seen";
    const auto connections = discord.connections();
    ASSERT_EQ(connections.size(), 1u) << "case " << i;
    // The first client leaves the handshake unanswered, so no command follows. The second answers
    // it and stays silent on the command.
    EXPECT_EQ(opcodes(connections[0]), i == 0 ? Ops{0} : (Ops{0, 1}));
  }
}

TEST(Presence, AClientThatNeverAcceptsIsPassedOver) {
  TempDir dir;
  // A listener with no room left in its backlog: one connection waits in it
  // already, and nobody accepts.
  UniqueFd listener = listen_at(dir / "discord-ipc-0");
  // A second listen on the same socket lowers its backlog from 4 to 0, which on Linux still leaves
  // room for one waiting connection.
  ASSERT_EQ(::listen(listener.get(), 0), 0);
  // Takes that one place and has to stay open, as the next attempt must find the queue full.
  UniqueFd waiting = connect_discord_socket(dir.path(), kDiscordSocketPrefix, 0, 0);
  ASSERT_TRUE(waiting);
  UniqueFd second;
  // The rescue accepts the waiting connection, which makes room in the queue so that a connect
  // stuck there can finish and the test can fail in an orderly way.
  EXPECT_TRUE(returns_unaided(
      [&] {
        second =
            connect_discord_socket(dir.path(), kDiscordSocketPrefix, 0, 0, std::chrono::milliseconds(100));
      },
      [&] { UniqueFd(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC)); }));
  // With the time limit reached, the result has to be empty and not a half-open socket.
  EXPECT_FALSE(second);
}
