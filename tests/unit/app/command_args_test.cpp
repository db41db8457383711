/*
 * Checks how the JSON arguments of a call are read into typed values, and the exact refusal text
 * when one does not fit. The first tests call real commands by name through the harness and go
 * through tables of cases with expect_cases. The later ones define rows of their own, whose bodies
 * echo their parameters, and pass them straight to run_command, so the values that reach a body
 * can be compared. Arguments are read in the order of the command's table row, and the first bad
 * one ends the call with a refusal that names it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/dispatch/command_binding.h"
#include "app/dispatch/dispatch.h"
#include "tests/support/command_harness.h"

using namespace vantorel;
using vantorel_test::CommandHarness;
using vantorel_test::RecordingReply;
using Kind = RecordingReply::Kind;

namespace {

// One call and what it should give. The pointers own nothing, so the texts they point to must live
// until expect_cases returns.
struct RefusalCase {
  const char* command;
  const char* args;
  const char* refusal;  // empty: the arguments are accepted
  // The answer of an accepted call whose body is built (else "not available").
  const char* answer = nullptr;
};

// Uses EXPECT throughout, so one wrong case does not hide those after it; each message carries the
// command and its arguments.
void expect_cases(CommandHarness& harness, const std::vector<RefusalCase>& cases) {
  for (const auto& c : cases) {
    const auto answer = harness.call(c.command, c.args);
    if (std::string(c.refusal).empty()) {
      // Accepted: the body ran and answered (its value, or that it is not built yet).
      EXPECT_NE(answer.kind, Kind::Refused) << c.command << " " << c.args << ": " << answer.text;
      // Left null in most cases, because the value or error of a body depends on more than its
      // arguments.
      if (c.answer != nullptr) {
        EXPECT_EQ(answer.text, c.answer) << c.command << " " << c.args;
      }
    } else {
      EXPECT_EQ(answer.kind, Kind::Refused) << c.command << " " << c.args;
      // The reader's message ends with where the value stands in the JSON text.
      const std::string expected = c.refusal;
      EXPECT_EQ(answer.text.substr(0, expected.size()), expected) << c.command << " " << c.args;
      // An answer shorter than the expected text would make substr throw; the min turns that into
      // an empty rest, and the line above has already reported the mismatch.
      const std::string rest = answer.text.substr(std::min(expected.size(), answer.text.size()));
      // A case may leave the position out, or spell it in its own text, and then the rest is
      // empty. Anything else after the expected text fails.
      EXPECT_TRUE(rest.empty() || rest.rfind(" at line 1 column ", 0) == 0) << answer.text;
    }
  }
}

}  // namespace

TEST(CommandArgs, WholeNumbersAndFlagsTakeOnlyTheirJsonType) {
  CommandHarness harness;
  // The cases add only the page to this. 4294967295 is the largest u32 and is taken; 4294967296 is
  // one more and is refused by value, while 2.0 and "2" are refused by type.
  const std::string search = R"("id":"a","kind":"mod","query":"q")";
  // The c_str() pointers below refer to temporary strings that live until this whole call ends.
  // Moving the table into a variable first would leave them dangling.
  expect_cases(
      harness,
      {
          {"search_content", ("{" + search + R"(,"page":2})").c_str(), ""},
          {"search_content", ("{" + search + R"(,"page":4294967295})").c_str(), ""},
          {"search_content", ("{" + search + R"(,"page":2.0})").c_str(),
           "invalid args `page` for command `search_content`: invalid type: floating point `2.0`, expected "
           "u32"},
          {"search_content", ("{" + search + R"(,"page":-1})").c_str(),
           "invalid args `page` for command `search_content`: invalid value: integer `-1`, expected u32"},
          {"search_content", ("{" + search + R"(,"page":4294967296})").c_str(),
           "invalid args `page` for command `search_content`: invalid value: integer `4294967296`, expected "
           "u32"},
          {"search_content", ("{" + search + R"(,"page":"2"})").c_str(),
           "invalid args `page` for command `search_content`: invalid type: string \"2\", expected u32"},
          {"install_instance", R"({"id":"a","repair":1})",
           "invalid args `repair` for command `install_instance`: invalid type: integer `1`, expected a "
           "boolean"},
          {"install_instance", R"({"id":"a","repair":false})", ""},
          {"pick_pack", R"({"folder":true})", ""},
          {"pick_pack", R"({"folder":false})", ""},
          {"pick_pack", "{}",
           "invalid args `folder` for command `pick_pack`: command pick_pack missing required key folder"},
      });
}

TEST(CommandArgs, KindWordsAreLowerCaseWordsOfTheirEnum) {
  CommandHarness harness;
  // A kind word may be a plain string or an object with that word as its one key and null as its
  // value: "slim" and {"slim":null} are both taken. In the case with "mods", column 30 is the
  // brace that closes the inner object, counted from 1.
  expect_cases(
      harness,
      {
          {"loader_versions", R"({"loader":"vanilla","minecraft":"1.20.1"})", "", "[]"},
          {"loader_versions", R"({"loader":"Fabric","minecraft":"1.20.1"})",
           "invalid args `loader` for command `loader_versions`: unknown variant `Fabric`, expected one of "
           "`vanilla`, "
           "`fabric`, `forge`, `neoforge`, `quilt`"},
          {"open_folder", R"({"folder":"captures","id":"a"})", ""},
          {"open_folder", R"({"folder":"logs"})",
           "invalid args `folder` for command `open_folder`: unknown variant `logs`, expected one of "
           "`instance`, "
           "`captures`, `data`"},
          {"wear_skin", R"({"model":"slim","image":""})", ""},
          {"wear_skin", R"({"model":1,"image":""})",
           "invalid args `model` for command `wear_skin`: invalid type: integer `1`, expected string or map"},
          {"wear_skin", R"({"model":{"slim":null},"image":""})", ""},
          {"clear_theme_image", R"({"id":"a","slot":"icon"})", ""},
          {"clear_theme_image", R"({"id":"a","slot":"avatar"})",
           "invalid args `slot` for command `clear_theme_image`: unknown variant `avatar`, expected one of "
           "`background`, `banner`, `logo`, `icon`"},
          {"toggle_content", R"({"id":"a","kind":"shader","file":"f","on":true})", ""},
          {"toggle_content", R"({"id":"a","kind":{"shader":null},"file":"f","on":true})", ""},
          {"toggle_content", R"({"id":"a","kind":{"shader":1},"file":"f","on":true})",
           "invalid args `kind` for command `toggle_content`: invalid type: integer `1`, expected unit "
           "variant"},
          {"toggle_content", R"({"id":"a","kind":{"mods":null},"file":"f","on":true})",
           "invalid args `kind` for command `toggle_content`: unknown variant `mods`, expected one of `mod`, "
           "`resourcepack`, `shader` at line 1 column 30"},
      });
}

TEST(CommandArgs, RecordsListsAndAnyJson) {
  CommandHarness harness;
  // An error inside a record names the whole argument, not the field: memoryMb of -5 is reported
  // under `settings`. For the update without a url, column 29 is the brace that closes the inner
  // object, where the missing field is noticed. An empty array passes as a theme, while the number
  // 5 does not.
  expect_cases(
      harness,
      {
          {"save_settings", R"({"settings":{"welcomed":true}})", ""},
          {"save_settings", R"({"settings":5})",
           "invalid args `settings` for command `save_settings`: invalid type: integer `5`, expected struct "
           "Settings"},
          {"save_settings", R"({"settings":{"memoryMb":-5}})",
           "invalid args `settings` for command `save_settings`: invalid value: integer `-5`, expected u32"},
          {"install_update", R"({"update":{"version":"0.2.0","url":"u","sha256":"s","size":1}})", ""},
          {"install_update", R"({"update":{"version":"0.2.0"}})",
           "invalid args `update` for command `install_update`: missing field `url` at line 1 column 29"},
          {"install_update", R"({"update":"0.2.0"})",
           "invalid args `update` for command `install_update`: invalid type: string \"0.2.0\", expected "
           "struct Update"},
          {"save_theme", R"({"id":"a","theme":[]})", ""},
          {"save_theme", R"({"id":"a","theme":5})",
           "invalid args `theme` for command `save_theme`: invalid type: integer `5`, expected struct Theme"},
          {"save_theme", R"({"id":"a","theme":{"angle":-1}})",
           "invalid args `theme` for command `save_theme`: invalid value: integer `-1`, expected u16"},
          {"update_content", R"({"id":"a","files":["x.jar","y.jar"]})", ""},
          {"update_content", R"({"id":"a","files":["x.jar",2]})",
           "invalid args `files` for command `update_content`: invalid type: integer `2`, expected a string"},
          {"add_files", R"({"id":"a","files":"x.jar"})",
           "invalid args `files` for command `add_files`: invalid type: string \"x.jar\", expected a "
           "sequence"},
          {"edit_publication", R"({"remote":"r","changes":{"starts":null}})", ""},
          {"add_code", R"({"remote":"r","options":null})", ""},
          {"add_code", R"({"remote":"r"})",
           "invalid args `options` for command `add_code`: command add_code missing required key options"},
      });
}

TEST(CommandArgs, StateKeysInTheJsonAreIgnored) {
  CommandHarness harness;
  // Parameters such as the launcher and the jobs come from the harness's context, never from the
  // page, so keys with those names have no effect. bootstrap reads no key, so even an empty text
  // or an array is accepted.
  expect_cases(harness, {
                            {"play", R"({"id":"x","launcher":5})", ""},
                            {"play", R"({"id":"x","jobs":[],"app":null})", ""},
                            {"bootstrap", R"({"launcher":{},"anything":1})", ""},
                            {"bootstrap", "", ""},
                            {"bootstrap", "[1,2]", ""},
                        });
}

TEST(CommandArgs, TheFirstBadArgumentInTableOrderIsNamed) {
  CommandHarness harness;
  // The first case has three bad values and reports the name; with the name mended, minecraft is
  // reported although the loader comes first in the JSON. A missing key counts as bad too:
  // search_content names the absent id before the wrong kind and page. memoryMb may be absent or
  // null, but the required name is still asked for before its wrong value is looked at.
  expect_cases(
      harness,
      {
          // Keys in the JSON come in another order than the table's.
          {"create_instance", R"({"loader":"Fabric","minecraft":7,"name":1})",
           "invalid args `name` for command `create_instance`: invalid type: integer `1`, expected a string"},
          {"create_instance", R"({"loader":"Fabric","minecraft":7,"name":"n"})",
           "invalid args `minecraft` for command `create_instance`: invalid type: integer `7`, expected a "
           "string"},
          {"search_content", R"({"page":-1,"kind":"Mod"})",
           "invalid args `id` for command `search_content`: command search_content missing required key id"},
          {"edit_instance", R"({"id":"a","memoryMb":"x"})",
           "invalid args `name` for command `edit_instance`: command edit_instance missing required key "
           "name"},
          {"edit_instance", R"({"id":"a","name":"b"})", ""},
          {"edit_instance", R"({"id":"a","name":"b","memoryMb":null})", ""},
      });
}

TEST(CommandArgs, BytesPayloadIsRefusedByEveryJsonKeyedReader) {
  CommandHarness harness;
  // Raw bytes have no keys, so the first argument that needs one is refused with a text that
  // differs from that of a missing key.
  const auto play = harness.call("play", CommandPayload::bytes("\x01\x02"));
  EXPECT_EQ(play.kind, Kind::Refused);
  EXPECT_EQ(play.text,
            "invalid args `id` for command `play`: command play expected a value for key id but the IPC call "
            "used a "
            "bytes payload");
  // An optional key refuses a bytes payload as well.
  EXPECT_EQ(harness.call("choose_cape", CommandPayload::bytes("x")).text,
            "invalid args `cape` for command `choose_cape`: command choose_cape expected a value for key "
            "cape but the "
            "IPC call used a bytes payload");
  // Commands without JSON keys still run.
  for (const char* name : {"bootstrap", "open_store", "pick_files"}) {
    // Compared with Refused only: whether the body then succeeds does not matter here.
    EXPECT_NE(harness.call(name, CommandPayload::bytes("raw")).kind, Kind::Refused) << name;
  }
}

TEST(CommandArgs, UnparsableArgumentsRefuseTheFirstJsonKey) {
  CommandHarness harness;
  // The text breaks off after the colon, so it is not valid JSON and no key can be looked up.
  const auto answer = harness.call("delete_skin", R"({"id":)");
  EXPECT_EQ(answer.kind, Kind::Refused);
  // Only the start is compared, since the parser's own message follows it.
  EXPECT_EQ(answer.text.rfind("invalid args `id` for command `delete_skin`: ", 0), 0u) << answer.text;
  // A command without JSON keys never reads the arguments, so it runs.
  EXPECT_NE(harness.call("saved_skins", "{oops").kind, Kind::Refused);
}

namespace {

// Bodies that answer what they were given, to see the values the readers pass on.
commands::BodyResult echo_optional_text(const std::optional<std::string>& value) {
  // An absent value is shown as the word "none", so an empty string, shown as "", stays distinct
  // from it.
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json("none");
}
// Both branches are made ordered_json by hand, because a number and a text have no common type for
// the conditional.
commands::BodyResult echo_optional_whole(std::optional<std::uint32_t> value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json("none");
}
// The parameters stand in the same order as the arguments of kEchoMixed below; the two have to be
// changed together.
commands::BodyResult echo_mixed(const std::filesystem::path& folder,
                                const std::vector<std::filesystem::path>& files,
                                launcher_core::LoaderKind loader, const nlohmann::json& any, bool on) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["folder"] = folder.string();
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  out["files"] = nlohmann::ordered_json::array();
  for (const auto& f : files) out["files"].push_back(f.string());
  out["loader"] = launcher_core::loader_kind_word(loader);
  // This value is a plain json, which sorts its keys, while out keeps the order of insertion. That
  // is why {"z":1,"a":...} comes back with "a" first although the outer keys stay in place.
  out["any"] = any;
  out["on"] = on;
  return out;
}

// These rows are not in the dispatcher's table, so they cannot be called by name; run below hands
// them to run_command.
constexpr CommandRow kEchoText =
    command<&echo_optional_text>("echo_text", Runs::Loop, Area::Shell, job::none(), ReplyKind::Text,
                                 {arg::optional_text("loaderVersion")});
constexpr CommandRow kEchoWhole = command<&echo_optional_whole>(
    "echo_whole", Runs::Loop, Area::Shell, job::none(), ReplyKind::Number, {arg::optional_whole("memoryMb")});
constexpr CommandRow kEchoMixed =
    command<&echo_mixed>("echo_mixed", Runs::Loop, Area::Shell, job::none(), ReplyKind::Record,
                         {arg::path("folder"), arg::path_list("files"), arg::loader_kind("loader"),
                          arg::any_json("any"), arg::flag("on")});

// Returns the Answer directly, with no reply object or task between, so the tests need not wait.
Answer run(const CommandRow& row, CommandHarness& harness, std::string_view args) {
  return run_command(row, harness.context(), CommandPayload::json(args));
}

}  // namespace

TEST(CommandArgs, OptionalValuesTakeAbsentNullAndOtherCaseAsNone) {
  CommandHarness harness;
  // Keys are compared with their case, so "LoaderVersion" is an unknown key that is ignored, and
  // the optional value counts as absent. An empty string is a value of its own and is passed on.
  const std::pair<const char*, const char*> text_cases[] = {
      {R"({})", R"("none")"},
      {R"({"loaderVersion":null})", R"("none")"},
      {R"({"LoaderVersion":"0.15.7"})", R"("none")"},
      {R"({"loaderversion":"0.15.7"})", R"("none")"},
      {R"({"loaderVersion":"0.15.7"})", R"("0.15.7")"},
      {R"({"loaderVersion":""})", R"("")"},
      // A repeated key keeps the later value.
      {R"({"loaderVersion":"a","loaderVersion":"b"})", R"("b")"},
  };
  for (const auto& [args, expected] : text_cases) {
    const auto answer = run(kEchoText, harness, args);
    EXPECT_EQ(answer.kind, Answer::Kind::Value) << args;
    EXPECT_EQ(answer.text, expected) << args;
  }
  // Optional means that the key may be absent or null; a value of the wrong type is still refused
  // and does not fall back to none.
  EXPECT_EQ(run(kEchoText, harness, R"({"loaderVersion":5})").kind, Answer::Kind::Refused);

  EXPECT_EQ(run(kEchoWhole, harness, R"({"memoryMb":null})").text, R"("none")");
  EXPECT_EQ(run(kEchoWhole, harness, R"({"memoryMb":4096})").text, "4096");
  // A fraction is refused, not rounded to 4096.
  EXPECT_EQ(run(kEchoWhole, harness, R"({"memoryMb":4096.5})").kind, Answer::Kind::Refused);
}

TEST(CommandArgs, PathsListsKindWordsAndAnyJsonReachTheBodyUnchanged) {
  CommandHarness harness;
  const auto answer = run(kEchoMixed, harness,
                          R"({"folder":"../odd dir/","files":["/a b","c"],"loader":"neoforge",)"
                          R"("any":{"z":1,"a":[true,null]},"on":false})");
  EXPECT_EQ(answer.kind, Answer::Kind::Value);
  // The folder keeps its ".." and its slash at the end: paths are handed over as written, without
  // being resolved or normalised.
  EXPECT_EQ(
      answer.text,
      R"({"folder":"../odd dir/","files":["/a b","c"],"loader":"neoforge","any":{"a":[true,null],"z":1},)"
      R"("on":false})");
}
