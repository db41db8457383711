/*
 * Checks how the text of a version document becomes a Version, and how libraries and arguments are
 * written back as JSON. Many reading cases take one minimal document, edit it as a JSON value and
 * dump it to text, so parse_version meets a single change at a time. Cases with a repeated key are
 * raw text, because a JSON value holds a key just once. Expected failures are matched by a piece
 * of their message. The writers are first held to exact strings, then vendor documents are read,
 * written and read again to show that nothing is lost.
 */
#include "core/minecraft/version.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/fs/files.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using namespace launcher_core::minecraft;

namespace {

// The smallest document that reads; each case adds or replaces keys.
nlohmann::ordered_json minimal_document() {
  // There is no `arguments`, `minecraftArguments`, `javaVersion` or `logging` here, so a case that
  // is about one of them has to add it, and every other case also shows that they may be absent.
  return nlohmann::ordered_json::parse(R"({
    "id": "1.0", "type": "release", "mainClass": "net.minecraft.client.main.Main",
    "assetIndex": {"id": "1", "sha1": "aa", "size": 10, "url": "https://x/1.json"},
    "downloads": {"client": {"sha1": "bb", "size": 20, "url": "https://x/client.jar"}},
    "libraries": []
  })");
}

// The edit gets a freshly parsed document, so no case sees the changes of another.
std::string with(const std::function<void(nlohmann::ordered_json&)>& edit) {
  auto doc = minimal_document();
  edit(doc);
  return doc.dump();
}

// The object is wrapped in an array of one, which is why the checks look at libraries[0]. A
// malformed literal throws here while the table is being built, before parse_version is reached.
std::string with_library(const char* library_json) {
  return with([&](auto& d) {
    d["libraries"] = nlohmann::ordered_json::array({nlohmann::ordered_json::parse(library_json)});
  });
}

// Replaces the whole `arguments` object by one with just a `game` list; `jvm` stays absent and has
// to read as empty.
std::string with_game_arguments(const char* list_json) {
  return with([&](auto& d) { d["arguments"] = {{"game", nlohmann::ordered_json::parse(list_json)}}; });
}

}  // namespace

TEST(VersionDocument, ReadingCases) {
  using Check = std::function<void(const Version&)>;
  // A case uses either error or check. With error set, check is never called and may be null; with
  // error null, check must hold a function, since calling an empty std::function throws.
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // part of the message, or null when the document reads
    Check check;
  };
  const Case cases[] = {
      {"older document: argument line, no argument lists",
       with([](auto& d) { d["minecraftArguments"] = "--username ${auth_player_name}"; }), nullptr,
       [](const Version& v) {
         EXPECT_EQ(v.minecraft_arguments, "--username ${auth_player_name}");
         // An absent `arguments` key reads as a default Arguments, not as a missing optional, so
         // callers can walk its lists without asking first.
         EXPECT_EQ(v.arguments, Arguments{});
       }},
      {"newer document: argument lists, no argument line", with([](auto& d) {
         // The JSON library turns a braced list into an object when each item is a pair that
         // starts with a string. {"--demo"} holds one item, so it becomes an array, which is what
         // the reader wants here.
         d["arguments"] = {{"game", {"--demo"}}, {"jvm", {"-Xss1M"}}};
       }),
       nullptr,
       [](const Version& v) {
         EXPECT_FALSE(v.minecraft_arguments);
         ASSERT_EQ(v.arguments.game.size(), 1u);
         EXPECT_EQ(std::get<Argument::Plain>(v.arguments.game[0].form), "--demo");
         ASSERT_EQ(v.arguments.jvm.size(), 1u);
         // `default-user-jvm` is absent from this document, and an absent list reads as an empty
         // one.
         EXPECT_TRUE(v.arguments.default_user_jvm.empty());
       }},
      {"arguments null", with([](auto& d) { d["arguments"] = nullptr; }),
       "invalid type: null, expected struct Arguments", nullptr},
      {"an argument list null", with([](auto& d) {
         // A null list is not the same as an absent one: absent gives an empty list, null is an
         // error.
         d["arguments"] = {{"jvm", nullptr}};
       }),
       "invalid type: null, expected a sequence", nullptr},
      {"optional parts null read as absent", with([](auto& d) {
         // These three are optional, so null and absent mean the same, unlike `arguments`, where
         // null is refused.
         d["javaVersion"] = nullptr;
         d["logging"] = nullptr;
         d["minecraftArguments"] = nullptr;
       }),
       nullptr,
       [](const Version& v) {
         EXPECT_FALSE(v.java_version);
         EXPECT_FALSE(v.logging);
         EXPECT_FALSE(v.minecraft_arguments);
       }},
      {"no javaVersion", minimal_document().dump(), nullptr,
       [](const Version& v) { EXPECT_FALSE(v.java_version); }},
      {"javaVersion without component", with([](auto& d) {
         d["javaVersion"] = {{"majorVersion", 8}};
       }),
       "missing field `component`", nullptr},
      {"assetIndex without size", with([](auto& d) { d["assetIndex"].erase("size"); }),
       "missing field `size`", nullptr},
      {"log file without size", with([](auto& d) {
         // The file lacks `size`, which is required here as it is for `assetIndex`; the client
         // artifact below may go without it.
         d["logging"] = nlohmann::ordered_json::parse(
             R"({"client": {"argument": "-Dlog4j.configurationFile=${path}",
                 "file": {"id": "client-1.12.xml", "sha1": "cc", "url": "https://x/l.xml"}}})");
       }),
       "missing field `size`", nullptr},
      {"logging without client", with([](auto& d) { d["logging"] = nlohmann::ordered_json::object(); }),
       nullptr,
       [](const Version& v) {
         // There are two layers to tell apart: `logging` is present, its client is not. The
         // assertion must come first because the next line looks inside the optional.
         ASSERT_TRUE(v.logging);
         EXPECT_FALSE(v.logging->client);
       }},
      {"artifact without size", with([](auto& d) { d["downloads"]["client"].erase("size"); }), nullptr,
       [](const Version& v) { EXPECT_FALSE(v.downloads.client.size); }},
      {"artifact without url and sha1", with([](auto& d) {
         d["downloads"]["client"] = {{"size", 3}};
       }),
       nullptr,
       [](const Version& v) {
         // Absent text fields of an artifact become empty strings. A null `url` is still an error,
         // as the next case shows, so the default covers absence alone.
         EXPECT_EQ(v.downloads.client.url, "");
         EXPECT_EQ(v.downloads.client.sha1, "");
       }},
      {"artifact url null", with([](auto& d) { d["downloads"]["client"]["url"] = nullptr; }),
       "invalid type: null, expected a string", nullptr},
      {"size negative", with([](auto& d) { d["assetIndex"]["size"] = -1; }), "invalid value: integer `-1`",
       nullptr},
      {"size fractional", with([](auto& d) { d["assetIndex"]["size"] = 1.5; }),
       "invalid type: floating point `1.5`", nullptr},
      {"size quoted", with([](auto& d) { d["assetIndex"]["size"] = "10"; }), "invalid type: string \"10\"",
       nullptr},
      {"library with only a name", with_library(R"({"name": "a:b:1"})"), nullptr,
       [](const Version& v) {
         // Stops the check before libraries[0] is touched if the list came out empty.
         ASSERT_EQ(v.libraries.size(), 1u);
         const Library& l = v.libraries[0];
         EXPECT_EQ(l.name, "a:b:1");
         // `downloads` itself is absent, yet l.downloads can be used directly: it reads as a
         // record without an artifact and without classifiers.
         EXPECT_FALSE(l.downloads.artifact);
         EXPECT_TRUE(l.downloads.classifiers.empty());
         EXPECT_TRUE(l.rules.empty());
         EXPECT_TRUE(l.natives.empty());
       }},
      {"library rules null", with_library(R"({"name": "a:b:1", "rules": null})"), "expected a sequence",
       nullptr},
      {"library natives null", with_library(R"({"name": "a:b:1", "natives": null})"), "expected a map",
       nullptr},
      {"library downloads null", with_library(R"({"name": "a:b:1", "downloads": null})"),
       "expected struct LibraryDownloads", nullptr},
      {"library artifact null", with_library(R"({"name": "a:b:1", "downloads": {"artifact": null}})"),
       nullptr, [](const Version& v) { EXPECT_FALSE(v.libraries[0].downloads.artifact); }},
      {"rule action other than the two", with_library(R"({"name": "a:b:1", "rules": [{"action": "maybe"}]})"),
       "unknown variant `maybe`, expected `allow` or `disallow`", nullptr},
      {"rule with an empty os",
       with_library(R"({"name": "a:b:1", "rules": [{"action": "disallow", "os": {}}]})"), nullptr,
       [](const Version& v) {
         const Rule& r = v.libraries[0].rules.at(0);
         EXPECT_EQ(r.action, RuleAction::Disallow);
         ASSERT_TRUE(r.os);
         // An empty `os` object is kept as an Os with no conditions. The assertion above tells it
         // apart from a rule with no `os` at all.
         EXPECT_EQ(*r.os, Os{});
       }},
      {"os parts null", with_library(R"({"name": "a:b:1", "rules": [{"action": "allow",
          "os": {"name": null, "arch": null, "version": null, "versionRange": {"min": null, "max": "2"}}}]})"),
       nullptr,
       [](const Version& v) {
         const Os& os = *v.libraries[0].rules.at(0).os;
         EXPECT_FALSE(os.name);
         EXPECT_FALSE(os.version);
         // The range survives with one open end: a null `min` reads as absent while `max` keeps
         // its text.
         ASSERT_TRUE(os.version_range);
         EXPECT_FALSE(os.version_range->min);
         EXPECT_EQ(os.version_range->max, "2");
       }},
      {"natives key repeated keeps the later value",
       R"({"id": "1.0", "type": "release", "mainClass": "M",
           "assetIndex": {"id": "1", "sha1": "aa", "size": 10, "url": "u"},
           "downloads": {"client": {}},
           "libraries": [{"name": "a:b:1", "natives": {"linux": "first", "linux": "second"}}]})",
       nullptr, [](const Version& v) { EXPECT_EQ(v.libraries[0].natives.at("linux"), "second"); }},
      {"argument element a number", with_game_arguments(R"(["--a", 5])"),
       "data did not match any variant of untagged enum Argument", nullptr},
      {"conditional element without value", with_game_arguments(R"([{"rules": []}])"),
       "missing field `value`", nullptr},
      {"conditional element without rules", with_game_arguments(R"([{"value": "--demo"}])"), nullptr,
       [](const Version& v) {
         // std::get throws if the element was read as a plain string, so this line also checks
         // which form was chosen. Absent rules read as none, whereas an absent `value` is an error
         // in the case above.
         const auto& c = std::get<Argument::Conditional>(v.arguments.game.at(0).form);
         EXPECT_TRUE(c.rules.empty());
         EXPECT_EQ(std::get<Value::One>(c.value.form), "--demo");
       }},
      {"value as a list keeps its order", with_game_arguments(R"([{"value": ["--width", "${w}"]}])"), nullptr,
       [](const Version& v) {
         const auto& c = std::get<Argument::Conditional>(v.arguments.game.at(0).form);
         // The list form is kept as a vector of strings, so an option and its operand stay next to
         // each other.
         EXPECT_EQ(std::get<Value::Many>(c.value.form), (std::vector<std::string>{"--width", "${w}"}));
       }},
      {"value of another type", with_game_arguments(R"([{"value": ["--width", 3]}])"),
       "data did not match any variant of untagged enum Value", nullptr},
      {"id twice",
       R"({"id": "1.0", "id": "1.1", "type": "release", "mainClass": "M",
           "assetIndex": {"id": "1", "sha1": "aa", "size": 10, "url": "u"},
           "downloads": {"client": {}}, "libraries": []})",
       "duplicate field `id` at line 1", nullptr},
      {"unknown keys in every record are skipped, repeated or not",
       R"({"id": "1.0", "type": "release", "mainClass": "M", "time": 1, "time": [1, {"a": null}],
           "assetIndex": {"id": "1", "sha1": "aa", "size": 10, "url": "u", "totalSize": -5},
           "downloads": {"client": {"x": true}, "server": {"sha1": 5}},
           "javaVersion": {"component": "jre-legacy", "majorVersion": 8},
           "logging": {"client": {"argument": "a", "type": "log4j2-xml",
                       "file": {"id": "f", "sha1": "s", "size": 1, "url": "u", "extra": {}}}, "server": 1},
           "arguments": {"game": [{"rules": [{"action": "allow", "os": {"name": "linux", "extra": 1},
                                             "features": {"f": true}, "other": 1}], "value": "v", "why": 2}],
                         "other": 7},
           "libraries": [{"name": "a:b:1", "url": "https://maven", "extract": {"exclude": ["META-INF/"]},
                          "downloads": {"artifact": {"path": "a", "sha1": "s", "size": 1, "url": "u", "md5": 1},
                                        "classifiers": {}, "extra": 1},
                          "rules": [{"action": "allow", "versionRange": 3}]}]})",
       nullptr,
       [](const Version& v) {
         // One known value is checked beside the skipped keys at several depths, to show that
         // skipping does not swallow a neighbour. Unknown content is not type-checked either:
         // `server` has a number for `sha1` and still passes. Repeating the unknown `time` is
         // allowed, while repeating the known `id` is an error.
         EXPECT_EQ(v.java_version->component, "jre-legacy");
         EXPECT_EQ(v.logging->client->file.id, "f");
         EXPECT_EQ(v.libraries[0].downloads.artifact->path, "a");
         const auto& c = std::get<Argument::Conditional>(v.arguments.game.at(0).form);
         EXPECT_TRUE(c.rules.at(0).features.at("f"));
       }},
      {"a well-formed document only", R"({"id": "1.0", )", "at line 1", nullptr},
      {"not an object", "[]", "invalid type: sequence, expected struct Version", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = parse_version(c.text);
    if (c.error != nullptr) {
      // A failed assertion here leaves the whole test, so later cases do not run. It has to stop,
      // because the lines below need an error to look at.
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().kind(), ErrorKind::Data);
      // Looks for a part of the message, so a case need not spell out the rest, such as the
      // position in the text.
      EXPECT_NE(read.error().message().find(c.error), std::string::npos) << read.error().message();
    } else {
      ASSERT_TRUE(read) << read.error().message();
      // An ASSERT inside check returns from that lambda alone; the loop then goes on with the next
      // case.
      c.check(*read);
    }
  }
}

TEST(VersionDocument, MissingRequiredKeysAreNamed) {
  for (const char* key : {"id", "type", "mainClass", "assetIndex", "downloads", "libraries"}) {
    SCOPED_TRACE(key);
    // The key is erased at the top level of the minimal document, so each round lacks exactly one
    // required key.
    const auto read = parse_version(with([&](auto& d) { d.erase(key); }));
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message().find(std::string("missing field `") + key + "`"), std::string::npos);
  }
  for (const char* key : {"id", "type", "mainClass", "libraries"}) {
    SCOPED_TRACE(key);
    // For a required key, null does not count as absent-but-allowed: the read must fail. Only the
    // failure is checked, not its wording.
    EXPECT_FALSE(parse_version(with([&](auto& d) { d[key] = nullptr; })));
  }
}

TEST(VersionDocument, WrittenFormListsEveryKeyInOrder) {
  Library library;
  library.name = "org.lwjgl:lwjgl:3.3.1";
  library.downloads.classifiers["natives-linux"] = Artifact{"p.jar", "ab", 7, "https://x/p.jar"};
  Rule rule;
  rule.action = RuleAction::Disallow;
  // The empty `max` and the std::nullopt parts are there to show up as null in the expected text.
  rule.os = Os{
      .name = "osx", .arch = std::nullopt, .version = std::nullopt, .version_range = VersionRange{"1", {}}};
  rule.features["is_demo_user"] = false;
  library.rules.push_back(rule);
  library.natives["linux"] = "natives-linux";
  // Comparing dumped text pins the key order as well as the values. Absent parts are written as
  // null and not left out: `artifact`, `arch`, `version` and `max` all appear.
  EXPECT_EQ(
      library_to_json(library).dump(),
      R"({"name":"org.lwjgl:lwjgl:3.3.1","downloads":{"artifact":null,"classifiers":{"natives-linux":)"
      R"({"path":"p.jar","sha1":"ab","size":7,"url":"https://x/p.jar"}}},"rules":[{"action":"disallow",)"
      R"("os":{"name":"osx","arch":null,"version":null,"versionRange":{"min":"1","max":null}},)"
      R"("features":{"is_demo_user":false}}],"natives":{"linux":"natives-linux"}})");

  // Covers each written form: a plain argument and a single value become bare strings, Many
  // becomes an array, and a conditional argument stays an object even when its rules are empty.
  // The default Rule{} comes out as `allow` with a null `os` and empty `features`.
  const Arguments arguments{
      .game = {Argument{"--demo"}},
      .jvm = {Argument{Argument::Conditional{{Rule{}}, Value{Value::Many{"-a", "-b"}}}}},
      .default_user_jvm = {Argument{Argument::Conditional{{}, Value{"-Xmx2G"}}}},
  };
  EXPECT_EQ(
      arguments_to_json(arguments).dump(),
      R"({"game":["--demo"],"jvm":[{"rules":[{"action":"allow","os":null,"features":{}}],"value":["-a","-b"]}],)"
      R"("default-user-jvm":[{"rules":[],"value":"-Xmx2G"}]})");
}

TEST(VersionDocument, WrittenFormReadsBackEqual) {
  for (const char* file :
       {"vendor/version-1.7.10.json", "vendor/version-1.20.1.json", "vendor/version-26.2.json"}) {
    SCOPED_TRACE(file);
    const auto text = read_file(vantorel_test::real_fixture(file));
    ASSERT_TRUE(text);
    const auto version = parse_version(*text);
    ASSERT_TRUE(version) << version.error().message();
    for (const Library& library : version->libraries) {
      // Written with indentation here and compactly for the arguments below, so reading back is
      // tried with both layouts. This json::parse returns a result to be tested.
      const auto doc = json::parse(library_to_json(library).dump(2));
      ASSERT_TRUE(doc);
      const auto back = read_library(*doc);
      ASSERT_TRUE(back) << back.error().message();
      // Compares against the value that came from the vendor text, so a field lost or changed by
      // either the writer or the reader shows up.
      EXPECT_EQ(*back, library);
    }
    const auto doc = json::parse(arguments_to_json(version->arguments).dump());
    ASSERT_TRUE(doc);
    const auto back = read_arguments(*doc);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, version->arguments);
  }
}
