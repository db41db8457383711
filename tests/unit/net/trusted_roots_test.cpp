#include "core/net/trusted_roots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "core/net/requests.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificate.h"

using namespace launcher_core;
using namespace vantorel_test;

namespace {

std::shared_ptr<HttpClient> client_trusting(const std::string& bundle) {
  NetPolicy policy;
  policy.first_retry_wait = std::chrono::milliseconds(2);
  policy.certificate_bundle = bundle;
  auto client = HttpClient::build(policy);
  if (!client) throw std::runtime_error(client.error().message());
  return *client;
}

}  // namespace

TEST(TrustedRoots, EveryConnectionOfEveryClientSharesOneRead) {
  FixtureServer server(test_certificate());
  // Closed after each answer, so every request opens a connection of its own.
  Answer answer = Answer::ok("ok");
  answer.headers.emplace_back("Connection", "close");
  server.on("/f", answer);
  // A bundle no earlier test has used, so its one read is this test's.
  TempDir dir;
  const std::filesystem::path bundle = dir / "roots.pem";
  std::filesystem::copy_file(test_certificate().certificate, bundle);

  const std::uint64_t before = trusted_roots_reads();
  const std::shared_ptr<HttpClient> clients[] = {client_trusting(bundle), client_trusting(bundle)};
  // Building a client reads nothing: the first connection does.
  EXPECT_EQ(trusted_roots_reads(), before);
  std::vector<std::string> texts(16);
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < texts.size(); ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 3; ++i) {
          auto text = get_text(*clients[t % 2], server.url("/f"));
          texts[t] += text ? *text : "(" + text.error().message() + ")";
        }
      });
    }
  }
  for (const auto& text : texts) EXPECT_EQ(text, "okokok");
  EXPECT_EQ(server.count("/f"), 48u);
  EXPECT_EQ(trusted_roots_reads() - before, 1u);
}

TEST(TrustedRoots, OnlyTheTrustedRootsAreTrusted) {
  FixtureServer server(test_certificate());
  server.on("/f", Answer::ok("ok"));
  auto trusting = get_text(*client_trusting(test_certificate().certificate.string()), server.url("/f"));
  ASSERT_TRUE(trusting) << trusting.error().message();
  EXPECT_EQ(*trusting, "ok");
  // The system's store does not know the test's own certificate.
  auto system = get_text(*client_trusting(""), server.url("/f"));
  ASSERT_FALSE(system);
  EXPECT_EQ(system.error().kind(), ErrorKind::Network);
  EXPECT_EQ(system.error().message(), "SSL peer certificate or SSH remote key was not OK");
  // A bundle without a root fails every TLS connection.
  TempDir dir;
  write_text(dir / "empty.pem", "");
  auto none = get_text(*client_trusting((dir / "empty.pem").string()), server.url("/f"));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind(), ErrorKind::Network);
  EXPECT_EQ(none.error().message(), "Problem with the SSL CA cert (path? access rights?)");
}
