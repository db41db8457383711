// The sign-in end to end: a test opener plays the browser against the real
// loopback listener with raw sockets, and one fixture server stands in for
// every service behind it.

#include "core/accounts/sign_in.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "app/commands/account_commands.h"
#include "core/accounts/answer_page.h"
#include "core/accounts/pkce.h"
#include "core/accounts/redirect_target.h"
#include "core/accounts/vault.h"
#include "core/platform/unique_fd.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/accounts/services_fixture.h"

using namespace launcher_core;
using vantorel_test::ServicesFixture;

namespace {

// The values a browser would get from the authorize address. The port is cut out of redirect_uri,
// while state and challenge are query parameters, so a script can answer the listener with what
// the sign-in itself chose.
struct AuthorizeRequest {
  std::string url;
  std::uint16_t port = 0;
  std::string state;
  std::string challenge;
};

// Connects to the listener; invalid when the address family is not available.
UniqueFd connect_to(std::uint16_t port, int family = AF_INET) {
  UniqueFd fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fd;
  int rc;
  if (family == AF_INET) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    rc = ::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    a.sin6_addr = in6addr_loopback;
    rc = ::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  // A failed connect drops the descriptor, so callers only have to test the returned fd. The first
  // test also relies on this to see that nothing listens on the port any more.
  if (rc != 0) fd.reset();
  return fd;
}

// Reads until recv returns 0 at the peer's close or a negative value on an error, and treats both
// alike. A connection that ends without a byte therefore gives an empty string, and the call
// blocks for as long as the peer keeps the connection open.
std::string read_to_end(int fd) {
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

// Sends the request in the given pieces, a little apart, and reads the whole answer.
std::string visit(std::uint16_t port, const std::vector<std::string>& pieces, int family = AF_INET) {
  UniqueFd fd = connect_to(port, family);
  if (!fd) return "<no connection>";
  // With no pieces nothing is sent, and the call just waits for the listener to give up on the
  // silent connection.
  for (const auto& piece : pieces) {
    ::send(fd.get(), piece.data(), piece.size(), MSG_NOSIGNAL);
    // The pause makes it likely that each piece arrives in a read of its own, so the listener has
    // to join a split request head.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return read_to_end(fd.get());
}

std::string get(std::uint16_t port, const std::string& target) {
  return visit(port, {"GET " + target + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n"});
}

// Answers are compared with this byte for byte, so the order of the headers and the empty body
// count as well.
constexpr std::string_view kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 0\r\n"
    "Cache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n\r\n";

// Plays the browser: records what it was asked to open and runs a script
// against the listener on a thread of its own.
class BrowserOpener final : public Opener {
 public:
  using Script = std::function<void(const AuthorizeRequest&)>;
  explicit BrowserOpener(Script script) : script_(std::move(script)) {}
  // Destroying a joinable std::thread ends the process, and a failed ASSERT leaves a test before
  // it reaches its own finish(), so the join has to happen here too.
  ~BrowserOpener() override { finish(); }

  // Waits for the script to end.
  void finish() {
    // joinable() is false when no script was started or the thread was joined before, which makes
    // repeated calls harmless.
    if (thread_.joinable()) thread_.join();
  }

  // Starts the script on another thread and returns at once, so the sign-in can go on while the
  // script's requests are under way.
  Status open(std::string_view uri) override {
    AuthorizeRequest request;
    request.url = std::string(uri);
    const auto parsed = resolve_redirect_target(uri).value();
    const std::string redirect = query_param(parsed, "redirect_uri").value_or("");
    request.port = static_cast<std::uint16_t>(std::stoi(redirect.substr(redirect.rfind(':') + 1)));
    request.state = query_param(parsed, "state").value_or("");
    request.challenge = query_param(parsed, "code_challenge").value_or("");
    // Set before the script starts, so opened() does not depend on how the script fares. A promise
    // takes one value, so each opener serves a single open call.
    opened_.set_value(request);
    if (script_) thread_ = std::thread(script_, request);
    return {};
  }

  // Waits until the sign-in opened the browser.
  AuthorizeRequest opened() { return opened_future_.get(); }

 private:
  Script script_;
  std::thread thread_;
  std::promise<AuthorizeRequest> opened_;
  // A shared future can be read more than once, where get() on a plain one would use the value up.
  // It has to be declared after opened_, since members are initialised in declaration order and it
  // is taken from that promise.
  std::shared_future<AuthorizeRequest> opened_future_ = opened_.get_future().share();
};

// Runs the real sign-in command against the fixture server. GoogleTest builds a new object for
// each test, so changes to f_ and options_ do not carry over, and tests make them before calling
// run.
class SignIn : public ::testing::Test {
 protected:
  // The first limit covers the wait for the redirect, the second the reading of one connection's
  // request head. The short second one keeps a silent connection from holding up the requests
  // behind it.
  SignInOptions options_{std::chrono::seconds(30), std::chrono::milliseconds(200)};

  // Calls that pass no jobs get a registry of their own. Tests that cancel or start a second
  // sign-in must share one, because that is where the running sign-in is found by name.
  vantorel::commands::BodyResult run(Opener* opener, std::shared_ptr<vantorel::Jobs> jobs = nullptr) {
    if (!jobs) jobs = std::make_shared<vantorel::Jobs>();
    vantorel::AppHandle app;
    // The deleter does nothing because the opener lives on the test's stack. The caller has to
    // keep it alive until run returns.
    if (opener != nullptr) app.opener = std::shared_ptr<Opener>(opener, [](Opener*) {});
    return vantorel::commands::sign_in_using(f_.launcher(), *jobs, "Signed in <now>", "Return to Vantorel.",
                                             app, f_.services(), options_);
  }

  ServicesFixture f_;
};

// Builds a redirect with the state the sign-in handed out: "code=c" gives /?code=c&state= followed
// by that state. Without the right state the listener answers 404 and goes on waiting.
std::string redirect_target(const AuthorizeRequest& r, const std::string& rest) {
  return "/?" + rest + "&state=" + r.state;
}

}  // namespace

// Four visits that must not finish the sign-in come before the one that does: no query, silence, a
// foreign state, and the right state without a code. Each waits for its answer before the next
// starts, so one listener has to outlast them all.
TEST_F(SignIn, StrayRequestsAreTurnedAwayAndTheRealRedirectCompletes) {
  std::vector<std::string> answers;
  BrowserOpener browser([&](const AuthorizeRequest& r) {
    answers.push_back(get(r.port, "/"));
    answers.push_back(visit(r.port, {}));  // connects and stays silent
    answers.push_back(get(r.port, "/?code=stolen&state=" + std::string(64, '0')));
    answers.push_back(get(r.port, "/?state=" + r.state));
    // The head is cut inside the code, inside the word state, inside the Host value and inside the
    // closing blank line, so it is complete only with the last byte. It also shows that a code
    // wins over an error parameter in the same redirect.
    answers.push_back(visit(r.port, {"GET /?code=the-co", "de&error=ignored&sta",
                                     "te=" + r.state + " HTTP/1.1\r\nHost: local", "host\r\n\r", "\n"}));
  });
  auto reply = run(&browser);
  // The answers are written on the browser's thread, so they may be read only after the join.
  browser.finish();
  ASSERT_TRUE(reply.has_value()) << reply.error().message();

  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(answers[0], kNotFound);
  // The silent connection is closed without a byte once the 200 ms for its head have passed.
  EXPECT_EQ(answers[1], "");
  EXPECT_EQ(answers[2], kNotFound);
  EXPECT_EQ(answers[3], kNotFound);
  const std::string page = answer_page("Signed in <now>", "Return to Vantorel.");
  // Content-Length has to count the finished page, in which the angle brackets of the title are
  // escaped and so take more bytes than in the plain title.
  EXPECT_EQ(answers[4],
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                std::to_string(page.size()) +
                "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n\r\n" +
                page);

  // The code went to the token endpoint with the verifier behind the challenge.
  const AuthorizeRequest r = browser.opened();
  const auto form = f_.token_form();
  ASSERT_EQ(form.size(), 6u);
  const std::vector<std::string> keys = {"client_id",    "grant_type",    "code",
                                         "redirect_uri", "code_verifier", "scope"};
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(form[i].first, keys[i]);
  EXPECT_EQ(form[0].second, vantorel_test::kTestClientId);
  EXPECT_EQ(form[1].second, "authorization_code");
  EXPECT_EQ(form[2].second, "the-code");
  // OAuth wants the same redirect address in the token request as in the authorize step, so the
  // port must match too.
  EXPECT_EQ(form[3].second, "http://localhost:" + std::to_string(r.port));
  EXPECT_EQ(form[4].second.size(), 64u);
  // Hashing the verifier that was posted must give the challenge the browser was sent with, which
  // ties the two requests together.
  EXPECT_EQ(code_challenge(form[4].second), r.challenge);
  EXPECT_EQ(form[5].second, "XboxLive.signin offline_access");
  // The state travels through the browser, so a verifier equal to it would give away the secret
  // that PKCE depends on.
  EXPECT_NE(form[4].second, r.state);

  // Stored: the secret in the vault, the account in the file, and active.
  const Account expected{vantorel_test::kProfileId, "Steve", "https://textures.minecraft.net/texture/abc"};
  // The first member is the id of the active account, the second the list.
  const Accounts saved{expected.id, {expected}};
  EXPECT_EQ(reply->dump(), write_accounts_view(saved));
  EXPECT_EQ(load_accounts(f_.data_dir()).value(), saved);
  auto secret = read_secret(f_.vault->entry(expected.id).value_or(""));
  ASSERT_TRUE(secret.has_value());
  EXPECT_TRUE(vantorel_test::same_token(secret->refresh, "ms-refresh-new"));
  EXPECT_TRUE(vantorel_test::same_token(secret->minecraft, "game-token"));
  // The fixture's clock stands still here, so the expiry is 1,700,000,000 + 86,400 =
  // 1,700,086,400.
  EXPECT_EQ(secret->expires, f_.now + 86400);

  // The listener is gone with the attempt.
  EXPECT_FALSE(static_cast<bool>(connect_to(r.port)));
}

// The expected address is rebuilt from the port, state and challenge read out of the actual one,
// so an extra, missing or reordered parameter shows up as a difference.
TEST_F(SignIn, TheAuthorizeAddressAsksForTheCodeFlowWithPkce) {
  BrowserOpener browser([](const AuthorizeRequest& r) { get(r.port, redirect_target(r, "code=c")); });
  ASSERT_TRUE(run(&browser).has_value());
  const AuthorizeRequest r = browser.opened();
  EXPECT_EQ(r.url, authorize_url(f_.launcher().endpoints(), vantorel_test::kTestClientId,
                                 "http://localhost:" + std::to_string(r.port), r.state, r.challenge));
  EXPECT_EQ(r.state.size(), 64u);
  EXPECT_EQ(r.challenge.size(), 43u);
}

// access_denied has an error code and a text of its own, while another error name is passed on as
// the detail. Either way the browser still gets its page, no token is requested and no accounts
// file is written.
TEST_F(SignIn, AnErrorInTheRedirectEndsTheSignInAfterTheAnswerPage) {
  struct Case {
    const char* query;
    const char* code;
    const char* detail;
  };
  const Case cases[] = {
      {"error=access_denied&error_description=no", "loginDeclined", "the sign-in was declined"},
      {"error=temporarily_unavailable", "login", "temporarily_unavailable"},
  };
  for (const auto& c : cases) {
    std::string answer;
    BrowserOpener browser(
        [&](const AuthorizeRequest& r) { answer = get(r.port, redirect_target(r, c.query)); });
    auto reply = run(&browser);
    browser.finish();
    ASSERT_FALSE(reply.has_value()) << c.query;
    EXPECT_EQ(error_to_json(reply.error()).dump(),
              nlohmann::ordered_json({{"code", c.code}, {"detail", c.detail}}).dump());
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << c.query;
    EXPECT_EQ(f_.server.count(vantorel_test::kTokenPath), 0u);
    EXPECT_FALSE(std::filesystem::exists(f_.data_dir() / "accounts.json"));
  }
}

// The port stays 0, so the kernel picks a free one, and a successful bind shows that ::1 exists.
// The socket is closed again on return.
bool ipv6_loopback_available() {
  UniqueFd fd(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  return fd && ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

// The redirect address names localhost, which a browser may resolve to ::1, so the same port has
// to answer on both address families.
TEST_F(SignIn, WorksOverIpv6Loopback) {
  if (!ipv6_loopback_available()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  std::string answer;
  BrowserOpener browser([&](const AuthorizeRequest& r) {
    // This head has no Host line and is accepted all the same.
    answer = visit(r.port, {"GET " + redirect_target(r, "code=v6") + " HTTP/1.1\r\n\r\n"}, AF_INET6);
  });
  auto reply = run(&browser);
  browser.finish();
  ASSERT_TRUE(reply.has_value()) << reply.error().message();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(f_.token_form()[2].second, "v6");
}

TEST_F(SignIn, CancellingFreesThePortAtOnce) {
  auto jobs = std::make_shared<vantorel::Jobs>();
  // Without a script no redirect ever comes, so the sign-in keeps waiting until it is cancelled.
  BrowserOpener browser(nullptr);
  auto running = std::async(std::launch::async, [&] { return run(&browser, jobs); });
  // Besides giving the port, this wait makes sure the first sign-in is under way before the second
  // one starts.
  const AuthorizeRequest r = browser.opened();

  // A second sign-in meanwhile is refused.
  BrowserOpener second(nullptr);
  auto busy = run(&second, jobs);
  ASSERT_FALSE(busy.has_value());
  EXPECT_EQ(busy.error().kind(), ErrorKind::Busy);

  EXPECT_TRUE(jobs->cancel("sign-in"));
  auto reply = running.get();
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(error_to_json(reply.error()).dump(), R"({"code":"cancelled","detail":"cancelled"})");

  // SO_REUSEADDR is not set, so the bind fails while the listener still holds the port. No client
  // connected in this test, so no lingering connection can block the port either.
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(r.port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "the port is still taken";
  EXPECT_FALSE(jobs->is_running("sign-in"));
}

TEST_F(SignIn, CancellingWhileAConnectionIsBeingReadStopsToo) {
  auto jobs = std::make_shared<vantorel::Jobs>();
  // With the usual 200 ms the read could end by itself. At 30 seconds only the cancel can explain
  // a quick end.
  options_.head_limit = std::chrono::seconds(30);
  // Declared outside the script so that the connection stays open after the script ends, and
  // before the browser so that it outlives the browser's thread.
  UniqueFd silent;
  std::promise<void> connected;
  BrowserOpener browser([&](const AuthorizeRequest& r) {
    silent = connect_to(r.port);
    connected.set_value();
  });
  auto running = std::async(std::launch::async, [&] { return run(&browser, jobs); });
  connected.get_future().wait();
  // The kernel completes a connect before the listener accepts it, so the pause gives the listener
  // time to start reading.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  jobs->cancel("sign-in");
  EXPECT_EQ(running.get().error().kind(), ErrorKind::Cancelled);
  // The cancelled listener closes the connection without sending an answer.
  EXPECT_EQ(read_to_end(silent.get()), "");
}

TEST_F(SignIn, NoRedirectInTimeIsLoginTimeout) {
  options_.redirect_limit = std::chrono::milliseconds(100);
  BrowserOpener browser(nullptr);
  auto reply = run(&browser);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().kind(), ErrorKind::LoginTimeout);
}

TEST_F(SignIn, AnUnconfiguredClientIdStopsBeforeAnyListenerOrBrowser) {
  // 31 hex digits, one short of a UUID, so the id is refused.
  f_.client_id = "0123456789abcdef0123456789abcde";
  bool opened = false;
  struct Recording final : Opener {
    bool& opened;
    explicit Recording(bool& o) : opened(o) {}
    Status open(std::string_view) override {
      opened = true;
      return {};
    }
  } browser(opened);
  auto reply = run(&browser);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().kind(), ErrorKind::LoginNotConfigured);
  EXPECT_FALSE(opened);
}

// The opener's error comes out of the command unchanged, both kind and text.
TEST_F(SignIn, ABrowserThatCannotBeOpenedIsIo) {
  struct Failing final : Opener {
    Status open(std::string_view) override { return fail(ErrorKind::Io, "no application handles https"); }
  } browser;
  auto reply = run(&browser);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().kind(), ErrorKind::Io);
  EXPECT_EQ(reply.error().message(), "no application handles https");
}

TEST_F(SignIn, AFailureAfterTheRedirectKeepsWhatWasStoredBefore) {
  // The profile read fails: nothing was stored yet.
  f_.server.on(vantorel_test::kProfilePath, vantorel_test::Answer::status_only(404));
  BrowserOpener browser([](const AuthorizeRequest& r) { get(r.port, redirect_target(r, "code=c")); });
  auto reply = run(&browser);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error().kind(), ErrorKind::NoMinecraft);
  // The code and token steps succeeded before the profile was refused, so an empty vault and a
  // missing file show that nothing is written until the profile has been read.
  EXPECT_EQ(f_.vault->size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(f_.data_dir() / "accounts.json"));
}

// The stored list starts with the same profile under an old name and with another account active.
// Signing in updates that entry where it stands instead of appending a second one, and makes it
// the active one.
TEST_F(SignIn, SigningInAgainKeepsTheAccountsPlace) {
  ASSERT_TRUE(save_accounts(f_.data_dir(), Accounts{"other",
                                                    {{vantorel_test::kProfileId, "OldName", std::nullopt},
                                                     {"other", "Other", std::nullopt}}}));
  BrowserOpener browser([](const AuthorizeRequest& r) { get(r.port, redirect_target(r, "code=c")); });
  auto reply = run(&browser);
  ASSERT_TRUE(reply.has_value());
  const Accounts expected{vantorel_test::kProfileId,
                          {{vantorel_test::kProfileId, "Steve", "https://textures.minecraft.net/texture/abc"},
                           {"other", "Other", std::nullopt}}};
  EXPECT_EQ(load_accounts(f_.data_dir()).value(), expected);
}
