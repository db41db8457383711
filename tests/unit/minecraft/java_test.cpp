/*
 * Takes a Java runtime from its component name to a usable folder. The vendor's index leads to the
 * manifest of the first runtime offered for Linux, the manifest gives one download per file, and
 * finish_runtime_files then sets executable bits and creates links. Names from outside are checked
 * piece by piece before they become paths, and links must stay inside the runtime folder, judged
 * by their text and again by where they lead once made. Helpers build index and manifest texts
 * whose digests agree, so the fetching tests can follow the chain on a local server.
 */
#include "core/minecraft/java.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/fs/files.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/minecraft/test_launcher.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace launcher_core::minecraft;
using vantorel_test::Answer;
using vantorel_test::digest_of;
using vantorel_test::FixtureServer;
using vantorel_test::on_own_thread;
using vantorel_test::read_text;
using vantorel_test::TempDir;
using vantorel_test::write_text;
namespace fs = std::filesystem;

namespace {

constexpr const char* kIndexPath =
    "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";

// A runtime manifest in the vendor's shape: folders, files with raw and
// compressed forms, links.
std::string manifest_text(const std::string& java_body) {
  nlohmann::ordered_json files = nlohmann::ordered_json::object();
  files["bin"] = {{"type", "directory"}};
  // The lzma form carries a made-up digest and address, so an item built from it instead of the
  // raw form would fail the comparison later.
  files["bin/java"] = {{"type", "file"},
                       {"executable", true},
                       {"downloads",
                        {{"lzma", {{"sha1", "x"}, {"size", 1}, {"url", "https://x/lzma"}}},
                         {"raw",
                          {{"sha1", digest_of(java_body)},
                           {"size", java_body.size()},
                           {"url", "https://piston-data.mojang.com/v1/objects/java"}}}}}};
  // A null "downloads" reads the same as an absent one.
  files["legal/java.base/LICENSE"] = {
      {"type", "link"}, {"target", "../java.desktop/LICENSE"}, {"downloads", nullptr}};
  return nlohmann::ordered_json({{"files", files}}).dump();
}

std::string runtime_json(const std::string& manifest_body, const std::string& name) {
  return nlohmann::ordered_json(
             {{"availability", {{"group", 1}, {"progress", 100}}},
              {"manifest",
               {{"sha1", digest_of(manifest_body)},
                {"size", manifest_body.size()},
                {"url", "https://piston-meta.mojang.com/v1/packages/" + name + "/manifest.json"}}},
              {"version", {{"name", name}}}})
      .dump();
}

Version version_with(std::optional<std::string> component) {
  Version v;
  // Without a component java_version stays unset, which is different from an empty component name:
  // the former selects the legacy runtime, the latter is refused.
  if (component) v.java_version = JavaVersion{*component};
  return v;
}

RuntimeManifest manifest_from(const std::string& text) {
  auto manifest = parse_runtime_manifest(text);
  // A fatal assertion needs a function returning void, so this one reports and goes on. The empty
  // manifest lets the caller continue without reading a missing value.
  EXPECT_TRUE(manifest) << manifest.error().message();
  return manifest ? *manifest : RuntimeManifest{};
}

RuntimeManifest links(std::initializer_list<std::pair<const char*, const char*>> entries) {
  RuntimeManifest m;
  // Such an entry has no downloads and no executable bit, just a target. The key is where the link
  // is placed.
  for (const auto& [key, target] : entries) m.files[key] = Entry{std::nullopt, false, target};
  return m;
}

std::optional<std::string> link_target(const fs::path& path) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link to nothing still counts as one. With the
  // error code a missing path gives no value instead of an exception.
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return std::nullopt;
  return fs::read_symlink(path).string();
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and keeps the permissions, so the result compares
  // directly with values like 0755.
  return st.st_mode & 07777;
}

}  // namespace

TEST(RuntimeComponent, VersionWithoutJavaUsesTheLegacyRuntime) {
  const fs::path data = "/data";
  EXPECT_EQ(runtime_component(version_with(std::nullopt)), "jre-legacy");
  // The manifest lies beside the runtime's folder, not in it: runtimes/jre-legacy.json next to
  // runtimes/jre-legacy/.
  EXPECT_EQ(*runtime_manifest_path(data, "jre-legacy"), "/data/runtimes/jre-legacy.json");
  EXPECT_EQ(*java_executable(data, version_with(std::nullopt)), "/data/runtimes/jre-legacy/bin/java");
  EXPECT_EQ(*java_executable(data, version_with("java-runtime-delta")),
            "/data/runtimes/java-runtime-delta/bin/java");
  // Components differing after a dot keep manifests of their own.
  EXPECT_EQ(*runtime_manifest_path(data, "runtime.a"), "/data/runtimes/runtime.a.json");
  // The ending has to be appended. Replacing the extension would turn both "runtime.a" and
  // "runtime.b" into runtime.json, and one would overwrite the other.
  EXPECT_NE(*runtime_manifest_path(data, "runtime.a"), *runtime_manifest_path(data, "runtime.b"));

  // A component must be exactly one path segment. An empty one would name the runtimes folder
  // itself, and "a/b" would reach a level deeper.
  for (const char* unsafe : {"..", "a/b", ""}) {
    SCOPED_TRACE(unsafe);
    const auto java = java_executable(data, version_with(unsafe));
    ASSERT_FALSE(java);
    EXPECT_EQ(java.error().text(), std::string("unsafe path segment: ") + unsafe);
    EXPECT_FALSE(runtime_manifest_path(data, unsafe));
  }
}

TEST(RuntimeIndexRead, TheVendorsIndexReadsWhole) {
  const auto text = read_file(vantorel_test::real_fixture("vendor/java-runtime-all.json"));
  ASSERT_TRUE(text);
  const auto index = parse_runtime_index(*text);
  ASSERT_TRUE(index) << index.error().message();
  const auto& linux_runtimes = index->at("linux");
  for (const char* component : {"java-runtime-alpha", "java-runtime-gamma", "java-runtime-delta",
                                "java-runtime-epsilon", "jre-legacy"}) {
    SCOPED_TRACE(component);
    ASSERT_FALSE(linux_runtimes.at(component).empty());
    const RemoteFile& manifest = linux_runtimes.at(component).front().manifest;
    EXPECT_EQ(manifest.sha1.size(), 40u);
    // The vendor's manifest address contains the manifest's digest, which ties the two fields of
    // an entry together.
    EXPECT_NE(manifest.url.find(manifest.sha1), std::string::npos);
  }
  EXPECT_EQ(linux_runtimes.at("java-runtime-gamma").front().manifest.sha1,
            "71651340afda9fe593026fa7c56b1d9e2dbc1292");

  // A malformed entry of a platform that is never used still fails the whole index.
  const auto broken =
      parse_runtime_index(R"({"linux": {"jre-legacy": []}, "windows-x64": {"x": [{"manifest": {}}]}})");
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().text().find("missing field `sha1`"), std::string::npos);
}

TEST(RuntimeManifestRead, Failures) {
  TempDir dir;
  const auto missing = read_runtime_manifest(dir / "none.json");
  ASSERT_FALSE(missing);
  // A missing file is an Io error, while a file that is there but cannot be read as a manifest is
  // Data, as the table below shows.
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
  struct Case {
    const char* text;
    const char* error;
  };
  // Once "downloads" is present the raw form is required, and lzma alone does not do. A null is
  // refused for "executable", although it is accepted for "downloads".
  const Case cases[] = {
      {"not json", "syntax error"},
      {R"({"other": {}})", "missing field `files`"},
      {R"({"files": {"a": {"downloads": {"raw": {"sha1": "s", "size": 1}}}}})", "missing field `url`"},
      {R"({"files": {"a": {"downloads": {"lzma": {}}}}})", "missing field `raw`"},
      {R"({"files": {"a": {"executable": null}}})", "invalid type: null, expected a boolean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_text(dir / "m.json", c.text);
    const auto read = read_runtime_manifest(dir / "m.json");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), ErrorKind::Data);
    EXPECT_NE(read.error().text().find(c.error), std::string::npos) << read.error().text();
  }
}

TEST(RuntimeFileDownloads, OneItemPerFileEntry) {
  const std::string body = "#!/bin/sh\n";
  const RuntimeManifest manifest = manifest_from(manifest_text(body));
  ASSERT_EQ(manifest.files.size(), 3u);
  const auto& link = manifest.files.at("legal/java.base/LICENSE");
  EXPECT_FALSE(link.downloads);
  EXPECT_EQ(link.target, "../java.desktop/LICENSE");
  EXPECT_FALSE(manifest.files.at("bin").downloads);

  const auto items = runtime_file_downloads("/rt", Endpoints::all_at("http://127.0.0.1:9"), manifest);
  ASSERT_TRUE(items) << items.error().message();
  // Three entries give one item: the folder and the link have nothing to download.
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0], (DownloadItem{body.size(), "http://127.0.0.1:9/v1/objects/java", "/rt/bin/java",
                                       digest_of(body)}));

  // The second value is the segment named in the error. "a//b" splits into "a", an empty piece and
  // "b", so the message ends after the blank.
  for (const auto& [key, piece] : {std::pair{"a//b", ""}, std::pair{"../x", ".."}, std::pair{"a/./b", "."}}) {
    SCOPED_TRACE(key);
    RuntimeManifest bad = manifest;
    // A sound file entry under a bad key, so the key alone can cause the failure.
    bad.files[key] = manifest.files.at("bin/java");
    const auto failed = runtime_file_downloads("/rt", Endpoints{}, bad);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), std::string("unsafe path segment: ") + piece);
  }
}

class RuntimeManifestFetch : public testing::Test {
 protected:
  void SetUp() override {
    manifest_body_ = manifest_text("java");
    // Two runtimes are listed for the same component, one component has an empty list, and another
    // platform has none at all. The second manifest is served too, so a request for it would be
    // counted rather than go unanswered.
    serve_index(R"({"linux": {"java-runtime-gamma": [)" + runtime_json(manifest_body_, "first") + "," +
                runtime_json("other", "second") + R"(], "empty": []}, "mac-os": {}})");
    server_.on("/v1/packages/first/manifest.json", Answer::json(manifest_body_));
    server_.on("/v1/packages/second/manifest.json", Answer::json("other"));
  }
  // Registering the same path again replaces the earlier answer, which lets a test change the
  // index midway.
  void serve_index(const std::string& text) { server_.on(kIndexPath, Answer::json(text)); }
  Result<fs::path> fetch(const std::string& component, bool repair) {
    return on_own_thread([&] { return fetch_runtime_manifest(launcher_, component, repair); });
  }
  fs::path path() const { return data_ / "runtimes/java-runtime-gamma.json"; }
  std::size_t manifest_requests() const { return server_.count("/v1/packages/first/manifest.json"); }

  TempDir dir_;
  fs::path data_ = dir_.path() / "data";
  FixtureServer server_;
  Launcher launcher_ = vantorel_test::launcher_at(data_, server_);
  std::string manifest_body_;
};

TEST_F(RuntimeManifestFetch, TheFirstRuntimeOfTheComponentIsFetched) {
  const auto fetched = fetch("java-runtime-gamma", false);
  ASSERT_TRUE(fetched) << fetched.error().message();
  EXPECT_EQ(*fetched, path());
  EXPECT_EQ(read_text(path()), manifest_body_);
  EXPECT_EQ(manifest_requests(), 1u);
  EXPECT_EQ(server_.count("/v1/packages/second/manifest.json"), 0u);
  // The returned path can be passed straight to read_runtime_manifest.
  const auto read = read_runtime_manifest(*fetched);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->files.at("bin/java").executable);
}

TEST_F(RuntimeManifestFetch, RepairDecidesWhetherAPresentManifestIsChecked) {
  write_text(path(), "damaged");
  // Without repair a file being there is enough: neither index nor manifest is requested, and the
  // damage comes to light when the file is read.
  const auto unchecked = fetch("java-runtime-gamma", false);
  ASSERT_TRUE(unchecked);
  EXPECT_TRUE(server_.requests().empty());
  const auto read = read_runtime_manifest(*unchecked);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), ErrorKind::Data);

  // The expected digest is known just from the index, so a repair asks for the index first and
  // then for the manifest, one request each.
  const auto repaired = fetch("java-runtime-gamma", true);
  ASSERT_TRUE(repaired) << repaired.error().message();
  EXPECT_EQ(server_.count(kIndexPath), 1u);
  EXPECT_EQ(manifest_requests(), 1u);
  EXPECT_EQ(read_text(path()), manifest_body_);

  // An intact file is compared with the index's digest and kept.
  const auto intact = fetch("java-runtime-gamma", true);
  ASSERT_TRUE(intact);
  // The index is requested again for its digest, while the manifest count stays at one because the
  // file matched.
  EXPECT_EQ(server_.count(kIndexPath), 2u);
  EXPECT_EQ(manifest_requests(), 1u);
}

TEST_F(RuntimeManifestFetch, ComponentsTheIndexDoesNotOfferAreUnsupported) {
  // An unknown component and one with an empty list end alike. The empty list has to be tested
  // before its first element is taken.
  for (const char* component : {"java-runtime-zeta", "empty"}) {
    SCOPED_TRACE(component);
    const auto failed = fetch(component, false);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), ErrorKind::UnsupportedVersion);
    EXPECT_EQ(failed.error().text(), std::string("Java ") + component);
  }
  serve_index(R"({"mac-os": {"java-runtime-gamma": [)" + runtime_json(manifest_body_, "first") + "]}}");
  const auto no_linux = fetch("java-runtime-gamma", false);
  ASSERT_FALSE(no_linux);
  EXPECT_EQ(no_linux.error().text(), "Java java-runtime-gamma");

  // The component is offered, but its size is negative. This counts as bad data, not as an
  // unsupported runtime.
  serve_index(R"({"linux": {"java-runtime-gamma": [{"manifest": {"sha1": "s", "size": -1, "url": "u"}}]}})");
  const auto malformed = fetch("java-runtime-gamma", false);
  ASSERT_FALSE(malformed);
  EXPECT_EQ(malformed.error().kind(), ErrorKind::Data);

  server_.on(kIndexPath, Answer::status_only(404));
  const auto gone = fetch("java-runtime-gamma", false);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().kind(), ErrorKind::NotFound);

  // The index still answers 404 at this point, so an error about the segment shows that the
  // component is checked before the index is requested.
  const auto unsafe = fetch("..", true);
  ASSERT_FALSE(unsafe);
  EXPECT_EQ(unsafe.error().text(), "unsafe path segment: ..");
}

class RuntimeFinish : public testing::Test {
 protected:
  TempDir dir_;
  fs::path root_ = dir_.path() / "runtimes" / "java-runtime-gamma";
  // The runtime folder must exist before the work starts. It lies two levels below dir_, so a link
  // that climbs out of it still ends in the temporary folder.
  void SetUp() override { fs::create_directories(root_); }
};

TEST_F(RuntimeFinish, ExecutableBitsAndLinks) {
  write_text(root_ / "bin/java", "java");
  write_text(root_ / "lib/libjvm.so", "jvm");
  // Both files start without an executable bit, and the unusual 0640 makes an unwanted change to
  // the library's mode visible.
  fs::permissions(root_ / "bin/java", fs::perms(0644));
  fs::permissions(root_ / "lib/libjvm.so", fs::perms(0640));
  const RuntimeManifest manifest = manifest_from(R"({"files": {
      "bin": {"type": "directory"},
      "bin/java": {"type": "file", "executable": true},
      "lib/libjvm.so": {"type": "file"},
      "legal/java.base/LICENSE": {"type": "link", "target": "../java.desktop/LICENSE", "downloads": null},
      "lib/server/libjvm.so": {"type": "link", "target": "../libjvm.so"}}})");
  // The folders "legal/java.base" and "lib/server" do not exist yet, so they are made for the
  // links. The first link's target does not exist either, and it is accepted as long as it points
  // inside.
  ASSERT_TRUE(finish_runtime_files(root_, manifest));
  EXPECT_EQ(mode_of(root_ / "bin/java"), 0755u);
  EXPECT_EQ(mode_of(root_ / "lib/libjvm.so"), 0640u);
  EXPECT_EQ(link_target(root_ / "legal/java.base/LICENSE"), "../java.desktop/LICENSE");
  EXPECT_EQ(link_target(root_ / "lib/server/libjvm.so"), "../libjvm.so");
  // Reading follows the link from lib/server up to lib, which proves that the stored target
  // resolves.
  EXPECT_EQ(read_text(root_ / "lib/server/libjvm.so"), "jvm");
}

TEST_F(RuntimeFinish, LinkDepthTable) {
  struct Case {
    const char* key;
    const char* target;
    bool accepted;
  };
  // A link starts at the depth of its folder, and the walk along the target must not fall below
  // zero. "lib/a/b" starts at 2: "../../c" goes 1, 0, 1 and passes, "../../../c" reaches -1.
  // "x/../../../c" goes 3, 2, 1, 0, 1 and passes. "." and empty pieces do not count. "lib/b" with
  // ".." ends at 0, the runtime folder itself, which is allowed. An absolute target is refused
  // outright.
  const Case cases[] = {
      {"lib/a/b", "../../c", true},      {"lib/a/b", "../../../c", false},
      {"lib/a/b", "/usr/lib/c", false},  {"lib/a/b", "x/../../../c", true},
      {"lib/a/b", "./.././/../c", true}, {"b", "..", false},
      {"b", "c/../..", false},           {"lib/b", "..", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " -> " << c.target);
    // Several cases share a key, and existing paths are kept, so a link from an earlier case would
    // stand in for the new one.
    fs::remove_all(root_);
    fs::create_directories(root_);
    const Status finished = finish_runtime_files(root_, links({{c.key, c.target}}));
    if (c.accepted) {
      ASSERT_TRUE(finished) << finished.error().message();
      EXPECT_EQ(link_target(root_ / c.key), c.target);
    } else {
      ASSERT_FALSE(finished);
      EXPECT_EQ(finished.error().kind(), ErrorKind::Data);
      EXPECT_EQ(finished.error().text(), std::string("bad link in Java: ") + c.key);
      EXPECT_FALSE(link_target(root_ / c.key));
    }
  }
}

TEST_F(RuntimeFinish, ExistingPathsAreLeftAsTheyAre) {
  write_text(root_ / "lib/file", "mine");
  // This link points to nothing. A test that follows links would call the path free, and creating
  // the new link would then fail because the name is taken.
  fs::create_symlink("missing-target", root_ / "dangling");
  ASSERT_TRUE(finish_runtime_files(root_, links({{"lib/file", "other"}, {"dangling", "elsewhere"}})));
  EXPECT_EQ(read_text(root_ / "lib/file"), "mine");
  EXPECT_EQ(link_target(root_ / "dangling"), "missing-target");
}

TEST_F(RuntimeFinish, LinksThatLeadOutThroughOtherLinksAreRefused) {
  // "a/up" leads back to the runtime folder, so "a/up/x" sits one level
  // higher than its text says and "../../y" would leave the folder.
  const Status through = finish_runtime_files(root_, links({{"a/up", ".."}, {"a/up/x", "../../y"}}));
  // By its text "a/up/x" lies at depth 2, so "../../y" would end at 0 and pass. Through "a/up" it
  // really lies in the runtime folder at depth 0, and the first ".." already leaves it.
  ASSERT_FALSE(through);
  EXPECT_EQ(through.error().text(), "bad link in Java: a/up/x");
  EXPECT_EQ(link_target(root_ / "a/up"), "..");
  // This is where "a/up/x" would really have been created, since "a/up" leads to the runtime
  // folder. The sound link made before it stays.
  EXPECT_FALSE(link_target(root_ / "x"));

  // Made first, "p" still leads inside; "q", made next, turns "q/.." into the
  // runtimes folder. The walk is checked again once all links stand.
  fs::remove_all(root_);
  fs::create_directories(root_);
  // When "p" is made, "q" does not exist and counts as a plain name, so "q/.." goes 1, 0 and
  // passes. Once "q" leads to the runtime folder, the same text ends one level above it.
  const Status later = finish_runtime_files(root_, links({{"p", "q/.."}, {"q", "."}}));
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().text(), "bad link in Java: p");
  // "p" was created and is taken away again, while "q", which stays inside, is kept.
  EXPECT_FALSE(link_target(root_ / "p"));
  EXPECT_EQ(link_target(root_ / "q"), ".");

  // The same check runs when the walk stops part-way.
  fs::remove_all(root_);
  fs::create_directories(root_);
  // The absolute target of "r" ends the walk after "p" and "q" were made. The error names "r", yet
  // "p" must still be removed, so an early failure leaves no link leading out.
  const Status stopped = finish_runtime_files(root_, links({{"p", "q/.."}, {"q", "."}, {"r", "/etc"}}));
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().text(), "bad link in Java: r");
  EXPECT_FALSE(link_target(root_ / "p"));
}

TEST_F(RuntimeFinish, UnsafeKeysStopTheWork) {
  for (const auto& [key, piece] : {std::pair{"a//b", ""}, std::pair{"../x", ".."}}) {
    SCOPED_TRACE(key);
    const Status failed = finish_runtime_files(root_, links({{key, "t"}}));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), std::string("unsafe path segment: ") + piece);
  }
  RuntimeManifest missing;
  // An executable entry whose file is not on disk. The permissions cannot be set, so the failure
  // has the Io kind rather than being passed over.
  missing.files["bin/java"] = Entry{std::nullopt, true, std::nullopt};
  const Status io = finish_runtime_files(root_, missing);
  ASSERT_FALSE(io);
  EXPECT_EQ(io.error().kind(), ErrorKind::Io);
}
