/*
 * Checks how installed files are compared with the repository and moved to other versions.
 * UpdateWorld joins a FixtureServer and a FakeRepository, and its update look-up answers from
 * `newest`, which each test fills by file digest. Most tests install a version first, because that
 * puts both the file and its store entry in place, then call an update function and compare disk,
 * store and logged requests. Whether a file is enabled and whether it is held are tracked
 * separately: the first by its name on disk, the second in the store.
 */
#include "core/content/content_updates.h"

#include <gtest/gtest.h>

#include "core/content/add_content.h"
#include "tests/unit/content/content_fixture.h"
#include "tests/unit/content/modrinth_fixture.h"

using namespace launcher_core;
using vantorel_test::Answer;
using vantorel_test::ContentFixture;
using vantorel_test::FakeRepository;
using vantorel_test::FixtureServer;
using vantorel_test::LoggedRequest;
using vantorel_test::read_text;
using vantorel_test::sha1_hex;
namespace fs = std::filesystem;

namespace {

// A repository where project MOD has releases m1 (older) and m3 (newest), a
// beta m2 between them, and project RP one resource pack version.
struct UpdateWorld {
  // Declared before `repo`, which is constructed with it and so must be destroyed first.
  FixtureServer server;
  FakeRepository repo{server};
  // Keeps each look-up body in order of arrival, so a test can count the requests as well as read
  // them.
  std::vector<nlohmann::json> update_bodies;
  // sha1 -> version id answered by the update look-up.
  std::map<std::string, std::string> newest;

  UpdateWorld() {
    repo.add_project("MOD", "Mod");
    repo.add_project("RP", "Pack", "resourcepack");
    repo.add_project("SH", "Shader", "shader");
    repo.add_project("EMPTY", "Nothing Fits");
    // Added newest first, the order in which content_releases later answers them.
    repo.add_version("MOD", "m3", "3.0", "release", "mod-3.jar", "mod three");
    repo.add_version("MOD", "m2", "2.0-beta", "beta", "mod-2.jar", "mod two");
    repo.add_version("MOD", "m1", "1.0", "release", "mod-1.jar", "mod one");
    repo.add_version("RP", "r1", "1", "release", "pack.zip", "pack");
    repo.add_version("SH", "s1", "1", "release", "shader.zip", "shader");
    repo.serve();
    // The handler captures `this`, so a world must stay where it was built and not be copied or
    // moved.
    server.handle("/v2/version_files/update", [this](const LoggedRequest& request) {
      const auto body = nlohmann::json::parse(request.body);
      update_bodies.push_back(body);
      nlohmann::json out = nlohmann::json::object();
      for (const auto& hash : body["hashes"]) {
        // A digest without an entry is left out of the answer, which the caller treats as nothing
        // newer.
        const auto found = newest.find(hash.get<std::string>());
        if (found != newest.end()) out[found->first] = repo.version(found->second);
      }
      return Answer::json(out.dump());
    });
  }
};

}  // namespace

TEST(ContentUpdates, AllowedChannels) {
  EXPECT_EQ(allowed_channels("release"), (std::vector<std::string>{"release"}));
  EXPECT_EQ(allowed_channels("beta"), (std::vector<std::string>{"release", "beta"}));
  // An alpha, an unknown word and no channel at all get the widest choice; only release and beta
  // narrow it.
  for (const std::optional<std::string>& other :
       {std::optional<std::string>("alpha"), std::optional<std::string>("nightly"),
        std::optional<std::string>()}) {
    EXPECT_EQ(allowed_channels(other), (std::vector<std::string>{"release", "beta", "alpha"}));
  }
}

TEST(ContentUpdates, LooksUpEachKindAndChannelGroupOnce) {
  UpdateWorld w;
  // With the vanilla loader the mod look-ups carry an empty loaders list, as the beta body below
  // shows.
  ContentFixture f("1.20.1", "vanilla", &w.server);
  ASSERT_TRUE(install_versions(f.launcher(), "inst",
                               {w.repo.record("m1"), w.repo.record("r1"), w.repo.record("s1")}));
  // The contents are 10 bytes long, matching the sizes in the store entries below; otherwise the
  // entries would not describe these files.
  f.put("mods/beta.jar", "beta bytes");
  f.put("mods/held.jar", "held bytes");
  auto store = f.store();
  Known beta = vantorel_test::known(sha1_hex("beta bytes"), 10);
  beta.source = vantorel_test::source("OTHER", "Other", "beta");
  store["mods/beta.jar"] = beta;
  Known held = vantorel_test::known(sha1_hex("held bytes"), 10);
  held.source = vantorel_test::source("HELD", "Held");
  // A held file is not looked up at all: its digest must appear in none of the requests.
  held.held = true;
  store["mods/held.jar"] = held;
  f.write_store(store);
  // Keyed by the digest of the installed bytes, "mod one", because the look-up asks by file and
  // not by version id.
  w.newest[sha1_hex("mod one")] = "m3";
  w.newest[sha1_hex("pack")] = "r1";  // the installed version itself

  auto updates = content_updates_json(f.launcher(), "inst");
  ASSERT_TRUE(updates) << updates.error().debug();
  EXPECT_EQ(updates->dump(), R"([{"file":"mod-1.jar","version":"3.0"}])");
  // Four groups give four requests: beta mods, release mods, resource packs and shaders. Files
  // sharing a kind and channel would share one.
  ASSERT_EQ(w.update_bodies.size(), 4u);
  // The two mod groups, in either order.
  const bool beta_first = w.update_bodies[0]["version_types"].size() == 2;
  const auto& beta_body = w.update_bodies[beta_first ? 0 : 1];
  const auto& release_body = w.update_bodies[beta_first ? 1 : 0];
  EXPECT_EQ(beta_body.dump(), R"({"algorithm":"sha1","game_versions":["1.20.1"],"hashes":[")" +
                                  sha1_hex("beta bytes") +
                                  R"("],"loaders":[],"version_types":["release","beta"]})");
  EXPECT_EQ(release_body["hashes"], nlohmann::json({sha1_hex("mod one")}));
  EXPECT_EQ(release_body["version_types"], nlohmann::json({"release"}));
  // These kinds send fixed loader names in place of the instance's own loader.
  EXPECT_EQ(w.update_bodies[2]["loaders"], nlohmann::json({"minecraft"}));
  EXPECT_EQ(w.update_bodies[3]["loaders"], nlohmann::json({"iris", "optifine"}));
}

TEST(ContentUpdates, UpdatingADisabledFileKeepsItDisabledUnderTheNewName) {
  UpdateWorld w;
  ContentFixture f("1.20.1", "fabric", &w.server);
  ASSERT_TRUE(install_versions(f.launcher(), "inst", {w.repo.record("m1")}));
  // Disables the mod the way the launcher does, by name only; the store key stays mods/mod-1.jar.
  fs::rename(f.file("mods/mod-1.jar"), f.file("mods/mod-1.jar.disabled"));
  w.newest[sha1_hex("mod one")] = "m3";

  // A name that matches no installed file is not an error and changes nothing.
  ASSERT_TRUE(update_files(f.launcher(), "inst", {"other.jar"}));
  EXPECT_TRUE(fs::exists(f.file("mods/mod-1.jar.disabled")));
  ASSERT_TRUE(update_files(f.launcher(), "inst", {"mod-1.jar"}));
  EXPECT_FALSE(fs::exists(f.file("mods/mod-1.jar.disabled")));
  // The new version has another file name, so the old file and its store entry must go while the
  // .disabled ending carries over.
  EXPECT_EQ(read_text(f.file("mods/mod-3.jar.disabled")), "mod three");
  const auto store = f.store();
  EXPECT_EQ(store.count("mods/mod-1.jar"), 0u);
  EXPECT_EQ(store.at("mods/mod-3.jar").source->number, "3.0");
}

TEST(ContentUpdates, ReleasesMarkTheCurrentAndRecommendedVersions) {
  UpdateWorld w;
  ContentFixture f("1.20.1", "fabric", &w.server);
  ASSERT_TRUE(install_versions(f.launcher(), "inst", {w.repo.record("m1")}));
  auto releases = content_releases(f.launcher(), "inst", ContentKind::Mod, "mod-1.jar");
  ASSERT_TRUE(releases) << releases.error().debug();
  ASSERT_EQ(releases->size(), 3u);
  EXPECT_EQ((*releases)[0]["id"], "m3");
  // m3 is the newest release and so the recommended one, while `current` marks the installed m1 at
  // the end of the list.
  EXPECT_EQ((*releases)[0]["recommended"], true);
  EXPECT_EQ((*releases)[0]["current"], false);
  EXPECT_EQ((*releases)[2]["current"], true);
  EXPECT_EQ((*releases)[1]["changelog"], "Changes of 2.0-beta");
  // The keys keep their insertion order; sorted by name, "changelog" would come before "id".
  EXPECT_EQ((*releases)[0].begin().key(), "id");

  f.put("mods/empty.jar", "e");
  auto store = f.store();
  store["mods/empty.jar"] = vantorel_test::known(sha1_hex("e"), 1);
  // This project exists in the repository but has no versions, which makes it different from a
  // file with no known source.
  store["mods/empty.jar"].source = vantorel_test::source("EMPTY", "Nothing Fits");
  f.write_store(store);
  auto none = content_releases(f.launcher(), "inst", ContentKind::Mod, "empty.jar");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->dump(), "[]");
  // Listing no releases is a valid answer, but changing to a version is not possible, and the
  // error carries the project's title.
  auto unfit = change_file_version(f.launcher(), "inst", ContentKind::Mod, "empty.jar", "m1");
  ASSERT_FALSE(unfit);
  EXPECT_EQ(unfit.error(), LauncherError(ErrorKind::UnsupportedVersion, "Nothing Fits"));

  // Without a store entry there is no project to ask about, so the file itself is reported as not
  // found.
  f.put("mods/unknown.jar", "x");
  auto unknown = content_releases(f.launcher(), "inst", ContentKind::Mod, "unknown.jar");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), LauncherError(ErrorKind::NotFound, "unknown.jar"));
}

TEST(ContentUpdates, ChangingTheVersionPinsAnythingButTheNewestOfItsClass) {
  struct Case {
    std::string from;
    std::string to;
    bool held;
  };
  // Going to m3, the newest release, leaves the file unpinned. m1 is pinned because m3 is newer,
  // and so is the beta m2, although no newer beta exists.
  const Case cases[] = {{"m1", "m3", false}, {"m3", "m1", true}, {"m3", "m2", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    // Each case gets its own world and instance, so the store holds a single entry and no pin is
    // left over from the case before.
    UpdateWorld w;
    ContentFixture f("1.20.1", "fabric", &w.server);
    const auto from = w.repo.record(c.from);
    ASSERT_TRUE(install_versions(f.launcher(), "inst", {from}));
    ASSERT_TRUE(change_file_version(f.launcher(), "inst", ContentKind::Mod, from.files[0].filename, c.to));
    const auto to = w.repo.record(c.to);
    const auto store = f.store();
    ASSERT_EQ(store.size(), 1u);
    EXPECT_EQ(store.at("mods/" + to.files[0].filename).held, c.held);
    // Every case changes the file name, so the old file must be gone as well as its store entry.
    EXPECT_FALSE(fs::exists(f.file("mods/" + from.files[0].filename)));
  }
}

TEST(ContentUpdates, ABetaNewerThanEveryReleaseUnpins) {
  FixtureServer server;
  FakeRepository repo(server);
  repo.add_project("MOD", "Mod");
  repo.add_version("MOD", "b2", "2-beta", "beta", "mod.jar", "beta two");
  repo.add_version("MOD", "r1", "1", "release", "mod.jar", "release one");
  repo.serve();
  ContentFixture f("1.20.1", "fabric", &server);
  // Adding a project picks the release even though the beta is newer and comes first.
  ASSERT_TRUE(add_project(f.launcher(), "inst", "MOD"));
  EXPECT_EQ(read_text(f.file("mods/mod.jar")), "release one");
  fs::rename(f.file("mods/mod.jar"), f.file("mods/mod.jar.disabled"));
  // Same file name: overwritten in place, the disabled state kept.
  auto changed = change_file_version(f.launcher(), "inst", ContentKind::Mod, "mod.jar", "b2");
  ASSERT_TRUE(changed) << changed.error().debug();
  EXPECT_EQ(read_text(f.file("mods/mod.jar.disabled")), "beta two");
  EXPECT_FALSE(fs::exists(f.file("mods/mod.jar")));
  // No release is newer than b2, so choosing this beta does not pin the file, unlike m2 in the
  // cases above.
  EXPECT_FALSE(f.store().at("mods/mod.jar").held);
}

TEST(ContentUpdates, AVersionOfAnotherProjectInstallsNothing) {
  UpdateWorld w;
  ContentFixture f("1.20.1", "fabric", &w.server);
  ASSERT_TRUE(install_versions(f.launcher(), "inst", {w.repo.record("m1")}));
  // r1 is a real version, but of the resource pack project. It must be rejected before anything is
  // downloaded into place or removed.
  auto result = change_file_version(f.launcher(), "inst", ContentKind::Mod, "mod-1.jar", "r1");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), LauncherError(ErrorKind::NotFound, "r1"));
  EXPECT_FALSE(fs::exists(f.file("resourcepacks/pack.zip")));
  EXPECT_TRUE(fs::exists(f.file("mods/mod-1.jar")));
}

TEST(ContentUpdates, ChangesAreGuarded) {
  UpdateWorld w;
  ContentFixture f("1.20.1", "fabric", &w.server);
  f.make_managed();
  // Even an empty list is refused, so the managed check comes before any look at the files.
  EXPECT_EQ(update_files(f.launcher(), "inst", {}).error().kind(), ErrorKind::Managed);
  // a.jar does not exist here, yet the error is Managed and not NotFound: the guard runs before
  // the file is looked up.
  EXPECT_EQ(change_file_version(f.launcher(), "inst", ContentKind::Mod, "a.jar", "m1").error().kind(),
            ErrorKind::Managed);
}
