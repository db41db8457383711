// The two cloud replies that carry a token (the player's session and the
// creator's token), broken around the token: every failure is Data, and no
// text of it holds the token or any beginning of it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/cloud/cloud_sign_in.h"
#include "core/cloud/creator_account.h"
#include "tests/unit/cloud/cloud_fixture.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;

namespace {

constexpr std::string_view kMarker = "Zq9XvK2wJ7pQ";
// Shorter beginnings could be found in any text by chance.
constexpr std::size_t kShortestTell = 4;

// Every text the page or a log could receive of the error.
std::vector<std::string> texts_of(const LauncherError& error) {
  // The page's answers replace ill-formed UTF-8 as they are written.
  const std::string answer =
      error_to_json(error).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return {error.text(), error.message(), error.debug(), answer};
}

void expect_no_trace_of_the_marker(const LauncherError& error) {
  for (const std::string& text : texts_of(error)) {
    for (std::size_t length = kShortestTell; length <= kMarker.size(); ++length) {
      EXPECT_EQ(text.find(kMarker.substr(0, length)), std::string::npos) << text;
    }
  }
}

struct BrokenReply {
  const char* name;
  std::string body;
};

// Replies whose token is the marker, each broken in its own way. `head` is
// the reply's text up to the token's value.
std::vector<BrokenReply> broken_replies(const std::string& head) {
  const std::string token = "\"" + std::string(kMarker);
  return {
      {"cut inside the token", head + token.substr(0, 8)},
      {"cut at the token's end", head + token},
      {"control character after the token", head + token + "\x01\"}"},
      {"line feed after the token", head + token + "\n\"}"},
      {"ill-formed UTF-8 after the token", head + token + "\xFF\"}"},
      {"unknown escape after the token", head + token + "\\q\"}"},
      {"cut inside an escape", head + token + "\\u00"},
      {"control character after the string", head + token + "\"\x01}"},
      {"cut after the string", head + token + "\""},
      {"the token where the record belongs", token + "\\n" + std::string(kMarker) + "\""},
  };
}

struct TokenRequest {
  const char* name;
  std::string path;
  std::string head;
  std::function<Result<std::string>(CloudFixture&)> send;
};

const std::vector<TokenRequest>& token_requests() {
  static const std::vector<TokenRequest> requests = {
      {"redeem", "/api/creator/redeem", R"({"team":"Blocky","token":)",
       [](CloudFixture& f) {
         return on_own_thread(
             [&] { return redeem_creator_key(f.launcher(), f.services(), "ABCD1234EFGH5678"); });
       }},
      {"sign-in", "/api/session", R"({"expires":4102444800,"token":)",
       [](CloudFixture& f) {
         return on_own_thread([&] { return cloud_session_token(f.launcher(), f.services()); });
       }},
  };
  return requests;
}

TEST(TokenReplies, ABrokenReplyNeverQuotesItsToken) {
  for (const auto& request : token_requests()) {
    CloudFixture fixture;
    for (const auto& reply : broken_replies(request.head)) {
      SCOPED_TRACE(std::string(request.name) + ": " + reply.name);
      fixture.cloud.on(request.path, Answer::json(reply.body));
      auto result = request.send(fixture);
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind(), ErrorKind::Data) << result.error().message();
      expect_no_trace_of_the_marker(result.error());
      EXPECT_FALSE(fixture.vault->entry("creator"));
      EXPECT_FALSE((**fixture.launcher().cloud_session().lock({})).has_value());
    }
  }
}

}  // namespace
