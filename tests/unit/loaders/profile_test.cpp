// profile.json: every key written in its order, and read back equal.

#include "core/loaders/profile.h"

#include <gtest/gtest.h>

#include <string>

#include "core/fs/files.h"
#include "core/loaders/installer_documents.h"
#include "tests/support/stop_test.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;

namespace {

// Joins the two recorded Forge documents as one profile: what is needed to launch comes from the
// version document, the patching steps from the install profile.
Profile real_forge_profile() {
  const auto install = parse_install_profile(vantorel_test::read_text(
      vantorel_test::real_fixture("forge/install_profile-1.20.1-47.4.23.json")));
  const auto version =
      parse_loader_version(vantorel_test::read_text(vantorel_test::real_fixture("forge/version-1.20.1-47.4.23.json")));
  // Both results are dereferenced below, so a fixture that does not read has to end the test here.
  if (!install || !version) vantorel_test::stop_test("the real Forge install profile and version do not read");
  Profile profile;
  profile.main_class = version->main_class;
  profile.minecraft_arguments = version->minecraft_arguments;
  profile.arguments = version->arguments;
  profile.libraries = version->libraries;
  // std::get throws if the install profile was read as another kind than ModernProfile.
  profile.patching = patching_of(std::get<ModernProfile>(*install));
  return profile;
}

}  // namespace

TEST(ProfileFile, WritesEveryKeyInOrderWithNullsAndEmptyLists) {
  Profile profile;
  profile.main_class = "net.fabricmc.loader.impl.launch.knot.KnotClient";
  minecraft::Library library;
  library.name = "net.fabricmc:intermediary:1.21.1";
  // The size is left unset on purpose: it has to appear as null and not vanish from the output.
  library.downloads.artifact = minecraft::Artifact{"net/fabricmc/intermediary/1.21.1/intermediary-1.21.1.jar",
                                                   "abc", std::nullopt, "https://maven.fabricmc.net/x.jar"};
  profile.libraries.push_back(library);
  // A plain argument is written as a bare string, and its inner and trailing spaces have to
  // survive.
  profile.arguments.jvm.push_back({minecraft::Argument::Plain("-DFabricMcEmu= net.minecraft.client.main.Main ")});
  // The whole text is compared, so a moved, added or dropped key fails, and so does a change of
  // the indentation. Unset single values appear as null, empty collections as [] or {}.
  EXPECT_EQ(pretty_json(profile_to_json(profile)), R"({
  "mainClass": "net.fabricmc.loader.impl.launch.knot.KnotClient",
  "minecraftArguments": null,
  "arguments": {
    "game": [],
    "jvm": [
      "-DFabricMcEmu= net.minecraft.client.main.Main "
    ],
    "default-user-jvm": []
  },
  "libraries": [
    {
      "name": "net.fabricmc:intermediary:1.21.1",
      "downloads": {
        "artifact": {
          "path": "net/fabricmc/intermediary/1.21.1/intermediary-1.21.1.jar",
          "sha1": "abc",
          "size": null,
          "url": "https://maven.fabricmc.net/x.jar"
        },
        "classifiers": {}
      },
      "rules": [],
      "natives": {}
    }
  ],
  "patching": null
})");
}

TEST(ProfileFile, PatchingAndProcessorsKeepTheirKeyOrder) {
  Profile profile;
  profile.main_class = "m";
  profile.minecraft_arguments = "--tweakClass x";
  // The last value is the unset list of sides, which has to come out as null after the outputs.
  Processor step{"net.minecraftforge:installertools:1.3.0", {"a:b:1"}, {"--task", "{SIDE}"}, {{"{OUT}", "{SHA}"}},
                 std::nullopt};
  profile.patching = Patching{{{"SIDE", "client"}}, {step}, {}};
  const auto text = pretty_json(profile_to_json(profile));
  EXPECT_NE(text.find(R"("minecraftArguments": "--tweakClass x")"), std::string::npos);
  // The fragment starts in the middle of a line, so its other lines carry the indentation they
  // have inside the full document. The surrounding keys are left to the test above.
  EXPECT_NE(text.find(R"("patching": {
    "data": {
      "SIDE": "client"
    },
    "processors": [
      {
        "jar": "net.minecraftforge:installertools:1.3.0",
        "classpath": [
          "a:b:1"
        ],
        "args": [
          "--task",
          "{SIDE}"
        ],
        "outputs": {
          "{OUT}": "{SHA}"
        },
        "sides": null
      }
    ],
    "libraries": []
  })"),
            std::string::npos)
      << text;
}

TEST(ProfileFile, RealForgeProfileReadsBackEqual) {
  const Profile profile = real_forge_profile();
  ASSERT_TRUE(profile.patching);
  // Without these two checks the comparison below could pass on empty lists and prove little about
  // processors and libraries.
  EXPECT_FALSE(profile.patching->processors.empty());
  EXPECT_FALSE(profile.patching->libraries.empty());
  // Reading has to undo writing completely: a field that only one of the two handles would make
  // the profiles differ.
  const auto back = parse_profile(pretty_json(profile_to_json(profile)));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, profile);
}

TEST(ProfileFile, ReadingCases) {
  struct Case {
    const char* text;
    const char* error;  // part of the message; null when it reads
  };
  // The first two rows show that a key left out and a key set to null read the same. Inside
  // patching, data is required, and so is the classpath of a processor. "{}" lacks both required
  // keys, and mainClass is the one reported. The last row expects an empty text, which is found in
  // any message, so only the kind of error counts there.
  const Case cases[] = {
      {R"({"mainClass": "m", "libraries": []})", nullptr},
      {R"({"mainClass": "m", "libraries": [], "minecraftArguments": null, "patching": null})", nullptr},
      {R"({"mainClass": "m", "libraries": [], "patching": {"processors": [], "libraries": []}})",
       "missing field `data`"},
      {R"({"mainClass": "m", "libraries": [], "patching": {"data": {}, "processors": [{"jar": "j"}], "libraries": []}})",
       "missing field `classpath`"},
      {R"({"mainClass": "m", "libraries": [], "patching": {"data": {"A": 1}, "processors": [], "libraries": []}})",
       "invalid type: integer `1`, expected a string"},
      {R"({"libraries": []})", "missing field `mainClass`"},
      {R"({"mainClass": "m"})", "missing field `libraries`"},
      {R"({"mainClass": "m", "mainClass": "n", "libraries": []})", "duplicate field `mainClass`"},
      {"{}", "missing field `mainClass`"},
      {"not json", ""},
  };
  for (const auto& c : cases) {
    const auto profile = parse_profile(c.text);
    if (c.error == nullptr) {
      ASSERT_TRUE(profile) << c.text << ": " << profile.error().message();
      // Holds for both readable rows: what the document leaves out becomes empty arguments and
      // unset optionals.
      EXPECT_EQ(profile->arguments, minecraft::Arguments{});
      EXPECT_FALSE(profile->patching);
      EXPECT_FALSE(profile->minecraft_arguments);
    } else {
      ASSERT_FALSE(profile) << c.text;
      EXPECT_EQ(profile.error().kind(), ErrorKind::Data);
      EXPECT_NE(profile.error().text().find(c.error), std::string::npos) << profile.error().text();
    }
  }
}

TEST(ProfileFile, ProcessorOutputsAndSidesMayBeLeftOut) {
  // The first processor has neither sides nor outputs, the second has sides set to null and one
  // output. The bracketed value in data has to come back unresolved, since tokens are not read at
  // this stage.
  const auto profile = parse_profile(R"({"mainClass": "m", "libraries": [], "patching": {
    "data": {"MAPPINGS": "[de.oceanlabs.mcp:mcp_config:1.20.1@zip]"},
    "processors": [{"jar": "j:k:1", "classpath": [], "args": ["a"]},
                   {"jar": "j:k:1", "classpath": [], "args": [], "sides": null, "outputs": {"x": "y"}}],
    "libraries": []}})");
  ASSERT_TRUE(profile) << profile.error().message();
  const auto& steps = profile->patching->processors;
  // Asserted and not just expected, because the lines below index into the list.
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_TRUE(steps[0].outputs.empty());
  EXPECT_FALSE(steps[0].sides);
  EXPECT_EQ(steps[1].outputs.at("x"), "y");
  EXPECT_EQ(profile->patching->data.at("MAPPINGS"), "[de.oceanlabs.mcp:mcp_config:1.20.1@zip]");
}
