/*
 * Follows an instance.json record through loading, saving, listing and the checks made before a
 * change. Many tests store a hand-edited record with record and put, load it, and compare the
 * error kind and the start of its message. Others save an Instance from sample and read the file
 * or the list back. Each test works in a temporary root of its own, and the last one also needs a
 * live process to stand for the game.
 */
#include "core/instances/instance_store.h"

#include <gtest/gtest.h>
#include <unistd.h>


#include "core/fs/files.h"
#include "tests/support/fake_game.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel_test::read_text;
using vantorel_test::TempDir;
using vantorel_test::write_text;

namespace {

// A complete record as the program writes it, with placeholders for tests to edit.
std::string record(const std::string& extra = "", const std::string& id = "x") {
  // The extra text goes in just before the closing brace, so it has to begin with a comma. A key
  // that the record already has becomes a duplicate. Neither argument is escaped.
  return R"({"id": ")" + id + R"(", "name": "Survival", "minecraft": "1.20.1",
             "loader": {"kind": "fabric", "version": "0.15.0"}, "memoryMb": 4096, "created": 100,
             "lastPlayed": 200, "installed": true)" +
         extra + "}";
}

// Stores the text as given, without save_instance, so that a test can put broken JSON or a wrong
// id on disk.
void put(const TempDir& dir, const std::string& id, const std::string& text) {
  write_text(dir / ("instances/" + id + "/instance.json"), text);
}

// The name repeats the id. Loader, memory and links keep their defaults, which the saved file
// shows as a vanilla loader, a null memoryMb and no link keys.
Instance sample(const std::string& id, std::uint64_t created, std::optional<std::uint64_t> played) {
  Instance in;
  in.id = id;
  in.name = id;
  in.minecraft = "1.21.1";
  in.created = created;
  in.last_played = played;
  return in;
}

}  // namespace

TEST(InstanceStore, LoadTakesTheFolderNameAndSavingWritesItBack) {
  TempDir dir;
  // The id inside the file differs from the folder on purpose: loading must answer Survival, and
  // saving must replace old-id.
  put(dir, "Survival", record("", "old-id"));
  auto loaded = load_instance(dir.path(), "Survival");
  ASSERT_TRUE(loaded) << loaded.error().debug();
  EXPECT_EQ(loaded->id, "Survival");
  EXPECT_EQ(loaded->loader, (Loader{LoaderKind::Fabric, "0.15.0"}));
  EXPECT_EQ(loaded->memory_mb, 4096u);
  EXPECT_EQ(loaded->last_played, 200u);
  // The record has no theme key, so the default theme fills in. An explicit null is a different
  // matter and is refused in a later test.
  EXPECT_EQ(loaded->theme, Theme{});
  ASSERT_TRUE(save_instance(dir.path(), *loaded));
  EXPECT_NE(read_text(dir / "instances/Survival/instance.json").find(R"("id": "Survival")"),
            std::string::npos);
  // The temporary name must be gone once saving has returned.
  EXPECT_FALSE(std::filesystem::exists(dir / "instances/Survival/instance.json.tmp"));
}

TEST(InstanceStore, RequiredKeysAreNamedWhenMissing) {
  TempDir dir;
  for (const std::string key : {"id", "name", "minecraft", "loader", "created", "installed"}) {
    SCOPED_TRACE(key);
    // Each round starts from a complete record and removes one key, so the error can only concern
    // that key. The file of the round before is overwritten.
    auto doc = nlohmann::json::parse(record());
    doc.erase(key);
    put(dir, "broken", doc.dump());
    auto loaded = load_instance(dir.path(), "broken");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind(), ErrorKind::Data);
    EXPECT_TRUE(loaded.error().text().starts_with("missing field `" + key + "`")) << loaded.error().text();
    // The record that makes loading fail does not make listing fail; it is left out.
    EXPECT_TRUE(list_instances(dir.path()).empty());
  }
}

TEST(InstanceStore, ReadingFailuresCarryTheReadersMessage) {
  struct Case {
    std::string extra;
    std::string message;
  };
  // The remote and publication cases give only an id, and the message names the next key in order,
  // although other keys are absent from the remote as well. Null is refused for theme but accepted
  // for the two links.
  const Case cases[] = {
      {R"(, "name": "again")", "duplicate field `name`"},
      {R"(, "process": -1)", "invalid value: integer `-1`, expected u32"},
      {R"(, "theme": null)", "invalid type: null, expected struct Theme"},
      {R"(, "remote": {"id": "r"})", "missing field `account`"},
      {R"(, "publication": {"id": "p"})", "missing field `folders`"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    put(dir, "x", record(c.extra));
    auto loaded = load_instance(dir.path(), "x");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind(), ErrorKind::Data);
    EXPECT_TRUE(loaded.error().text().starts_with(c.message)) << loaded.error().text();
  }
  // Loader kinds are compared with their letter case, so Fabric does not pass for fabric.
  put(dir, "x", R"({"id": "x", "name": "n", "minecraft": "1", "loader": {"kind": "Fabric"}, "created": 1,
                    "installed": false})");
  auto loaded = load_instance(dir.path(), "x");
  ASSERT_FALSE(loaded);
  EXPECT_TRUE(loaded.error().text().starts_with(
      "unknown variant `Fabric`, expected one of `vanilla`, `fabric`, `forge`, `neoforge`, `quilt`"))
      << loaded.error().text();
  put(dir, "x", record() + " trailing");
  EXPECT_FALSE(load_instance(dir.path(), "x"));
  // These three bytes are the UTF-8 byte order mark. It is refused in front of a record, while the
  // spaces and line breaks tried next are accepted.
  put(dir, "x", "\xEF\xBB\xBF" + record());
  EXPECT_FALSE(load_instance(dir.path(), "x"));
  put(dir, "x", "\n  " + record() + "\n\n");
  EXPECT_TRUE(load_instance(dir.path(), "x"));
}

TEST(InstanceStore, MissingFilesAndUnsafeIds) {
  TempDir dir;
  auto missing = load_instance(dir.path(), "nobody");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(missing.error().text(), "nobody");
  // The id becomes a folder name under instances, so a bad one must be refused as Data before the
  // disk is asked. Otherwise it would look like the NotFound above.
  for (const std::string id : {"..", "a/b", "", "x:y"}) {
    SCOPED_TRACE(id);
    auto unsafe = load_instance(dir.path(), id);
    ASSERT_FALSE(unsafe);
    EXPECT_EQ(unsafe.error().kind(), ErrorKind::Data);
    EXPECT_EQ(unsafe.error().text(), "unsafe path segment: " + id);
    Instance in = sample(id, 1, std::nullopt);
    EXPECT_FALSE(save_instance(dir.path(), in));
  }
  // The refused saves must not even have created the parent folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "instances"));
}

TEST(InstanceStore, SavedFileOmitsAbsentLinksAndKeepsNullMemory) {
  TempDir dir;
  Instance in = sample("Plain", 5, std::nullopt);
  ASSERT_TRUE(save_instance(dir.path(), in));
  const std::string text = read_text(dir / "instances/Plain/instance.json");
  // Fixes the key order and the two-space indent as well as the values. An unset memoryMb or
  // lastPlayed is written as null, not left out.
  EXPECT_TRUE(
      text.starts_with("{\n  \"id\": \"Plain\",\n  \"name\": \"Plain\",\n  \"minecraft\": \"1.21.1\",\n"
                       "  \"loader\": {\n    \"kind\": \"vanilla\"\n  },\n  \"memoryMb\": null,\n"
                       "  \"created\": 5,\n  \"lastPlayed\": null,\n  \"installed\": false,\n"
                       "  \"theme\": {\n    \"background\": \"none\","))
      << text;
  EXPECT_TRUE(text.ends_with("\n  }\n}")) << text;
  // A vanilla loader without a version leaves that key out, just as an unset process, remote or
  // publication does.
  for (const char* absent : {"\"process\"", "\"remote\"", "\"publication\"", "\"version\""}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
  auto back = load_instance(dir.path(), "Plain");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, in);
}

TEST(InstanceStore, LinksRoundTripAndNullLinksDisappear) {
  TempDir dir;
  put(dir, "x", record(R"(, "remote": null, "publication": null)"));
  auto plain = load_instance(dir.path(), "x");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->remote);
  EXPECT_FALSE(plain->publication);
  // A null link loads as no link, and writing leaves the key out, so the null does not come back.
  const std::string page = compact_json(instance_to_json(*plain));
  EXPECT_EQ(page.find("remote"), std::string::npos);
  EXPECT_EQ(page.find("publication"), std::string::npos);

  // The content value is 2^64 - 1, the largest unsigned 64-bit number, which a signed integer or a
  // double could not hold exactly. The keys also come in another order with an unknown one among
  // them. Writing puts them in the fixed order, drops extra, and gives the missing starts and ends
  // as null.
  put(dir, "x", record(R"(, "remote": {"status": "available", "id": "r1", "account": "a", "creator": "c",
                          "visibility": "private", "content": 18446744073709551615, "extra": 1})"));
  auto joined = load_instance(dir.path(), "x");
  ASSERT_TRUE(joined) << joined.error().debug();
  ASSERT_TRUE(joined->remote);
  EXPECT_EQ(joined->remote->content, 18446744073709551615ull);
  EXPECT_FALSE(joined->remote->starts);
  const std::string joined_page = compact_json(instance_to_json(*joined));
  EXPECT_TRUE(joined_page.ends_with(
      R"("remote":{"id":"r1","account":"a","creator":"c","visibility":"private","status":"available",)"
      R"("content":18446744073709551615,"starts":null,"ends":null}})"))
      << joined_page;

  // A publication may also be an array of its values in key order: p1 is the id and the empty list
  // is folders. It is written back as an object.
  put(dir, "x", record(R"(, "publication": ["p1", []])"));
  auto published = load_instance(dir.path(), "x");
  ASSERT_TRUE(published) << published.error().debug();
  EXPECT_EQ(published->publication, (Publication{"p1", {}}));
  EXPECT_TRUE(
      compact_json(instance_to_json(*published)).ends_with(R"("publication":{"id":"p1","folders":[]}})"));
  ASSERT_TRUE(save_instance(dir.path(), *published));
  EXPECT_TRUE(read_text(dir / "instances/x/instance.json").ends_with("\"folders\": []\n  }\n}"));
}

TEST(InstanceStore, RemoteNumbersAreWholeUnsignedNumbers) {
  TempDir dir;
  // Stops right after the content key, so that each test can append its own value and the closing
  // brace.
  const std::string head = R"(, "remote": {"id": "r", "account": "a", "creator": "c", "visibility": "public",
                                           "status": "upcoming", "content": )";
  for (const std::string bad : {"-1", "1.5", "\"3\""}) {
    put(dir, "x", record(head + bad + "}"));
    EXPECT_FALSE(load_instance(dir.path(), "x")) << bad;
  }
  put(dir, "x", record(head + "0, \"starts\": 7}"));
  auto ok = load_instance(dir.path(), "x");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->remote->starts, 7u);
  // The array form must hold all eight values.
  put(dir, "x", record(R"(, "remote": ["r", "a", "c", "public", "upcoming", 0, null])"));
  EXPECT_FALSE(load_instance(dir.path(), "x"));
  // The values follow the order in which the object form is written: id, account, creator,
  // visibility, status, content, starts, ends. So null is starts and 9 is ends. An object may omit
  // ends, as the one above does, but an array may not.
  put(dir, "x", record(R"(, "remote": ["r", "a", "c", "public", "upcoming", 0, null, 9])"));
  auto array_form = load_instance(dir.path(), "x");
  ASSERT_TRUE(array_form);
  EXPECT_EQ(array_form->remote->ends, 9u);
}

TEST(InstanceStore, ListSkipsWhatCannotBeReadAndSortsNewestFirst) {
  TempDir dir;
  // A root without an instances folder gives an empty list, not an error.
  EXPECT_TRUE(list_instances(dir.path()).empty());
  ASSERT_TRUE(save_instance(dir.path(), sample("old", 10, std::nullopt)));
  ASSERT_TRUE(save_instance(dir.path(), sample("played", 20, 500)));
  ASSERT_TRUE(save_instance(dir.path(), sample("new", 300, std::nullopt)));
  ASSERT_TRUE(save_instance(dir.path(), sample("tie-a", 10, std::nullopt)));
  ASSERT_TRUE(save_instance(dir.path(), sample("played-before-created", 400, 5)));
  // Three entries must be passed over: a plain file, a folder without a record and a record that
  // is not valid JSON.
  write_text(dir / "instances/stray.txt", "not an instance");
  std::filesystem::create_directories(dir / "instances/empty");
  put(dir, "broken", "{");

  std::vector<std::string> ids;
  for (const auto& in : list_instances(dir.path())) ids.push_back(in.id);
  ASSERT_EQ(ids.size(), 5u);
  // The sort key is the later of created and last played: 500 for played, 400 for
  // played-before-created, 300 for new, and 10 for the last two. Sorting by last played alone
  // would put played-before-created, with its 5, at the end.
  EXPECT_EQ(ids[0], "played");
  EXPECT_EQ(ids[1], "played-before-created");
  EXPECT_EQ(ids[2], "new");
  // Equal keys keep the listing order, whichever it is.
  EXPECT_TRUE((ids[3] == "old" && ids[4] == "tie-a") || (ids[3] == "tie-a" && ids[4] == "old"));
}

TEST(InstanceStore, GameRunningOnlyForALiveJavaExecutable) {
  TempDir dir;
  EXPECT_FALSE(is_game_running(static_cast<std::uint32_t>(getpid())));  // the test program is no java
  // Neither number names a single process. In calls such as kill, 0 means the caller's own process
  // group, and four billion turns negative in a signed 32-bit pid, which means a group too.
  EXPECT_FALSE(is_game_running(0));
  EXPECT_FALSE(is_game_running(4'000'000'000u));

  vantorel_test::FakeGame game;
  const std::uint32_t pid = game.pid();
  EXPECT_TRUE(is_game_running(pid));

  Instance in = sample("Running", 1, std::nullopt);
  // The record now has two reasons to be refused, a live process and a remote link, so the error
  // kind shows which check runs first.
  in.process = pid;
  in.remote = Remote{"r", "a", "c", "public", "available", 0, std::nullopt, std::nullopt};
  ASSERT_TRUE(save_instance(dir.path(), in));
  auto refused = load_instance_for_change(dir.path(), "Running");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Running);  // the running check comes first

  game.stop();
  EXPECT_FALSE(is_game_running(pid));
  // The file still holds the old process number, but that process has ended, so the remote link is
  // now what stops the change.
  refused = load_instance_for_change(dir.path(), "Running");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Managed);

  in.remote.reset();
  // With the link gone the change is allowed, although the ended process is still recorded: a
  // leftover number alone does not block an instance.
  ASSERT_TRUE(save_instance(dir.path(), in));
  EXPECT_TRUE(load_instance_for_change(dir.path(), "Running"));
}
