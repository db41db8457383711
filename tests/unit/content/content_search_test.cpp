/*
 * Checks the content search from the request it sends to the hits it answers. search_facets is
 * compared as plain text, while search_content runs against a local FixtureServer that answers
 * /v2/search with a fixed body. The fixture's files and store decide which hits count as
 * installed, and query_value reads the sent parameters back out of the server's request log.
 */
#include "core/content/content_search.h"

#include <gtest/gtest.h>

#include "core/net/form_encoding.h"
#include "tests/support/fixture_server.h"
#include "tests/unit/content/content_fixture.h"

namespace launcher_core {
namespace {

using vantorel_test::Answer;
using vantorel_test::ContentFixture;
using vantorel_test::FixtureServer;

// The three hits cover an icon given as a URL, as null and not at all; the last two must both come
// out as null.
constexpr const char* kHits = R"({"hits":[
  {"project_id":"AAA","title":"Sodium","description":"d","author":"me","downloads":5,"icon_url":"https://i/a.png"},
  {"project_id":"BBB","title":"Other","description":"d2","author":"you","downloads":7,"icon_url":null},
  {"project_id":"CCC","title":"Third","description":"d3","author":"x","downloads":0}],"total_hits":1234})";

// Returns the decoded value of the first pair with this key. The "(absent)" marker keeps a missing
// key apart from an empty value, which the blank query below depends on.
std::string query_value(const std::string& query, const std::string& key) {
  for (std::size_t at = 0; at <= query.size();) {
    // For the last pair find answers npos, which min turns into the query's length. In "a=1&b=2"
    // the pairs span 0 to 3 and 4 to 7, then `at` becomes 8 and the loop ends.
    const std::size_t end = std::min(query.find('&', at), query.size());
    const std::string pair = query.substr(at, end - at);
    const std::size_t eq = pair.find('=');
    if (pair.substr(0, eq) == key) return form_decode(pair.substr(eq + 1));
    at = end + 1;
  }
  return "(absent)";
}

TEST(ContentSearch, FacetsByKindAndLoader) {
  // In Modrinth facets the outer list means "and" and each inner list "or", so a Quilt instance is
  // offered both Quilt and Fabric mods.
  EXPECT_EQ(search_facets("1.20.1", LoaderKind::Quilt, ContentKind::Mod),
            R"([["project_type:mod"],["versions:1.20.1"],["categories:quilt","categories:fabric"]])");
  // Vanilla has no loader category to filter by, so that group is left out.
  EXPECT_EQ(search_facets("1.20.1", LoaderKind::Vanilla, ContentKind::Mod),
            R"([["project_type:mod"],["versions:1.20.1"]])");
  // Resource packs and shaders do not depend on the loader, so only mods get a categories group.
  EXPECT_EQ(search_facets("1.20.1", LoaderKind::Forge, ContentKind::Resourcepack),
            R"([["project_type:resourcepack"],["versions:1.20.1"]])");
  EXPECT_EQ(search_facets("1.21", LoaderKind::Neoforge, ContentKind::Shader),
            R"([["project_type:shader"],["versions:1.21"]])");
  EXPECT_EQ(search_facets("1.21", LoaderKind::Neoforge, ContentKind::Mod),
            R"([["project_type:mod"],["versions:1.21"],["categories:neoforge"]])");
}

TEST(ContentSearch, AnswersHitsMarkedInstalled) {
  FixtureServer server;
  server.on("/v2/search", Answer::json(kHits));
  ContentFixture fixture("1.20.1", "fabric", &server);
  // The file is disabled on disk while the store key below uses the plain name; the project must
  // still count as installed.
  fixture.put("mods/sodium.jar.disabled", "x");
  ContentStore store;
  Known known;
  known.sha1 = "00";
  // Equals the one byte written above. An entry whose size differs from the file's is ignored by
  // the listing, and the hit would then not be marked.
  known.size = 1;
  known.source = Source{};
  known.source->project = "AAA";
  known.source->title = "Sodium";
  known.source->url = "https://cdn/a";
  store["mods/sodium.jar"] = known;
  fixture.write_store(store);

  // The spaces around the text must be trimmed before sending, and pages count from zero: page 2
  // with 20 hits each starts at offset 40.
  const auto answer = search_content(fixture.launcher(), "inst", ContentKind::Mod, "  sodium ", 2);
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ((*answer)["total"], 1234);
  EXPECT_EQ((*answer)["page"], 2);
  ASSERT_EQ((*answer)["hits"].size(), 3u);
  EXPECT_EQ(
      (*answer)["hits"][0].dump(),
      R"({"project":"AAA","title":"Sodium","description":"d","author":"me","icon":"https://i/a.png","downloads":5,"installed":true})");
  EXPECT_TRUE((*answer)["hits"][1]["icon"].is_null());
  EXPECT_TRUE((*answer)["hits"][2]["icon"].is_null());
  EXPECT_FALSE((*answer)["hits"][1]["installed"]);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(query_value(requests[0].query, "query"), "sodium");
  EXPECT_EQ(query_value(requests[0].query, "index"), "relevance");
  EXPECT_EQ(query_value(requests[0].query, "offset"), "40");
  EXPECT_EQ(query_value(requests[0].query, "limit"), "20");
  EXPECT_EQ(query_value(requests[0].query, "facets"),
            R"([["project_type:mod"],["versions:1.20.1"],["categories:fabric"]])");

  // Clears the log so the single request expected next is the one from the blank search.
  server.reset_log();
  ASSERT_TRUE(search_content(fixture.launcher(), "inst", ContentKind::Mod, "   ", 0));
  const auto empty = server.requests();
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(query_value(empty[0].query, "query"), "");
  // With nothing left after trimming there is no relevance to rank by, so the order switches to
  // downloads.
  EXPECT_EQ(query_value(empty[0].query, "index"), "downloads");
  EXPECT_EQ(query_value(empty[0].query, "offset"), "0");
}

TEST(ContentSearch, FailuresEndTheSearch) {
  FixtureServer server;
  // The hit has no title. One malformed hit fails the whole search instead of being skipped.
  server.on(
      "/v2/search",
      Answer::json(
          R"({"hits":[{"project_id":"A","description":"d","author":"a","downloads":1}],"total_hits":1})"));
  ContentFixture fixture("1.20.1", "fabric", &server);
  const auto missing_title = search_content(fixture.launcher(), "inst", ContentKind::Mod, "", 0);
  ASSERT_FALSE(missing_title);
  EXPECT_EQ(missing_title.error().kind(), ErrorKind::Data);
  EXPECT_TRUE(missing_title.error().message().starts_with("missing field `title`"));

  server.reset_log();
  const auto unknown = search_content(fixture.launcher(), "nobody", ContentKind::Mod, "", 0);
  ASSERT_FALSE(unknown);
  // An instance that does not exist ends the search before anything is sent.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace launcher_core
