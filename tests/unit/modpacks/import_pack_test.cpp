/*
 * Runs import_pack end to end on Modrinth packs, CurseForge packs and the folders of other
 * launchers, with a temporary data folder and a local HTTP fixture in place of the network. A test
 * builds a pack with the helpers, registers the replies the import will ask for, calls run, and
 * then reads either the error or the files written under instances. SetUp opens the launcher
 * before the test body starts, so replies only have to be registered before run. The failure tests
 * share one rule: an import that fails or is cancelled leaves no instance folder behind.
 */
#include "core/modpacks/import_pack.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/content/content_store.h"
#include "core/instances/instance_store.h"
#include "core/net/digest.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pictures.h"
#include "tests/unit/modpacks/pack_fixture.h"

namespace launcher_core {
namespace {

namespace fs = std::filesystem;
using vantorel_test::Answer;
using vantorel_test::FixtureServer;
using vantorel_test::PackEntries;
using vantorel_test::TempDir;
using vantorel_test::write_pack;

constexpr const char* kManifestPath = "/mc/game/version_manifest_v2.json";

// The hasher is picked by the length of the hex text: 128 digits are the 64 bytes of SHA-512, 40
// digits the 20 bytes of SHA-1.
std::string hex_digest(const std::string& bytes, bool sha512) {
  auto hasher = hasher_for_hex(sha512 ? 128 : 40);
  hasher->update(bytes);
  return hasher->finish_hex();
}

class ImportPack : public testing::Test {
 protected:
  // The version manifest has to be served before an import runs, since the game version named by a
  // pack is checked on the way; UnknownGameVersionCreatesNothing shows the refusal.
  void SetUp() override {
    server_.on(kManifestPath, Answer::json(vantorel_test::read_text(
                                  vantorel_test::real_fixture("vendor/version_manifest_v2.json"))));
    open_launcher(server_.base());
  }

  // Tests may call this again to change the cloud address or the document limit. The data folder
  // stays the same, so instances from an earlier launcher would still be seen. The new launcher is
  // opened first and only then replaces the one in launcher_.
  void open_launcher(const std::string& cloud, std::uint64_t document_limit = NetPolicy{}.document_limit) {
    LauncherOptions options;
    options.endpoints = Endpoints::all_at(server_.base());
    // The cloud address is set after the whole endpoints object is assigned; the other way round
    // it would be overwritten.
    options.endpoints.cloud = cloud;
    options.policy.attempts = 2;
    // The short wait keeps tests quick when a reply such as the 503 further down leads to another
    // attempt.
    options.policy.first_retry_wait = std::chrono::milliseconds(1);
    options.policy.document_limit = document_limit;
    auto opened = Launcher::open(data_.path(), options);
    ASSERT_TRUE(opened) << opened.error().message();
    launcher_.emplace(std::move(*opened));
  }

  // Replaces the real loader lookup, so no loader service has to be served. Vanilla gives an empty
  // Loader; another kind keeps the version the pack asked for, so forge-47.2.0 ends as 47.2.0, and
  // 1.0 is used when the pack names none. The Minecraft version is passed in but has no effect.
  LoaderResolver resolver() const {
    return [](LoaderKind kind, const std::string&,
              const std::optional<std::string>& requested) -> Result<Loader> {
      if (kind == LoaderKind::Vanilla) return Loader{};
      return Loader{kind, requested.value_or("1.0")};
    };
  }

  // Needs launcher_ to hold a value, which SetUp provides. A default stop_token has no stop state
  // and so never reports a stop, which lets tests that do not cancel leave it out.
  Result<Imported> run(const fs::path& pack, const ProgressFn& progress = {}, std::stop_token stop = {}) {
    return import_pack(*launcher_, pack, progress, stop, resolver());
  }

  // A missing instances folder sets ec and ends the loop at once, so it gives the same empty list
  // as a folder with nothing in it. Both mean that no instance was kept.
  std::vector<std::string> instance_folders() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(data_.path() / "instances", ec), end; !ec && it != end; it.increment(ec)) {
      names.push_back(it->path().filename().string());
    }
    return names;
  }

  // A Modrinth pack whose files are served by the fixture under /data/.
  fs::path modrinth_pack(const std::string& files, const PackEntries& more = {}) {
    // The files argument is a finished JSON array that is pasted into the index as it stands. The
    // blanks around the name are deliberate: the instance has to come out as "My Pack".
    PackEntries entries{
        {"modrinth.index.json", R"({"formatVersion":1,"name":"  My Pack  ","files":)" + files +
                                    R"(,"dependencies":{"minecraft":"1.20.1","fabric-loader":"0.15.0"}})"}};
    entries.insert(entries.end(), more.begin(), more.end());
    // The file name is fixed, so a test that loops over packs has to import each one before it
    // builds the next.
    const fs::path path = packs_ / "pack.mrpack";
    write_pack(path, entries);
    return path;
  }

  // Registers the bytes under /data/ and returns the matching entry for the files array, with the
  // digest taken from the same bytes. The entry names the public host over https, so the import
  // works only because the launcher's endpoints lead that host to the fixture. No size is listed,
  // which the document limit test depends on. The extra text goes inside the object and must begin
  // with a comma.
  std::string served_file(const std::string& name, const std::string& bytes, bool sha512 = false,
                          const std::string& extra = "") {
    server_.on("/data/" + name, Answer::ok(bytes));
    return R"({"path":"mods/)" + name + R"(","hashes":{")" + (sha512 ? "sha512" : "sha1") + R"(":")" +
           hex_digest(bytes, sha512) + R"("},"downloads":["https://cdn.modrinth.com/data/)" + name + "\"]" +
           extra + "}";
  }

  // The launcher's own data lives in data_, while packs_ holds what is imported, so nothing a test
  // prepares can be mistaken for a result.
  TempDir data_;
  TempDir packs_;
  FixtureServer server_;
  // Declared last so that it is destroyed first, while the server and the folders it uses still
  // exist.
  std::optional<Launcher> launcher_;
};

// One pack carries all the placement rules, so the expectations below read as a list of them.
// Layers are applied in order: an overrides file beats a download with the same path, and
// client-overrides beats overrides.
TEST_F(ImportPack, ModrinthPackWithDownloadsAndOverrides) {
  // The two jars cover both digest kinds. The third is marked unsupported on the client and must
  // not reach the mods folder, although the fixture would serve it.
  const std::string files = "[" + served_file("a.jar", "AAAA") + "," + served_file("b.jar", "BBBB", true) +
                            "," +
                            served_file("server.jar", "S", false, R"(,"env":{"client":"unsupported"})") + "]";
  // Logs and screenshots are kept out of the game folder only at its top level, so
  // config/logs/a.txt stays. Backslashes in an entry name count as folder separators, which turns
  // overrides\config\b.txt into config/b.txt. Entries outside the two override folders are
  // ignored.
  const fs::path pack = modrinth_pack(files, {{"overrides/", ""},
                                              {"overrides/config/", ""},
                                              {"overrides/options.txt", "first"},
                                              {"client-overrides/options.txt", "second"},
                                              {"overrides/logs/latest.log", "log"},
                                              {"overrides/screenshots/a.png", "png"},
                                              {"overrides/config/logs/a.txt", "kept"},
                                              {"overrides\\config\\b.txt", "slashes"},
                                              {"overrides/mods/a.jar", "override wins"},
                                              {"other/file.txt", "not an override"}});
  std::vector<JobStage> stages;
  const auto imported = run(pack, [&](JobStage stage, std::uint64_t, std::uint64_t) {
    // A stage may be reported many times as its counts move, so repeats in a row are folded into
    // one entry.
    if (stages.empty() || stages.back() != stage) stages.push_back(stage);
  });
  ASSERT_TRUE(imported) << imported.error().message();
  EXPECT_EQ(imported->instance.name, "My Pack");
  EXPECT_EQ(imported->instance.loader, (Loader{LoaderKind::Fabric, "0.15.0"}));
  EXPECT_FALSE(imported->instance.installed);
  EXPECT_TRUE(imported->missing.empty());
  // A default nlohmann value would dump as null, so this fixes that an empty list is still written
  // as an array.
  EXPECT_EQ(imported_to_json(*imported)["missing"].dump(), "[]");

  const fs::path game = data_.path() / "instances" / imported->instance.id / "minecraft";
  using vantorel_test::read_text;
  EXPECT_EQ(read_text(game / "mods/a.jar"), "override wins");
  EXPECT_EQ(read_text(game / "mods/b.jar"), "BBBB");
  EXPECT_FALSE(fs::exists(game / "mods/server.jar"));
  EXPECT_EQ(read_text(game / "options.txt"), "second");
  EXPECT_EQ(read_text(game / "config/logs/a.txt"), "kept");
  EXPECT_EQ(read_text(game / "config/b.txt"), "slashes");
  EXPECT_FALSE(fs::exists(game / "logs"));
  EXPECT_FALSE(fs::exists(game / "screenshots"));
  EXPECT_FALSE(fs::exists(game / "file.txt"));
  EXPECT_TRUE(fs::exists(data_.path() / "instances" / imported->instance.id / "content.json"));
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages.front(), JobStage::Preparing);
  EXPECT_EQ(stages.back(), JobStage::Finishing);
}

// The limit of 512 << 10 is 524288 bytes and the jar has 1048576. It is meant for documents, and
// since the entry lists no size, the import has no expected length to go by; the download must
// still come through whole.
TEST_F(ImportPack, APackFileListedWithoutASizeMayPassTheDocumentLimit) {
  // The vendor's manifest still fits; the pack file is twice the limit.
  open_launcher(server_.base(), 512 << 10);
  const std::string large(1 << 20, 'm');
  const auto imported = run(modrinth_pack("[" + served_file("large.jar", large) + "]"));
  ASSERT_TRUE(imported) << imported.error().message();
  const fs::path game = data_.path() / "instances" / imported->instance.id / "minecraft";
  EXPECT_EQ(vantorel_test::read_text(game / "mods/large.jar"), large);
}

TEST_F(ImportPack, NamesFromThePack) {
  ImportPlan plan;
  plan.minecraft = "1.20.1";
  // The last blank is the wide space U+3000, three bytes in UTF-8, so trimming has to look at
  // characters and not only at ASCII blanks. Nothing is left of the name, and the Minecraft
  // version takes its place.
  plan.name = " \t\u3000 ";
  EXPECT_EQ(import_instance_name(plan), "1.20.1");
  plan.name = std::string(60, 'x');
  EXPECT_EQ(import_instance_name(plan), std::string(48, 'x'));
  // The cut is made at 48 characters, not bytes. Each of these takes two bytes in UTF-8, so 60 of
  // them are 120 bytes and the first 48 are 96; a cut at 48 bytes would keep only 24.
  std::string wide;
  for (int i = 0; i < 60; ++i) wide += "\u00e9";
  plan.name = wide;
  EXPECT_EQ(import_instance_name(plan), wide.substr(0, 96));
}

TEST_F(ImportPack, UnsafeFilePathsLeaveNoInstance) {
  // The first path climbs out of the game folder and the second has an empty segment between its
  // slashes. Both must be refused by the path check, which the text of the error tells apart from
  // other Data errors.
  for (const char* path : {"../options.txt", "mods//a.jar"}) {
    const std::string file = R"({"path":")" + std::string(path) +
                             R"(","hashes":{"sha1":"00"},"downloads":["https://cdn.modrinth.com/x"]})";
    const auto imported = run(modrinth_pack("[" + file + "]"));
    ASSERT_FALSE(imported) << path;
    EXPECT_EQ(imported.error().kind(), ErrorKind::Data);
    EXPECT_TRUE(imported.error().text().starts_with("unsafe path segment: ")) << imported.error().text();
    EXPECT_TRUE(instance_folders().empty()) << path;
  }
}

// The host is the one the other tests download from; only the scheme differs, so plain http alone
// is enough for the refusal.
TEST_F(ImportPack, RefusedAddressFailsBeforeAnyInstance) {
  const std::string file =
      R"({"path":"mods/a.jar","hashes":{"sha1":"00"},"downloads":["http://cdn.modrinth.com/a"]})";
  const auto imported = run(modrinth_pack("[" + file + "]"));
  ASSERT_FALSE(imported);
  // The error carries the file's path inside the pack, not the address that was refused.
  EXPECT_EQ(imported.error(), LauncherError(ErrorKind::Data, "mods/a.jar"));
  // Holds both when the instances folder was never made and when it exists without entries.
  EXPECT_FALSE(fs::exists(data_.path() / "instances") && !instance_folders().empty());
}

// No reply is registered for absent.jar. The kind must be NotFound, which shows that the import
// stopped at the download and not at the digest, which could not match either.
TEST_F(ImportPack, FailedDownloadRemovesTheInstance) {
  const std::string file =
      R"({"path":"mods/a.jar","hashes":{"sha1":"00"},"downloads":["https://cdn.modrinth.com/data/absent.jar"]})";
  const auto imported = run(modrinth_pack("[" + file + "]"));
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().kind(), ErrorKind::NotFound);
  EXPECT_TRUE(instance_folders().empty());
}

TEST_F(ImportPack, CancelDuringDownloadsRemovesTheInstance) {
  const fs::path pack = modrinth_pack("[" + served_file("a.jar", "AAAA") + "]");
  std::stop_source stop;
  const auto imported = run(
      pack,
      [&](JobStage stage, std::uint64_t, std::uint64_t) {
        // Stopping from inside the progress callback ties the cancel to a known stage instead of
        // to timing. Checking may be reported again afterwards; a second request_stop has no
        // further effect.
        if (stage == JobStage::Checking) stop.request_stop();
      },
      stop.get_token());
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().kind(), ErrorKind::Cancelled);
  EXPECT_TRUE(instance_folders().empty());
}

// The manifest lists its files by project and file number only, so an import has to ask the cloud
// service for names and addresses. It also names its own override folder, with slashes around it:
// extra/config/c.txt must be copied, while the usual overrides folder is then just another entry.
fs::path curse_pack(const fs::path& folder) {
  const fs::path path = folder / "curse.zip";
  write_pack(path, {{"manifest.json",
                     R"({"name":"Curse","minecraft":{"version":"1.20.1","modLoaders":[{"id":"forge-47.2.0"}]},
                     "files":[{"projectID":1,"fileID":2},{"projectID":3,"fileID":4}],"overrides":"/extra/"})"},
                    {"extra/config/c.txt", "c"},
                    {"overrides/config/o.txt", "o"}});
  return path;
}

TEST_F(ImportPack, CurseForgeFilesResolvedByTheCloudService) {
  server_.on("/dl/a.jar", Answer::ok("JAR"));
  // The first entry has an address and is downloaded, with a digest and size that match the three
  // bytes of JAR. The second has a null url, so it is reported as missing with its name and page,
  // and the import still succeeds.
  server_.on(
      "/api/curseforge/files",
      Answer::json(
          R"({"files":[{"name":"a.jar","kind":"mod","sha1":")" + hex_digest("JAR", false) +
          R"(","size":3,"page":"https://pages/a","url":")" + server_.url("/dl/a.jar") +
          R"("},{"name":"Locked.zip","kind":"resourcepack","sha1":"00","size":9,"page":"https://pages/l","url":null}]})"));
  const auto imported = run(curse_pack(packs_.path()));
  ASSERT_TRUE(imported) << imported.error().message();
  EXPECT_EQ(imported->instance.loader, (Loader{LoaderKind::Forge, "47.2.0"}));
  EXPECT_EQ(imported->missing, (std::vector<MissingFile>{{"Locked.zip", "https://pages/l"}}));

  // The log is kept in a variable because the iterator found below points into it.
  const auto posts = server_.requests();
  const auto post =
      std::ranges::find_if(posts, [](const auto& r) { return r.path == "/api/curseforge/files"; });
  ASSERT_NE(post, posts.end());
  EXPECT_EQ(post->method, "POST");
  // Within an entry the keys stand in alphabetical order, as nlohmann's default objects write
  // them, so file comes before project although the manifest has them the other way round.
  EXPECT_EQ(post->body, R"({"files":[{"file":2,"project":1},{"file":4,"project":3}]})");
  EXPECT_EQ(post->header("Content-Type"), "application/json");
  EXPECT_FALSE(post->header("Authorization"));

  const fs::path game = data_.path() / "instances" / imported->instance.id / "minecraft";
  EXPECT_EQ(vantorel_test::read_text(game / "mods/a.jar"), "JAR");
  EXPECT_EQ(vantorel_test::read_text(game / "config/c.txt"), "c");
  EXPECT_FALSE(fs::exists(game / "config/o.txt"));
  EXPECT_FALSE(fs::exists(game / "resourcepacks/Locked.zip"));
  // Reads the saved record back through the parser. Files are keyed by their path in the game
  // folder, the title is the file name without its extension, and a file that was not downloaded
  // gets no record.
  const auto store = parse_content_store(
      vantorel_test::read_text(data_.path() / "instances" / imported->instance.id / "content.json"));
  ASSERT_TRUE(store) << store.error().message();
  ASSERT_TRUE(store->contains("mods/a.jar"));
  const Known& known = store->at("mods/a.jar");
  EXPECT_EQ(known.size, 3u);
  ASSERT_TRUE(known.source);
  EXPECT_EQ(known.source->title, "a");
  EXPECT_EQ(known.source->url, server_.url("/dl/a.jar"));
  EXPECT_FALSE(store->contains("resourcepacks/Locked.zip"));
}

TEST_F(ImportPack, CurseForgeFailuresLeaveNoInstance) {
  struct Case {
    std::string cloud;
    Answer answer;
    ErrorKind kind;
  };
  // The first case has a good reply registered but no cloud address, so the failure comes from the
  // missing address. That and the 503 count as CurseForge errors. In the last two the service did
  // answer, but with an entry lacking fields or a name that climbs out of its folder, which makes
  // them Data errors.
  const std::vector<Case> cases = {
      {"", Answer::json(R"({"files":[]})"), ErrorKind::CurseForge},
      {"cloud", Answer::status_only(503), ErrorKind::CurseForge},
      {"cloud", Answer::json(R"({"files":[{"name":"a"}]})"), ErrorKind::Data},
      {"cloud",
       Answer::json(
           R"({"files":[{"name":"../a.jar","kind":"mod","sha1":"0","size":1,"page":"p","url":"u"}]})"),
       ErrorKind::Data},
  };
  for (const auto& c : cases) {
    // A text other than the empty one only means that the fixture is used. The data folder is
    // shared by the cases, so a folder left by one would fail the later ones too.
    open_launcher(c.cloud.empty() ? "" : server_.base());
    server_.on("/api/curseforge/files", c.answer);
    const auto imported = run(curse_pack(packs_.path()));
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error().kind(), c.kind) << imported.error().message();
    EXPECT_TRUE(instance_folders().empty());
  }
}

// The pack asks for two files and the service returns none. The import does not compare the
// counts: it succeeds, and missing holds only files the reply itself names.
TEST_F(ImportPack, EmptyCloudReplyImports) {
  server_.on("/api/curseforge/files", Answer::json(R"({"files":[]})"));
  const auto imported = run(curse_pack(packs_.path()));
  ASSERT_TRUE(imported) << imported.error().message();
  EXPECT_TRUE(imported->missing.empty());
}

// Here run gets a folder instead of an archive. The name comes from instance.cfg, the loader from
// mmc-pack.json and the files from .minecraft, with logs again left out at the top level only.
TEST_F(ImportPack, AnotherLaunchersFolderIsCopied) {
  const fs::path folder = packs_.path() / "prism";
  vantorel_test::write_text(
      folder / "mmc-pack.json",
      vantorel_test::read_text(vantorel_test::real_fixture("launchers/prism-forge-1.20.1.mmc-pack.json")));
  vantorel_test::write_text(folder / "instance.cfg", "name=From Prism\n");
  vantorel_test::write_text(folder / ".minecraft/options.txt", "opts");
  vantorel_test::write_text(folder / ".minecraft/logs/latest.log", "log");
  vantorel_test::write_text(folder / ".minecraft/config/logs/x", "x");
  const auto imported = run(folder);
  ASSERT_TRUE(imported) << imported.error().message();
  EXPECT_EQ(imported->instance.name, "From Prism");
  EXPECT_EQ(imported->instance.loader, (Loader{LoaderKind::Forge, "47.4.16"}));
  const fs::path game = data_.path() / "instances" / imported->instance.id / "minecraft";
  EXPECT_EQ(vantorel_test::read_text(game / "options.txt"), "opts");
  EXPECT_EQ(vantorel_test::read_text(game / "config/logs/x"), "x");
  EXPECT_FALSE(fs::exists(game / "logs"));
}

TEST_F(ImportPack, CancelDuringIdentificationEndsAsCancelledAndKeepsNothing) {
  // The pack brings screenshots of its own; a cancelled import keeps no album of them.
  const fs::path pack =
      modrinth_pack("[" + served_file("a.jar", "AAAA") + "]", {{"overrides/screenshots/shot.png", "png"}});
  std::stop_source stop;
  // The stop is requested while the server is answering, so the import is cancelled with this
  // request under way. The reply itself is valid, which leaves the stop as the reason for the
  // failure; the count of one below proves that the import came this far.
  server_.handle("/v2/version_files", [&](const vantorel_test::LoggedRequest&) {
    stop.request_stop();
    return Answer::json("{}");
  });
  const auto imported = run(pack, {}, stop.get_token());
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().kind(), ErrorKind::Cancelled);
  EXPECT_EQ(server_.count("/v2/version_files"), 1u);
  EXPECT_TRUE(instance_folders().empty());
  // The captures folder lies beside instances, so removing the instance would not remove it, and
  // it needs a check of its own.
  EXPECT_FALSE(fs::exists(data_.path() / "captures"));
}

TEST_F(ImportPack, AnotherLaunchersPictureBecomesTheIconOnlyWhenItDecodes) {
  const fs::path launcher = packs_.path() / "app";
  vantorel_test::write_png(packs_.path() / "good.png", 16, 16);
  // Begins like a PNG but holds no picture, so looking at the first bytes alone would not be
  // enough to reject it.
  vantorel_test::write_text(packs_.path() / "bad.png", "\x89PNG but nothing more");
  vantorel_test::write_database(
      launcher / "app.db",
      "CREATE TABLE profiles (path TEXT, name TEXT, game_version TEXT, mod_loader TEXT,"
      " mod_loader_version TEXT, icon_path TEXT);"
      "INSERT INTO profiles VALUES ('good','Good','1.20.1',NULL,NULL,'" +
          (packs_.path() / "good.png").string() + "'),('bad','Bad','1.20.1',NULL,NULL,'" +
          (packs_.path() / "bad.png").string() + "');");
  // Both profiles have to import; a picture that does not decode costs only the icon.
  for (const char* name : {"good", "bad"}) {
    vantorel_test::write_text(launcher / "profiles" / name / "options.txt", "opts");
    const auto imported = run(launcher / "profiles" / name);
    ASSERT_TRUE(imported) << imported.error().message();
    // Loads the instance from disk again, so the checks cover what was saved and not just what was
    // returned.
    const auto instance = load_instance(data_.path(), imported->instance.id);
    ASSERT_TRUE(instance);
    const auto& icon = instance->theme.images.icon;
    if (std::string(name) == "good") {
      ASSERT_TRUE(icon);
      EXPECT_EQ(vantorel_test::read_text(data_.path() / "instances" / instance->id / "theme" / *icon),
                vantorel_test::read_text(packs_.path() / "good.png"));
    } else {
      EXPECT_FALSE(icon);
    }
  }
}

TEST_F(ImportPack, UnknownGameVersionCreatesNothing) {
  // The file list is empty, so no download can fail first and the game version alone decides the
  // result.
  PackEntries entries{
      {"modrinth.index.json", R"({"name":"P","files":[],"dependencies":{"minecraft":"0.0.0-none"}})"}};
  write_pack(packs_.path() / "p.mrpack", entries);
  const auto imported = run(packs_.path() / "p.mrpack");
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().kind(), ErrorKind::UnsupportedVersion);
  EXPECT_TRUE(instance_folders().empty());
}

}  // namespace
}  // namespace launcher_core
