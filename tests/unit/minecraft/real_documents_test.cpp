// The vendor's own documents: each reads, and its libraries, natives and
// arguments select as they should on Linux x86-64.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/fs/files.h"
#include "core/minecraft/java.h"
#include "core/minecraft/manifest.h"
#include "core/minecraft/rules.h"
#include "core/minecraft/version.h"
#include "core/net/digest.h"
#include "tests/support/stop_test.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using namespace launcher_core::minecraft;

namespace {

// A function returning a Version cannot use ASSERT, so failures go through stop_test with the file
// name in the message. That call must not return, because the lines after it dereference the
// result.
Version read_real(const std::string& file) {
  const auto text = read_file(vantorel_test::real_fixture(file));
  if (!text) vantorel_test::stop_test(file + ": " + text.error().message());
  auto version = parse_version(*text);
  if (!version) vantorel_test::stop_test(file + ": " + version.error().message());
  return *version;
}

// Returns the nth library of that name, counted from zero, or null if there are too few. The count
// drops only on a name match, since && skips nth-- otherwise: with nth 1 the first match lowers it
// to 0 and the second is returned. The pointer refers into version, which must outlive it.
const Library* find_library(const Version& version, std::string_view name, std::size_t nth = 0) {
  for (const Library& library : version.libraries) {
    if (library.name == name && nth-- == 0) return &library;
  }
  return nullptr;
}

// The classifier keys of the natives chosen among the libraries that apply.
std::vector<std::string> chosen_native_urls(const Version& version) {
  // Filled with URLs in document order, which the checks on the first element rely on.
  std::vector<std::string> out;
  for (const Library& library : version.libraries) {
    // Rules come first: a library they exclude adds nothing, even if it lists natives for Linux.
    if (!library_applies(library)) continue;
    if (const Artifact* natives = natives_artifact(library)) out.push_back(natives->url);
  }
  return out;
}

}  // namespace

TEST(RealVersionDocuments, EveryOneReads) {
  struct Case {
    const char* file;
    const char* id;
    const char* type;
    const char* component;
    // True for documents that give the game arguments as one string, false for those that give a
    // structured list.
    bool has_argument_line;
    bool has_logging;
  };
  const Case cases[] = {
      {"vendor/version-b1.7.3.json", "b1.7.3", "old_beta", "jre-legacy", true, false},
      {"vendor/version-1.7.10.json", "1.7.10", "release", "jre-legacy", true, true},
      {"vendor/version-1.12.2.json", "1.12.2", "release", "jre-legacy", true, true},
      {"vendor/version-1.20.1.json", "1.20.1", "release", "java-runtime-gamma", false, true},
      {"vendor/version-1.21.1.json", "1.21.1", "release", "java-runtime-delta", false, true},
      {"vendor/version-26.2.json", "26.2", "release", "java-runtime-epsilon", false, true},
      {"vendor/version-26.3-snapshot-9.json", "26.3-snapshot-9", "snapshot", "java-runtime-epsilon", false,
       true},
      {"vendor/byte-exact/1.19.2.json", "1.19.2", "release", "java-runtime-gamma", false, true},
      {"vendor/byte-exact/1.21.3.json", "1.21.3", "release", "java-runtime-delta", false, true},
      {"vendor/byte-exact/1.21.4-pre2.json", "1.21.4-pre2", "snapshot", "java-runtime-delta", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Version v = read_real(c.file);
    EXPECT_EQ(v.id, c.id);
    EXPECT_EQ(v.type, c.type);
    EXPECT_FALSE(v.main_class.empty());
    EXPECT_FALSE(v.libraries.empty());
    // A SHA-1 digest written in hex has 40 characters.
    EXPECT_EQ(v.asset_index.sha1.size(), 40u);
    EXPECT_GT(v.asset_index.size, 0u);
    EXPECT_TRUE(v.downloads.client.size);
    EXPECT_EQ(runtime_component(v), c.component);
    EXPECT_EQ(v.minecraft_arguments.has_value(), c.has_argument_line);
    // The two forms exclude each other: with the single string present the structured game list
    // must be empty, and without it the list must hold something.
    EXPECT_EQ(v.arguments.game.empty(), c.has_argument_line);
    EXPECT_EQ(v.logging.has_value(), c.has_logging);
    if (c.has_logging) {
      // Stops here if there is no client entry, as the next line dereferences it.
      ASSERT_TRUE(v.logging->client);
      // The placeholder has to survive reading unreplaced, so that a path can be put in later.
      EXPECT_NE(v.logging->client->argument.find("${path}"), std::string::npos);
    }
  }
  EXPECT_FALSE(read_real("vendor/version-26.2.json").arguments.default_user_jvm.empty());
}

// Here the platform is part of the library name, so choosing natives comes down to library_applies
// alone.
TEST(RealVersionDocuments, LwjglThreeNativesSelectTheLinuxJars) {
  for (const char* file : {"vendor/version-1.20.1.json", "vendor/version-1.21.1.json",
                           "vendor/version-26.2.json", "vendor/byte-exact/1.21.3.json"}) {
    SCOPED_TRACE(file);
    const Version v = read_real(file);
    std::size_t linux_natives = 0;
    for (const Library& library : v.libraries) {
      SCOPED_TRACE(library.name);
      const std::string_view name = library.name;
      if (name.ends_with(":natives-linux")) {
        ++linux_natives;
        EXPECT_TRUE(library_applies(library));
      }
      // The check is on the end of the name, so ":natives-macos" does not cover
      // ":natives-macos-arm64" and each variant needs its own entry.
      for (const char* foreign : {":natives-macos", ":natives-macos-arm64", ":natives-windows",
                                  ":natives-windows-arm64", ":natives-windows-x86"}) {
        if (name.ends_with(foreign)) {
          EXPECT_FALSE(library_applies(library));
        }
      }
      // Together with the check above this also demands something of the documents: a foreign
      // natives library without rules would fail one of the two, whatever library_applies
      // answered.
      if (library.rules.empty()) {
        EXPECT_TRUE(library_applies(library));
      }
      // These documents carry natives as separate libraries, never as classifiers.
      EXPECT_EQ(natives_artifact(library), nullptr);
    }
    // Keeps the loop from passing without having met any Linux natives, for instance after a
    // change in how the names are written.
    EXPECT_GE(linux_natives, 6u);
    // Carries no platform in its name, so it shows that the rules alone can exclude a library.
    const Library* objc = find_library(v, "ca.weblite:java-objc-bridge:1.1");
    ASSERT_NE(objc, nullptr);
    EXPECT_FALSE(library_applies(*objc));
  }
}

// In these older documents one library lists its natives per platform under classifiers. Selection
// therefore takes two steps: the rules decide on the library, then natives_artifact picks the
// Linux entry.
TEST(RealVersionDocuments, LwjglTwoNativesComeFromTheLinuxClassifier) {
  {
    const Version v = read_real("vendor/version-1.12.2.json");
    // The document lists the same library in two versions, and the rules must leave only 2.9.4 on
    // Linux.
    EXPECT_TRUE(library_applies(*find_library(v, "org.lwjgl.lwjgl:lwjgl:2.9.4-nightly-20150209")));
    EXPECT_FALSE(library_applies(*find_library(v, "org.lwjgl.lwjgl:lwjgl:2.9.2-nightly-20140822")));
    const auto urls = chosen_native_urls(v);
    // An exact count, so a natives jar chosen from the excluded version as well would show up
    // here.
    ASSERT_EQ(urls.size(), 3u);
    for (const auto& url : urls) EXPECT_NE(url.find("natives-linux"), std::string::npos) << url;
    EXPECT_NE(urls[0].find("lwjgl-platform-2.9.4"), std::string::npos);
  }
  {
    const Version v = read_real("vendor/version-1.7.10.json");
    // Twitch is allowed everywhere but on Linux, and its external part only on Windows.
    EXPECT_FALSE(library_applies(*find_library(v, "tv.twitch:twitch-platform:5.16")));
    EXPECT_FALSE(library_applies(*find_library(v, "tv.twitch:twitch-external-platform:4.5")));
    const auto urls = chosen_native_urls(v);
    // Asserted before urls[0] is read, which needs a non-empty list.
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_NE(urls[0].find("lwjgl-platform-2.9.1-natives-linux"), std::string::npos) << urls[0];
  }
  {
    const Version v = read_real("vendor/version-b1.7.3.json");
    // A disallow naming an os version never matches; an allow naming one never does either.
    EXPECT_TRUE(library_applies(*find_library(v, "org.lwjgl.lwjgl:lwjgl:2.9.0")));
    const Library* nightly = find_library(v, "org.lwjgl.lwjgl:lwjgl-platform:2.9.1-nightly-20130708-debug3");
    ASSERT_NE(nightly, nullptr);
    EXPECT_FALSE(library_applies(*nightly));
    // This library is out on both counts: its rules refuse it, and it has no natives entry for
    // Linux either.
    EXPECT_EQ(natives_artifact(*nightly), nullptr);
    EXPECT_EQ(chosen_native_urls(v).size(), 3u);
  }
}

TEST(RealVersionDocuments, ConditionalArgumentsFollowFeaturesAndPlatform) {
  const Version v = read_real("vendor/version-1.20.1.json");
  // Finds a conditional argument by its first text, whether its value is one string or a list;
  // plain arguments are skipped. A list value must not be empty, because front() is taken from it.
  // The result points into the list passed in, or is null if nothing matches.
  const auto find_conditional = [](const std::vector<Argument>& list, std::string_view first_text) {
    for (const Argument& a : list) {
      const auto* c = std::get_if<Argument::Conditional>(&a.form);
      if (c == nullptr) continue;
      const std::string& first = std::holds_alternative<Value::One>(c->value.form)
                                     ? std::get<Value::One>(c->value.form)
                                     : std::get<Value::Many>(c->value.form).front();
      if (first == first_text) return c;
    }
    // The cast gives this return the same type as the one in the loop, which a lambda with a
    // deduced return type requires.
    return static_cast<const Argument::Conditional*>(nullptr);
  };
  const std::vector<std::string> none;
  const std::vector<std::string> demo = {"is_demo_user"};
  const auto* demo_arg = find_conditional(v.arguments.game, "--demo");
  ASSERT_NE(demo_arg, nullptr);
  // The same rules are asked twice, so the only thing that can change the answer is the feature
  // list.
  EXPECT_FALSE(rules_allow(demo_arg->rules, none));
  EXPECT_TRUE(rules_allow(demo_arg->rules, demo));
  const auto* width = find_conditional(v.arguments.game, "--width");
  ASSERT_NE(width, nullptr);
  // The four texts form one value, so a single decision adds or drops them together.
  EXPECT_EQ(std::get<Value::Many>(width->value.form).size(), 4u);
  // Some other feature being on is not enough; the one named by the rule must be.
  EXPECT_FALSE(rules_allow(width->rules, demo));
  EXPECT_TRUE(rules_allow(width->rules, std::vector<std::string>{"has_custom_resolution"}));
  // Arguments for other platforms are still read and kept in the list. It is their rules that
  // refuse them, so each one has to be found first.
  for (const char* foreign :
       {"-XstartOnFirstThread",
        "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump",
        "-Xss1M"}) {
    SCOPED_TRACE(foreign);
    const auto* arg = find_conditional(v.arguments.jvm, foreign);
    ASSERT_NE(arg, nullptr);
    EXPECT_FALSE(rules_allow(arg->rules, none));
  }
}

// Follows the chain from the manifest entry to the document it names: the digest must fit and the
// id inside must be the same.
TEST(RealVersionDocuments, ByteExactDocumentsMatchTheirManifestDigest) {
  const auto text = read_file(vantorel_test::real_fixture("vendor/byte-exact/version_manifest_v2.json"));
  ASSERT_TRUE(text);
  const auto manifest = parse_manifest(*text);
  ASSERT_TRUE(manifest) << manifest.error().message();
  EXPECT_EQ(manifest->latest, (Latest{"1.21.3", "1.21.4-pre2"}));
  for (const char* id : {"1.19.2", "1.21.3", "1.21.4-pre2"}) {
    SCOPED_TRACE(id);
    const auto entry = find_game_version(manifest->versions, id);
    ASSERT_TRUE(entry);
    const auto path = vantorel_test::real_fixture(std::string("vendor/byte-exact/") + id + ".json");
    // Hashes the file as stored, not its parsed form, so reformatting one of these fixtures, even
    // by a single space, breaks the test.
    EXPECT_TRUE(file_has_hash(path, (*entry)->sha1));
    EXPECT_EQ(read_real(std::string("vendor/byte-exact/") + id + ".json").id, id);
  }
}
