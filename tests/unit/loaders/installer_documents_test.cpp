// The documents inside Forge and NeoForge installers (the real ones), and the
// files an installer copies to disk.

#include "core/loaders/installer_documents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/fs/zip_archive.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/loaders/zip_builder.h"

using namespace launcher_core;
using vantorel_test::real_fixture;
using vantorel_test::read_text;
using vantorel_test::TempDir;
using vantorel_test::write_zip;
using vantorel_test::ZipEntry;

namespace {

using Json = nlohmann::json;

// Counts the steps for the client from the raw JSON, independently of patching_of, as the expected
// value for the real installers. Absent or null sides count as one step, ["client", "server"] as
// one, ["server"] and an empty list as none. The count relies on a list naming the client once at
// most.
std::size_t client_steps(const Json& document) {
  std::size_t count = 0;
  for (const auto& step : document["processors"]) {
    if (!step.contains("sides") || step["sides"].is_null()) {
      ++count;
    } else {
      for (const auto& side : step["sides"]) count += side == "client" ? 1 : 0;
    }
  }
  return count;
}

}  // namespace

TEST(InstallProfileDocument, RealNewerInstallersReadAsModernProfiles) {
  // The choice goes by the content and not by the file's name: the 1.12.2 document has legacy in
  // its name and must still read as a modern profile.
  for (const char* file :
       {"forge/install_profile-1.20.1-47.4.23.json", "forge/install_profile-26.2-65.1.2.json",
        "forge/install_profile-legacy-1.12.2-14.23.5.2859.json", "neoforge/install_profile-20.4.251.json",
        "neoforge/install_profile-21.1.248.json", "neoforge/install_profile-26.2.0.66.json"}) {
    const std::string text = read_text(real_fixture(file));
    const auto install = parse_install_profile(text);
    ASSERT_TRUE(install) << file << ": " << install.error().message();
    // Checked before std::get, which throws when the variant holds the other alternative.
    ASSERT_TRUE(std::holds_alternative<ModernProfile>(*install)) << file;
    const auto& modern = std::get<ModernProfile>(*install);
    const Json real = Json::parse(text);
    EXPECT_EQ(version_entry_name(modern), "version.json") << file;
    EXPECT_EQ(modern.processors.size(), real["processors"].size()) << file;
    EXPECT_EQ(modern.libraries.size(), real["libraries"].size()) << file;
    // In the document each value is an object with a client and a server side. The parsed map
    // holds the client string directly under the name.
    for (const auto& [name, sided] : real["data"].items()) EXPECT_EQ(modern.data.at(name), sided["client"]) << name;

    // Filters the processors for the client, while libraries and data pass through unchanged, as
    // the two comparisons at the end check.
    const Patching patching = patching_of(modern);
    // The number rules out a dropped client step, and the loop below rules out a kept step of
    // another side.
    EXPECT_EQ(patching.processors.size(), client_steps(real)) << file;
    for (const auto& step : patching.processors) {
      // An unset list of sides means the step runs on both, so it is kept.
      EXPECT_TRUE(!step.sides || std::find(step.sides->begin(), step.sides->end(), "client") != step.sides->end());
    }
    EXPECT_EQ(patching.libraries, modern.libraries);
    EXPECT_EQ(patching.data, modern.data);
  }
}

TEST(InstallProfileDocument, RealOlderInstallersReadAsLegacyProfiles) {
  // The older shape has an install part, which names the library and the jar in the archive, and a
  // versionInfo part with the launch data.
  const auto install =
      parse_install_profile(read_text(real_fixture("forge/install_profile-legacy-1.7.10-10.13.4.1614.json")));
  ASSERT_TRUE(install) << install.error().message();
  ASSERT_TRUE(std::holds_alternative<LegacyProfile>(*install));
  const auto& legacy = std::get<LegacyProfile>(*install);
  // The Maven name says where the jar belongs, and file_path below says which entry of the archive
  // holds it. Here the two differ by the -universal ending.
  EXPECT_EQ(legacy.install.path, "net.minecraftforge:forge:1.7.10-10.13.4.1614-1.7.10");
  EXPECT_EQ(legacy.install.file_path, "forge-1.7.10-10.13.4.1614-1.7.10-universal.jar");
  EXPECT_EQ(legacy.version_info.main_class, "net.minecraft.launchwrapper.Launch");
  // The arguments are one string in this shape, so the test searches it for a single option.
  EXPECT_NE(legacy.version_info.minecraft_arguments.find("--tweakClass"), std::string::npos);
  ASSERT_EQ(legacy.version_info.libraries.size(), 18u);
  EXPECT_EQ(legacy.version_info.libraries[3].checksums.size(), 2u);
  EXPECT_EQ(legacy.version_info.libraries[3].clientreq, true);
  // A library without a url keeps an empty optional, so the later step can tell that it has to
  // choose a repository.
  EXPECT_FALSE(legacy.version_info.libraries[1].url);

  const auto newer =
      parse_install_profile(read_text(real_fixture("forge/install_profile-legacy-1.12.2-14.23.5.2847.json")));
  ASSERT_TRUE(newer) << newer.error().message();
  const auto& libraries = std::get<LegacyProfile>(*newer).version_info.libraries;
  EXPECT_EQ(libraries[3].name, "org.jline:jline:3.5.1");
  // Parsing keeps a library that the client does not need, together with its flag. Leaving it out
  // is the work of the step that builds the loader profile.
  EXPECT_EQ(libraries[3].clientreq, false);
}

TEST(InstallProfileDocument, ShapeChoiceAndFailures) {
  // Has no outer braces, so the cases can place it alone in an object or beside the keys of the
  // newer shape.
  const std::string legacy_part =
      R"("install": {"path": "a:b:1", "filePath": "b.jar"},
         "versionInfo": {"mainClass": "m", "minecraftArguments": "", "libraries": []})";
  // The error is compared as a part of the detail. The default empty string matches any detail and
  // leaves the kind as the check.
  struct Case {
    std::string text;
    int shape;  // 0 modern, 1 legacy, -1 failure
    const char* error = "";
  };
  // A document that satisfies both shapes reads as modern, and the older shape is taken when a
  // required key of the newer one is absent. Valid JSON that fits neither gives the variant
  // message, while trailing text or an open brace fails as JSON, with no wording asked for.
  const Case cases[] = {
      {R"({"processors": [], "libraries": []})", 0},
      {"{" + legacy_part + "}", 1},
      {R"({"processors": [], "libraries": [], )" + legacy_part + "}", 0},
      {R"({"processors": [], )" + legacy_part + "}", 1},  // no libraries: not the newer shape
      {R"({"processors": []})", -1, "data did not match any variant of untagged enum InstallProfile"},
      {R"({"install": {"path": "a:b:1"}, "versionInfo": {}})", -1,
       "data did not match any variant of untagged enum InstallProfile"},
      {"[]", -1, "data did not match any variant of untagged enum InstallProfile"},
      {R"({"processors": [], "libraries": []} trailing)", -1, ""},
      {"{", -1, ""},
  };
  for (const auto& c : cases) {
    const auto install = parse_install_profile(c.text);
    if (c.shape < 0) {
      ASSERT_FALSE(install) << c.text;
      EXPECT_EQ(install.error().kind(), ErrorKind::Data);
      EXPECT_NE(install.error().text().find(c.error), std::string::npos) << install.error().text();
      continue;
    }
    ASSERT_TRUE(install) << c.text << ": " << install.error().message();
    // The shape number is the position in the variant, modern first and legacy second. Changing
    // the order of the alternatives would break these cases.
    EXPECT_EQ(static_cast<int>(install->index()), c.shape) << c.text;
  }
}

TEST(InstallProfileDocument, VersionEntryAndDataDefaults) {
  // Returns the profile by value, because the parse result is a temporary. It expects valid input
  // of the newer shape, so the failing document below is parsed without it.
  const auto read = [](const char* text) { return std::get<ModernProfile>(*parse_install_profile(text)); };
  // Entry names in the archive have no leading slash, so it is removed from the value in the
  // document.
  EXPECT_EQ(version_entry_name(read(R"({"processors": [], "libraries": [], "json": "/version.json"})")), "version.json");
  EXPECT_EQ(version_entry_name(read(R"({"processors": [], "libraries": []})")), "version.json");
  // An explicit null counts like an absent key and gives the default name.
  EXPECT_EQ(version_entry_name(read(R"({"processors": [], "libraries": [], "json": null})")), "version.json");
  // All leading slashes go, not just one, while the slash inside the path stays.
  EXPECT_EQ(version_entry_name(read(R"({"processors": [], "libraries": [], "json": "//x/v.json"})")), "x/v.json");
  EXPECT_TRUE(patching_of(read(R"({"processors": [], "libraries": []})")).data.empty());
  // A bracketed client value stays as it is; the server side is never read.
  const auto data = read(R"({"processors": [], "libraries": [],
      "data": {"MAPPINGS": {"client": "[a:b:1@txt]", "server": "[a:c:1@txt]"}}})").data;
  EXPECT_EQ(data.at("MAPPINGS"), "[a:b:1@txt]");
  // The client value is required in each data entry. One that has a server side alone makes the
  // whole document fail instead of being skipped.
  const auto no_client = parse_install_profile(R"({"processors": [], "libraries": [], "data": {"X": {"server": "s"}}})");
  EXPECT_FALSE(no_client);
}

TEST(InstallProfileDocument, StepsRunOnlyWhenTheyNameTheClientSide) {
  // Six steps, one for each way of giving sides. Absent and null mean no restriction, whereas an
  // empty list names no side and drops the step. The comparison is exact, so "Client" with a
  // capital is dropped too.
  const auto install = parse_install_profile(R"({"libraries": [], "processors": [
      {"jar": "a:keep-both:1", "classpath": [], "args": [], "sides": ["client", "server"]},
      {"jar": "a:keep-absent:1", "classpath": [], "args": []},
      {"jar": "a:keep-null:1", "classpath": [], "args": [], "sides": null},
      {"jar": "a:drop-server:1", "classpath": [], "args": [], "sides": ["server"]},
      {"jar": "a:drop-capital:1", "classpath": [], "args": [], "sides": ["Client"]},
      {"jar": "a:drop-empty:1", "classpath": [], "args": [], "sides": []}]})");
  ASSERT_TRUE(install) << install.error().message();
  std::vector<std::string> kept;
  for (const auto& step : patching_of(std::get<ModernProfile>(*install)).processors) kept.push_back(step.jar);
  // Compared as a list, so the kept steps must also stay in the order of the document, as they are
  // run one after another.
  EXPECT_EQ(kept, (std::vector<std::string>{"a:keep-both:1", "a:keep-absent:1", "a:keep-null:1"}));
}

TEST(LoaderVersionDocument, RealVersionDocumentsRead) {
  for (const char* file : {"forge/version-1.20.1-47.4.23.json", "forge/version-26.2-65.1.2.json",
                           "forge/version-1.12.2-14.23.5.2859.json", "neoforge/version-20.4.251.json",
                           "neoforge/version-21.1.248.json", "neoforge/version-26.2.0.66.json"}) {
    const std::string text = read_text(real_fixture(file));
    const auto version = parse_loader_version(text);
    ASSERT_TRUE(version) << file << ": " << version.error().message();
    const Json real = Json::parse(text);
    EXPECT_EQ(version->main_class, real["mainClass"]) << file;
    EXPECT_EQ(version->libraries.size(), real["libraries"].size()) << file;
    // Whether the older argument string is set must follow from the document: has_value is true
    // exactly when the key is there.
    EXPECT_EQ(version->minecraft_arguments.has_value(), real.contains("minecraftArguments")) << file;
    if (real.contains("arguments")) {
      EXPECT_EQ(version->arguments.game.size(), real["arguments"]["game"].size()) << file;
    }
  }
  // The smallest document that reads: a main class and a list of libraries. Missing arguments give
  // the default, not an error.
  const auto bare = parse_loader_version(R"({"mainClass": "m", "libraries": []})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->arguments, minecraft::Arguments{});
  // Unlike the arguments, the libraries are required even when there are none to list.
  const auto no_libraries = parse_loader_version(R"({"mainClass": "m"})");
  ASSERT_FALSE(no_libraries);
  EXPECT_NE(no_libraries.error().text().find("missing field `libraries`"), std::string::npos);
}

// Each test describes an installer as a list of entries, lets read write and open it, and then
// looks at what was copied under data_.
class InstallerArchive : public testing::Test {
 protected:
  // Uses EXPECT, because the ASSERT macros return without a value and need a void function. The
  // profile is passed as text, so the entries need no install_profile.json.
  Result<std::pair<LoaderVersion, Patching>> read(const std::vector<ZipEntry>& entries, const char* profile) {
    // Writes the archive anew on each call, so a test can call read several times with other
    // entries.
    write_zip(installer_, entries);
    auto archive = ZipArchive::open(installer_);
    EXPECT_TRUE(archive) << archive.error().message();
    auto install = parse_install_profile(profile);
    EXPECT_TRUE(install) << install.error().message();
    return read_installer_version(data_, folder_, std::get<ModernProfile>(*install), *archive);
  }

  TempDir dir_;
  // Each of these paths is built from the one before, which fixes the order of the declarations.
  // The installer lies inside the folder that also receives its data, as in a real installation.
  std::filesystem::path data_ = dir_.path() / "data";
  std::filesystem::path folder_ = data_ / "versions" / "forge-47.4.23-1.20.1";
  std::filesystem::path installer_ = folder_ / "installer.jar";
  std::string version_json_ = read_text(real_fixture("forge/version-1.20.1-47.4.23.json"));
  // The leading slash of "json" leads to the entry version.json. BINPATCH has both sides, so a
  // test can see that the client's is taken.
  const char* profile_ = R"({"json": "/version.json", "processors": [], "libraries": [],
                             "data": {"BINPATCH": {"client": "/data/client.lzma", "server": "/data/server.lzma"}}})";
};

TEST_F(InstallerArchive, DataAndMavenEntriesAreCopiedOthersAreNot) {
  // Besides the two entries to copy, the archive has a plain directory entry and near misses:
  // Data/ differs in case, and datax/ merely begins with the same letters.
  const auto read_back = read({{"data/", ""},
                               {"data/client.lzma", "binary patches"},
                               {"maven/net/x/y/1/y-1.jar", "jar bytes"},
                               {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"},
                               {"version.json", version_json_},
                               {"install_profile.json", profile_},
                               {"Data/upper.txt", "x"},
                               {"datax/other.txt", "x"},
                               {"loose.txt", "x"}},
                              profile_);
  ASSERT_TRUE(read_back) << read_back.error().message();
  EXPECT_EQ(read_text(folder_ / "data" / "client.lzma"), "binary patches");
  // The prefix maven/ is replaced by the libraries folder, whereas data/ above keeps its name
  // inside the version folder.
  EXPECT_EQ(read_text(data_ / "libraries/net/x/y/1/y-1.jar"), "jar bytes");
  std::vector<std::string> written;
  // Lists all files under the data folder, so an entry copied to an unexpected place would show as
  // well.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data_)) {
    if (entry.is_regular_file()) written.push_back(std::filesystem::relative(entry.path(), data_).string());
  }
  // The order in which a directory is walked is not specified, so the list is sorted before it is
  // compared.
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"libraries/net/x/y/1/y-1.jar", "versions/forge-47.4.23-1.20.1/data/client.lzma",
                                               "versions/forge-47.4.23-1.20.1/installer.jar"}));
  const auto& [version, patching] = *read_back;
  EXPECT_EQ(version.main_class, "cpw.mods.bootstraplauncher.BootstrapLauncher");
  // The value stays as the profile has it, with the leading slash. Copying the file does not turn
  // it into a path on disk.
  EXPECT_EQ(patching.data.at("BINPATCH"), "/data/client.lzma");
}

TEST_F(InstallerArchive, EveryCallOverwritesWhatIsOnDisk) {
  const std::vector<ZipEntry> entries = {{"version.json", version_json_}, {"data/client.lzma", "new"}};
  // The old text is longer than the new one, 14 characters against 3, so writing over it without
  // cutting the rest would show.
  vantorel_test::write_text(folder_ / "data" / "client.lzma", "old and longer");
  ASSERT_TRUE(read(entries, profile_));
  EXPECT_EQ(read_text(folder_ / "data" / "client.lzma"), "new");
}

TEST_F(InstallerArchive, UnsafeEntryPathsStopBeforeAnythingOfThemIsWritten) {
  // A step to the parent, a climb out of the target folder, an empty segment and a colon in a
  // segment.
  for (const char* name : {"data/../escape.txt", "maven/a/../../escape.jar", "data/a//b", "data/x:y"}) {
    const auto read_back = read({{"version.json", version_json_}, {name, "payload"}}, profile_);
    ASSERT_FALSE(read_back) << name;
    EXPECT_EQ(read_back.error().kind(), ErrorKind::Data) << name;
    // Searching backwards from position 0 can match at the start alone, so this tests the
    // beginning of the message.
    EXPECT_EQ(read_back.error().text().rfind("unsafe path segment: ", 0), 0u) << read_back.error().text();
  }
  EXPECT_EQ(read({{"version.json", version_json_}, {"data/../escape.txt", "p"}}, profile_).error().text(),
            "unsafe path segment: ..");
  // Where the entries would have landed: data/../escape.txt leads to the version folder itself,
  // and maven/a/../../escape.jar would climb from libraries/a up to the data folder.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "escape.txt"));
  EXPECT_FALSE(std::filesystem::exists(data_ / "escape.jar"));
  // The path is checked before a folder is made, so not even the libraries folder exists.
  EXPECT_FALSE(std::filesystem::exists(data_ / "libraries"));
}

TEST_F(InstallerArchive, MissingOrBrokenVersionDocumentExtractsNothing) {
  auto read_back = read({{"data/client.lzma", "x"}}, profile_);
  ASSERT_FALSE(read_back);
  EXPECT_EQ(read_back.error(), LauncherError(ErrorKind::Data, "specified file not found in archive"));
  // The version document is read before the first entry is copied, so its absence leaves no data
  // folder behind.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "data"));

  // Here the entry is present but incomplete. It has to be parsed, not just found, before copying
  // starts.
  read_back = read({{"version.json", R"({"mainClass": "m"})"}, {"data/client.lzma", "x"}}, profile_);
  ASSERT_FALSE(read_back);
  EXPECT_NE(read_back.error().text().find("missing field `libraries`"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "data"));

  // The document named by "json" is the one read.
  read_back = read({{"v/custom.json", version_json_}}, R"({"json": "/v/custom.json", "processors": [], "libraries": []})");
  // This archive has no version.json, so success shows that the name came from the profile.
  EXPECT_TRUE(read_back) << read_back.error().message();
}

TEST(ZipArchiveReading, FailuresHaveTheirKinds) {
  TempDir dir;
  const auto missing = ZipArchive::open(dir / "none.jar");
  ASSERT_FALSE(missing);
  // A file that cannot be opened is an Io error, whereas one that opens but is no archive, as
  // below, is a Data error.
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);

  vantorel_test::write_text(dir / "text.jar", "this is no archive");
  const auto not_zip = ZipArchive::open(dir / "text.jar");
  ASSERT_FALSE(not_zip);
  EXPECT_EQ(not_zip.error().kind(), ErrorKind::Data);

  const std::string content(4096, 'q');
  // Two entries, so the test can damage one and see that the other still reads.
  write_zip(dir / "damaged.jar", {{"a.txt", content, true}, {"b.txt", "fine"}});
  vantorel_test::damage_stored_content(dir / "damaged.jar", content);
  const auto archive = ZipArchive::open(dir / "damaged.jar");
  // Opening succeeds in spite of the damage: the checksum of an entry is compared when that entry
  // is read.
  ASSERT_TRUE(archive) << archive.error().message();
  EXPECT_EQ(archive->read_entry("a.txt").error(), LauncherError::io_message("Invalid checksum"));
  EXPECT_EQ(archive->read_entry("b.txt"), "fine");
  // Names are compared exactly, so another case counts as not found even though a.txt exists.
  EXPECT_EQ(archive->read_entry("A.TXT").error(), LauncherError(ErrorKind::Data, "specified file not found in archive"));
  // A damaged entry leaves no file behind.
  const auto extracted = archive->extract(*archive->find("a.txt"), dir / "out", "a.txt");
  ASSERT_FALSE(extracted);
  EXPECT_EQ(extracted.error(), LauncherError::io_message("Invalid checksum"));
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "a.txt"));
  // The listing is independent of the content, so the damaged entry still appears in it.
  EXPECT_EQ(*archive->entry_names(), (std::vector<std::string>{"a.txt", "b.txt"}));
}
