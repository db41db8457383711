/*
 * Runs the commands that edit or remove a published instance and manage its access codes and
 * allowed players, then checks what reaches the server and what changes on disk. A test scripts
 * answers on `fixture.cloud`, calls the command through `run`, and reads back the request log, the
 * vault or the saved instances. The player lookup and the creator requests land on the same
 * server, so the log mixes both and has to be filtered by path. Errors are compared by kind and
 * text, since the text is the word the cloud or the check answered with.
 */
#include "core/cloud/publication_admin.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/accounts/vault.h"
#include "core/instances/instance_links.h"
#include "core/instances/instance_store.h"
#include "tests/support/sample_instance.h"
#include "tests/unit/cloud/cloud_fixture.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;

namespace {

using Json = nlohmann::json;

// One value with the characters that change the meaning of an address: "/" would add segments, "?"
// would start a query and "#" a fragment. Used as an instance id, a code and a player id.
constexpr const char* kHostile = "../a/b?c#d";
// The same value percent-encoded: "/" becomes %2F, "?" becomes %3F and "#" becomes %23, while the
// dots stay as they are.
constexpr const char* kHostileSegment = "..%2Fa%2Fb%3Fc%23d";

class PublicationAdminTest : public ::testing::Test {
 protected:
  // The vault entry is JSON text, so the inner quotes belong to the stored value; the bearer sent
  // later is the string without them.
  void SetUp() override { ASSERT_TRUE(fixture.vault->set(kCreatorVaultEntry, R"("creator-token")")); }

  Status run(const std::function<Status()>& command) { return on_own_thread(command); }

  // Saves twice: the sample first, then the same instance with its link. The id doubles as the
  // display name, which lets a test recognise the instance by name afterwards.
  Instance published(const std::string& id, const std::string& remote) {
    Instance instance = save_sample_instance(fixture.data_dir(), id, id);
    instance.publication = Publication{remote, {"config"}};
    EXPECT_TRUE(save_instance(fixture.data_dir(), instance));
    return instance;
  }

  // Every request to the cloud server answers an empty JSON object.
  void answer_everything(const std::vector<std::string>& paths) {
    // Routes match the decoded path, so callers pass `LoggedRequest::path` here and not the
    // target.
    for (const auto& path : paths) fixture.cloud.on(path, Answer::json("{}"));
  }

  CloudFixture fixture;
};

TEST_F(PublicationAdminTest, EachCommandSendsItsRequestWithHostileValuesAsOneSegment) {
  const Launcher& l = fixture.launcher();
  const AccountServices s = fixture.services();
  const std::string base = std::string("/api/creator/instances/") + kHostileSegment;
  // Asked for "steve", the lookup answers "Steve". The allow_player case expects the answered
  // spelling and id in its body, so passing the argument straight through would fail.
  fixture.cloud.on("/users/profiles/minecraft/steve", Answer::json(R"({"id":"4c7b","name":"Steve"})"));
  struct Case {
    const char* name;
    std::function<Status()> command;
    std::string method;
    std::string target;  // as sent, nothing decoded
    std::string body;
  };
  // Expected bodies list their keys alphabetically because `nlohmann::json` sorts object keys:
  // "starts" is given first below, yet "ends" is sent first.
  const std::vector<Case> cases = {
      {"edit_publication", [&] { return edit_published_instance(l, s, kHostile, Json{{"starts", nullptr}, {"ends", nullptr}}); },
       "PATCH", base, R"({"ends":null,"starts":null})"},
      {"remove_publication", [&] { return remove_published_instance(l, s, kHostile); }, "DELETE", base, ""},
      {"add_code", [&] { return add_access_code(l, s, kHostile, Json{{"maxUses", 5}}); }, "POST",
       base + "/codes", R"({"maxUses":5})"},
      {"revoke_code", [&] { return revoke_access_code(l, s, kHostile, kHostile, false); }, "DELETE",
       base + "/codes/" + kHostileSegment, ""},
      {"revoke_code with expel", [&] { return revoke_access_code(l, s, kHostile, kHostile, true); }, "DELETE",
       base + "/codes/" + kHostileSegment + "?expel=1", ""},
      {"allow_player", [&] { return allow_instance_player(l, s, kHostile, "steve"); }, "POST",
       base + "/allowed", R"({"name":"Steve","uuid":"4c7b"})"},
      {"disallow_player", [&] { return disallow_instance_player(l, s, kHostile, kHostile); }, "DELETE",
       base + "/allowed/" + kHostileSegment, ""},
  };
  // Each command runs twice. The first run only reveals the decoded path, so its result is
  // ignored; that path then gets an answer, and the second run is the one checked. `reset_log`
  // forgets requests but keeps routes, as the "steve" answer set before the loop is still needed
  // here.
  for (const auto& c : cases) {
    fixture.cloud.reset_log();
    // The route is the path as the server decodes it; the check is on the target as sent.
    (void)run(c.command);
    std::vector<LoggedRequest> cloud;
    for (const auto& r : fixture.cloud.requests()) {
      // allow_player also logs its name lookup on this server; without the filter it would count
      // two requests.
      if (r.path.starts_with("/api/creator")) cloud.push_back(r);
    }
    // Has to be fatal, because `cloud[0]` is read on the next line.
    ASSERT_EQ(cloud.size(), 1u) << c.name;
    answer_everything({cloud[0].path});
    fixture.cloud.reset_log();
    auto result = run(c.command);
    ASSERT_TRUE(result) << c.name << ": " << result.error().message();
    cloud.clear();
    for (const auto& r : fixture.cloud.requests()) {
      if (r.path.starts_with("/api/creator")) cloud.push_back(r);
    }
    ASSERT_EQ(cloud.size(), 1u) << c.name;
    EXPECT_EQ(cloud[0].method, c.method) << c.name;
    // The target is compared undecoded: a raw "/" and a %2F give the same decoded path, so `path`
    // could not tell them apart.
    EXPECT_EQ(cloud[0].target, c.target) << c.name;
    EXPECT_EQ(cloud[0].body, c.body) << c.name;
    EXPECT_EQ(bearer_of(cloud[0]), "creator-token") << c.name;
  }
}

TEST_F(PublicationAdminTest, AllowPlayerChecksTheNameBeforeAnyRequest) {
  // Empty, a space, a hyphen, a non-ASCII letter (é as two UTF-8 bytes) and a slash: each is
  // refused with the same answer an unknown player gets.
  for (const char* name : {"", "two words", "with-hyphen", "Jos\xc3\xa9", "a/b"}) {
    auto result = run([&] { return allow_instance_player(fixture.launcher(), fixture.services(), "pub", name); });
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(kind_and_text(result.error()), std::pair(ErrorKind::Cloud, std::string("unknownPlayer"))) << name;
  }
  // The log is not reset between names, so this one check covers the five calls.
  EXPECT_TRUE(fixture.cloud.requests().empty());
}

// A 204 and a 404 both mean that no such player exists, while a 429 or a reply without a name says
// nothing about the player and stays a Network error. An empty `text` in a case leaves the wording
// unchecked.
TEST_F(PublicationAdminTest, AllowPlayerSendsNothingToTheCloudUnlessTheVendorKnowsThePlayer) {
  struct Case {
    Answer lookup;
    ErrorKind kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {Answer::status_only(204), ErrorKind::Cloud, "unknownPlayer"},
      {with_status(404, R"({"error":"none"})"), ErrorKind::Cloud, "unknownPlayer"},
      {with_status(429, "{}"), ErrorKind::Network, "Mojang: 429 Too Many Requests"},
      {Answer::json(R"({"id":"4c7b"})"), ErrorKind::Network, ""},
  };
  for (const auto& c : cases) {
    fixture.cloud.reset_log();
    fixture.cloud.on("/users/profiles/minecraft/Steve", c.lookup);
    auto result =
        run([&] { return allow_instance_player(fixture.launcher(), fixture.services(), "pub", "Steve"); });
    ASSERT_FALSE(result) << c.lookup.status;
    EXPECT_EQ(result.error().kind(), c.kind) << c.lookup.status;
    if (!c.text.empty()) {
      EXPECT_EQ(result.error().text(), c.text) << c.lookup.status;
    }
    const auto log = fixture.cloud.requests();
    // A single entry, and that one the lookup, shows that nothing was sent to the creator API.
    ASSERT_EQ(log.size(), 1u) << c.lookup.status;
    EXPECT_EQ(log[0].path, "/users/profiles/minecraft/Steve");
    // The lookup belongs to another service, so the creator token must not travel with it.
    EXPECT_FALSE(log[0].header("Authorization"));
  }
}

// The server's own word, signIn, does not reach the caller: a 401 becomes notCreator and the vault
// entry goes, so the refused token is not sent again.
TEST_F(PublicationAdminTest, ARefusedCreatorTokenIsDeletedAndAnswersNotCreator) {
  fixture.cloud.on("/api/creator/instances/pub/codes", with_status(401, R"({"error":"signIn"})"));
  auto result =
      run([&] { return add_access_code(fixture.launcher(), fixture.services(), "pub", Json{{"maxUses", nullptr}}); });
  ASSERT_FALSE(result);
  EXPECT_EQ(kind_and_text(result.error()), std::pair(ErrorKind::Cloud, std::string("notCreator")));
  EXPECT_FALSE(fixture.vault->entry("creator"));
}

// Local instances are matched by the id in their publication, not by their own id: "first" and
// "second" both point to "pub". "plain" has no publication, so the search must cope with an empty
// one.
TEST_F(PublicationAdminTest, RemovingUnlinksEveryLocalInstancePublishedAsIt) {
  published("first", "pub");
  published("second", "pub");
  published("other", "elsewhere");
  save_sample_instance(fixture.data_dir(), "plain", "plain");
  fixture.cloud.on("/api/creator/instances/pub", Answer::json("{}"));
  auto result = run([&] { return remove_published_instance(fixture.launcher(), fixture.services(), "pub"); });
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_FALSE(load_instance(fixture.data_dir(), "first").value().publication);
  EXPECT_FALSE(load_instance(fixture.data_dir(), "second").value().publication);
  EXPECT_EQ(load_instance(fixture.data_dir(), "other").value().publication->id, "elsewhere");
  // The instance itself stays: only its link goes.
  EXPECT_EQ(load_instance(fixture.data_dir(), "first").value().name, "first");
}

// The local link may go only after the server agreed. Here it answers 404, so the link stays and
// the removal can be tried again.
TEST_F(PublicationAdminTest, ARefusedRemovalChangesNothingLocal) {
  published("first", "pub");
  fixture.cloud.on("/api/creator/instances/pub", with_status(404, R"({"error":"notFound"})"));
  auto result = run([&] { return remove_published_instance(fixture.launcher(), fixture.services(), "pub"); });
  ASSERT_FALSE(result);
  EXPECT_EQ(kind_and_text(result.error()), std::pair(ErrorKind::Cloud, std::string("notFound")));
  EXPECT_EQ(load_instance(fixture.data_dir(), "first").value().publication->id, "pub");
}

}  // namespace
