// Replies the real Modrinth API gave, served from the Modrinth host's own
// prefix and read through the client: every field the program keeps must
// come out as the reply has it, whatever else the reply carries.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/modrinth/client.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/minecraft/test_launcher.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace launcher_core::modrinth;
using vantorel_test::Answer;
using vantorel_test::FixtureServer;
using vantorel_test::on_own_thread;
using vantorel_test::read_text;
using vantorel_test::real_fixture;
using vantorel_test::TempDir;
using Json = nlohmann::json;

namespace {

// The fixture server keeps each host under a path prefix of its own, so routes for the API start
// with the host's name.
constexpr const char* kApi = "/api.modrinth.com/v2";

std::string fixture_text(const std::string& name) {
  return read_text(real_fixture("modrinth-api/" + name));
}

// Treats a missing key and a null alike as no value, which is how the client's optional fields are
// expected to read them.
std::optional<std::string> optional_text(const Json& object, const char* key) {
  if (!object.contains(key) || object[key].is_null()) return std::nullopt;
  return object[key].get<std::string>();
}

// The members are built in the order of declaration: the launcher's initializer uses both the
// directory and the server, so it must stay last. Being last, it is also destroyed first.
class ModrinthRealReplies : public testing::Test {
 protected:
  TempDir dir_;
  FixtureServer server_;
  Launcher launcher_ = vantorel_test::launcher_per_host(dir_ / "data", server_);
};

// Compares one record with the JSON it was read from, field by field. The trace names the
// version's id, so a failure inside a long list can be located.
void expect_version_as_sent(const Version& version, const Json& sent) {
  SCOPED_TRACE(sent["id"].get<std::string>());
  EXPECT_EQ(version.id, sent["id"]);
  EXPECT_EQ(version.project_id, sent["project_id"]);
  EXPECT_EQ(version.version_number, sent["version_number"]);
  EXPECT_EQ(version.version_type, sent["version_type"]);
  EXPECT_EQ(version.date_published, sent["date_published"]);
  EXPECT_EQ(version.changelog, optional_text(sent, "changelog"));
  // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves only this
  // helper, so the calling test goes on with its next version.
  ASSERT_EQ(version.files.size(), sent["files"].size());
  for (std::size_t i = 0; i < version.files.size(); ++i) {
    const Json& file = sent["files"][i];
    EXPECT_EQ(version.files[i].hashes.sha1, file["hashes"]["sha1"]);
    EXPECT_EQ(version.files[i].url, file["url"]);
    EXPECT_EQ(version.files[i].filename, file["filename"]);
    EXPECT_EQ(version.files[i].primary, file["primary"]);
    EXPECT_EQ(version.files[i].size, file["size"]);
  }
  // The dependencies are matched by position, so their order in the reply has to be kept as well
  // as their number.
  ASSERT_EQ(version.dependencies.size(), sent["dependencies"].size());
  for (std::size_t i = 0; i < version.dependencies.size(); ++i) {
    const Json& dependency = sent["dependencies"][i];
    // Either id of a dependency may be missing or null, while its type is read as a plain text
    // that must be there.
    EXPECT_EQ(version.dependencies[i].version_id, optional_text(dependency, "version_id"));
    EXPECT_EQ(version.dependencies[i].project_id, optional_text(dependency, "project_id"));
    EXPECT_EQ(version.dependencies[i].dependency_type, dependency["dependency_type"]);
  }
}

}  // namespace

TEST_F(ModrinthRealReplies, BulkProjectsReadEveryProjectInTheRepositorysOrder) {
  // The single-project replies wrapped as a bulk answer: the same objects.
  const Json wrapped = Json::array({Json::parse(fixture_text("project-fabric-api.json")),
                                    Json::parse(fixture_text("project-nucledoom.json"))});
  const std::string replies[] = {fixture_text("projects-bulk-lithium.json"),
                                 fixture_text("projects-bulk-dynmap-unknown-sides.json"), wrapped.dump()};
  for (const std::string& reply : replies) {
    const Json sent = Json::parse(reply);
    std::vector<std::string> ids;
    // The ids are taken from the reply itself, so request and answer fit together for whichever
    // fixture is in use.
    for (const Json& project : sent) ids.push_back(project["id"].get<std::string>());
    server_.on(std::string(kApi) + "/projects", Answer::json(reply));
    // The same path is registered anew for each reply. Clearing the log lets the check below
    // demand exactly one request per round instead of a growing total.
    server_.reset_log();

    const auto projects = on_own_thread([&] { return get_projects(launcher_, ids); });
    ASSERT_TRUE(projects) << projects.error().debug();
    ASSERT_EQ(projects->size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      SCOPED_TRACE(sent[i]["id"].get<std::string>());
      // Each position is compared with the same position in the reply, so a client that sorted or
      // regrouped the projects would fail.
      EXPECT_EQ((*projects)[i].id, sent[i]["id"]);
      EXPECT_EQ((*projects)[i].title, sent[i]["title"]);
      EXPECT_EQ((*projects)[i].project_type, sent[i]["project_type"]);
      EXPECT_EQ((*projects)[i].icon_url, optional_text(sent[i], "icon_url"));
    }
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].query.starts_with("ids=")) << requests[0].query;
    // The query is still encoded, with its brackets and quotes escaped. Searching it for the bare
    // id works because these ids hold only characters that encoding leaves alone.
    for (const std::string& id : ids) EXPECT_NE(requests[0].query.find(id), std::string::npos) << id;
  }
}

TEST_F(ModrinthRealReplies, VersionListsReadEveryVersionAsSent) {
  // Ties a stored reply to the project, game version and loaders handed to the client. An empty
  // loader list stands for a request without a loader filter.
  struct Case {
    const char* file;
    const char* project;
    const char* game_version;
    std::vector<std::string> loaders;
  };
  const Case cases[] = {
      {"project-chunky-versions-fabric-1.21.1.json", "chunky", "1.21.1", {"fabric"}},
      {"project-entityculling-versions-forge-1.12.2.json", "entityculling", "1.12.2", {"forge"}},
      {"project-entityculling-versions-neoforge-1.12.2-empty.json", "entityculling", "1.12.2", {"neoforge"}},
      {"project-geyser-versions-fabric-1.20.4-only-betas.json", "geyser", "1.20.4", {"fabric"}},
      {"project-griefprevention-versions.json", "griefprevention", "1.21.1", {}},
      {"project-multiverse-core-versions-only-beta.json", "multiverse-core", "1.20.1", {}},
      {"project-nucledoom-versions.json", "nucledoom", "1.21.4", {"fabric"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string reply = fixture_text(c.file);
    const Json sent = Json::parse(reply);
    // The route is chosen by path alone, so the game version and loaders do not select the reply.
    // The two entityculling cases share one path, and the later registration has to replace the
    // earlier one.
    server_.on(std::string(kApi) + "/project/" + c.project + "/version", Answer::json(reply));

    const auto versions =
        on_own_thread([&] { return get_project_versions(launcher_, c.project, c.game_version, c.loaders); });
    ASSERT_TRUE(versions) << versions.error().debug();
    // Also covers a reply without versions: both sizes are then zero, the loop does not run, and
    // the empty list counts as success.
    ASSERT_EQ(versions->size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
      expect_version_as_sent((*versions)[i], sent[i]);
      // Every real version names its primary file itself.
      const auto primary = primary_file((*versions)[i]);
      ASSERT_TRUE(primary);
      // The flag is checked because primary_file falls back to the first file when none is marked.
      // Without this line such a fallback would pass unnoticed.
      EXPECT_TRUE(primary->primary);
    }
  }
}

TEST_F(ModrinthRealReplies, TwoVersionsWithOneNumberStayTwo) {
  // GriefPrevention lists 16.18.2 once as a release and once as a beta.
  server_.on(std::string(kApi) + "/project/griefprevention/version",
             Answer::json(fixture_text("project-griefprevention-versions.json")));
  const auto versions =
      on_own_thread([&] { return get_project_versions(launcher_, "griefprevention", "1.21.1", {}); });
  ASSERT_TRUE(versions) << versions.error().debug();
  std::vector<std::string> channels;
  for (const auto& version : *versions) {
    // Collects the channel of each version with this number. A client that merged versions by
    // number would leave one entry here instead of two.
    if (version.version_number == "16.18.2") channels.push_back(version.version_type);
  }
  // Sorted so that the comparison does not depend on which of the two the reply lists first.
  std::sort(channels.begin(), channels.end());
  EXPECT_EQ(channels, (std::vector<std::string>{"beta", "release"}));
}

TEST_F(ModrinthRealReplies, AReplyOnTheWrongHostIsNotRead) {
  // The metadata is asked of the API host alone: the same reply on the CDN's
  // prefix is not found.
  server_.on("/cdn.modrinth.com/v2/project/nucledoom/version",
             Answer::json(fixture_text("project-nucledoom-versions.json")));
  const auto versions =
      on_own_thread([&] { return get_project_versions(launcher_, "nucledoom", "1.21.4", {}); });
  ASSERT_FALSE(versions);
  // NotFound shows that the client did not go on to try the other host.
  EXPECT_EQ(versions.error().kind(), ErrorKind::NotFound);
}
