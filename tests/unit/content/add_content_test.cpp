/*
 * Installs projects from a fake repository into an instance and checks the files, the content
 * store and the requests made. `add_project` looks up the project, picks a version for the
 * instance's game version and loader, resolves required dependencies, downloads the files and
 * records them. Tests that install describe projects and versions on a `FakeRepository`, serve
 * them from a local server and point a `ContentFixture` at it. The server's request counts show
 * what was downloaded, skipped or asked for twice.
 */
#include "core/content/add_content.h"

#include <gtest/gtest.h>

#include "core/content/content_list.h"
#include "core/instances/instance_store.h"
#include "tests/unit/content/content_fixture.h"
#include "tests/unit/content/modrinth_fixture.h"

using namespace launcher_core;
using vantorel_test::ContentFixture;
using vantorel_test::FakeRepository;
using vantorel_test::FixtureServer;
using vantorel_test::read_text;
namespace fs = std::filesystem;

namespace {

// The keys are paths relative to the game directory, left in the store's own order; the tests
// compare them with alphabetical lists, so extra or missing entries both fail.
std::vector<std::string> mod_files(const ContentFixture& f) {
  std::vector<std::string> out;
  for (const auto& [key, entry] : f.store()) out.push_back(key);
  return out;
}

modrinth::Version version_of(const std::string& id, const std::string& type) {
  modrinth::Version v;
  v.id = id;
  v.version_type = type;
  return v;
}

}  // namespace

// Quilt also accepts Fabric mods, so it asks for both words with its own first. The best channel
// wins wherever it stands in the list, release before beta before alpha, and a list holding only
// an unknown channel recommends nothing.
TEST(AddContent, LoaderWordsAndRecommendation) {
  EXPECT_TRUE(mod_loaders(LoaderKind::Vanilla).empty());
  EXPECT_EQ(mod_loaders(LoaderKind::Quilt), (std::vector<std::string>{"quilt", "fabric"}));
  EXPECT_EQ(mod_loaders(LoaderKind::Neoforge), (std::vector<std::string>{"neoforge"}));
  EXPECT_EQ(recommended_version({version_of("a", "beta"), version_of("b", "release")})->id, "b");
  EXPECT_EQ(recommended_version({version_of("a", "alpha"), version_of("b", "beta")})->id, "b");
  EXPECT_EQ(recommended_version({version_of("a", "alpha")})->id, "a");
  EXPECT_EQ(recommended_version({version_of("a", "other")}), std::nullopt);
}

TEST(AddContent, InstallsTheReleaseWithItsMissingDependencies) {
  FixtureServer server;
  FakeRepository repo(server);
  repo.add_project("MOD", "Some Mod");
  repo.add_project("LIB", "Library");
  repo.add_project("API", "Fabric API");
  repo.add_project("OPT", "Optional");
  // Added first and with the higher number, but a beta: the release 1.0 has to be chosen over it.
  repo.add_version("MOD", "m2", "2.0-beta", "beta", "mod-2.jar", "mod two");
  // A dependency names a project and a version id; an empty version leaves the choice open. API is
  // needed both here and by LIB, and OPT is optional, so it must not appear among the installed
  // files.
  const std::string sha = repo.add_version("MOD", "m1", "1.0", "release", "mod-1.jar", "mod one",
                                           {{"API", ""}, {"LIB", ""}, {"OPT", "", "optional"}});
  repo.add_version("LIB", "l1", "1.0", "release", "lib.jar", "lib", {{"API", ""}});
  repo.add_version("API", "a1", "0.9", "release", "api.jar", "api");
  repo.add_version("OPT", "o1", "1", "release", "opt.jar", "opt");
  repo.serve();
  ContentFixture f("1.20.1", "quilt", &server);

  ASSERT_TRUE(add_project(f.launcher(), "inst", "MOD"));
  EXPECT_EQ(read_text(f.file("mods/mod-1.jar")), "mod one");
  EXPECT_EQ(mod_files(f), (std::vector<std::string>{"mods/api.jar", "mods/lib.jar", "mods/mod-1.jar"}));
  const Known entry = f.store().at("mods/mod-1.jar");
  EXPECT_EQ(entry.sha1, sha);
  // "mod one" is 7 bytes long.
  EXPECT_EQ(entry.size, 7u);
  EXPECT_EQ(entry.source->project, "MOD");
  EXPECT_EQ(entry.source->number, "1.0");
  EXPECT_EQ(entry.source->channel, "release");
  EXPECT_EQ(entry.source->title, "Some Mod");
  EXPECT_EQ(entry.source->url, repo.file_url("m1", "mod-1.jar"));
  EXPECT_FALSE(entry.held);
  EXPECT_EQ(server.count(FakeRepository::file_path("a1", "api.jar")), 1u);  // required twice, installed once
  // Called on the spot; if the versions were never asked for, it yields an empty string and the
  // comparison below fails.
  const auto versions_request = [&] {
    for (const auto& r : server.requests()) {
      if (r.path == "/v2/project/MOD/version") return r.query;
    }
    return std::string();
  }();
  // Both values are percent-encoded JSON arrays: ["1.20.1"] for the game version and
  // ["quilt","fabric"] for the loaders.
  EXPECT_EQ(versions_request, "game_versions=%5B%221.20.1%22%5D&loaders=%5B%22quilt%22%2C%22fabric%22%5D");
}

TEST(AddContent, FilesOnTheRepositorysHostComeThroughTheAddressTable) {
  FixtureServer server;
  FakeRepository repo(server);
  // Makes the file addresses name the repository's own host, so the download arrives only if that
  // host is mapped to the local server.
  repo.files_on_real_host = true;
  repo.add_project("MOD", "Some Mod");
  repo.add_version("MOD", "m1", "1.0", "release", "mod-1.jar", "mod one");
  repo.serve();
  ContentFixture f("1.20.1", "quilt", &server);
  const auto added = add_project(f.launcher(), "inst", "MOD");
  ASSERT_TRUE(added) << added.error().message();
  EXPECT_EQ(read_text(f.file("mods/mod-1.jar")), "mod one");
  // The count proves that the request came to this server and not to the host named in the
  // address.
  EXPECT_EQ(server.count(FakeRepository::file_path("m1", "mod-1.jar")), 1u);
}

TEST(AddContent, InstalledDependenciesAreLeftAloneAndPinnedOnesFetchedById) {
  FixtureServer server;
  FakeRepository repo(server);
  repo.add_project("MOD", "Some Mod");
  repo.add_project("API", "Fabric API");
  repo.add_project("PIN", "Pinned");
  // Three kinds of dependency: API by project, p1 by version id alone, and a1 by version id for a
  // project that is already installed. A bare version id does not tell its project, so it must be
  // fetched before it can be compared with what is installed.
  repo.add_version("MOD", "m1", "1.0", "release", "mod.jar", "mod", {{"API", ""}, {"", "p1"}, {"", "a1"}});
  repo.add_version("API", "a1", "0.9", "release", "api.jar", "api");
  // Listed before p1 and also a release, so picking a version the usual way would take this one;
  // the pin has to win.
  repo.add_version("PIN", "p2", "2", "release", "pin-2.jar", "pin two");
  repo.add_version("PIN", "p1", "1", "release", "pin-1.jar", "pin one");
  repo.serve();
  ContentFixture f("1.20.1", "fabric", &server);
  f.put("mods/my-api.jar", "x");
  // The installed file has another name and another digest than the repository's jar. Only the
  // project recorded in its source shows that API is already there.
  Known api = vantorel_test::known("s", 1);
  api.source = vantorel_test::source("API", "Fabric API");
  f.write_store({{"mods/my-api.jar", api}});

  ASSERT_TRUE(add_project(f.launcher(), "inst", "MOD"));
  EXPECT_EQ(mod_files(f), (std::vector<std::string>{"mods/mod.jar", "mods/my-api.jar", "mods/pin-1.jar"}));
  EXPECT_EQ(server.count("/v2/version/a1"), 1u);  // fetched, then dropped as installed
  EXPECT_EQ(server.count(FakeRepository::file_path("a1", "api.jar")), 0u);
}

TEST(AddContent, ResourcePacksAskWithoutLoadersAndAddingAgainReinstalls) {
  FixtureServer server;
  FakeRepository repo(server);
  repo.add_project("RP", "Faithful", "resourcepack");
  repo.add_version("RP", "r1", "1", "release", "faithful.zip", "pack");
  repo.serve();
  ContentFixture f("1.20.1", "fabric", &server);
  ASSERT_TRUE(add_project(f.launcher(), "inst", "RP"));
  EXPECT_TRUE(fs::exists(f.file("resourcepacks/faithful.zip")));
  for (const auto& r : server.requests()) {
    if (r.path == "/v2/project/RP/version") {
      // No loaders parameter, although the instance has a loader: for a resource pack it would
      // only narrow the search wrongly.
      EXPECT_EQ(r.query, "game_versions=%5B%221.20.1%22%5D");
    }
  }
  // Held before: installing again rewrites the entry without downloading.
  auto store = f.store();
  store.at("resourcepacks/faithful.zip").held = true;
  f.write_store(store);
  ASSERT_TRUE(add_project(f.launcher(), "inst", "RP"));
  // The count spans both installs: the first one downloaded the file, the second found it in
  // place.
  EXPECT_EQ(server.count(FakeRepository::file_path("r1", "faithful.zip")), 1u);
  EXPECT_FALSE(f.store().at("resourcepacks/faithful.zip").held);
}

TEST(AddContent, FailuresOfResolutionInstallNothing) {
  FixtureServer server;
  FakeRepository repo(server);
  repo.add_project("PACK", "A Pack", "modpack");
  repo.add_project("NONE", "No Versions");
  repo.add_project("BADNAME", "Bad");
  // As a file name, ".." would lead out of the mods folder, so it is refused as bad data before
  // anything is written.
  repo.add_version("BADNAME", "b1", "1", "release", "..", "x");
  repo.serve();
  ContentFixture f("1.20.1", "fabric", &server);
  struct Case {
    std::string project;
    LauncherError error;
  };
  // The text differs by cause: the id when the project is missing or is a modpack, which cannot be
  // added this way, but the title when the project exists without a fitting version.
  const Case cases[] = {
      {"PACK", LauncherError(ErrorKind::NotFound, "PACK")},
      {"MISSING", LauncherError(ErrorKind::NotFound, "MISSING")},
      {"NONE", LauncherError(ErrorKind::UnsupportedVersion, "No Versions")},
      {"BADNAME", LauncherError(ErrorKind::Data, "unsafe path segment: ..")},
  };
  for (const auto& c : cases) {
    auto result = add_project(f.launcher(), "inst", c.project);
    ASSERT_FALSE(result) << c.project;
    EXPECT_EQ(result.error(), c.error) << result.error().debug();
  }
  // The four cases share one instance, so a single leftover entry from any of them would show
  // here.
  EXPECT_TRUE(f.store().empty());
}

TEST(AddContent, ADamagedDownloadIsAnIntegrityFailure) {
  FixtureServer server;
  FakeRepository repo(server);
  repo.add_project("MOD", "Mod");
  repo.add_version("MOD", "m1", "1", "release", "mod.jar", "expected");
  repo.serve();
  // Set after `serve`, so it replaces the file's answer while the version still announces the
  // digest of "expected". Both texts are 8 bytes long, so the size matches and only the digest can
  // reveal the change.
  server.on(FakeRepository::file_path("m1", "mod.jar"), vantorel_test::Answer::ok("tampered"));
  ContentFixture f("1.20.1", "fabric", &server);
  auto result = add_project(f.launcher(), "inst", "MOD");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Integrity);
  // The failed download leaves neither a file nor a store entry, so the instance stays as it was.
  EXPECT_FALSE(fs::exists(f.file("mods/mod.jar")));
  EXPECT_TRUE(f.store().empty());
}

// "X" is not known to any repository here: the guard has to answer before the project is looked
// up. Both fixtures use the same server, so the empty log at the end covers both refusals.
TEST(AddContent, GuardRefusesRunningAndManagedInstances) {
  FixtureServer server;
  ContentFixture managed("1.20.1", "fabric", &server);
  managed.make_managed();
  EXPECT_EQ(add_project(managed.launcher(), "inst", "X").error().kind(), ErrorKind::Managed);
  ContentFixture running("1.20.1", "fabric", &server);
  running.make_running();
  EXPECT_EQ(add_project(running.launcher(), "inst", "X").error().kind(), ErrorKind::Running);
  EXPECT_TRUE(server.requests().empty());
}
