// The loader version lists over the services' real answers, served locally.

#include "core/loaders/loader_versions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/commands/loader_commands.h"
#include "core/loaders/neoforge_version.h"
#include "core/text/version_compare.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/minecraft/test_launcher.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using vantorel_test::Answer;
using vantorel_test::FixtureServer;
using vantorel_test::on_own_thread;
using vantorel_test::real_fixture;
using vantorel_test::read_text;
using vantorel_test::TempDir;

namespace {

using Json = nlohmann::json;

// These paths are both answered and counted on the test server, so they must match what the
// launcher asks for to the letter.
constexpr const char* kForgeMetadata = "/net/minecraftforge/forge/maven-metadata.xml";
constexpr const char* kPromotions = "/net/minecraftforge/forge/promotions_slim.json";
// The game version picks between these two: 1.20.1 is read from the old path, 1.21 and 26.2 from
// this one. The tests check that the path not picked gets no request.
constexpr const char* kNeoforge = "/api/maven/versions/releases/net/neoforged/neoforge";
constexpr const char* kNeoforgeOld = "/api/maven/versions/releases/net/neoforged/forge";

Json real_json(const char* file) { return Json::parse(read_text(real_fixture(file))); }

// The metadata service answers a loader list as [{"loader": {...}, "intermediary": {...}}].
std::string loader_list_answer(const Json& loaders) {
  // Starting from an array keeps an empty input as [], where a default Json would dump as null.
  Json out = Json::array();
  for (const auto& loader : loaders) {
    // The intermediary part is the same whatever game version the request path names, so the lists
    // under test cannot depend on it.
    out.push_back({{"loader", loader}, {"intermediary", {{"version", "1.20.1"}, {"stable", true}}}});
  }
  return out.dump();
}

std::string loader_list_of(const std::vector<std::string>& versions) {
  Json loaders = Json::array();
  // Betas are marked stable as well. A test that expects them last therefore passes only if the
  // version text decides, not this flag.
  for (const auto& v : versions) loaders.push_back({{"version", v}, {"stable", true}});
  return loader_list_answer(loaders);
}

// The repository's maven-metadata.xml with every version of the real list.
std::string forge_metadata_xml(const std::vector<std::string>& extra = {}) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<metadata>\n  <groupId>net.minecraftforge</groupId>\n"
      "  <artifactId>forge</artifactId>\n  <versioning>\n    <release>1.21.5-55.0.0</release>\n"
      "    <versions>\n";
  const Json metadata = real_json("forge/maven-metadata.json");
  // The key is not used, as the values are written out just as they stand. Keys come in text
  // order, which puts "1.10" before "1.9", so the document is not in order of game version.
  for (const auto& [minecraft, versions] : metadata.items()) {
    for (const auto& v : versions) xml += "      <version>" + v.get<std::string>() + "</version>\n";
  }
  // Extra versions need their game version in front, as in "1.20-99.0.0", and they come after all
  // the real ones.
  for (const auto& v : extra) xml += "      <version>" + v + "</version>\n";
  return xml + "    </versions>\n  </versioning>\n</metadata>\n";
}

std::string neoforge_answer(const std::vector<std::string>& versions) {
  // Each inner pair starts with a string, so nlohmann makes an object of the outer list and not an
  // array of arrays.
  return Json{{"isSnapshot", false}, {"versions", versions}}.dump();
}

std::vector<std::string> real_neoforge_versions() {
  return real_json("neoforge/meta-upstream-neoforge-versions.json").get<std::vector<std::string>>();
}

// Releases before pre-releases, each part greatest first.
void expect_loader_order(const std::vector<std::string>& versions) {
  // The first version with a dash splits the list in two. Without one this is end(), the second
  // part is empty and its checks hold. "0.10.6+build.214" has no dash and so counts as a release.
  const auto first_pre = std::find_if(versions.begin(), versions.end(),
                                      [](const std::string& v) { return v.find('-') != std::string::npos; });
  // A release anywhere behind the first pre-release fails here.
  EXPECT_TRUE(std::all_of(first_pre, versions.end(),
                          [](const std::string& v) { return v.find('-') != std::string::npos; }));
  const auto descending = [](auto begin, auto end) {
    // Using "greater" as the order makes is_sorted check for greatest first. Equal neighbours
    // pass, so a version listed twice is no failure.
    return std::is_sorted(begin, end, [](const std::string& a, const std::string& b) {
      return compare_versions(a, b) > 0;
    });
  };
  EXPECT_TRUE(descending(versions.begin(), first_pre));
  EXPECT_TRUE(descending(first_pre, versions.end()));
}

// Each test gets its own data folder, server and launcher. A test first sets the answers on
// server_, then calls list or resolve, which hand back the finished result. A path without an
// answer ends as NotFound, so a request to the wrong path shows up as a failure.
class LoaderVersions : public testing::Test {
 protected:
  Result<std::vector<std::string>> list(LoaderKind kind, const std::string& minecraft) {
    return on_own_thread([&] { return list_loader_versions(launcher_, kind, minecraft); });
  }
  Result<Loader> resolve(LoaderKind kind, const std::string& minecraft, std::optional<std::string> requested) {
    return on_own_thread([&] { return resolve_loader_version(launcher_, kind, minecraft, requested); });
  }

  TempDir dir_;
  FixtureServer server_;
  // Declared last because it is built from dir_ and server_. Members are made in this order and
  // destroyed in reverse, so both outlive the launcher.
  Launcher launcher_ = vantorel_test::launcher_at(dir_.path() / "data", server_);
};

}  // namespace

TEST_F(LoaderVersions, VanillaListsNothingAndAsksNoService) {
  const auto versions = list(LoaderKind::Vanilla, "1.20.1");
  ASSERT_TRUE(versions);
  EXPECT_TRUE(versions->empty());
  const auto loader = resolve(LoaderKind::Vanilla, "1.20.1", "0.16.10");
  ASSERT_TRUE(loader);
  // The requested "0.16.10" is dropped, as Vanilla has no loader version.
  EXPECT_EQ(*loader, (Loader{LoaderKind::Vanilla, std::nullopt}));
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(LoaderVersions, FabricRealListIsSortedReleasesFirst) {
  const Json loaders = real_json("fabric/meta-v2-versions-loader.json");
  server_.on("/v2/versions/loader/1.20.1", Answer::json(loader_list_answer(loaders)));
  const auto versions = list(LoaderKind::Fabric, "1.20.1");
  ASSERT_TRUE(versions) << versions.error().message();
  ASSERT_EQ(versions->size(), loaders.size());
  // Compares the contents without regard to order but with repeats counted, so a lost or doubled
  // version is noticed. The order is checked separately below.
  std::multiset<std::string> expected;
  for (const auto& l : loaders) expected.insert(l["version"].get<std::string>());
  EXPECT_EQ(std::multiset<std::string>(versions->begin(), versions->end()), expected);
  EXPECT_EQ(versions->front(), "0.19.3");
  expect_loader_order(*versions);
  // "+build" suffixes do not count as numbers.
  const auto at = [&](const char* v) { return std::find(versions->begin(), versions->end(), v); };
  // Iterators into one vector compare by position, so "less" means listed earlier. If the first
  // version were missing, its iterator would be end() and the check would fail.
  EXPECT_LT(at("0.10.6+build.214"), at("0.10.5+build.213"));
}

TEST_F(LoaderVersions, PreReleasesGoLastThoughTheirNumbersAreGreatest) {
  // As text "0.16.9" is greater than "0.16.10", but as numbers 10 beats 9. The beta goes behind
  // both although 0.17.0 is greater than either.
  server_.on("/v2/versions/loader/1.21.1", Answer::json(loader_list_of({"0.16.9", "0.17.0-beta.1", "0.16.10"})));
  const auto versions = list(LoaderKind::Fabric, "1.21.1");
  ASSERT_TRUE(versions);
  EXPECT_EQ(*versions, (std::vector<std::string>{"0.16.10", "0.16.9", "0.17.0-beta.1"}));
}

TEST_F(LoaderVersions, QuiltUsesItsOwnServiceAndOrder) {
  const Json loaders = real_json("quilt/meta-v3-versions-loader.json");
  // Only the v3 path is answered, so asking Fabric's v2 path for a Quilt list would fail.
  server_.on("/v3/versions/loader/1.20.1", Answer::json(loader_list_answer(loaders)));
  const auto versions = list(LoaderKind::Quilt, "1.20.1");
  ASSERT_TRUE(versions) << versions.error().message();
  EXPECT_EQ(versions->size(), loaders.size());
  EXPECT_EQ(versions->front(), "0.30.0");
  expect_loader_order(*versions);
  EXPECT_EQ(server_.count("/v3/versions/loader/1.20.1"), 1u);
}

TEST_F(LoaderVersions, FabricAnswersThatAreNotLoaderListsAreData) {
  struct Case {
    const char* body;
    const char* message;
  };
  // In turn: an entry without a loader, a loader without a version, a version given twice, an
  // object in place of the list, and a body that is not JSON. A plain nlohmann parse accepts a
  // repeated key without complaint, so the third case needs a check of its own in the reader.
  const Case cases[] = {
      {R"([{"intermediary": {"version": "1.20.1"}}])", "missing field `loader`"},
      {R"([{"loader": {"build": 3}}])", "missing field `version`"},
      {R"([{"loader": {"version": "1", "version": "2"}}])", "duplicate field `version`"},
      {R"({"loader": []})", "invalid type"},
      {"<html>", ""},
  };
  for (const auto& c : cases) {
    // Setting the same path again replaces the answer of the round before.
    server_.on("/v2/versions/loader/1.0", Answer::json(c.body));
    const auto versions = list(LoaderKind::Fabric, "1.0");
    ASSERT_FALSE(versions) << c.body;
    EXPECT_EQ(versions.error().kind(), ErrorKind::Data) << c.body;
    EXPECT_NE(versions.error().text().find(c.message), std::string::npos) << versions.error().text();
  }
}

TEST_F(LoaderVersions, FabricServiceFailuresPassThrough) {
  // Nothing is set for this path yet, which stands for a game version the service does not know.
  auto versions = list(LoaderKind::Fabric, "9.9");
  ASSERT_FALSE(versions);
  EXPECT_EQ(versions.error().kind(), ErrorKind::NotFound);
  // The same request now meets a service in trouble. The kinds differ so that a caller can tell
  // this from an unknown game version.
  server_.on("/v2/versions/loader/9.9", Answer::status_only(503));
  versions = list(LoaderKind::Fabric, "9.9");
  ASSERT_FALSE(versions);
  EXPECT_EQ(versions.error().kind(), ErrorKind::Network);
}

TEST_F(LoaderVersions, GameVersionsKeepTheServiceOrder) {
  const Json games = real_json("fabric/meta-v2-versions-intermediary.json");
  server_.on("/v2/versions/game", Answer::json(games.dump()));
  // The caller passes the address up to "/versions" and the function adds "/game", so one function
  // serves both Fabric and Quilt.
  const auto versions =
      on_own_thread([&] { return fabric_game_versions(launcher_, launcher_.endpoints().fabric_meta + "/v2/versions"); });
  ASSERT_TRUE(versions) << versions.error().message();
  // Must stop the test on a mismatch, because the loop below indexes both lists by the same
  // number.
  ASSERT_EQ(versions->size(), games.size());
  for (std::size_t i = 0; i < games.size(); ++i) EXPECT_EQ((*versions)[i], games[i]["version"]);

  // An entry without a version fails the whole list; it is not skipped.
  server_.on("/v3/versions/game", Answer::json(R"([{"stable": true}])"));
  const auto broken =
      on_own_thread([&] { return fabric_game_versions(launcher_, launcher_.endpoints().quilt_meta + "/v3/versions"); });
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), ErrorKind::Data);
}

TEST(ForgeMavenMetadata, VersionsSplitAtTheirFirstDashInDocumentOrder) {
  const std::string text =
      "<versions><version>1.20.1-47.2.0</version>\n<version>1.7.10-10.13.4.1614-1.7.10</version>"
      "<version>nodash</version><version>1.20-46.0.1</version><version>1.20.1-47.2.0</version>"
      "<version>1.12.2-14.23.5.2859";
  // "nodash" is left out and the repeated 1.20.1 entry is kept. Only the first dash splits, so
  // "10.13.4.1614-1.7.10" stays whole. The last entry is read to the end of the text although its
  // closing tag is missing.
  const std::vector<ForgeMavenVersion> expected = {{"1.20.1", "47.2.0"},
                                                   {"1.7.10", "10.13.4.1614-1.7.10"},
                                                   {"1.20", "46.0.1"},
                                                   {"1.20.1", "47.2.0"},
                                                   {"1.12.2", "14.23.5.2859"}};
  EXPECT_EQ(parse_forge_maven_metadata(text), expected);
  EXPECT_TRUE(parse_forge_maven_metadata("no versions here").empty());
  // The text ends at the "<", and the spaces on both sides are kept.
  EXPECT_EQ(split_maven_version(" 1.20.1-47 </version>"), (ForgeMavenVersion{" 1.20.1", "47 "}));
}

TEST_F(LoaderVersions, ForgeListsOneGameVersionWithTheRecommendedFirst) {
  server_.on(kForgeMetadata, Answer::ok(forge_metadata_xml({"1.20-99.0.0"}), "text/xml"));
  server_.on(kPromotions, Answer::json(read_text(real_fixture("forge/promotions_slim.json"))));
  const auto versions = list(LoaderKind::Forge, "1.20.1");
  ASSERT_TRUE(versions) << versions.error().message();
  // Has to be a copy: the parsed document is a temporary that is gone after this statement, and a
  // reference into it would dangle.
  const auto real = real_json("forge/maven-metadata.json")["1.20.1"];
  EXPECT_EQ(versions->size(), real.size());  // 1.20-99.0.0 belongs to 1.20 only
  EXPECT_EQ((*versions)[0], "47.4.10");        // 1.20.1-recommended
  EXPECT_EQ((*versions)[1], "47.4.23");        // then greatest first
  // The first entry is left out because it breaks the order on purpose: 47.4.10 stands before the
  // greater 47.4.23.
  std::vector<std::string> rest(versions->begin() + 1, versions->end());
  EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end(),
                             [](const std::string& a, const std::string& b) { return compare_versions(a, b) > 0; }));
  // The recommended version is moved to the front, not repeated there.
  EXPECT_EQ(std::count(versions->begin(), versions->end(), "47.4.10"), 1);
}

TEST_F(LoaderVersions, ForgePromotionMatchesTheTextBeforeADash) {
  server_.on(kForgeMetadata, Answer::ok(forge_metadata_xml(), "text/xml"));
  server_.on(kPromotions, Answer::json(read_text(real_fixture("forge/promotions_slim.json"))));
  const auto versions = list(LoaderKind::Forge, "1.7.10");
  ASSERT_TRUE(versions) << versions.error().message();
  EXPECT_EQ(versions->front(), "10.13.4.1614-1.7.10");
  EXPECT_EQ(versions->size(), real_json("forge/maven-metadata.json")["1.7.10"].size());

  // The part before the dash is enough to find a listed version, and the loader then carries the
  // full listed text.
  const auto loader = resolve(LoaderKind::Forge, "1.7.10", "10.13.4.1614");
  ASSERT_TRUE(loader);
  EXPECT_EQ(loader->version, "10.13.4.1614-1.7.10");
}

TEST_F(LoaderVersions, ForgeWithoutPromotionsStillAnswersNewestFirst) {
  server_.on(kForgeMetadata, Answer::ok(forge_metadata_xml(), "text/xml"));
  // The promotions only decide which version goes first. Without them 47.4.10 loses its place and
  // the greatest, 47.4.23, leads.
  server_.on(kPromotions, Answer::status_only(500));
  auto versions = list(LoaderKind::Forge, "1.20.1");
  ASSERT_TRUE(versions) << versions.error().message();
  EXPECT_EQ(versions->front(), "47.4.23");
  // A promotions document that does not read is no failure either.
  server_.on(kPromotions, Answer::json(R"({"homepage": "x"})"));
  versions = list(LoaderKind::Forge, "1.20.1");
  ASSERT_TRUE(versions);
  EXPECT_EQ(versions->front(), "47.4.23");
  // An unknown game version lists nothing; resolving it fails.
  versions = list(LoaderKind::Forge, "9.99");
  ASSERT_TRUE(versions);
  EXPECT_TRUE(versions->empty());
  // The empty list is a good answer in itself, but it leaves no version to take. The error names
  // the loader kind and the game version.
  const auto loader = resolve(LoaderKind::Forge, "9.99", std::nullopt);
  ASSERT_FALSE(loader);
  EXPECT_EQ(loader.error(), LauncherError(ErrorKind::UnsupportedVersion, "forge 9.99"));
}

TEST_F(LoaderVersions, ForgeMetadataFailureFailsTheList) {
  server_.on(kForgeMetadata, Answer::status_only(502));
  const auto versions = list(LoaderKind::Forge, "1.20.1");
  ASSERT_FALSE(versions);
  EXPECT_EQ(versions.error().kind(), ErrorKind::Network);
  // The metadata is asked for first, and its failure ends the work before the promotions are
  // requested.
  EXPECT_EQ(server_.count(kPromotions), 0u);
}

TEST_F(LoaderVersions, NeoforgeListsByTheGameVersionOfEachVersion) {
  server_.on(kNeoforge, Answer::json(neoforge_answer(real_neoforge_versions())));
  const auto versions = list(LoaderKind::Neoforge, "1.21");
  ASSERT_TRUE(versions) << versions.error().message();
  ASSERT_FALSE(versions->empty());
  // The service answers with the versions for all game versions at once, so the list has to be
  // filtered by the game version worked out from each one; 21.0.x belongs to 1.21.
  for (const auto& v : *versions) EXPECT_EQ(neoforge_minecraft_version(v), "1.21") << v;
  expect_loader_order(*versions);
  // The betas of 21.0 come after every 21.0.x release.
  const auto beta = std::find(versions->begin(), versions->end(), "21.0.0-beta");
  // Without this stop a missing beta would leave an empty range below, and none_of is true for an
  // empty range.
  ASSERT_NE(beta, versions->end());
  EXPECT_TRUE(std::none_of(beta, versions->end(), [](const std::string& v) { return v.find('-') == std::string::npos; }));

  // The answer set above serves this call too, now filtered for another game version. Here the
  // number has four parts and its first two are the game version itself.
  const auto newest = list(LoaderKind::Neoforge, "26.2");
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->front(), "26.2.0.66");
  EXPECT_EQ(server_.count(kNeoforgeOld), 0u);
}

TEST_F(LoaderVersions, NeoforgeForGameVersion1201ComesFromTheOldArtifact) {
  // Only texts that start with "1.20.1-" count, and that prefix is cut off. "1.20-47.0.1" and the
  // bare "47.1.200" are dropped, while "1.20.1-" stays with nothing behind its dash. 47.1.106
  // comes before 47.1.5 because 106 is the greater number.
  server_.on(kNeoforgeOld, Answer::json(neoforge_answer({"1.20.1-47.1.106", "1.20.1-47.1.5", "1.20.1-", "1.20-47.0.1",
                                                         "47.1.200"})));
  const auto versions = list(LoaderKind::Neoforge, "1.20.1");
  ASSERT_TRUE(versions) << versions.error().message();
  EXPECT_EQ(*versions, (std::vector<std::string>{"47.1.106", "47.1.5", ""}));
  EXPECT_EQ(server_.count(kNeoforge), 0u);

  // An answer without its versions field is an error, not an empty list.
  server_.on(kNeoforgeOld, Answer::json(R"({"isSnapshot": false})"));
  const auto broken = list(LoaderKind::Neoforge, "1.20.1");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), ErrorKind::Data);
}

TEST_F(LoaderVersions, RequestedVersionsAreTakenUncheckedExceptForge) {
  // No answers are set, so these calls can succeed only by taking the requested version without
  // asking a service.
  for (const LoaderKind kind : {LoaderKind::Fabric, LoaderKind::Quilt, LoaderKind::Neoforge}) {
    const auto loader = resolve(kind, "1.21.1", "0.0.0-unknown");
    ASSERT_TRUE(loader);
    EXPECT_EQ(*loader, (Loader{kind, "0.0.0-unknown"}));
  }
  EXPECT_TRUE(server_.requests().empty());

  // Forge keeps a requested version that is not listed as it is.
  server_.on(kForgeMetadata, Answer::ok(forge_metadata_xml(), "text/xml"));
  // Forge does read its list, since a listed version may be longer than the requested one, as with
  // 1.7.10. The promotions path has no answer here and resolving does not need it.
  const auto forge = resolve(LoaderKind::Forge, "1.20.1", "47.9.9");
  ASSERT_TRUE(forge);
  EXPECT_EQ(forge->version, "47.9.9");
}

TEST_F(LoaderVersions, WithoutARequestTheFirstListedVersionIsTaken) {
  // The first version is taken from the sorted list, not from the answer: the beta is served first
  // and 0.26.0 last, yet 0.26.0 is chosen.
  server_.on("/v3/versions/loader/1.20.1", Answer::json(loader_list_of({"0.26.0-beta.1", "0.25.0", "0.26.0"})));
  auto loader = resolve(LoaderKind::Quilt, "1.20.1", std::nullopt);
  ASSERT_TRUE(loader);
  EXPECT_EQ(*loader, (Loader{LoaderKind::Quilt, "0.26.0"}));

  // An empty array reads as a valid list, so the failure comes from having no version to take and
  // not from the data.
  server_.on("/v3/versions/loader/1.2.5", Answer::json("[]"));
  loader = resolve(LoaderKind::Quilt, "1.2.5", std::nullopt);
  ASSERT_FALSE(loader);
  EXPECT_EQ(loader.error(), LauncherError(ErrorKind::UnsupportedVersion, "quilt 1.2.5"));
}

TEST_F(LoaderVersions, CommandAnswersTheListAsAJsonArray) {
  server_.on("/v2/versions/loader/1.21.1", Answer::json(loader_list_of({"0.16.9", "0.16.10"})));
  // The command hands on the sorted list as plain strings, so 0.16.10 leads although it was served
  // second.
  const auto answer = on_own_thread([&] { return vantorel::commands::loader_versions(launcher_, LoaderKind::Fabric, "1.21.1"); });
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->dump(), R"(["0.16.10","0.16.9"])");
  // No answer is set for game version "0", and the service's error passes through the command with
  // its kind unchanged.
  const auto failure = on_own_thread([&] { return vantorel::commands::loader_versions(launcher_, LoaderKind::Fabric, "0"); });
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error().kind(), ErrorKind::NotFound);
}
