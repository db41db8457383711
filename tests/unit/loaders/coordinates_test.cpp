// Maven coordinates, loader service addresses, loader kind words and the
// version numbers that decide which game version a loader version belongs to.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json_value.h"
#include "core/loaders/loader_kind.h"
#include "core/loaders/loader_urls.h"
#include "core/loaders/maven.h"
#include "core/loaders/neoforge_version.h"
#include "core/text/version_compare.h"

using namespace launcher_core;

namespace {

// The natives entry matters by its presence: maven_key() ends in "false" for a library that has
// one.
minecraft::Library library_named(std::string name, bool with_natives = false) {
  minecraft::Library library;
  library.name = std::move(name);
  if (with_natives) library.natives = {{"linux", "natives-linux"}};
  return library;
}

}  // namespace

// The group's dots become folders, then artifact and version follow as folders and again in the
// file name. A fourth part is added after a dash, and text after "@" replaces the "jar" extension:
// "net.minecraft:client:1.20.1:mappings@txt" ends in "client-1.20.1-mappings.txt". An empty
// extension leaves the dot.
TEST(MavenPath, CoordinatesBecomeRepositoryPaths) {
  struct Case {
    const char* coordinate;
    const char* path;
  };
  const Case cases[] = {
      {"net.fabricmc:fabric-loader:0.16.10", "net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar"},
      {"org.lwjgl:lwjgl:3.3.3:natives-linux", "org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3-natives-linux.jar"},
      {"de.oceanlabs.mcp:mcp_config:1.20.1-20230612.114412@zip",
       "de/oceanlabs/mcp/mcp_config/1.20.1-20230612.114412/mcp_config-1.20.1-20230612.114412.zip"},
      {"net.minecraft:client:1.20.1:mappings@txt", "net/minecraft/client/1.20.1/client-1.20.1-mappings.txt"},
      {"a:b:c@", "a/b/c/b-c."},
  };
  for (const auto& c : cases) {
    const auto path = maven_path(c.coordinate);
    ASSERT_TRUE(path) << c.coordinate << ": " << path.error().message();
    EXPECT_EQ(*path, c.path);
  }
}

TEST(MavenPath, BadAndUnsafeCoordinatesAreRefused) {
  struct Case {
    const char* coordinate;
    const char* message;
  };
  // Three or four parts are accepted. The extension is cut off before the parts are counted, so
  // "a:b@c:d" is refused as "a:b", with two parts. The last three have the right count but contain
  // a segment that could not be a plain folder name: a parent reference, an empty one from the
  // double dot, or one with a backslash.
  const Case cases[] = {
      {"a:b", "bad library name: a:b"},
      {"a:b:c:d:e", "bad library name: a:b:c:d:e"},
      {"a:b@c:d", "bad library name: a:b"},
      {"", "bad library name: "},
      {"net.x:y:..", "unsafe path segment: .."},
      {"net..x:y:1", "unsafe path segment: "},
      {"net.x:y\\z:1", "unsafe path segment: y\\z"},
  };
  for (const auto& c : cases) {
    const auto path = maven_path(c.coordinate);
    ASSERT_FALSE(path) << c.coordinate;
    EXPECT_EQ(path.error().kind(), ErrorKind::Data);
    EXPECT_EQ(path.error().text(), c.message) << c.coordinate;
  }
}

TEST(MavenPath, CoordinateFilesLieUnderTheLibrariesFolder) {
  const auto file = coordinate_file("/data/libraries", "net.minecraftforge:forge:1.20.1-47.2.0:client");
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, "/data/libraries/net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-client.jar");
  // An empty segment is refused in the middle and at the end, so a trailing slash is an error too.
  EXPECT_FALSE(split_path_segments("a//b"));
  EXPECT_FALSE(split_path_segments("a/b/"));
  EXPECT_EQ(*split_path_segments("a/b"), std::filesystem::path("a/b"));
}

// The key identifies a library apart from its version, so 3.3.3 and 3.3.1 of one library share a
// key. Its fields are group, artifact, classifier and whether the library has no natives. Unlike
// maven_path(), it refuses nothing: missing parts become empty fields, and a fifth part is
// ignored.
TEST(MavenKey, VersionLeftOutNativesKept) {
  struct Case {
    minecraft::Library library;
    const char* key;
  };
  const Case cases[] = {
      {library_named("org.lwjgl:lwjgl:3.3.3"), "org.lwjgl:lwjgl::true"},
      {library_named("org.lwjgl:lwjgl:3.3.1"), "org.lwjgl:lwjgl::true"},
      {library_named("org.lwjgl:lwjgl:3.3.3:natives-linux"), "org.lwjgl:lwjgl:natives-linux:true"},
      {library_named("org.lwjgl.lwjgl:lwjgl-platform:2.9.4", true), "org.lwjgl.lwjgl:lwjgl-platform::false"},
      {library_named("a:b:c:d:e"), "a:b:d:true"},
      {library_named("plain"), "plain:::true"},
      {library_named("plain", true), "plain:::false"},
  };
  for (const auto& c : cases) EXPECT_EQ(maven_key(c.library), c.key) << c.library.name;
}

TEST(LoaderUrls, InstallerAddresses) {
  // The file name starts with the last segment of the artifact path, so "net/minecraftforge/forge"
  // gives "forge-...-installer.jar". A path without a slash is used whole, as the last case shows.
  EXPECT_EQ(installer_url("https://maven.minecraftforge.net", "net/minecraftforge/forge", "1.20.1-47.2.0"),
            "https://maven.minecraftforge.net/net/minecraftforge/forge/1.20.1-47.2.0/"
            "forge-1.20.1-47.2.0-installer.jar");
  EXPECT_EQ(installer_url("https://r/releases", "net/neoforged/neoforge", "21.1.77"),
            "https://r/releases/net/neoforged/neoforge/21.1.77/neoforge-21.1.77-installer.jar");
  EXPECT_EQ(installer_url("https://r/releases", "net/neoforged/forge", "1.20.1-47.1.106"),
            "https://r/releases/net/neoforged/forge/1.20.1-47.1.106/forge-1.20.1-47.1.106-installer.jar");
  EXPECT_EQ(installer_url("https://r", "forge", "1"), "https://r/forge/1/forge-1-installer.jar");
}

TEST(LoaderUrls, MetadataAddresses) {
  struct Case {
    const char* base;
    std::vector<std::string> segments;
    const char* url;
  };
  // The word "loader" is put between the base and the segments, also when the base has no path.
  // Segments "." and ".." are left out, while "..." is an ordinary name and stays.
  const Case cases[] = {
      {"https://meta.fabricmc.net/v2/versions", {"1.21.1"}, "https://meta.fabricmc.net/v2/versions/loader/1.21.1"},
      {"https://meta.fabricmc.net/v2/versions", {".", "1.21.1", ".."},
       "https://meta.fabricmc.net/v2/versions/loader/1.21.1"},
      {"http://127.0.0.1:8080/v3/versions", {"1.20.1", "0.26.0", "profile", "json"},
       "http://127.0.0.1:8080/v3/versions/loader/1.20.1/0.26.0/profile/json"},
      {"https://h", {"1.0"}, "https://h/loader/1.0"},
      // A segment stays one segment: nothing in it can add a level or a query.
      {"https://h/v2", {"a/b", "c?d#e", "x y"}, "https://h/v2/loader/a%2Fb/c%3Fd%23e/x%20y"},
      {"https://h/v2", {"..."}, "https://h/v2/loader/..."},
  };
  for (const auto& c : cases) {
    const auto url = loader_meta_url(c.base, c.segments);
    ASSERT_TRUE(url) << c.base << ": " << url.error().message();
    EXPECT_EQ(*url, c.url);
  }
}

// A base needs a scheme and a path that can be extended. A mailto address parses as a URL but has
// no such path, so it is refused like text that is no URL.
TEST(LoaderUrls, BasesThatCannotCarryAPathAreData) {
  for (const char* base : {"not a url", "", "/v2/versions", "mailto:someone@example.org"}) {
    const auto url = loader_meta_url(base, {"1.0"});
    ASSERT_FALSE(url) << base;
    EXPECT_EQ(url.error().kind(), ErrorKind::Data) << base;
  }
  // The error names the base itself, and it is raised even when there are no segments to add.
  EXPECT_EQ(loader_meta_url("mailto:someone@example.org", {}).error().text(), "mailto:someone@example.org");
}

TEST(LoaderUrls, ServiceBasesFollowTheEndpointTable) {
  // Points the services at one local address, so what these lines compare is the path each service
  // adds to its base.
  const Endpoints e = Endpoints::all_at("http://127.0.0.1:1");
  EXPECT_EQ(fabric_meta_base(e), "http://127.0.0.1:1/v2/versions");
  EXPECT_EQ(quilt_meta_base(e), "http://127.0.0.1:1/v3/versions");
  EXPECT_EQ(forge_maven_metadata_url(e), "http://127.0.0.1:1/net/minecraftforge/forge/maven-metadata.xml");
  EXPECT_EQ(forge_promotions_url(e), "http://127.0.0.1:1/net/minecraftforge/forge/promotions_slim.json");
  EXPECT_EQ(neoforge_versions_base(e), "http://127.0.0.1:1/api/maven/versions/releases/net/neoforged");
  EXPECT_EQ(neoforge_releases(e), "http://127.0.0.1:1/releases");
  // Addresses inside loader documents reach the same table.
  EXPECT_EQ(e.route("https://maven.quiltmc.org/repository/release/x"), "http://127.0.0.1:1/repository/release/x");
  EXPECT_EQ(e.route("https://files.minecraftforge.net/maven/x"), "http://127.0.0.1:1/maven/x");
}

TEST(LoaderKindWords, WrittenAndReadAsTheFiveWords) {
  const std::pair<LoaderKind, const char*> kinds[] = {{LoaderKind::Vanilla, "vanilla"},
                                                      {LoaderKind::Fabric, "fabric"},
                                                      {LoaderKind::Forge, "forge"},
                                                      {LoaderKind::Neoforge, "neoforge"},
                                                      {LoaderKind::Quilt, "quilt"}};
  for (const auto& [kind, word] : kinds) {
    EXPECT_EQ(loader_kind_name(kind), nlohmann::json(word));
    const auto value = json::parse(nlohmann::json(word).dump());
    ASSERT_TRUE(value);
    EXPECT_EQ(read_loader_kind(*value), kind);
  }
  // Reading is exact: a capital letter, an empty word or a trailing space is refused, and the
  // error lists the accepted words.
  for (const char* text : {R"("Fabric")", R"("")", R"("forge ")"}) {
    const auto value = json::parse(text);
    const auto kind = read_loader_kind(*value);
    ASSERT_FALSE(kind) << text;
    EXPECT_EQ(kind.error().kind(), ErrorKind::Data);
    EXPECT_NE(kind.error().text().find("expected one of `vanilla`, `fabric`, `forge`, `neoforge`, `quilt`"),
              std::string::npos)
        << kind.error().text();
  }
  // A value that is not a string fails as well.
  EXPECT_FALSE(read_loader_kind(*json::parse("1")));
}

TEST(NeoforgeVersion, GameVersionOfEachNumberingScheme) {
  struct Case {
    const char* version;
    std::optional<std::string> minecraft;
  };
  const Case cases[] = {
      {"20.4.237", "1.20.4"},    {"21.0.0-beta", "1.21"},   {"20.2.3-beta", "1.20.2"},
      {"26.1.0.3-beta", "26.1"}, {"26.1.2.5", "26.1.2"},    {"+20.+4.1", "1.20.4"},
      {"020.04.1", "1.20.4"},    {"0.1.2", std::nullopt},   {"20.4", std::nullopt},
      {"20.x.1", std::nullopt},  {"+", std::nullopt},       {"", std::nullopt},
      {"20.4.", std::nullopt},   {"20..4.1", std::nullopt}, {"20.4.4294967296", std::nullopt},
      {"20.4.4294967295", "1.20.4"}, {"-20.4.1", std::nullopt}, {"25.0.9", "1.25"},
  };
  for (const auto& c : cases) EXPECT_EQ(neoforge_minecraft_version(c.version), c.minecraft) << c.version;
}

TEST(NeoforgeVersion, NextNumberReportsEndNumberAndFailure) {
  // Each call uses up one part, even one it cannot read. "+7" gives 7, "x" and the empty part each
  // give a failure, and only then comes the end, so callers can tell a bad part from a missing
  // one.
  VersionParts parts{{"+7", "x", ""}};
  const NextPart first = next_version_number(parts);
  EXPECT_EQ(first.outcome, PartOutcome::Number);
  EXPECT_EQ(first.number, 7u);
  EXPECT_EQ(next_version_number(parts).outcome, PartOutcome::Failure);
  EXPECT_EQ(next_version_number(parts).outcome, PartOutcome::Failure);
  EXPECT_EQ(next_version_number(parts).outcome, PartOutcome::End);
}

TEST(CompareVersions, NumbersFirstThenReleaseThenLengthThenBytes) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  // Numbers are compared as numbers, so 10 beats 9. With equal numbers a version with a "-" suffix
  // ranks below the plain one: 0.17.0-beta.1 is lower than 0.17.0 but still above 0.16.10. In the
  // "+build.2" case the longer text is the lower one, so length is not what decides there.
  const Case cases[] = {
      {"0.16.9", "0.16.10"},
      {"1.20", "1.20.1"},
      {"0.17.0-beta.1", "0.17.0"},
      {"0.16.10", "0.17.0-beta.1"},
      {"1.0+build.2", "1.0.0"},
      {"1.x", "1.1"},           // a part that is no number counts 0
      {"1.0", "1.00"},          // equal numbers: the longer text
      {"1.0-a", "1.0-b"},       // same length: byte order
      {"18446744073709551616", "1"},  // too large for 64 bits counts 0
  };
  for (const auto& c : cases) {
    // Both directions are checked, so the order cannot depend on which version is passed first.
    EXPECT_TRUE(compare_versions(c.lower, c.higher) < 0) << c.lower << " < " << c.higher;
    EXPECT_TRUE(compare_versions(c.higher, c.lower) > 0) << c.higher << " > " << c.lower;
  }
  // Only the same text is expected to compare equal; "1.0" and "1.00" above still differ by
  // length.
  EXPECT_TRUE(compare_versions("1.2.3", "1.2.3") == 0);
}
