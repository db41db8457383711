// The real loaders' documents turned into profiles by the loader installation
// (served from their own hosts) and laid over the real game documents they
// were made for. What the merge must give is read off the documents
// themselves: the loader's main class, the game's arguments followed by the
// loader's, the loader's libraries first and the game's after them, less the
// game's releases of the libraries the loader brings.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/install/load_version.h"
#include "core/loaders/fabric_profile.h"
#include "core/loaders/forge_installer.h"
#include "core/loaders/install_loader.h"
#include "core/loaders/maven.h"
#include "core/minecraft/version.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/install/fake_game.h"
#include "tests/unit/minecraft/test_launcher.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;
using Json = nlohmann::json;

namespace {

// Tells serve() which document shape to expect: a metadata reply, an installer with a separate
// version document, or an installer whose profile holds the version under versionInfo. The shape
// counts, not the age of the game, and 1.12.2 appears below in both installer forms.
enum class Source { FabricMeta, ModernInstaller, LegacyInstaller };

// One loader release with the game version it belongs to, and the fixture files for both. The
// document paths are relative to the real fixtures; loader_version_doc is null unless source is
// ModernInstaller, the only case that reads it.
struct Pair {
  LoaderKind kind;
  const char* loader_version;
  const char* minecraft;
  const char* vanilla;  // the game's document
  Source source;
  const char* document;            // the metadata reply, or the installer's install_profile.json
  const char* loader_version_doc;  // a newer installer's version document
  // The game's libraries that the loader's own releases replace.
  std::set<std::string> replaced;
};

Json read_json(const std::string& relative) {
  return Json::parse(read_text(real_fixture(relative)));
}

// A document's argument list as plain texts, each conditional argument as one marker.
std::vector<std::string> argument_texts(const Json& document, const char* list) {
  std::vector<std::string> out;
  // Older documents have no arguments object, and a missing list counts as empty. The comparisons
  // can then treat old and new documents alike.
  if (!document.contains("arguments") || !document["arguments"].contains(list)) return out;
  for (const Json& argument : document["arguments"][list]) {
    out.push_back(argument.is_string() ? argument.get<std::string>() : "<conditional>");
  }
  return out;
}

// The same reduction for parsed arguments. Both overloads must use the same marker for conditional
// ones, since their results are compared directly; the conditions themselves are therefore not
// compared, only their place in the list.
std::vector<std::string> argument_texts(const std::vector<minecraft::Argument>& arguments) {
  std::vector<std::string> out;
  for (const auto& argument : arguments) {
    const auto* plain = std::get_if<minecraft::Argument::Plain>(&argument.form);
    out.push_back(plain ? *plain : "<conditional>");
  }
  return out;
}

// Takes the first list by value because it is extended and returned; the caller's list stays
// unchanged.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Stands in for the loaders' hosts: serve() registers the answers one pair needs, and launcher_
// sends requests for those hosts to server_. The launcher is built from data_ and server_, so it
// must stay declared after them.
class RealLoaderMerge : public testing::Test {
 protected:
  // The path on the fixture server that an address of a real host reaches.
  std::string served_path(const std::string& address) const {
    // Uses the launcher's own routing, so an answer is registered under the very path the
    // installation will ask for. An address that is not routed to the fixture server fails the
    // check here.
    const std::string routed = launcher_.endpoints().route(address);
    EXPECT_TRUE(routed.starts_with(server_.base())) << address << " stays on its real host";
    return routed.substr(server_.base().size());
  }
  void serve_checksum(const std::string& address) {
    // Forty characters is the length of a SHA-1 in hex. The value matches no real jar, which does
    // no harm because serve() offers no library jars, only checksums.
    server_.on(served_path(address) + ".sha1", Answer::ok(std::string(40, 'e')));
  }

  // Serves what the loader installation fetches for the pair; answers the
  // loader document's library names, in order, and the document the
  // profile's main class and arguments come from.
  std::pair<std::vector<std::string>, Json> serve(const Pair& pair) {
    std::vector<std::string> names;
    const Json document = read_json(pair.document);
    if (pair.source == Source::FabricMeta) {
      // A default Endpoints gives the real host of the metadata service; served_path() then turns
      // the full address into a path on the fixture server.
      server_.on(served_path(fmt::format("{}/v2/versions/loader/{}/{}/profile/json", Endpoints{}.fabric_meta,
                                         pair.minecraft, pair.loader_version)),
                 Answer::json(document.dump()));
      for (const Json& library : document["libraries"]) {
        names.push_back(library["name"].get<std::string>());
        // A library listed without a sha1 needs its checksum from the repository, so one is served
        // beside the jar's address. Trailing slashes are cut from the base first, so that exactly
        // one separates it from the Maven path.
        if (!library.contains("sha1")) {
          serve_checksum(std::string(without_trailing_slashes(library["url"].get<std::string>())) + "/" +
                         *maven_path(library["name"].get<std::string>()));
        }
      }
      return {names, document};
    }
    std::vector<std::pair<std::string, std::string>> entries = {{"install_profile.json", document.dump()}};
    Json described;
    if (pair.source == Source::ModernInstaller) {
      described = read_json(pair.loader_version_doc);
      // The install profile names its version document with a leading slash, while zip entries
      // have none: /version.json becomes version.json. That name is also the fallback when the
      // profile does not give one.
      std::string entry = document.value("json", "/version.json");
      entries.emplace_back(entry.substr(entry.starts_with('/') ? 1 : 0), described.dump());
      for (const Json& library : described["libraries"]) names.push_back(library["name"].get<std::string>());
    } else {
      // Here the version document is embedded in the install profile. The universal jar is packed
      // under the name given by filePath, and a short text is enough for its content.
      described = document["versionInfo"];
      entries.emplace_back(document["install"]["filePath"].get<std::string>(), "the loader's universal jar");
      for (const Json& library : described["libraries"]) {
        // Only an explicit false leaves a library out; a missing clientreq counts as needed by the
        // client. A skipped library is also missing from the expected names.
        if (library.value("clientreq", true) == false) continue;
        names.push_back(library["name"].get<std::string>());
        // Two kinds of library need no served checksum: the loader's own, which comes out of the
        // installer as the universal jar, and those that already list checksums in the document.
        if (library["name"] == document["install"]["path"] ||
            !library.value("checksums", Json::array()).empty())
          continue;
        // A library without a url falls back to the game's library host. The loop below removes
        // trailing slashes so the joined address has a single one.
        std::string base = library.value("url", Endpoints{}.libraries);
        while (base.ends_with('/')) base.pop_back();
        serve_checksum(base + "/" + *maven_path(library["name"].get<std::string>()));
      }
    }
    // The zip has to be complete before its digest is taken, because the .sha1 answer must match
    // the exact installer bytes served at the path.
    const std::string installer = zip_bytes(entries);
    const std::string path =
        served_path(forge_installer_url(Endpoints{}, pair.kind, pair.minecraft, pair.loader_version));
    server_.on(path, Answer::ok(installer));
    server_.on(path + ".sha1", Answer::ok(digest_of(installer)));
    return {names, described};
  }

  TempDir dir_;
  std::filesystem::path data_ = dir_ / "data";
  FixtureServer server_;
  Launcher launcher_ = launcher_per_host(data_, server_);
};

}  // namespace

// Runs each pair through the real steps in order: serve the loader's documents, install the loader
// to get a profile, merge that into the parsed game version, and compare with expectations built
// from the raw JSON. A failed ASSERT ends the whole test, so later pairs are then not run.
TEST_F(RealLoaderMerge, EveryRealLoaderDocumentOverItsGameVersion) {
  // An empty last field means that no game library gives way, so the merged list must be all of
  // the loader's names followed by all of the game's. Names in that field carry the game's
  // release, not the one the loader brings.
  const Pair pairs[] = {
      {LoaderKind::Fabric,
       "0.16.9",
       "1.19.2",
       "vendor/byte-exact/1.19.2.json",
       Source::FabricMeta,
       "fabric/profile-fabric-loader-0.16.9-1.19.2.json",
       nullptr,
       {}},
      {LoaderKind::Fabric,
       "0.16.10",
       "1.20.1",
       "vendor/version-1.20.1.json",
       Source::FabricMeta,
       "fabric/installer-profile-fabric-loader-0.16.10-1.20.1.json",
       nullptr,
       {}},
      {LoaderKind::Forge,
       "47.4.23",
       "1.20.1",
       "vendor/version-1.20.1.json",
       Source::ModernInstaller,
       "forge/install_profile-1.20.1-47.4.23.json",
       "forge/version-1.20.1-47.4.23.json",
       {}},
      {LoaderKind::Forge,
       "14.23.5.2859",
       "1.12.2",
       "vendor/version-1.12.2.json",
       Source::ModernInstaller,
       "forge/install_profile-legacy-1.12.2-14.23.5.2859.json",
       "forge/version-1.12.2-14.23.5.2859.json",
       {"net.sf.jopt-simple:jopt-simple:5.0.3", "org.apache.logging.log4j:log4j-api:2.8.1",
        "org.apache.logging.log4j:log4j-core:2.8.1"}},
      {LoaderKind::Forge,
       "65.1.2",
       "26.2",
       "vendor/version-26.2.json",
       Source::ModernInstaller,
       "forge/install_profile-26.2-65.1.2.json",
       "forge/version-26.2-65.1.2.json",
       {"com.google.guava:failureaccess:1.0.3", "com.google.guava:guava:33.6.0-jre",
        "org.jspecify:jspecify:1.0.0"}},
      {LoaderKind::Neoforge,
       "21.1.248",
       "1.21.1",
       "vendor/version-1.21.1.json",
       Source::ModernInstaller,
       "neoforge/install_profile-21.1.248.json",
       "neoforge/version-21.1.248.json",
       {"com.google.code.gson:gson:2.10.1", "com.google.guava:failureaccess:1.0.1",
        "com.google.guava:guava:32.1.2-jre", "com.mojang:logging:1.2.7", "commons-io:commons-io:2.15.1",
        "net.sf.jopt-simple:jopt-simple:5.0.4", "org.apache.commons:commons-lang3:3.14.0",
        "org.apache.logging.log4j:log4j-api:2.22.1", "org.apache.logging.log4j:log4j-core:2.22.1",
        "org.apache.logging.log4j:log4j-slf4j2-impl:2.22.1", "org.slf4j:slf4j-api:2.0.9"}},
      {LoaderKind::Neoforge,
       "26.2.0.66",
       "26.2",
       "vendor/version-26.2.json",
       Source::ModernInstaller,
       "neoforge/install_profile-26.2.0.66.json",
       "neoforge/version-26.2.0.66.json",
       {}},
      {LoaderKind::Forge,
       "14.23.5.2847",
       "1.12.2",
       "vendor/version-1.12.2.json",
       Source::LegacyInstaller,
       "forge/install_profile-legacy-1.12.2-14.23.5.2847.json",
       nullptr,
       {"net.sf.jopt-simple:jopt-simple:5.0.3"}},
      {LoaderKind::Forge,
       "10.13.4.1614-1.7.10",
       "1.7.10",
       "vendor/version-1.7.10.json",
       Source::LegacyInstaller,
       "forge/install_profile-legacy-1.7.10-10.13.4.1614.json",
       nullptr,
       {"net.sf.jopt-simple:jopt-simple:4.5", "com.google.guava:guava:15.0",
        "org.apache.commons:commons-lang3:3.1"}},
  };
  for (const Pair& pair : pairs) {
    // Adds the loader document's name to each failure message, since the checks below are shared
    // by all pairs.
    SCOPED_TRACE(pair.document);
    // The answers must be registered before install_loader runs, because it fetches them from the
    // fixture server.
    const auto [loader_names, described] = serve(pair);
    const Json vanilla_json = read_json(pair.vanilla);
    const auto vanilla = minecraft::parse_version(vanilla_json.dump());
    ASSERT_TRUE(vanilla) << vanilla.error().message();
    const auto profile = on_own_thread([&] {
      return install_loader(launcher_, pair.minecraft, Loader{pair.kind, pair.loader_version}, false);
    });
    ASSERT_TRUE(profile) << profile.error().message();
    // The result can succeed and still hold no profile. This check has to come before the double
    // dereference in the merge call.
    ASSERT_TRUE(*profile);

    const minecraft::Version merged = install::merge_loader_profile(*vanilla, **profile);

    EXPECT_EQ(merged.main_class, described["mainClass"].get<std::string>());
    const std::optional<std::string> own_line =
        described.contains("minecraftArguments")
            ? std::optional(described["minecraftArguments"].get<std::string>())
            : std::nullopt;
    // A loader with its own argument line replaces the game's; without one the game's line is
    // kept. Where neither document has a line, both sides are empty.
    EXPECT_EQ(merged.minecraft_arguments, own_line ? own_line : vanilla->minecraft_arguments);

    std::vector<std::string> expected_names = loader_names;
    std::set<std::string> dropped;
    // Continues the expected list with the game's libraries in document order, leaving out the
    // replaced ones. For Forge 14.23.5.2847 on 1.12.2, only jopt-simple 5.0.3 is passed over.
    for (const Json& library : vanilla_json["libraries"]) {
      const std::string name = library["name"].get<std::string>();
      if (pair.replaced.contains(name)) {
        dropped.insert(name);
      } else {
        expected_names.push_back(name);
      }
    }
    // Guards the table itself: a misspelt or outdated name in replaced is never met in the game's
    // document, so dropped comes out smaller and the comparison fails.
    EXPECT_EQ(dropped, pair.replaced) << "every replaced library is one of the game's";
    std::vector<std::string> names;
    for (const auto& library : merged.libraries) names.push_back(library.name);
    // Compares whole lists, so order and repeats count as well as presence.
    EXPECT_EQ(names, expected_names);

    // The game's arguments come first and the loader's after them. For documents without argument
    // lists both helpers return nothing, and the merged list must be empty too.
    EXPECT_EQ(argument_texts(merged.arguments.game),
              concat(argument_texts(vanilla_json, "game"), argument_texts(described, "game")));
    EXPECT_EQ(argument_texts(merged.arguments.jvm),
              concat(argument_texts(vanilla_json, "jvm"), argument_texts(described, "jvm")));
    // Compared with the game version alone, so whatever a loader document might bring for this
    // list must not show up in the merge.
    EXPECT_EQ(merged.arguments.default_user_jvm, vanilla->arguments.default_user_jvm);

    // The game's own files and runtime stay the game version's.
    EXPECT_EQ(merged.id, vanilla->id);
    // These values decide which assets, client files and Java runtime are used. They are compared
    // with the parsed game version, so a loader cannot change them unnoticed.
    EXPECT_EQ(merged.asset_index, vanilla->asset_index);
    EXPECT_EQ(merged.downloads, vanilla->downloads);
    EXPECT_EQ(merged.java_version, vanilla->java_version);
  }
}
