/*
 * Feeds read_pack archives built on the spot and checks the import plan it returns: name, game
 * version, loader, downloads, CurseForge files and the archive prefixes that hold the overrides.
 * The three formats are tried in a fixed order, first modrinth.index.json, then manifest.json,
 * then mmc-pack.json, and many tests put two of them in one archive to see which decides. The last
 * tests call pack_downloads directly, which turns parsed index files into downloads or refuses
 * them.
 */
#include "core/modpacks/read_pack.h"

#include <gtest/gtest.h>

#include "core/fs/zip_archive.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_headers.h"
#include "tests/unit/modpacks/pack_fixture.h"

namespace launcher_core {
namespace {

using vantorel_test::PackEntries;
using vantorel_test::real_text;
using vantorel_test::TempDir;
using vantorel_test::write_pack;

// Forty hex digits, the length of a SHA-1. Nothing is downloaded in these tests, so it need not
// match any content.
const char* const kSha1 = "0123456789abcdef0123456789abcdef01234567";

// Both arguments are pasted in as raw JSON, an object and an array, so a caller can also pass
// deliberately incomplete ones.
std::string index_with(const std::string& dependencies, const std::string& files = "[]") {
  return R"({"name":"Pack","files":)" + files + R"(,"dependencies":)" + dependencies + "}";
}

// The extra text lands right behind the downloads array and therefore has to begin with a comma,
// as in ,"env":{...}.
std::string pack_file(const std::string& path, const std::string& url, const std::string& extra = "") {
  return R"({"path":")" + path + R"(","hashes":{"sha1":")" + kSha1 + R"("},"downloads":[")" + url + "\"]" +
         extra + "}";
}

// std::get throws when the plan holds another kind of source, which fails the test. The reference
// points into the plan, so the plan must outlive it.
const ArchiveOverrides& archive_source(const ImportPlan& plan) {
  return std::get<ArchiveOverrides>(plan.source);
}

TEST(ReadPack, RealModrinthIndexInAnArchive) {
  TempDir dir;
  write_pack(dir / "p.mrpack", {{"modrinth.index.json",
                                 real_text("modrinth/create-19th-neoforge-1.21.1.modrinth.index.json")}});
  const auto plan = read_pack(dir / "p.mrpack");
  ASSERT_TRUE(plan) << plan.error().message();
  EXPECT_EQ(plan->minecraft, "1.21.1");
  EXPECT_EQ(plan->loader, LoaderKind::Neoforge);
  EXPECT_EQ(plan->loader_version, "21.1.216");
  // The same text is parsed a second time to get a file count that does not depend on read_pack.
  const auto index =
      parse_modrinth_index(real_text("modrinth/create-19th-neoforge-1.21.1.modrinth.index.json"));
  ASSERT_TRUE(index);
  // Files the server does not need are still the client's: every file is kept.
  std::size_t server_only_unsupported = 0;
  for (const auto& file : index->files) {
    const auto server = file.env.find("server");
    server_only_unsupported += server != file.env.end() && server->second == "unsupported";
  }
  // Guards the next check: if the fixture had no file marked unsupported on the server, equal
  // counts would say nothing about how such files are treated.
  EXPECT_GT(server_only_unsupported, 0u);
  EXPECT_EQ(plan->downloads.size(), index->files.size());
  EXPECT_EQ(archive_source(*plan).prefixes, (std::vector<std::string>{"overrides/", "client-overrides/"}));
  EXPECT_TRUE(plan->curse_files.empty());
  EXPECT_FALSE(plan->icon);
}

TEST(ReadPack, ModrinthLoaderKeysInOrder) {
  struct Case {
    const char* dependencies;
    LoaderKind kind;
    std::optional<std::string> version;
  };
  // The losing loader is written first where two are given, so document order does not decide.
  // Neoforge also wins over forge although it sorts after it, so alphabetical order does not
  // decide either. Without a loader key the pack is vanilla and has no loader version.
  const Case cases[] = {
      {R"({"minecraft":"1.20.1","quilt-loader":"0.2","fabric-loader":"0.1"})", LoaderKind::Fabric, "0.1"},
      {R"({"minecraft":"1.20.1","forge":"47","neoforge":"20"})", LoaderKind::Neoforge, "20"},
      {R"({"minecraft":"1.20.1","forge":"47"})", LoaderKind::Forge, "47"},
      {R"({"minecraft":"1.20.1"})", LoaderKind::Vanilla, std::nullopt},
  };
  TempDir dir;
  for (const auto& c : cases) {
    // The same path is written again in each round; write_pack truncates the archive, so no entry
    // of an earlier case survives.
    write_pack(dir / "p.mrpack", {{"modrinth.index.json", index_with(c.dependencies)}});
    const auto plan = read_pack(dir / "p.mrpack");
    ASSERT_TRUE(plan) << plan.error().message();
    EXPECT_EQ(plan->loader, c.kind) << c.dependencies;
    EXPECT_EQ(plan->loader_version, c.version) << c.dependencies;
  }
}

TEST(ReadPack, ModrinthWithoutGameVersionIsUnknownEvenBesideAManifest) {
  TempDir dir;
  // The index is sound JSON but names no game version. That settles the result: the manifest
  // beside it, which would give 1.20.1, is not used as a fallback.
  write_pack(dir / "p.zip",
             {{"modrinth.index.json", index_with(R"({"fabric-loader":"1"})")},
              {"manifest.json", R"({"name":"n","minecraft":{"version":"1.20.1"},"files":[]})"}});
  const auto plan = read_pack(dir / "p.zip");
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().kind(), ErrorKind::UnknownPack);
}

TEST(ReadPack, DamagedIndexFallsThroughToTheManifest) {
  TempDir dir;
  // Here the index cannot be parsed at all, and unlike a readable index without a game version it
  // is passed over in favour of the manifest.
  write_pack(dir / "p.zip",
             {{"modrinth.index.json", "{not json"},
              {"manifest.json", real_text("curseforge/the-client-mods-2.0.1-fabric-1.18.1.manifest.json")}});
  const auto plan = read_pack(dir / "p.zip");
  ASSERT_TRUE(plan) << plan.error().message();
  EXPECT_EQ(plan->minecraft, "1.18.1");
  EXPECT_EQ(plan->loader, LoaderKind::Fabric);
  // The manifest's id fabric-0.12.11 is split at the dash into the loader kind and this version.
  EXPECT_EQ(plan->loader_version, "0.12.11");
  // A manifest lists project and file ids without addresses, so its files go to curse_files and
  // downloads stays empty.
  EXPECT_EQ(plan->curse_files.size(), 21u);
  EXPECT_TRUE(plan->downloads.empty());
  EXPECT_EQ(archive_source(*plan).prefixes, std::vector<std::string>{"overrides/"});
}

TEST(ReadPack, CurseOverridesPrefix) {
  struct Case {
    const char* overrides;
    const char* prefix;
  };
  // Outer slashes are removed and one is put at the end: "/extra/" becomes "extra/" and "a/b"
  // becomes "a/b/". Without the key the default folder name applies.
  const Case cases[] = {{R"(,"overrides":"/extra/")", "extra/"},
                        {R"(,"overrides":"")", "/"},
                        {"", "overrides/"},
                        {R"(,"overrides":"a/b")", "a/b/"}};
  TempDir dir;
  for (const auto& c : cases) {
    write_pack(dir / "p.zip", {{"manifest.json", std::string(R"({"name":"n","minecraft":{"version":"1.12.2",)"
                                                             R"("modLoaders":[{"id":"forge-14.23.5.2860"}]},)"
                                                             R"("files":[{"projectID":1,"fileID":2}])") +
                                                     c.overrides + "}"}});
    const auto plan = read_pack(dir / "p.zip");
    ASSERT_TRUE(plan) << plan.error().message();
    EXPECT_EQ(archive_source(*plan).prefixes, std::vector<std::string>{c.prefix});
    EXPECT_EQ(plan->loader, LoaderKind::Forge);
    EXPECT_EQ(plan->loader_version, "14.23.5.2860");
    EXPECT_EQ(plan->curse_files, (std::vector<CurseFile>{{1, 2}}));
  }
}

TEST(ReadPack, PrismArchives) {
  TempDir dir;
  // One mmc-pack.json lies two folders down and another one folder down. This mix is unknown,
  // although the one in Pack/ would be accepted on its own, as the next archive shows.
  write_pack(dir / "nested.zip",
             {{"a/b/mmc-pack.json", real_text("launchers/prism-forge-1.20.1.mmc-pack.json")},
              {"Pack/mmc-pack.json", real_text("launchers/prism-forge-1.20.1.mmc-pack.json")}});
  const auto nested = read_pack(dir / "nested.zip");
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error().kind(), ErrorKind::UnknownPack);

  // The archive has a folder entry of its own and no instance.cfg. The missing file costs the plan
  // its name and nothing else.
  write_pack(
      dir / "one.zip",
      {{"Pack/", ""}, {"Pack/mmc-pack.json", real_text("launchers/prism-forge-1.20.1.mmc-pack.json")}});
  const auto one = read_pack(dir / "one.zip");
  ASSERT_TRUE(one) << one.error().message();
  EXPECT_EQ(one->name, "");
  EXPECT_EQ(one->minecraft, "1.20.1");
  EXPECT_EQ(one->loader, LoaderKind::Forge);
  EXPECT_EQ(one->loader_version, "47.4.16");
  // The folder that holds mmc-pack.json goes in front of both spellings of the game folder; at the
  // root of an archive, as below, nothing is put in front.
  EXPECT_EQ(archive_source(*one).prefixes, (std::vector<std::string>{"Pack/.minecraft/", "Pack/minecraft/"}));

  write_pack(dir / "root.zip", {{"mmc-pack.json", real_text("launchers/multimc-fabric-1.19.2.mmc-pack.json")},
                                {"instance.cfg", real_text("launchers/multimc-fabric-1.19.2.instance.cfg")}});
  const auto root = read_pack(dir / "root.zip");
  ASSERT_TRUE(root) << root.error().message();
  EXPECT_FALSE(root->name.empty());
  EXPECT_EQ(root->loader, LoaderKind::Fabric);
  EXPECT_EQ(root->loader_version, "0.14.10");
  EXPECT_EQ(archive_source(*root).prefixes, (std::vector<std::string>{".minecraft/", "minecraft/"}));

  // Once mmc-pack.json is found the format is settled, so unusable content is a Data error and not
  // an unknown pack.
  write_pack(dir / "bad.zip", {{"mmc-pack.json", "{}"}});
  const auto bad = read_pack(dir / "bad.zip");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), ErrorKind::Data);
}

// A document padded with white space to exactly this many bytes.
std::string padded(std::string text, std::uint64_t size) {
  // A longer text would be cut off here, so size must be at least the text's length. JSON allows
  // white space after the document, so the padded index stays valid and its length alone decides.
  text.resize(static_cast<std::size_t>(size), ' ');
  return text;
}

TEST(ReadPack, ADocumentPastTheTextLimitReadsAsUnreadable) {
  // Each document leads to a different plan name: Pack from the index, Curse from the manifest,
  // none from mmc-pack.json. The name therefore tells which one was used.
  const std::string index = index_with(R"({"minecraft":"1.20.1"})");
  const std::string manifest = R"({"name":"Curse","minecraft":{"version":"1.20.1"},"files":[]})";
  const std::string prism = R"({"components":[{"uid":"net.minecraft","version":"1.20.1"}]})";
  struct Case {
    const char* what;
    PackEntries entries;
    // Declared in the headers in place of the true size, when set.
    std::optional<std::pair<std::string, std::uint32_t>> declared;
    // The plan's name, or none for an Io failure.
    std::optional<std::string> name;
  };
  // The outcome depends on which entry is too large. An index or a manifest is passed over for the
  // next format, mmc-pack.json has nothing behind it and fails with Io, and instance.cfg merely
  // loses the name. Declared sizes are tried in both directions: 0x80000000 bytes is 2 GiB, far
  // above the true size, and 8 is below it.
  const Case cases[] = {
      {"index of exactly the limit",
       {{"modrinth.index.json", padded(index, kTextEntryLimit)}, {"manifest.json", manifest}},
       {},
       "Pack"},
      {"index one byte past the limit",
       {{"modrinth.index.json", padded(index, kTextEntryLimit + 1)}, {"manifest.json", manifest}},
       {},
       "Curse"},
      // Were it read, this index would decide the plan: its true bytes are a sound document.
      {"small index declaring 2 GiB",
       {{"modrinth.index.json", index}, {"manifest.json", manifest}},
       std::pair{std::string("modrinth.index.json"), 0x80000000u},
       "Curse"},
      {"small index declaring less than it inflates to",
       {{"modrinth.index.json", index}, {"manifest.json", manifest}},
       std::pair{std::string("modrinth.index.json"), 8u},
       "Curse"},
      {"manifest past the limit",
       {{"manifest.json", padded(manifest, kTextEntryLimit + 1)}, {"mmc-pack.json", prism}},
       {},
       ""},
      {"mmc-pack.json past the limit", {{"mmc-pack.json", padded(prism, kTextEntryLimit + 1)}}, {}, {}},
      {"instance.cfg past the limit",
       {{"mmc-pack.json", prism}, {"instance.cfg", padded("name=Big\n", kTextEntryLimit + 1)}},
       {},
       ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    write_pack(dir / "p.zip", c.entries);
    // This has to follow write_pack, since libzip records the true sizes when it writes the
    // archive.
    if (c.declared) vantorel_test::set_declared_size(dir / "p.zip", c.declared->first, c.declared->second);
    const auto plan = read_pack(dir / "p.zip");
    if (!c.name) {
      ASSERT_FALSE(plan) << c.what;
      // The whole error is compared, so the wording is fixed here as well as the kind.
      EXPECT_EQ(plan.error(), LauncherError::io_message("the archive entry is too large")) << c.what;
      continue;
    }
    ASSERT_TRUE(plan) << c.what << ": " << plan.error().message();
    EXPECT_EQ(plan->name, *c.name) << c.what;
  }
}

TEST(ReadPack, SourcesThatAreNoPack) {
  TempDir dir;
  // A path that does not exist is an Io error, while the sources below exist and can be looked at
  // but match no format, which gives UnknownPack.
  const auto missing = read_pack(dir / "absent.mrpack");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);

  vantorel_test::write_text(dir / "text.zip", "not an archive");
  const auto text = read_pack(dir / "text.zip");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().kind(), ErrorKind::UnknownPack);

  write_pack(dir / "empty.zip", {{"readme.txt", "hi"}});
  const auto empty = read_pack(dir / "empty.zip");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind(), ErrorKind::UnknownPack);

  // A folder is a possible source too, so an empty one is answered as an unknown pack and not as a
  // failed read.
  std::filesystem::create_directories(dir / "folder");
  const auto folder = read_pack(dir / "folder");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().kind(), ErrorKind::UnknownPack);
}

TEST(PackDownloads, KeepsClientFilesFromAllowedHosts) {
  // Of the four files, b is dropped because the client does not support it. The others stay: a has
  // no env at all and c is optional. For d the first address has a foreign host and the second is
  // plain http, so the third is taken, and its sha512 serves as the digest because there is no
  // sha1.
  const auto index = parse_modrinth_index(index_with(
      R"({"minecraft":"1.20.1"})",
      "[" + pack_file("mods/a.jar", "https://cdn.modrinth.com/a.jar") + "," +
          pack_file("mods/b.jar", "https://cdn.modrinth.com/b.jar", R"(,"env":{"client":"unsupported"})") +
          "," +
          pack_file("mods/c.jar", "https://cdn.modrinth.com/c.jar",
                    R"(,"env":{"client":"optional"},"fileSize":5)") +
          R"(,{"path":"mods/d.jar","hashes":{"sha512":"ff"},"downloads":["https://example.com/d","http://github.com/d","https://github.com/d"]}])"));
  ASSERT_TRUE(index) << index.error().message();
  const auto downloads = pack_downloads(index->files);
  ASSERT_TRUE(downloads) << downloads.error().message();
  ASSERT_EQ(downloads->size(), 3u);
  // The size is left out of the expected value because this entry has no fileSize; c below carries
  // its 5 through.
  EXPECT_EQ((*downloads)[0],
            (PackDownload{std::nullopt, "mods/a.jar", "https://cdn.modrinth.com/a.jar", kSha1}));
  EXPECT_EQ((*downloads)[1].path, "mods/c.jar");
  EXPECT_EQ((*downloads)[1].size, 5u);
  EXPECT_EQ((*downloads)[2], (PackDownload{std::nullopt, "mods/d.jar", "https://github.com/d", "ff"}));
}

TEST(PackDownloads, RefusesFilesWithoutAllowedAddressOrDigest) {
  struct Case {
    std::string file;
    ErrorKind kind;
  };
  // The kind tells the reasons apart: no allowed address is Data, no usable digest is Integrity.
  // An md5 counts as no digest.
  const Case cases[] = {
      {pack_file("mods/a.jar", "http://cdn.modrinth.com/a.jar"), ErrorKind::Data},
      {pack_file("mods/a.jar", "https://example.com/a.jar"), ErrorKind::Data},
      {R"({"path":"mods/a.jar","hashes":{},"downloads":["https://cdn.modrinth.com/a.jar"]})",
       ErrorKind::Integrity},
      {R"({"path":"mods/a.jar","hashes":{"md5":"x"},"downloads":["https://cdn.modrinth.com/a.jar"]})",
       ErrorKind::Integrity},
  };
  for (const auto& c : cases) {
    const auto index = parse_modrinth_index(index_with(R"({"minecraft":"1"})", "[" + c.file + "]"));
    ASSERT_TRUE(index) << index.error().message();
    const auto downloads = pack_downloads(index->files);
    ASSERT_FALSE(downloads) << c.file;
    EXPECT_EQ(downloads.error().kind(), c.kind);
    // The error carries the file's path in the pack, not its address.
    EXPECT_EQ(downloads.error().text(), "mods/a.jar");
  }
}

}  // namespace
}  // namespace launcher_core
