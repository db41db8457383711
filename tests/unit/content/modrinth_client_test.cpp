/*
 * Checks the Modrinth client from address building to record reading. Pure functions are called
 * directly, while request tests script replies on a local fixture server, call the client and then
 * read the server's log for path, query, method and body. The server is declared before the
 * fixture that holds a pointer to it, so it is destroyed after that fixture. Replies are
 * registered before the call that needs them, since a path without a route answers as not found.
 */
#include <gtest/gtest.h>

#include "core/json/json_value.h"
#include "core/modrinth/client.h"
#include "tests/unit/content/content_fixture.h"
#include "tests/unit/content/modrinth_fixture.h"

using namespace launcher_core;
using namespace launcher_core::modrinth;
using vantorel_test::Answer;
using vantorel_test::ContentFixture;
using vantorel_test::FixtureServer;
using vantorel_test::project_json;
using vantorel_test::version_json;

namespace {
// Dumps the edited document to text and parses it again, because read_version takes the program's
// own json::Value and not an nlohmann document. The tests can therefore edit freely with nlohmann
// and still exercise the real reading path.
Result<Version> version_from(const nlohmann::json& doc) {
  LC_TRY_ASSIGN(const json::Value value, json::parse(doc.dump()));
  return read_version(value);
}
}  // namespace

TEST(ModrinthClient, AddressesEncodeQueriesAndSegments) {
  ContentFixture f;
  const std::string base = f.launcher().endpoints().modrinth + "/v2/";
  EXPECT_EQ(*api_url(f.launcher(), "search", {}), base + "search");
  // Query values are form encoded: the space becomes a plus, é becomes its two UTF-8 bytes C3 A9,
  // and & and = are escaped so that they cannot split the value into further parameters.
  // Parameters keep the order given.
  EXPECT_EQ(*api_url(f.launcher(), "search", {{"query", "a b"}, {"k", "é&="}}),
            base + "search?query=a+b&k=%C3%A9%26%3D");
  EXPECT_EQ(json_list({"quilt", "fabric"}), R"(["quilt","fabric"])");
  // A path holding a space and a line feed is refused with a Data error instead of being escaped,
  // so callers must encode their segments beforehand.
  auto bad = api_url(f.launcher(), "bad path\n", {});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), ErrorKind::Data);
}

TEST(ModrinthClient, ProjectVersionsAskForTheGameVersionAndLoaders) {
  FixtureServer server;
  ContentFixture f("1.20.1", "fabric", &server);
  server.on("/v2/project/P/version", Answer::json("[]"));
  // The server sees the decoded path: the id stayed one segment, not a query.
  server.on("/v2/project/a/b?c/version", Answer::json("[]"));
  // The replies are empty lists because only the logged requests matter here. The three calls run
  // in this order, and the indexes into the log below depend on it.
  ASSERT_TRUE(get_project_versions(f.launcher(), "P", "1.20.1", {}));
  ASSERT_TRUE(get_project_versions(f.launcher(), "P", "1.20.1", {"quilt", "fabric"}));
  ASSERT_TRUE(get_project_versions(f.launcher(), "a/b?c", "1.20.1", {}));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  // Decoded, the value is the JSON list ["1.20.1"]. With no loaders the parameter is left out
  // altogether rather than sent as an empty list.
  EXPECT_EQ(requests[0].query, "game_versions=%5B%221.20.1%22%5D");
  // The loaders go out in the caller's order, quilt before fabric, without sorting.
  EXPECT_EQ(requests[1].query, "game_versions=%5B%221.20.1%22%5D&loaders=%5B%22quilt%22%2C%22fabric%22%5D");
  EXPECT_EQ(requests[2].path, "/v2/project/a/b?c/version");
  EXPECT_EQ(requests[2].query, "game_versions=%5B%221.20.1%22%5D");
}

TEST(ModrinthClient, ProjectsNeedNoRequestForNoIdsAndKeepTheLaterDuplicate) {
  FixtureServer server;
  ContentFixture f("1.20.1", "fabric", &server);
  // An empty id list is answered locally with an empty result; the log checked below proves that
  // nothing was sent.
  auto none = get_projects(f.launcher(), {});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(server.requests().empty());

  // Both objects carry the id A, so the map must choose one. The second differs in title, type and
  // icon, which shows which of them was kept.
  nlohmann::json reply = {project_json("A", "First"), project_json("A", "Second", "resourcepack", "i.png")};
  server.on("/v2/projects", Answer::json(reply.dump()));
  auto map = project_map(f.launcher(), {"A", "A"});
  ASSERT_TRUE(map) << map.error().debug();
  ASSERT_EQ(map->size(), 1u);
  EXPECT_EQ(map->at("A").title, "Second");
  EXPECT_EQ(map->at("A").icon_url, "i.png");
  // The duplicate is resolved only when the map is built: the request still names A twice.
  EXPECT_EQ(server.requests()[0].query, "ids=%5B%22A%22%2C%22A%22%5D");
}

TEST(ModrinthClient, VersionReadingRules) {
  // The fields of the braced file are name, sha1, address, primary flag and size. Each case below
  // edits a copy of this complete document, so only one thing is wrong at a time.
  const auto base = version_json("V", "P", "1.0", "release", {{"a.jar", std::string(40, 'a'), "u", true, 3}});
  auto full = version_from(base);
  ASSERT_TRUE(full) << full.error().debug();
  EXPECT_EQ(full->files[0].hashes.sha1, std::string(40, 'a'));
  EXPECT_EQ(full->changelog, "Changes of 1.0");

  auto without = base;
  // Dependencies and changelog may be absent, giving an empty list and no value. Absence differs
  // from null: the first case in the table below shows that null dependencies are an error.
  without.erase("dependencies");
  without.erase("changelog");
  auto read = version_from(without);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->dependencies.empty());
  EXPECT_EQ(read->changelog, std::nullopt);

  struct Case {
    std::function<void(nlohmann::json&)> edit;
    std::string message;
  };
  const Case cases[] = {
      {[](auto& v) { v["dependencies"] = nullptr; }, "invalid type: null"},
      {[](auto& v) { v.erase("files"); }, "missing field `files`"},
      {[](auto& v) { v["files"][0].erase("primary"); }, "missing field `primary`"},
      {[](auto& v) { v["files"][0].erase("size"); }, "missing field `size`"},
      {[](auto& v) { v["files"][0]["hashes"].erase("sha1"); }, "missing field `sha1`"},
      {[](auto& v) {
         // The innermost braces are a key and value pair, the next make an object of it and the
         // outer ones a list, so this is one dependency that has a project but no type.
         v["dependencies"] = {{{"project_id", "x"}}};
       },
       "missing field `dependency_type`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto doc = base;
    c.edit(doc);
    auto v = version_from(doc);
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error().kind(), ErrorKind::Data);
    // The message is searched for as a part of the text, so the reader may add context around it.
    EXPECT_NE(v.error().text().find(c.message), std::string::npos) << v.error().text();
  }
}

TEST(ModrinthClient, PrimaryFileRule) {
  Version v;
  v.id = "V";
  // A version without files has nothing to fall back on, so the answer is NotFound with the
  // version's id as its payload.
  auto missing = primary_file(v);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), LauncherError(ErrorKind::NotFound, "V"));
  VersionFile a{{"1"}, "ua", "a", false, 1};
  VersionFile b{{"2"}, "ub", "b", true, 1};
  // The marked file stands second, so taking the first one blindly would fail here. Once its mark
  // is removed, no file is primary and the first in the list is chosen.
  v.files = {a, b};
  EXPECT_EQ(primary_file(v)->filename, "b");
  v.files[1].primary = false;
  EXPECT_EQ(primary_file(v)->filename, "a");
}

TEST(ModrinthClient, GetsRetryWhilePostsAreSentOnce) {
  FixtureServer server;
  ContentFixture f("1.20.1", "fabric", &server);
  server.on("/v2/version/V", Answer::status_only(500));
  server.on("/v2/version_files", Answer::status_only(500));
  auto get = get_version(f.launcher(), "V");
  ASSERT_FALSE(get);
  EXPECT_EQ(get.error().kind(), ErrorKind::Network);
  EXPECT_EQ(server.count("/v2/version/V"), 2u);  // the shortened policy's attempts
  // The same status 500 gives the same Network error as for the GET, but the count below stays at
  // one because a POST is not repeated.
  auto post = post_version_files(f.launcher(), "version_files", nlohmann::json::object());
  ASSERT_FALSE(post);
  EXPECT_EQ(post.error().kind(), ErrorKind::Network);
  // The error text of a failed POST must not contain the server's host address.
  EXPECT_EQ(post.error().text().find("127.0.0.1"), std::string::npos);
  EXPECT_EQ(server.count("/v2/version_files"), 1u);

  // No route is registered for this id. The resulting error carries the full request address as
  // its text, so the caller can see what was asked for.
  auto missing = get_version(f.launcher(), "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(missing.error().text(), f.launcher().endpoints().modrinth + "/v2/version/nope");
}

TEST(ModrinthClient, PostSendsSortedCompactJsonAndReadsAMap) {
  FixtureServer server;
  ContentFixture f("1.20.1", "fabric", &server);
  const auto v = version_json("V", "P", "1.0", "release", {{"a.jar", "h", "u", true, 3}});
  // The scripted answers are used up one per request, in order: a map with one version, an empty
  // object, then an array. The three posts below must keep that order.
  server.script("/v2/version_files", {Answer::json(nlohmann::json{{"h", v}, {"h", v}}.dump()),
                                      Answer::json("{}"), Answer::json("[]")});
  // The hashes are set before the algorithm, yet the expected body has the algorithm first:
  // nlohmann's default object sorts its keys, so the order of assignment does not matter.
  nlohmann::json body;
  body["hashes"] = {"h"};
  body["algorithm"] = "sha1";
  auto map = post_version_files(f.launcher(), "version_files", body);
  ASSERT_TRUE(map) << map.error().debug();
  EXPECT_EQ(map->at("h").id, "V");
  const auto request = server.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, R"({"algorithm":"sha1","hashes":["h"]})");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  // An empty object is a valid answer meaning no matches, whereas the array that follows has the
  // wrong shape and gives a Data error.
  EXPECT_TRUE(post_version_files(f.launcher(), "version_files", body)->empty());
  auto array = post_version_files(f.launcher(), "version_files", body);
  ASSERT_FALSE(array);
  EXPECT_EQ(array.error().kind(), ErrorKind::Data);
}
