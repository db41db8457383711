// Fabric and Quilt launch profiles from their metadata services' real
// answers, each library resolved to its address, path and digest.

#include "core/loaders/fabric_profile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "core/loaders/loader_urls.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/minecraft/test_launcher.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using vantorel_test::Answer;
using vantorel_test::FixtureServer;
using vantorel_test::on_own_thread;
using vantorel_test::real_fixture;
using vantorel_test::read_text;
using vantorel_test::TempDir;

namespace {

using Json = nlohmann::json;
// Forty lowercase hex characters, the length of a SHA-1, so it passes as a digest when served as a
// checksum reply. The failure test serves 12 and 41 characters instead, and both are refused.
constexpr char kDigest[] = "0123456789abcdef0123456789abcdef01234567";

// Builds the smallest reply these tests need around the given libraries. It has no "arguments"
// key, and the Quilt test relies on that when it expects default arguments.
std::string profile_with_libraries(const Json& libraries) {
  return Json{{"id", "x"}, {"mainClass", "org.quiltmc.loader.impl.launch.knot.KnotClient"}, {"libraries", libraries}}
      .dump();
}

// Each test first registers its answers on server_ and then calls fetch. The registered paths
// begin with a host name, so a request sent to the wrong service or repository finds no answer.
class FabricProfile : public testing::Test {
 protected:
  // Takes the metadata base from the launcher's endpoints, so the request goes to the fixture
  // server. The lambda captures the locals by reference, which holds because the result is handed
  // back before fetch returns.
  Result<Profile> fetch(const std::string& minecraft, const std::string& loader, bool quilt = false) {
    const std::string base = quilt ? quilt_meta_base(launcher_.endpoints()) : fabric_meta_base(launcher_.endpoints());
    return on_own_thread([&] { return fabric_loader_profile(launcher_, base, minecraft, loader); });
  }

  // Members are built in the order of their declaration, and launcher_ is initialised from dir_
  // and server_, so both have to stand above it.
  TempDir dir_;
  FixtureServer server_;
  // Every host at a prefix of its own: the metadata and repository hosts are apart.
  Launcher launcher_ = vantorel_test::launcher_per_host(dir_.path() / "data", server_);
};

}  // namespace

TEST_F(FabricProfile, RealProfileGetsMissingDigestsFromTheRepository) {
  const std::string text = read_text(real_fixture("fabric/profile-fabric-loader-0.16.9-1.19.2.json"));
  server_.on("/meta.fabricmc.net/v2/versions/loader/1.19.2/0.16.9/profile/json", Answer::json(text));
  // The two fabric libraries carry no sha1; their repository is routed to the fixture.
  server_.on("/maven.fabricmc.net/net/fabricmc/intermediary/1.19.2/intermediary-1.19.2.jar.sha1",
             Answer::ok(std::string(kDigest) + "  intermediary-1.19.2.jar\n"));
  // Upper case and without a file name or newline. The check on library 8's neighbour, index 7,
  // expects the same digest in lower case.
  server_.on("/maven.fabricmc.net/net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar.sha1",
             Answer::ok("89ABCDEF0123456789ABCDEF0123456789ABCDEF"));

  const auto profile = fetch("1.19.2", "0.16.9");
  ASSERT_TRUE(profile) << profile.error().message();
  const Json real = Json::parse(text);
  EXPECT_EQ(profile->main_class, real["mainClass"]);
  EXPECT_FALSE(profile->minecraft_arguments);
  EXPECT_FALSE(profile->patching);
  ASSERT_EQ(profile->arguments.jvm.size(), 1u);
  // The spaces after the equals sign and at the end belong to the value, so a reader that trimmed
  // arguments would fail here.
  EXPECT_EQ(profile->arguments.jvm[0], minecraft::Argument{"-DFabricMcEmu= net.minecraft.client.main.Main "});
  ASSERT_EQ(profile->libraries.size(), real["libraries"].size());
  // One index walks the parsed libraries and the raw JSON together. The size assertion above keeps
  // it within both.
  for (std::size_t i = 0; i < profile->libraries.size(); ++i) {
    const auto& library = profile->libraries[i];
    const auto& remote = real["libraries"][i];
    EXPECT_EQ(library.name, remote["name"]);
    ASSERT_TRUE(library.downloads.artifact);
    const auto& artifact = *library.downloads.artifact;
    // The address is the repository base followed by the library's path, with a single slash
    // between them.
    EXPECT_EQ(artifact.url, "https://maven.fabricmc.net/" + *artifact.path);
    if (remote.contains("sha1")) {
      EXPECT_EQ(artifact.sha1, remote["sha1"]);
      EXPECT_EQ(artifact.size, remote["size"].get<std::uint64_t>());
    } else {
      // The checksum file gives a digest and nothing about the length, so the size stays unset
      // instead of becoming zero.
      EXPECT_FALSE(artifact.size);
    }
    EXPECT_TRUE(library.rules.empty() && library.natives.empty() && library.downloads.classifiers.empty());
  }
  // The plus sign of the version goes unescaped into both the directory and the file name.
  EXPECT_EQ(profile->libraries[5].downloads.artifact->path,
            "net/fabricmc/sponge-mixin/0.15.4+mixin.0.8.7/sponge-mixin-0.15.4+mixin.0.8.7.jar");
  EXPECT_EQ(profile->libraries[6].downloads.artifact->sha1, kDigest);
  EXPECT_EQ(profile->libraries[7].downloads.artifact->sha1, "89abcdef0123456789abcdef0123456789abcdef");
  // One request for the profile, one per library without a digest.
  EXPECT_EQ(server_.requests().size(), 3u);
}

TEST_F(FabricProfile, QuiltUsesItsBaseAndRepositoryWithOrWithoutTrailingSlash) {
  // The two libraries name the same repository, once with a trailing slash and once without. Both
  // must give addresses with exactly one slash at the joint.
  server_.on("/meta.quiltmc.org/v3/versions/loader/1.20.1/0.26.0/profile/json",
             Answer::json(profile_with_libraries(Json::array(
                 {{{"name", "org.quiltmc:quilt-loader:0.26.0"}, {"url", "https://maven.quiltmc.org/repository/release/"}},
                  {{"name", "org.quiltmc:hashed:1.20.1"}, {"url", "https://maven.quiltmc.org/repository/release"},
                   {"sha1", "given"}}}))));
  // The second library brings its own sha1, so a checksum answer is registered for the first one
  // alone.
  server_.on("/maven.quiltmc.org/repository/release/org/quiltmc/quilt-loader/0.26.0/quilt-loader-0.26.0.jar.sha1", Answer::ok(kDigest));
  const auto profile = fetch("1.20.1", "0.26.0", true);
  ASSERT_TRUE(profile) << profile.error().message();
  ASSERT_EQ(profile->libraries.size(), 2u);
  EXPECT_EQ(profile->libraries[0].downloads.artifact->url,
            "https://maven.quiltmc.org/repository/release/org/quiltmc/quilt-loader/0.26.0/quilt-loader-0.26.0.jar");
  EXPECT_EQ(profile->libraries[1].downloads.artifact->url,
            "https://maven.quiltmc.org/repository/release/org/quiltmc/hashed/1.20.1/hashed-1.20.1.jar");
  EXPECT_EQ(profile->libraries[1].downloads.artifact->sha1, "given");  // used unchanged
  EXPECT_EQ(profile->arguments, minecraft::Arguments{});               // no "arguments" in the reply
}

TEST_F(FabricProfile, LibrariesKeepTheReplyOrderWhateverOrderLookupsFinish) {
  Json libraries = Json::array();
  for (int i = 0; i < 4; ++i) {
    libraries.push_back({{"name", "net.x:lib" + std::to_string(i) + ":1"}, {"url", "https://maven.fabricmc.net"}});
    // 39 zeros and one digit make 40 characters. The digest for i = 2 ends in 2, which ties each
    // result to its own library.
    Answer answer = Answer::ok(std::string(39, '0') + std::to_string(i));
    // The first answers last.
    answer.delay = std::chrono::milliseconds(i == 0 ? 150 : 0);
    // The name net.x:lib2:1 becomes net/x/lib2/1/lib2-1.jar: dots of the group turn into slashes,
    // then come artifact, version and file name.
    server_.on("/maven.fabricmc.net/net/x/lib" + std::to_string(i) + "/1/lib" + std::to_string(i) + "-1.jar.sha1", answer);
  }
  server_.on("/meta.fabricmc.net/v2/versions/loader/1.0/1/profile/json", Answer::json(profile_with_libraries(libraries)));
  const auto profile = fetch("1.0", "1");
  ASSERT_TRUE(profile) << profile.error().message();
  ASSERT_EQ(profile->libraries.size(), 4u);
  // Library 0 gets its digest about 150 ms after the others, so a list filled in order of
  // completion would not have it in front.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(profile->libraries[i].name, "net.x:lib" + std::to_string(i) + ":1");
    EXPECT_EQ(profile->libraries[i].downloads.artifact->sha1, std::string(39, '0') + std::to_string(i));
  }
}

TEST_F(FabricProfile, AtMostEightChecksumLookupsRunAtOnce) {
  Json libraries = Json::array();
  // Eleven lookups are three more than the limit, and the delay of 100 ms keeps them open long
  // enough to overlap.
  for (int i = 0; i < 11; ++i) {
    libraries.push_back({{"name", "net.x:lib" + std::to_string(i) + ":1"}, {"url", "https://maven.fabricmc.net/"}});
    Answer answer = Answer::ok(kDigest);
    answer.delay = std::chrono::milliseconds(100);
    server_.on("/maven.fabricmc.net/net/x/lib" + std::to_string(i) + "/1/lib" + std::to_string(i) + "-1.jar.sha1", answer);
  }
  server_.on("/meta.fabricmc.net/v2/versions/loader/1.0/1/profile/json", Answer::json(profile_with_libraries(libraries)));
  const auto profile = fetch("1.0", "1");
  ASSERT_TRUE(profile) << profile.error().message();
  EXPECT_EQ(profile->libraries.size(), 11u);
  // The first bound is the limit itself, the second shows that lookups do run side by side. An
  // exact peak is not asked for, as it depends on timing.
  EXPECT_LE(server_.max_in_flight(), 8);
  EXPECT_GT(server_.max_in_flight(), 1);
}

TEST_F(FabricProfile, FailuresOfTheReplyAndOfTheLookups) {
  struct Case {
    std::string body;
    std::string sha1_answer;  // of net/x/y/1/y-1.jar.sha1
    ErrorKind kind;
    std::string text;  // part of the detail
  };
  const std::string one_library =
      profile_with_libraries(Json::array({{{"name", "net.x:y:1"}, {"url", "https://maven.fabricmc.net/"}}}));
  // The first two replies are sound and fail on the checksum, 12 characters and then 41, which
  // gives Integrity. The others fail in the document itself, with a valid digest served, which
  // gives Data.
  const Case cases[] = {
      {one_library, "not a digest", ErrorKind::Integrity, "/net/x/y/1/y-1.jar"},
      {one_library, std::string(41, 'a'), ErrorKind::Integrity, "/net/x/y/1/y-1.jar"},
      {profile_with_libraries(Json::array({{{"name", "net.x:y"}, {"url", "https://maven.fabricmc.net/"}}})), kDigest,
       ErrorKind::Data, "bad library name: net.x:y"},
      {profile_with_libraries(Json::array({{{"name", "net.x:y:1"}}})), kDigest, ErrorKind::Data, "missing field `url`"},
      {R"({"mainClass": "m"})", kDigest, ErrorKind::Data, "missing field `libraries`"},
      {R"({"libraries": []})", kDigest, ErrorKind::Data, "missing field `mainClass`"},
  };
  for (const auto& c : cases) {
    // Registering the same two paths again replaces the answers of the previous case, so one
    // server serves the whole table.
    server_.on("/meta.fabricmc.net/v2/versions/loader/1.0/1/profile/json", Answer::json(c.body));
    server_.on("/maven.fabricmc.net/net/x/y/1/y-1.jar.sha1", Answer::ok(c.sha1_answer));
    const auto profile = fetch("1.0", "1");
    ASSERT_FALSE(profile) << c.body;
    EXPECT_EQ(profile.error().kind(), c.kind) << c.body;
    EXPECT_NE(profile.error().text().find(c.text), std::string::npos) << profile.error().text();
  }
}

TEST_F(FabricProfile, MissingProfileOrChecksumIsNotFound) {
  // Nothing is registered yet, so the request for the profile itself ends as NotFound.
  auto profile = fetch("1.0", "9");
  ASSERT_FALSE(profile);
  EXPECT_EQ(profile.error().kind(), ErrorKind::NotFound);
  server_.on("/meta.fabricmc.net/v2/versions/loader/1.0/9/profile/json",
             Answer::json(profile_with_libraries(Json::array({{{"name", "net.x:y:1"}, {"url", "https://maven.fabricmc.net/"}}}))));
  profile = fetch("1.0", "9");
  ASSERT_FALSE(profile);
  EXPECT_EQ(profile.error().kind(), ErrorKind::NotFound);
  // The profile is served by now, so the kind alone would not tell which request failed. The path
  // in the detail shows it was the checksum.
  EXPECT_NE(profile.error().text().find("/net/x/y/1/y-1.jar.sha1"), std::string::npos);
}
