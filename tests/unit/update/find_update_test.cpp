/*
 * Drives find_update_using against a fixture server whose feed is signed with a key made for the
 * test. A feed document is an envelope of a base64 payload and a base64 signature over the decoded
 * payload bytes. A test first places a document on the feed path, through offer(), offer_payload()
 * or a raw body, and then calls find(), which builds a new setup from the fixture's current state.
 * The answer is the update's JSON, null when there is nothing to install, or an error whose kind
 * tells a failed proof from a malformed document.
 */
#include <gtest/gtest.h>

#include "core/text/base64.h"
#include "core/update/update_feed.h"
#include "tests/unit/update/update_fixture.h"

using namespace launcher_core;
using vantorel::commands::find_update_using;
using vantorel_test::Answer;
using vantorel_test::kFeedPath;
using vantorel_test::TestSigner;

namespace {

class FindUpdate : public vantorel_test::UpdateFixture {
 protected:
  vantorel::commands::BodyResult find() { return find_update_using(launcher_, setup()); }
  // Encodes both parts as given and signs nothing, so a payload can be paired with a signature
  // that does not belong to it; signer_.feed() cannot produce that.
  std::string feed_with(const std::string& payload, const std::string& signature) const {
    return nlohmann::json{{"payload", base64_encode(payload)}, {"signature", base64_encode(signature)}}
        .dump();
  }
};

}  // namespace

// The rewrite applies to each ".json" in the address, folder names included, and not just to the
// ending. An address without ".json" comes back unchanged.
TEST(FeedAddress, EveryJsonBecomesThePlatformsJson) {
  EXPECT_EQ(feed_address("https://c.example/updates/latest.json"),
            "https://c.example/updates/latest-linux.json");
  EXPECT_EQ(feed_address("https://c.example/a.json/latest.json"),
            "https://c.example/a-linux.json/latest-linux.json");
  EXPECT_EQ(feed_address("https://c.example/updates/latest"), "https://c.example/updates/latest");
}

TEST_F(FindUpdate, ANewerSignedUpdateIsAnsweredInItsFieldOrder) {
  offer(update_of("0.2.0"));
  auto found = find();
  ASSERT_TRUE(found) << error_json(found);
  // The dumped text is compared because update_of() builds an ordered_json: a changed field order
  // would fail here, while a comparison by key could miss it.
  EXPECT_EQ(found->dump(), update_of("0.2.0").dump());
  EXPECT_EQ(server_.count(kFeedPath), 1u);
  EXPECT_EQ(server_.count("/updates/latest.json"), 0u);
}

TEST_F(FindUpdate, AnUpdateThatIsNotNewerIsNull) {
  // An equal version, an older one, and a beta that sorts below its own release. The result is a
  // null value and not an error, so callers must tell the two apart.
  for (const char* version : {"0.1.6", "0.1.5", "0.1.6-beta"}) {
    offer(update_of(version));
    auto found = find();
    ASSERT_TRUE(found) << error_json(found);
    EXPECT_TRUE(found->is_null()) << version;
  }
}

TEST_F(FindUpdate, WithoutKeyOrFeedAddressNothingIsAsked) {
  offer(update_of("0.2.0"));
  auto no_key = setup();
  // A valid, newer offer is on the server, so the null can come only from the empty key.
  no_key.public_key.clear();
  auto found = find_update_using(launcher_, no_key);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->is_null());

  LauncherOptions options;
  options.endpoints = Endpoints::all_at(server_.base());
  options.endpoints.update_feed.clear();
  found = find_update_using(Launcher::open(dir_ / "other", options).value(), setup());
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->is_null());
  // Both halves share this server, so the zero covers the missing key and the missing address
  // alike.
  EXPECT_EQ(server_.requests().size(), 0u);
}

TEST_F(FindUpdate, EveryFailedProofIsTheSameIntegrityError) {
  const std::string payload = update_of("0.2.0").dump();
  const std::string signature = TestSigner::bytes(signer_.sign(payload));
  std::string changed = payload;
  // Turns the version "0.2.0" into "9.2.0". The text stays valid JSON of the same length, which
  // leaves the signature as the one thing that no longer fits.
  changed[changed.find("0.2.0")] = '9';
  const std::string digest = update_of("0.2.0")["sha256"];
  const std::string short_digest = digest.substr(1);
  std::string bad_digest = digest;
  bad_digest[5] = 'g';
  auto signed_with = [&](nlohmann::ordered_json update) { return signer_.feed(update.dump()); };
  // The first five bodies fail on the envelope or its signature. The last two are signed correctly
  // and fail on the digest's form: one has 63 digits, the other has 64 characters with a "g" that
  // is no hex digit.
  const std::string cases[] = {
      feed_with(changed, signature),                                      // payload changed after signing
      feed_with(payload, signature.substr(0, 63)),                        // signature of 63 bytes
      feed_with(payload, signature + "x"),                                // signature of 65 bytes
      feed_with(payload, TestSigner::bytes(TestSigner().sign(payload))),  // another author
      R"({"payload":"not base64!","signature":"AAAA"})",
      signed_with({{"version", "0.2.0"}, {"url", "u"}, {"sha256", short_digest}, {"size", 1}}),
      signed_with({{"version", "0.2.0"}, {"url", "u"}, {"sha256", bad_digest}, {"size", 1}}),
  };
  for (const auto& body : cases) {
    server_.on(kFeedPath, Answer::json(body));
    EXPECT_EQ(error_json(find()), R"({"code":"integrity","detail":"the update is not signed by the author"})")
        << body;
  }

  offer(update_of("0.2.0"));
  const std::string key = TestSigner::bytes(signer_.public_key());
  // The feed is good again by now, so the key is what fails. Keys of 31 and 33 bytes must give the
  // same error as a bad signature.
  for (const std::string& bad_key : {key.substr(0, 31), key + "k", std::string("\x01") + key.substr(1)}) {
    auto with_key = setup();
    with_key.public_key = base64_encode(bad_key);
    EXPECT_EQ(error_json(find_update_using(launcher_, with_key)),
              R"({"code":"integrity","detail":"the update is not signed by the author"})");
  }
}

TEST_F(FindUpdate, UpperCaseDigitsOfTheDigestPass) {
  auto update = update_of("0.3.0");
  std::string digest = update["sha256"];
  // std::toupper is undefined for negative values, hence the cast to unsigned char first.
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  update["sha256"] = digest;
  offer(update);
  auto found = find();
  ASSERT_TRUE(found) << error_json(found);
  EXPECT_EQ((*found)["sha256"], digest);
}

TEST_F(FindUpdate, DocumentsThatAreNotTheRecordsAreDataErrors) {
  // Properly signed, so it passes the proof and fails only when the record is read. That is why
  // the kind is Data and not Integrity.
  offer_payload(R"({"version":"0.2.0","url":"u","sha256":")" + std::string(64, 'a') + R"("})");
  auto found = find();
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().kind(), ErrorKind::Data);
  EXPECT_TRUE(found.error().text().starts_with("missing field `size`")) << found.error().text();

  server_.on(kFeedPath, Answer::json(R"({"payload":"AAAA"})"));
  found = find();
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().kind(), ErrorKind::Data);
  EXPECT_TRUE(found.error().text().starts_with("missing field `signature`")) << found.error().text();

  server_.on(kFeedPath, Answer::json("<html>"));
  EXPECT_EQ(find().error().kind(), ErrorKind::Data);
}

TEST_F(FindUpdate, AMissingFeedIsNotFound) {
  EXPECT_EQ(find().error().kind(), ErrorKind::NotFound);
}
