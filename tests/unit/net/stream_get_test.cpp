/*
 * Runs stream_get against a local fixture server and watches what its receiver is given. A 502 is
 * retried without the receiver hearing of it, while an error from the receiver or a body that
 * breaks off ends the request at once. The server's count of requests is what tells a final
 * failure from a retried one.
 */
#include <gtest/gtest.h>

#include "core/net/requests.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;

namespace {

// Keeps what it is given and may refuse the body after some bytes.
class Collector final : public BodyReceiver {
 public:
  Status begin(long status, const std::vector<HttpHeader>&) override {
    statuses.push_back(status);
    return {};
  }
  Status take(std::string_view chunk) override {
    body.append(chunk);
    // The chunk is appended before the check, so body also holds the bytes of the refused call.
    if (refuse_after && body.size() >= *refuse_after) return fail(ErrorKind::Io);
    return {};
  }
  std::vector<long> statuses;
  std::string body;
  std::optional<std::size_t> refuse_after;
};

}  // namespace

TEST(StreamGet, OnlyTheSuccessfulAnswerReachesTheReceiver) {
  FixtureServer server;
  auto client = short_wait_client();
  Answer failing = Answer::ok("an error page");
  failing.status = 502;
  server.script("/f", {failing, Answer::ok("the body")});
  Collector collector;
  ASSERT_TRUE(on_own_thread([&] { return stream_get(*client, server.url("/f"), collector); }));
  EXPECT_EQ(collector.statuses, std::vector<long>{200});
  EXPECT_EQ(collector.body, "the body");
}

TEST(StreamGet, ReceiverErrorEndsTheRequestWithoutRetry) {
  FixtureServer server;
  auto client = short_wait_client();
  server.on("/f", Answer::ok(body_for(1, 1 << 20)));
  Collector collector;
  // With a limit of 1, the first chunk that holds a byte is refused.
  collector.refuse_after = 1;
  auto result = on_own_thread([&] { return stream_get(*client, server.url("/f"), collector); });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Io);
  EXPECT_EQ(server.count("/f"), 1u);
}

TEST(StreamGet, BodyThatBreaksOffIsNotRetried) {
  FixtureServer server;
  auto client = short_wait_client();
  Answer dropped = Answer::ok(body_for(2, 1 << 20));
  dropped.drop_after = 1000;
  server.on("/f", dropped);
  Collector collector;
  auto result = on_own_thread([&] { return stream_get(*client, server.url("/f"), collector); });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Network);
  // A second attempt would send the body from its start again, behind bytes the receiver has
  // already kept.
  EXPECT_EQ(server.count("/f"), 1u);
}
