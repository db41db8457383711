/*
 * Exercises the small requests a launcher makes for documents, checksums and version lists, and
 * the sending of a file as a request body. A local server plays scripted answers, so each test can
 * compare the result or the error with the number of requests that arrived. Failing statuses are
 * retried after a wait, while a missing page, a body that breaks off and an answer past its limit
 * each end the call. Retry waits are cut to milliseconds except where a test needs a long one to
 * interrupt.
 */
#include "core/net/requests.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/fs/regular_file.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace std::chrono_literals;
using vantorel_test::Answer;
using vantorel_test::FixtureServer;

namespace {

// The shared test header has a function with the same signature. This file therefore names only
// the two server types from that namespace, as a using directive for all of it would make calls
// ambiguous.
std::pair<ErrorKind, std::string> kind_and_text(const LauncherError& e) {
  return {e.kind(), e.text()};
}

// The read timeout defaults to 30 seconds, so only tests that pass a shorter one are meant to run
// into it.
std::shared_ptr<HttpClient> quick_client(std::chrono::seconds read_timeout = std::chrono::seconds(30)) {
  NetPolicy policy;
  policy.first_retry_wait = 20ms;
  policy.read_timeout = read_timeout;
  return *HttpClient::build(policy);
}

// A port on which nothing listens.
int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and bind lets the kernel choose a free one.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // Reads back the port that was chosen. The socket is closed without ever listening, so a
  // connection to that port is refused.
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace

TEST(SendGet, RetriesAServerErrorThenAnswers) {
  FixtureServer server;
  server.script("/doc", {Answer::status_only(500), Answer::ok("fine")});
  auto client = quick_client();
  const auto start = std::chrono::steady_clock::now();
  auto r = get_text(*client, server.url("/doc"));
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(*r, "fine");
  EXPECT_EQ(server.count("/doc"), 2u);
  // The second request may only go out after the first retry wait of 20 ms. The lower bound proves
  // that the wait took place.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
}

TEST(SendGet, GivesUpAfterFourAttemptsNamingStatusAndAddress) {
  FixtureServer server;
  server.on("/busy", Answer::status_only(503));
  // 599 has no standard reason phrase, so it shows what the message says in place of one.
  server.on("/odd", Answer::status_only(599));
  auto client = quick_client();
  auto busy = send_get(*client, server.url("/busy"));
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().kind(), ErrorKind::Network);
  EXPECT_EQ(busy.error().message(), "503 Service Unavailable (" + server.url("/busy") + ")");
  EXPECT_EQ(server.count("/busy"), 4u);
  auto odd = send_get(*client, server.url("/odd"));
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error().message(), "599 <unknown status code> (" + server.url("/odd") + ")");
}

TEST(SendGet, NotFoundEndsAtOnce) {
  FixtureServer server;
  // A 404 also ends a series of retries that is under way: the 503 is retried once, the 404 stops
  // it, and the count is two and not four.
  server.script("/late", {Answer::status_only(503), Answer::status_only(404)});
  auto client = quick_client();
  auto missing = send_get(*client, server.url("/nothing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(missing.error().message(), server.url("/nothing"));
  EXPECT_EQ(server.count("/nothing"), 1u);
  auto late = send_get(*client, server.url("/late"));
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(server.count("/late"), 2u);
}

TEST(SendGet, RefusedConnectionIsNetworkWithoutTheAddress) {
  auto client = quick_client();
  const std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/x";
  auto r = send_get(*client, url);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), ErrorKind::Network);
  // Errors for a status or a missing page name the address, but a failed connection must not,
  // neither the whole URL nor the bare host.
  EXPECT_EQ(r.error().message().find("127.0.0.1"), std::string::npos) << r.error().message();
  EXPECT_EQ(r.error().message().find(url), std::string::npos);
  EXPECT_FALSE(r.error().message().empty());
}

TEST(SendGet, SendsTheProgramsHeaders) {
  FixtureServer server;
  server.on("/h", Answer::ok("x"));
  auto client = quick_client();
  ASSERT_TRUE(send_get(*client, server.url("/h")));
  const auto req = server.requests().at(0);
  // The version is spelled out here, so a change to the header's text has to change this line too.
  EXPECT_EQ(req.header("User-Agent"), "Vantorel/0.1.6");
  EXPECT_EQ(req.header("Accept"), "*/*");
  // Without this header the client does not offer to accept compressed bodies.
  EXPECT_FALSE(req.header("Accept-Encoding").has_value());
}

TEST(SendGet, ReadTimeoutCutsASilentServerButNotASlowOne) {
  FixtureServer server;
  Answer silent = Answer::ok(std::string(1000, 'a'));
  silent.pause_after = 10;
  // The server falls silent for 3.5 seconds after ten bytes, well past the timeout of one second
  // used below. The pause of 600 ms in the other answer stays under it.
  silent.pause = 3500ms;
  server.on("/silent", silent);
  Answer slow = Answer::ok(std::string(3000, 'b'));
  slow.pause_after = 1000;
  slow.pause = 600ms;
  server.on("/slow", slow);
  auto client = quick_client(std::chrono::seconds(1));
  auto cut = get_text(*client, server.url("/silent"));
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().kind(), ErrorKind::Network);
  // The body of a good answer broke off: reading is not retried.
  EXPECT_EQ(server.count("/silent"), 1u);
  auto whole = get_text(*client, server.url("/slow"));
  ASSERT_TRUE(whole) << whole.error().message();
  EXPECT_EQ(whole->size(), 3000u);
}

TEST(SendGet, InactivityIsSilenceNotSlowness) {
  // A trickle slower than a byte a second, yet never silent for the window.
  Answer trickle = Answer::ok("slow");
  // Four bytes at 1.2 seconds each take longer in total than the two second window, yet each gap
  // is shorter than it. A limit on the whole transfer would fail here, while one on silence does
  // not.
  trickle.byte_every = 1200ms;
  Answer stall = Answer::ok(std::string(100, 's'));
  stall.pause_after = 2;
  // A gap of three seconds is longer than the window, so this answer is cut off after two bytes.
  stall.pause = 3000ms;
  struct Case {
    const char* path;
    Answer answer;
    bool arrives;
  };
  const Case cases[] = {{"/trickle", trickle, true}, {"/stall", stall, false}};
  FixtureServer server;
  for (const auto& c : cases) server.on(c.path, c.answer);
  auto client = quick_client(std::chrono::seconds(2));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto text = get_text(*client, server.url(c.path));
    if (c.arrives) {
      ASSERT_TRUE(text) << text.error().message();
      EXPECT_EQ(*text, c.answer.body);
    } else {
      ASSERT_FALSE(text);
      EXPECT_EQ(kind_and_text(text.error()),
                std::pair(ErrorKind::Network, std::string("Timeout was reached")));
    }
    EXPECT_EQ(server.count(c.path), 1u);
  }
}

TEST(SendGet, RedirectLoopIsOneAttempt) {
  FixtureServer server;
  Answer loop = Answer::status_only(302);
  loop.headers.emplace_back("Location", "/loop");
  server.on("/loop", loop);
  auto client = quick_client();
  auto r = send_get(*client, server.url("/loop"));
  ASSERT_FALSE(r);
  EXPECT_EQ(kind_and_text(r.error()),
            std::pair(ErrorKind::Network, std::string("Number of redirects hit maximum amount")));
  // The first request and twenty redirects followed, never a second attempt.
  EXPECT_EQ(server.count("/loop"), 21u);
}

TEST(DocumentLimit, AnswerReadWholeStopsAtTheLimit) {
  FixtureServer server;
  server.on("/endless", Answer::endless(30s));
  server.on("/at", Answer::ok(std::string(1000, 'a')));
  server.on("/past", Answer::ok(std::string(1001, 'p')));
  NetPolicy small;
  small.document_limit = 1000;
  // Keeps the default document limit, so the endless answer has to be stopped without any limit
  // being set by the caller.
  const auto usual = quick_client();
  const auto limited = *HttpClient::build(small);
  using Reader = std::function<Result<HttpResponse>(HttpClient&, const std::string&)>;
  // The same cases go through the retrying call and through a single bare request, since both read
  // the answer whole and must stop at the same point with the same error.
  const std::pair<const char*, Reader> readers[] = {
      {"send_get", [](HttpClient& c, const std::string& url) { return send_get(c, url); }},
      {"perform",
       [](HttpClient& c, const std::string& url) {
         HttpRequest request;
         request.url = url;
         return c.perform(request);
       }},
  };
  struct Case {
    const char* path;
    // A reference, so the clients created above must stay alive while the cases are used.
    HttpClient& client;
    bool whole;
  };
  // The limit itself is allowed: 1000 bytes arrive whole and 1001 fail.
  const Case cases[] = {{"/endless", *usual, false}, {"/at", *limited, true}, {"/past", *limited, false}};
  for (const auto& [name, read] : readers) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + c.path);
      // Each path is read once by each reader, so the log is cleared before every read.
      server.reset_log();
      auto r = read(c.client, server.url(c.path));
      if (c.whole) {
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_EQ(r->body.size(), 1000u);
      } else {
        ASSERT_FALSE(r);
        EXPECT_EQ(kind_and_text(r.error()),
                  std::pair(ErrorKind::Network, std::string("Maximum file size exceeded")));
      }
      // Holds for the retrying call too: an answer that is too long is not asked for again.
      EXPECT_EQ(server.count(c.path), 1u);
    }
  }
}

TEST(SendGet, CancelledWaitEndsAtOnce) {
  FixtureServer server;
  server.on("/down", Answer::status_only(503));
  NetPolicy policy;
  // Long enough that the call can return within the five seconds checked below only if the stop
  // interrupts the wait.
  policy.first_retry_wait = 10s;
  auto client = *HttpClient::build(policy);
  std::stop_source stop;
  std::thread canceller([&] {
    std::this_thread::sleep_for(100ms);
    stop.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  auto r = send_get(*client, server.url("/down"), stop.get_token());
  // Joined before the first ASSERT, because a failed one returns from the test and destroying a
  // thread that is still joinable ends the program.
  canceller.join();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), ErrorKind::Cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(GetText, ReplacesMalformedUtf8) {
  FixtureServer server;
  server.on("/t", Answer::ok("ok\xff\xfe!"));
  auto client = quick_client();
  // Neither 0xFF nor 0xFE can occur in UTF-8, so each becomes its own replacement character,
  // U+FFFD, written here as three bytes. The text around them is kept.
  EXPECT_EQ(*get_text(*client, server.url("/t")), "ok\xEF\xBF\xBD\xEF\xBF\xBD!");
}

TEST(GetSha1, ReadsTheFirstWordOfTheChecksumFile) {
  FixtureServer server;
  const std::string upper = "A94A8FE5CCB19BA61C4C0873D391E987982FBBD3";
  // Callers pass the address of the library and ".sha1" is added to it. The digest comes back in
  // lower case and the file name after it is dropped.
  server.on("/lib.jar.sha1", Answer::ok(upper + "  lib.jar\n"));
  // Besides no text at all, these are one digit too few, one too many, and the right length with a
  // letter that is not a hex digit.
  const std::pair<const char*, std::string> bad[] = {
      {"/empty.jar", ""},
      {"/short.jar", std::string(39, 'a')},
      {"/long.jar", std::string(41, 'a')},
      {"/g.jar", std::string(39, 'a') + "g"},
  };
  for (const auto& [path, text] : bad) server.on(std::string(path) + ".sha1", Answer::ok(text));
  auto client = quick_client();
  auto digest = get_sha1(*client, server.url("/lib.jar"));
  ASSERT_TRUE(digest) << digest.error().message();
  EXPECT_EQ(*digest, "a94a8fe5ccb19ba61c4c0873d391e987982fbbd3");
  for (const auto& [path, text] : bad) {
    SCOPED_TRACE(path);
    auto r = get_sha1(*client, server.url(path));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), ErrorKind::Integrity);
    // The error names the library's address, not that of its checksum file.
    EXPECT_EQ(r.error().message(), server.url(path));
  }
  // The leading bytes are U+3000 and those after the digest are U+0085. Both count as white space,
  // so words are split by Unicode's rules and not just at ASCII blanks.
  EXPECT_EQ(sha1_from_checksum_text("\xE3\x80\x80" + std::string(40, 'b') + "\xC2\x85x"), std::string(40, 'b'));
}

TEST(GetMavenVersions, ParsesTheVersionsList) {
  FixtureServer server;
  server.on("/api/maven/versions/releases/net/neoforged/neoforge",
            Answer::json(R"({"isSnapshot": false, "versions": ["21.1.1", "21.1.2"]})"));
  // The list is there but holds a number where a string belongs, which is an error in the data and
  // not a version to skip.
  server.on("/bad", Answer::json(R"({"versions": [1]})"));
  auto client = quick_client();
  auto r = get_maven_versions(*client, server.url("/api/maven/versions/releases/net/neoforged/neoforge"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->versions, (std::vector<std::string>{"21.1.1", "21.1.2"}));
  auto bad = get_maven_versions(*client, server.url("/bad"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), ErrorKind::Data);
}

TEST(FileBody, IsStreamedWholeAndAShorterFileFailsAsIo) {
  vantorel_test::TempDir dir;
  // Seven bytes over 3 MiB, so the body does not divide evenly into blocks of a power of two and
  // its last piece is a short one.
  const std::string bytes = vantorel_test::body_for(1, 3 * 1024 * 1024 + 7);
  {
    // The inner scope closes the stream, which flushes the bytes to disk before the file is opened
    // and sized.
    std::ofstream out(dir.path() / "world.zip", std::ios::binary);
    out << bytes;
  }
  FixtureServer server;
  server.on("/put", Answer::json("{}"));
  auto client = quick_client();
  const auto file = open_regular_file(dir.path() / "world.zip").value();

  HttpRequest request;
  request.method = "PUT";
  request.url = server.url("/put");
  // Passes the bare descriptor, which still belongs to the opened file above. That object has to
  // outlive both requests.
  request.file_body = FileBody{file.fd.get(), file.size};
  auto sent = client->perform(request);
  ASSERT_TRUE(sent) << sent.error().message();
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "PUT");
  EXPECT_EQ(server.requests()[0].body, bytes);

  // The file lost its end after it was sized.
  request.method = "POST";
  // Announces ten bytes more than the file holds, which looks to the sender just like a file that
  // was cut after its size was taken.
  request.file_body = FileBody{file.fd.get(), file.size + 10};
  auto short_file = client->perform(request);
  ASSERT_FALSE(short_file);
  EXPECT_EQ(short_file.error().kind(), ErrorKind::Io);
  EXPECT_EQ(short_file.error().message(), "the file became shorter while it was sent");
}
