// The loader profile of an instance: built from the loader's service or
// installer, kept as profile.json, reused, repaired.

#include "core/loaders/install_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/fs/files.h"
#include "core/loaders/maven.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/loaders/zip_builder.h"
#include "tests/unit/minecraft/test_launcher.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using vantorel_test::Answer;
using vantorel_test::digest_of;
using vantorel_test::FixtureServer;
using vantorel_test::on_own_thread;
using vantorel_test::real_fixture;
using vantorel_test::read_text;
using vantorel_test::TempDir;
using vantorel_test::write_text;
using vantorel_test::ZipEntry;

namespace {

using Json = nlohmann::json;

// Unlike in tests with a prefix for each host, these paths name no host, because the fixture
// places the services at one base address.
constexpr const char* kFabricProfile = "/v2/versions/loader/1.19.2/0.16.9/profile/json";
constexpr const char* kForgeInstaller = "/net/minecraftforge/forge/1.20.1-47.4.23/forge-1.20.1-47.4.23-installer.jar";

// write_zip produces a file, while the server needs bytes. The archive therefore passes through a
// temporary folder and is read back before that folder goes out of scope.
std::string zip_bytes(const std::vector<ZipEntry>& entries) {
  TempDir dir;
  vantorel_test::write_zip(dir / "a.zip", entries);
  return read_text(dir / "a.zip");
}

// Tests register answers on server_, call install and then look at three things: the returned
// profile, the files under data_ and the requests the server counted.
class InstallLoader : public testing::Test {
 protected:
  // Runs after the members are initialised, so server_ already has its address. The launcher
  // opened here replaces the one from the member initialiser.
  InstallLoader() {
    LauncherOptions options;
    options.endpoints = Endpoints::all_at(server_.base());
    // The vendor's library repository apart from the others, so a fallback to it shows.
    options.endpoints.libraries = server_.url("/vendor");
    // A second attempt after one millisecond keeps the tests with failing answers short while a
    // retry still takes place.
    options.policy.attempts = 2;
    options.policy.first_retry_wait = std::chrono::milliseconds(1);
    launcher_ = *Launcher::open(data_, options);
  }

  // The result has three outcomes: an error, success without a profile, and success with one.
  // Callers therefore test both layers before they reach the profile with two dereferences, and
  // they ask for error() when the outer layer failed.
  Result<std::optional<Profile>> install(const Loader& loader, const std::string& minecraft, bool repair = false) {
    return on_own_thread([&] { return install_loader(launcher_, minecraft, loader, repair); });
  }

  // Answers what the real Fabric profile needs: the document and the checksums of its two
  // libraries without a digest.
  void serve_fabric() {
    server_.on(kFabricProfile, Answer::json(read_text(real_fixture("fabric/profile-fabric-loader-0.16.9-1.19.2.json"))));
    for (const char* path : {"/net/fabricmc/intermediary/1.19.2/intermediary-1.19.2.jar.sha1",
                             "/net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar.sha1"}) {
      server_.on(path, Answer::ok(std::string(40, 'e')));
    }
  }

  // Serves an installer and its checksum under the path.
  void serve_installer(const std::string& path, const std::string& bytes) {
    server_.on(path, Answer::ok(bytes));
    // Computed from the same bytes, so jar and checksum agree, and a second call replaces both.
    // Tests that need a mismatch register the two answers separately.
    server_.on(path + ".sha1", Answer::ok(digest_of(bytes)));
  }

  // Combines the real documents with two short entries. The one under data/ goes to the loader's
  // version folder, the one under maven/ to the shared libraries folder.
  std::string modern_installer() {
    return zip_bytes({{"install_profile.json", read_text(real_fixture("forge/install_profile-1.20.1-47.4.23.json"))},
                      {"version.json", read_text(real_fixture("forge/version-1.20.1-47.4.23.json"))},
                      {"data/client.lzma", "client patches"},
                      {"maven/net/minecraftforge/forge/1.20.1-47.4.23/forge-1.20.1-47.4.23-shim.jar", "shim"}});
  }

  // Folder names are made of loader kind, loader version and Minecraft version, as in
  // fabric-0.16.9-1.19.2.
  std::filesystem::path folder(const std::string& name) const { return data_ / "versions" / name; }

  TempDir dir_;
  // Built from dir_, as launcher_ is built from data_ and server_, so the order of these members
  // matters.
  std::filesystem::path data_ = dir_.path() / "data";
  FixtureServer server_;
  Launcher launcher_ = vantorel_test::launcher_at(data_, server_);
};

}  // namespace

TEST_F(InstallLoader, NoVersionOrVanillaAnswersNoneAndMakesNoFolder) {
  // The first three have no loader version. The last has one, which shows that the Vanilla kind
  // alone is enough for the answer none.
  for (const Loader& loader : {Loader{LoaderKind::Fabric, std::nullopt}, Loader{LoaderKind::Forge, std::nullopt},
                               Loader{LoaderKind::Vanilla, std::nullopt}, Loader{LoaderKind::Vanilla, "1"}}) {
    const auto profile = install(loader, "1.20.1");
    ASSERT_TRUE(profile) << profile.error().message();
    // The call succeeded, and it is the optional inside that is empty.
    EXPECT_FALSE(*profile);
  }
  EXPECT_FALSE(std::filesystem::exists(data_ / "versions"));
  EXPECT_TRUE(server_.requests().empty());
  // The version becomes part of a folder name, so one with a parent step is refused as Data.
  const auto unsafe = install(Loader{LoaderKind::Fabric, "../x"}, "1.20.1");
  ASSERT_FALSE(unsafe);
  EXPECT_EQ(unsafe.error().kind(), ErrorKind::Data);
}

TEST_F(InstallLoader, FabricProfileIsStoredThenReusedWithoutAnyRequest) {
  serve_fabric();
  const Loader loader{LoaderKind::Fabric, "0.16.9"};
  const auto built = install(loader, "1.19.2");
  ASSERT_TRUE(built && *built) << (built ? "none" : built.error().message());
  const auto file = folder("fabric-0.16.9-1.19.2") / "profile.json";
  const std::string text = read_text(file);
  // Absent values are written out as null and empty lists as [], so the stored document shows its
  // fields even when they hold nothing.
  EXPECT_NE(text.find(R"("minecraftArguments": null)"), std::string::npos);
  EXPECT_NE(text.find(R"("patching": null)"), std::string::npos);
  EXPECT_NE(text.find(R"("game": [])"), std::string::npos);
  // Reading the file back must give an equal profile, otherwise the reuse below would return
  // something other than what was built.
  EXPECT_EQ(*parse_profile(text), **built);

  // The services may be gone: the stored profile answers alone.
  server_.reset_log();
  server_.on(kFabricProfile, Answer::status_only(500));
  const auto reused = install(loader, "1.19.2");
  ASSERT_TRUE(reused && *reused);
  EXPECT_EQ(**reused, **built);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(InstallLoader, RepairRebuildsAndAFailedRebuildKeepsTheStoredFile) {
  serve_fabric();
  const Loader loader{LoaderKind::Fabric, "0.16.9"};
  ASSERT_TRUE(install(loader, "1.19.2"));
  const auto file = folder("fabric-0.16.9-1.19.2") / "profile.json";
  const std::string stored = read_text(file);

  // Clears the requests of the first install, so the count below belongs to the repair alone.
  server_.reset_log();
  const auto repaired = install(loader, "1.19.2", true);
  ASSERT_TRUE(repaired) << repaired.error().message();
  // The stored file is still readable here, and the service is asked all the same. Without the
  // repair flag there would be no request.
  EXPECT_EQ(server_.count(kFabricProfile), 1u);

  server_.on(kFabricProfile, Answer::status_only(503));
  const auto failed = install(loader, "1.19.2", true);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Network);
  // The bytes are compared, not just the presence of the file, so a later install without repair
  // can still reuse the old profile.
  EXPECT_EQ(read_text(file), stored);
  EXPECT_FALSE(std::filesystem::exists(folder("fabric-0.16.9-1.19.2") / "profile.json.tmp"));
}

TEST_F(InstallLoader, StoredFilesThatDoNotReadAreRebuiltSilently) {
  serve_fabric();
  const Loader loader{LoaderKind::Fabric, "0.16.9"};
  const auto file = folder("fabric-0.16.9-1.19.2") / "profile.json";
  // Three ways of not reading: valid JSON without the required fields, broken JSON, and a field of
  // the wrong type.
  for (const char* broken : {"{}", "{broken", R"({"mainClass": 1, "libraries": []})"}) {
    // Each turn overwrites the good file that the previous turn left, so the rebuild is put to the
    // test every time.
    write_text(file, broken);
    server_.reset_log();
    const auto profile = install(loader, "1.19.2");
    ASSERT_TRUE(profile && *profile) << broken;
    EXPECT_EQ(server_.count(kFabricProfile), 1u) << broken;
    // The rebuilt profile is also written back, so the next install has a readable file.
    EXPECT_TRUE(parse_profile(read_text(file))) << broken;
  }
}

TEST_F(InstallLoader, QuiltProfileComesFromTheQuiltService) {
  // The library brings its own sha1, so no checksum answer is registered. The profile request is
  // the one this test has to serve.
  server_.on("/v3/versions/loader/1.20.1/0.26.0/profile/json",
             Answer::json(R"({"mainClass": "org.quiltmc.loader.impl.launch.knot.KnotClient", "libraries": [
               {"name": "org.quiltmc:quilt-loader:0.26.0", "url": "https://maven.quiltmc.org/repository/release/",
                "sha1": "abc"}]})"));
  const auto profile = install(Loader{LoaderKind::Quilt, "0.26.0"}, "1.20.1");
  ASSERT_TRUE(profile && *profile) << (profile ? "none" : profile.error().message());
  EXPECT_EQ((*profile)->main_class, "org.quiltmc.loader.impl.launch.knot.KnotClient");
  EXPECT_TRUE(std::filesystem::exists(folder("quilt-0.26.0-1.20.1") / "profile.json"));
}

TEST_F(InstallLoader, ForgeInstallerGivesTheProfileWithItsPatching) {
  const std::string installer = modern_installer();
  serve_installer(kForgeInstaller, installer);
  const auto profile = install(Loader{LoaderKind::Forge, "47.4.23"}, "1.20.1");
  ASSERT_TRUE(profile && *profile) << (profile ? "none" : profile.error().message());
  const Profile& p = **profile;
  // The expected values come from the same document that was packed into the installer.
  const Json version = Json::parse(read_text(real_fixture("forge/version-1.20.1-47.4.23.json")));
  EXPECT_EQ(p.main_class, version["mainClass"]);
  EXPECT_EQ(p.libraries.size(), version["libraries"].size());
  EXPECT_EQ(p.arguments.game.size(), version["arguments"]["game"].size());
  ASSERT_TRUE(p.patching);
  EXPECT_EQ(p.patching->processors.size(), 6u);  // the client-side steps of the real profile
  // A value in brackets names a Maven artifact. It is kept as written at this stage and not turned
  // into a path on disk.
  EXPECT_EQ(p.patching->data.at("MAPPINGS"), "[de.oceanlabs.mcp:mcp_config:1.20.1-20230612.114412:mappings@txt]");

  const auto dir = folder("forge-47.4.23-1.20.1");
  // The installer stays beside the profile, byte for byte, which lets a later repair compare it
  // with the published digest.
  EXPECT_EQ(read_text(dir / "installer.jar"), installer);
  EXPECT_EQ(read_text(dir / "data" / "client.lzma"), "client patches");
  EXPECT_EQ(read_text(data_ / "libraries/net/minecraftforge/forge/1.20.1-47.4.23/forge-1.20.1-47.4.23-shim.jar"),
            "shim");
  // The stored profile includes the patching, so a reused one carries the same steps as a freshly
  // built one.
  EXPECT_EQ(*parse_profile(read_text(dir / "profile.json")), p);
}

TEST_F(InstallLoader, RepairFetchesTheInstallerAgainOnlyWhenItsDigestChanged) {
  serve_installer(kForgeInstaller, modern_installer());
  const Loader loader{LoaderKind::Forge, "47.4.23"};
  ASSERT_TRUE(install(loader, "1.20.1"));
  EXPECT_EQ(server_.count(kForgeInstaller), 1u);

  // The repair asks for the digest and compares the jar on disk with it. Nothing has changed, so
  // the jar itself is not fetched.
  ASSERT_TRUE(install(loader, "1.20.1", true));
  EXPECT_EQ(server_.count(kForgeInstaller), 1u);                        // the jar on disk matched
  EXPECT_EQ(server_.count(std::string(kForgeInstaller) + ".sha1"), 2u);  // the digest is asked on every build

  // Other bytes have another digest, so the jar on disk no longer matches and must be fetched
  // again.
  const std::string newer = zip_bytes({{"install_profile.json", R"({"processors": [], "libraries": []})"},
                                       {"version.json", R"({"mainClass": "newer", "libraries": []})"}});
  serve_installer(kForgeInstaller, newer);
  const auto rebuilt = install(loader, "1.20.1", true);
  ASSERT_TRUE(rebuilt && *rebuilt);
  // The count runs on from the first install: one fetch then, none in the first repair, one now.
  EXPECT_EQ(server_.count(kForgeInstaller), 2u);
  EXPECT_EQ((*rebuilt)->main_class, "newer");
  // An empty list of processors still gives a patching, just one without steps. It is not the same
  // as having none, as with the legacy installer.
  ASSERT_TRUE((*rebuilt)->patching);
  EXPECT_TRUE((*rebuilt)->patching->processors.empty());
}

TEST_F(InstallLoader, NeoforgeInstallerAddresses) {
  const std::string installer = zip_bytes({{"install_profile.json", R"({"processors": [], "libraries": []})"},
                                           {"version.json", R"({"mainClass": "neo", "libraries": []})"}});
  // Two naming schemes: for Minecraft 1.20.1 the artifact is forge and its version starts with the
  // Minecraft version, for 21.1.77 it is neoforge with the loader version alone.
  serve_installer("/releases/net/neoforged/forge/1.20.1-47.1.106/forge-1.20.1-47.1.106-installer.jar", installer);
  serve_installer("/releases/net/neoforged/neoforge/21.1.77/neoforge-21.1.77-installer.jar", installer);
  // Loader and Minecraft version are given separately, so 47.1.106 and 1.20.1 have to be joined to
  // reach the first address.
  const auto old_line = install(Loader{LoaderKind::Neoforge, "47.1.106"}, "1.20.1");
  ASSERT_TRUE(old_line && *old_line) << (old_line ? "none" : old_line.error().message());
  const auto current = install(Loader{LoaderKind::Neoforge, "21.1.77"}, "1.21.1");
  ASSERT_TRUE(current && *current) << (current ? "none" : current.error().message());
  EXPECT_TRUE(std::filesystem::exists(folder("neoforge-21.1.77-1.21.1") / "installer.jar"));
  EXPECT_TRUE(std::filesystem::exists(folder("neoforge-47.1.106-1.20.1") / "profile.json"));
}

TEST_F(InstallLoader, LegacyInstallerCopiesItsJarAndResolvesClientLibraries) {
  Json document = Json::parse(read_text(real_fixture("forge/install_profile-legacy-1.12.2-14.23.5.2847.json")));
  // A reference, so the change to the url below reaches document before it is dumped into the
  // installer.
  auto& libraries = document["versionInfo"]["libraries"];
  // An old plain-http address, as older documents have them.
  libraries[9]["url"] = "http://files.minecraftforge.net/maven/";
  // Packed after the edit above. The universal jar lies at the root of the archive, not under
  // maven/.
  const std::string installer =
      zip_bytes({{"install_profile.json", document.dump()}, {"forge-1.12.2-14.23.5.2847-universal.jar", "universal"}});
  serve_installer("/net/minecraftforge/forge/1.12.2-14.23.5.2847/forge-1.12.2-14.23.5.2847-installer.jar", installer);

  // The checksum of every library that has none, where its address leads.
  const std::string missing_name = "org.scala-lang.plugins:scala-continuations-plugin_2.11.1:1.0.2";
  std::vector<std::string> expected_urls;
  // Works out the expected address of each client library and registers the checksums that will be
  // asked for. The loop at the end applies the same filter, so both lists keep the same order.
  for (const auto& library : libraries) {
    const std::string name = library["name"];
    // Only an explicit false leaves a library out. One without the field, or with true, belongs to
    // the client.
    if (library.contains("clientreq") && library["clientreq"] == false) continue;
    const std::string path = *maven_path(name);
    if (name == "net.minecraftforge:forge:1.12.2-14.23.5.2847") {
      // Forge's own jar is taken from the installer, so it has no address to download from. The
      // empty string marks it for the checks below.
      expected_urls.push_back("");
      continue;
    }
    // A library without a url falls to the vendor's repository, which this fixture places under
    // /vendor.
    std::string url = library.contains("url") ? library["url"].get<std::string>() : server_.url("/vendor/");
    // The plain http address put in above is expected as https in the profile.
    if (url.starts_with("http://files")) url = "https://files.minecraftforge.net/maven/";
    url += path;
    if (!library.contains("checksums")) {
      // The checksum of this library is served at the vendor's address alone. The lookup on its
      // own repository finds nothing, so the profile must name the vendor's address.
      if (name == missing_name) {
        // Not on its repository: the vendor's keeps it.
        url = server_.url("/vendor/" + path);
      }
      // route turns the public address into one on the fixture server, and cutting off the base
      // leaves the path to register. The digest is that of the library's name, so a checksum
      // assigned to the wrong library shows.
      server_.on(launcher_.endpoints().route(url).substr(server_.base().size()) + ".sha1",
                 Answer::ok(digest_of(name)));
    }
    expected_urls.push_back(url);
  }

  const auto profile = install(Loader{LoaderKind::Forge, "14.23.5.2847"}, "1.12.2");
  ASSERT_TRUE(profile && *profile) << (profile ? "none" : profile.error().message());
  const Profile& p = **profile;
  EXPECT_EQ(p.main_class, document["versionInfo"]["mainClass"]);
  EXPECT_EQ(p.minecraft_arguments, document["versionInfo"]["minecraftArguments"]);
  // The older format keeps its arguments in a single string, so the structured arguments stay at
  // their default and there is no patching.
  EXPECT_EQ(p.arguments, minecraft::Arguments{});
  EXPECT_FALSE(p.patching);
  // The jar is stored under its Maven name, so the -universal ending of the archive entry is gone.
  EXPECT_EQ(read_text(data_ / "libraries/net/minecraftforge/forge/1.12.2-14.23.5.2847/forge-1.12.2-14.23.5.2847.jar"),
            "universal");

  ASSERT_EQ(p.libraries.size(), expected_urls.size());  // jline and jna are server-only
  // Counts the client libraries alone and moves on only past the filter. It indexes both
  // p.libraries and expected_urls, whose sizes were just found equal.
  std::size_t i = 0;
  for (const auto& library : libraries) {
    if (library.contains("clientreq") && library["clientreq"] == false) continue;
    const auto& got = p.libraries[i];
    EXPECT_EQ(got.name, library["name"]);
    ASSERT_TRUE(got.downloads.artifact);
    EXPECT_EQ(got.downloads.artifact->url, expected_urls[i]) << got.name;
    EXPECT_EQ(got.downloads.artifact->path, *maven_path(got.name));
    EXPECT_FALSE(got.downloads.artifact->size);
    if (library.contains("checksums")) {
      // When several checksums are listed, the first is the one used, and no lookup is needed.
      EXPECT_EQ(got.downloads.artifact->sha1, library["checksums"][0]) << got.name;
    } else if (!expected_urls[i].empty()) {
      EXPECT_EQ(got.downloads.artifact->sha1, digest_of(got.name)) << got.name;
    } else {
      // The jar copied from the installer has neither an address nor a digest, and the empty
      // string stands for that in the profile.
      EXPECT_EQ(got.downloads.artifact->sha1, "");
    }
    ++i;
  }
}

TEST_F(InstallLoader, AnInstallerWithoutEndStopsAtTheDocumentLimit) {
  // The installer is listed without a size, so the download engine bounds it
  // by the client's document limit.
  const Launcher limited = vantorel_test::launcher_with(data_, Endpoints::all_at(server_.base()), 1 << 20);
  // The limit given above is 1 << 20, or 1048576 bytes, and a body without end must run into it.
  server_.on(kForgeInstaller, Answer::endless(std::chrono::seconds(20)));
  // The digest is asked for as well, so it needs an answer. The body is cut off before it could be
  // compared, which is why the error is about size and not about integrity.
  server_.on(std::string(kForgeInstaller) + ".sha1", Answer::ok(digest_of("the real installer")));
  // Calls install_loader directly, because the install helper would use launcher_ and not the
  // launcher with the small limit.
  const auto profile = on_own_thread([&] {
    return install_loader(limited, "1.20.1", Loader{LoaderKind::Forge, "47.4.23"}, false);
  });
  ASSERT_FALSE(profile);
  EXPECT_EQ(profile.error(), LauncherError(ErrorKind::Network, "Maximum file size exceeded"));
  // Passing the limit is final: the installer is not requested a second time.
  EXPECT_EQ(server_.count(kForgeInstaller), 1u);
  const auto installer = folder("forge-47.4.23-1.20.1") / "installer.jar";
  EXPECT_FALSE(std::filesystem::exists(installer));
  // Neither the finished name nor the partial download may remain, so nothing of the cut-off body
  // can be taken for an installer.
  EXPECT_FALSE(std::filesystem::exists(part_path(installer)));
}

TEST_F(InstallLoader, InstallerFailuresAndWhatTheyLeave) {
  const Loader loader{LoaderKind::Forge, "47.4.23"};
  const auto dir = folder("forge-47.4.23-1.20.1");
  struct Case {
    std::string installer;  // empty: not published
    ErrorKind kind;
    std::string text;  // part of the detail
  };
  // The cases go further step by step: no digest published, no archive, no install profile, a
  // profile of neither shape, and a profile whose version document is absent.
  const Case cases[] = {
      {"", ErrorKind::NotFound, ".sha1"},
      {"not an archive", ErrorKind::Data, ""},
      {zip_bytes({{"version.json", "{}"}}), ErrorKind::Data, "specified file not found in archive"},
      {zip_bytes({{"install_profile.json", R"({"profile": "forge"})"}}), ErrorKind::Data,
       "data did not match any variant of untagged enum InstallProfile"},
      {zip_bytes({{"install_profile.json", R"({"processors": [], "libraries": []})"}}), ErrorKind::Data,
       "specified file not found in archive"},
  };
  // The cases share one folder. Each installer has its own digest, so the jar left by the case
  // before does not match and is replaced.
  for (const auto& c : cases) {
    if (c.installer.empty()) {
      server_.on(std::string(kForgeInstaller) + ".sha1", Answer::status_only(404));
    } else {
      serve_installer(kForgeInstaller, c.installer);
    }
    const auto profile = install(loader, "1.20.1");
    ASSERT_FALSE(profile) << c.text;
    EXPECT_EQ(profile.error().kind(), c.kind) << profile.error().message();
    // An empty text is found in any string, so such a case checks the kind alone.
    EXPECT_NE(profile.error().text().find(c.text), std::string::npos) << profile.error().text();
    // Without a stored profile, the next install has to build one again and cannot pick up a
    // half-finished result.
    EXPECT_FALSE(std::filesystem::exists(dir / "profile.json"));
    // The downloaded installer stays for the next attempt.
    if (!c.installer.empty()) {
      EXPECT_EQ(read_text(dir / "installer.jar"), c.installer);
    }
  }

  // An installer whose body does not match the repository's digest is not kept.
  server_.on(kForgeInstaller, Answer::ok("tampered"));
  // The digest belongs to another text than the one served, so the download itself completes and
  // fails on the comparison.
  server_.on(std::string(kForgeInstaller) + ".sha1", Answer::ok(digest_of("original")));
  // Removes the jar that the last case left, so the final check tells about this download alone.
  std::filesystem::remove(dir / "installer.jar");
  const auto tampered = install(loader, "1.20.1");
  ASSERT_FALSE(tampered);
  EXPECT_EQ(tampered.error().kind(), ErrorKind::Integrity);
  EXPECT_FALSE(std::filesystem::exists(dir / "installer.jar"));
}
