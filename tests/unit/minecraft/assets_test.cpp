/*
 * Covers the asset store from the index to the files a game reads. An index reference is loaded
 * from disk or fetched, parsed into named objects, turned into download items, and for older games
 * copied out under the objects' names. An object's digest gives both its address and its place on
 * disk, as two leading digits and then the full digest. The fixtures keep data in a temporary
 * folder and answer requests from a local server, so a test can count what was asked for.
 */
#include "core/minecraft/assets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "core/fs/files.h"
#include "core/net/download.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/minecraft/test_launcher.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace launcher_core::minecraft;
using vantorel_test::Answer;
using vantorel_test::digest_of;
using vantorel_test::FixtureServer;
using vantorel_test::on_own_thread;
using vantorel_test::read_text;
using vantorel_test::TempDir;
using vantorel_test::write_text;

namespace {

// The parameter is unsigned char because std::toupper is undefined for negative values other than
// EOF, which a plain char can hold.
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// An object of the store with the given content, written under its path.
Object stored(const std::filesystem::path& data, const std::string& content) {
  Object object{digest_of(content), content.size()};
  // The digest comes from digest_of, so asset_object_path has a value here and can be dereferenced
  // unchecked. A malformed digest would have none.
  write_text(data / "assets" / "objects" / *asset_object_path(object), content);
  return object;
}

// Three entries of an index, two sharing a digest and one in upper case, and
// where their downloads go.
struct ListedObjects {
  std::filesystem::path data = "/data";
  // The tests using this build addresses from it without sending requests, so nothing needs to
  // listen on the port.
  Endpoints endpoints = Endpoints::all_at("http://127.0.0.1:9");
  std::string a = "0d000710b71ca9aafabd8f587768431d0b560b32";
  std::string b = "BDF48EF6B5D0D23BBB02E17D04865216179F510A";
  AssetObjects objects = {{"one.txt", {a, 5}}, {"two.png", {b, 7}}, {"again.txt", {a, 5}}};
};

}  // namespace

TEST(AssetObjectPath, HashChecks) {
  const std::string good = "0d000710b71ca9aafabd8f587768431d0b560b32";
  struct Case {
    std::string hash;
    const char* expected;  // null: "bad asset hash: {}"
  };
  // Exactly 40 hex digits of either case pass, and the case is kept in both parts of the path.
  // Lengths 39 and 41 mark the two edges. The last text has the right length but ends in a slash,
  // which would add a folder level to the path if it were let through.
  const Case cases[] = {
      {good, "0d/0d000710b71ca9aafabd8f587768431d0b560b32"},
      {upper(good), "0D/0D000710B71CA9AAFABD8F587768431D0B560B32"},
      {good.substr(0, 39), nullptr},
      {good + "0", nullptr},
      {"0g000710b71ca9aafabd8f587768431d0b560b32", nullptr},
      {"", nullptr},
      {"0d000710b71ca9aafabd8f587768431d0b560b3/", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hash);
    const auto path = asset_object_path(Object{c.hash, 1});
    if (c.expected != nullptr) {
      ASSERT_TRUE(path);
      EXPECT_EQ(*path, c.expected);
    } else {
      ASSERT_FALSE(path);
      EXPECT_EQ(path.error().kind(), ErrorKind::Data);
      EXPECT_EQ(path.error().text(), "bad asset hash: " + c.hash);
    }
  }
}

TEST(AssetObjectDownloads, ItemsPerEntry) {
  const ListedObjects listed;
  // The names bind to the members of ListedObjects in the order they are declared, so reordering
  // that struct changes what each name means here.
  const auto& [data, endpoints, a, b, objects] = listed;
  const auto items = asset_object_downloads(data, endpoints, objects);
  ASSERT_TRUE(items) << items.error().message();
  // Entries sharing a digest are not merged: "one.txt" and "again.txt" point to the same object
  // and still give two equal items.
  ASSERT_EQ(items->size(), 3u);
  const auto& by_name = [&](std::size_t map_position) { return (*items)[map_position]; };
  // Map order: again.txt, one.txt, two.png.
  EXPECT_EQ(by_name(0), by_name(1));
  // An item holds size, address, path and digest. For a digest starting "0d" the address ends in
  // "/0d/" and the full digest, and the path repeats that pair below assets/objects.
  EXPECT_EQ(by_name(1), (DownloadItem{5, "http://127.0.0.1:9/0d/" + a, data / "assets/objects/0d" / a, a}));
  // An upper-case digest keeps its letters in the address and the path, while
  // the engine, which compares lower-case digests, is given it in lower case.
  EXPECT_EQ(by_name(2).url, "http://127.0.0.1:9/BD/" + b);
  EXPECT_EQ(by_name(2).path, data / "assets/objects/BD" / b);
  EXPECT_EQ(by_name(2).hash, "bdf48ef6b5d0d23bbb02e17d04865216179f510a");

  // The first entry is good and the second has 39 digits. The call yields an error instead of a
  // partial list.
  const AssetObjects bad = {{"a", {a, 1}}, {"b", {a.substr(1), 1}}};
  const auto failed = asset_object_downloads(data, endpoints, bad);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "bad asset hash: " + a.substr(1));
}

TEST(AssetObjectDownloads, UpperCaseObjectVerifiesAndLandsUnderItsListedName) {
  FixtureServer server;
  TempDir dir;
  const std::string body = "a sound";
  const std::string hash = upper(digest_of(body));
  // The answer is registered under the upper-case path, so a request with lowered letters would
  // not find it. The listed size of 7 is the length of "a sound".
  server.on("/" + hash.substr(0, 2) + "/" + hash, Answer::ok(body));
  const auto items =
      asset_object_downloads(dir.path(), Endpoints::all_at(server.base()), {{"s.ogg", {hash, 7}}});
  ASSERT_TRUE(items);
  auto client = vantorel_test::short_wait_client();
  const Status done = on_own_thread([&] { return download_all(*client, *items, false, {}); });
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(read_text(dir.path() / "assets/objects" / hash.substr(0, 2) / hash), body);
}

class AssetIndexLoad : public testing::Test {
 protected:
  void SetUp() override {
    const auto text = read_file(vantorel_test::real_fixture("vendor/asset-index-legacy.json"));
    ASSERT_TRUE(text);
    body_ = *text;
    // Digest and size are taken from the body itself, so an unchanged reference matches what the
    // server sends. The address names the public host, but launcher_ routes the request to the
    // local server, where it arrives under kPath.
    ref_ = {"legacy", digest_of(body_), body_.size(),
            "https://piston-meta.mojang.com/v1/packages/x/legacy.json"};
    server_.on(kPath, Answer::json(body_));
  }
  Result<AssetIndex> load(bool repair) {
    // ref_ is read at the time of the call, so a test can alter it between two loads.
    return on_own_thread([&] { return load_asset_index(launcher_, ref_, repair); });
  }
  std::filesystem::path file() const { return data_ / "assets/indexes/legacy.json"; }

  static constexpr const char* kPath = "/v1/packages/x/legacy.json";
  TempDir dir_;
  // Members are initialised in the order they are declared. data_ needs dir_, and launcher_ needs
  // data_ and server_, so none of them may move above what it uses.
  std::filesystem::path data_ = dir_.path() / "data";
  FixtureServer server_;
  Launcher launcher_ = vantorel_test::launcher_at(data_, server_);
  std::string body_;
  AssetIndexRef ref_;
};

TEST_F(AssetIndexLoad, FetchesAMissingIndexFromTheRoutedAddress) {
  const auto index = load(false);
  ASSERT_TRUE(index) << index.error().message();
  EXPECT_EQ(server_.count(kPath), 1u);
  EXPECT_EQ(read_text(file()), body_);
  EXPECT_TRUE(index->is_virtual);
  EXPECT_FALSE(index->map_to_resources);
  EXPECT_EQ(index->objects.size(), 1120u);
  EXPECT_EQ(index->objects.at("READ_ME_I_AM_VERY_IMPORTANT.txt"),
            (Object{"0d000710b71ca9aafabd8f587768431d0b560b32", 546}));

  // The file now exists, so the second load is answered from disk and the request count stays at
  // one.
  const auto again = load(false);
  ASSERT_TRUE(again);
  EXPECT_EQ(server_.count(kPath), 1u);
}

TEST_F(AssetIndexLoad, DamagedIndexOfTheRightLengthIsOnlyRefetchedWhenRepairing) {
  // A body of the expected length that cannot be parsed: an opening bracket followed by blanks. A
  // comparison of sizes alone would not notice the damage.
  std::string damaged(body_.size(), ' ');
  damaged[0] = '[';
  write_text(file(), damaged);
  const auto failed = load(false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Data);
  // Without repair the file's digest is not compared, so the damage surfaces as a parse error and
  // no request is sent.
  EXPECT_EQ(server_.count(kPath), 0u);

  // With repair the content has to match the reference, so the damaged file is fetched again and
  // replaced before it is parsed.
  const auto repaired = load(true);
  ASSERT_TRUE(repaired) << repaired.error().message();
  EXPECT_EQ(server_.count(kPath), 1u);
  EXPECT_EQ(read_text(file()), body_);
}

TEST_F(AssetIndexLoad, FailuresKeepTheirKinds) {
  // The id becomes a file name below assets/indexes. It is checked before anything is requested,
  // which the empty request list confirms.
  ref_.id = "..";
  auto failed = load(false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "unsafe path segment: ..");
  EXPECT_EQ(server_.requests().size(), 0u);

  ref_.id = "legacy";
  ref_.sha1 = std::string(40, '0');
  failed = load(false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Integrity);
  // A refused body must not stay under the index's name, because a later load without repair would
  // take it as it is.
  EXPECT_FALSE(std::filesystem::exists(file()));

  // Size and digest now fit the two bytes of "{}", so the download passes its check and the
  // failure comes from parsing. That separates Data from the Integrity kind above.
  ref_.sha1 = digest_of("{}");
  ref_.size = 2;
  server_.on(kPath, Answer::json("{}"));
  failed = load(false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Data);
  EXPECT_NE(failed.error().text().find("missing field `objects`"), std::string::npos);
}

TEST(AssetIndexRead, FlagsDefaultToFalse) {
  // Unknown members are skipped, both beside the objects and inside one.
  const auto index = parse_asset_index(R"({"objects": {"a": {"hash": "h", "size": 1, "extra": 0}}, "x": 1})");
  ASSERT_TRUE(index) << index.error().message();
  EXPECT_FALSE(index->is_virtual);
  EXPECT_FALSE(index->map_to_resources);
  EXPECT_FALSE(parse_asset_index(R"({"objects": {"a": {"hash": "h"}}})"));
  // An absent flag means false, but a null one is an error: the default covers a missing key, not
  // a value of the wrong type.
  EXPECT_FALSE(parse_asset_index(R"({"objects": {}, "virtual": null})"));
}

TEST(AssetIndexRead, ObjectsReadAsTheParserMeetsThemFailAsTheWholeDocument) {
  // Columns count from 1 and name the last character read. In the first text the inner object
  // closes at column 31, where the missing size becomes certain. The "-1" ends at column 42, and
  // the repeated key "objects" ends at column 25.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"objects": {"a": {"hash": "h"}}})", "missing field `size` at line 1 column 31"},
      // The first bad object decides, not a later one.
      {R"({"objects": {"a": {"hash": "h", "size": 1}, "b": {"size": 2}, "c": {"hash": 5, "size": 1}}})",
       "missing field `hash` at line 1 column 60"},
      // A bad object before a syntax error: the syntax error.
      {R"({"objects": {"a": {"hash": "h"}}, "virtual": 1)",
       "syntax error while parsing object - unexpected end of input; expected '}' at line 1 column 46"},
      // A bad object under a name listed again later still fails.
      {R"({"objects": {"a": {"hash": "h", "size": -1}, "a": {"hash": "g", "size": 2}}})",
       "invalid value: integer `-1`, expected u64 at line 1 column 42"},
      {R"({"objects": [1]})", "invalid type: sequence, expected a map at line 1 column 15"},
      {R"({"objects": {}, "objects": {}})", "duplicate field `objects` at line 1 column 25"},
      {R"({"objects": {"a": {"hash": "h", "size": 1}}, "virtual": "yes"})",
       "invalid type: string \"yes\", expected a boolean at line 1 column 61"},
      {R"([{"objects": {}}])", "invalid type: sequence, expected struct AssetIndex at line 1 column 17"},
  };
  for (const auto& c : cases) {
    const auto index = parse_asset_index(c.text);
    ASSERT_FALSE(index) << c.text;
    EXPECT_EQ(index.error().kind(), ErrorKind::Data);
    // The whole message is compared, position included, so a change in when an error is raised
    // shows up here even if its wording stays.
    EXPECT_EQ(index.error().message(), c.message);
  }

  // A name listed twice is allowed when both entries are sound, and the later one wins: "a" ends
  // with digest "g" and size 2.
  const auto later = parse_asset_index(
      R"({"objects": {"a": {"hash": "h", "size": 1}, "b": {"hash": "i", "size": 3}, "a": {"hash": "g", "size": 2}},)"
      R"( "map_to_resources": true})");
  ASSERT_TRUE(later) << later.error().message();
  EXPECT_EQ(later->objects, (AssetObjects{{"a", {"g", 2}}, {"b", {"i", 3}}}));
  EXPECT_TRUE(later->map_to_resources);
}

TEST(AssetObjectDownloads, ATakenIndexGivesTheSameItemsAndIsLeftEmpty) {
  const ListedObjects listed;
  const auto& [data, endpoints, a, b, objects] = listed;
  // An item already in the list, to show that appending keeps what is there and adds behind it.
  const DownloadItem earlier{1, "http://127.0.0.1:9/client.jar", "/data/client.jar", std::string(40, '0')};

  std::vector<DownloadItem> expected = {earlier};
  // The objects are const here, so this call reads them and leaves them intact for the calls that
  // follow.
  ASSERT_TRUE(append_asset_object_downloads(expected, data, endpoints, objects));
  const auto alone = asset_object_downloads(data, endpoints, objects);
  ASSERT_TRUE(alone);
  EXPECT_EQ(std::vector(expected.begin() + 1, expected.end()), *alone);

  std::vector<DownloadItem> list = {earlier};
  AssetObjects taken = objects;
  // Moving hands the map over. The result must equal that of the reading call, and the map must
  // come back empty, so its memory is not held beside the finished list.
  ASSERT_TRUE(append_asset_object_downloads(list, data, endpoints, std::move(taken)));
  EXPECT_EQ(list, expected);
  EXPECT_TRUE(taken.empty());

  // The bad entry stands in the middle, so "c" is still unread when the call fails. The map is
  // expected to be emptied even then.
  AssetObjects bad = {{"a", {a, 1}}, {"b", {a.substr(1), 1}}, {"c", {b, 1}}};
  std::vector<DownloadItem> unused;
  const Status failed = append_asset_object_downloads(unused, data, endpoints, std::move(bad));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "bad asset hash: " + a.substr(1));
  EXPECT_TRUE(bad.empty());
}

class LegacyCopies : public testing::Test {
 protected:
  TempDir dir_;
  std::filesystem::path data_ = dir_.path() / "data";
  std::filesystem::path game_ = dir_.path() / "game";
  // The two possible targets: one below the shared data folder, one inside the game's own folder.
  std::filesystem::path virtual_ = data_ / "assets/virtual/legacy";
  std::filesystem::path resources_ = game_ / "resources";
};

TEST_F(LegacyCopies, FlagsChooseTheTargets) {
  struct Case {
    bool is_virtual;
    bool map_to_resources;
  };
  // All four combinations run, since the flags act independently: both targets, either one, or
  // none. With neither flag the call still succeeds.
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << c.is_virtual << c.map_to_resources);
    AssetIndex index{{{"sound/mob/cow.ogg", stored(data_, "moo")}}, c.is_virtual, c.map_to_resources};
    ASSERT_TRUE(copy_legacy_assets(data_, index, game_));
    EXPECT_EQ(std::filesystem::exists(virtual_ / "sound/mob/cow.ogg"), c.is_virtual);
    EXPECT_EQ(std::filesystem::exists(resources_ / "sound/mob/cow.ogg"), c.map_to_resources);
    // Copies from this round would satisfy the existence checks of the next, so both targets are
    // cleared. The object store itself stays.
    std::filesystem::remove_all(virtual_);
    std::filesystem::remove_all(game_);
  }
}

TEST_F(LegacyCopies, CopiesEveryNameOnceAndKeepsFilesOfTheRightSize) {
  const Object moo = stored(data_, "moo");
  const Object baa = stored(data_, "baa!");
  write_text(resources_ / "kept.txt", "xyz");  // same size as "moo", other content
  // One object under three names must give a file for each name, with missing folders such as
  // "a/b" created on the way.
  const AssetObjects objects = {{"a/b/c.ogg", moo}, {"same.ogg", moo}, {"kept.txt", moo}, {"sheep.ogg", baa}};
  ASSERT_TRUE(copy_asset_objects(data_, objects, resources_));
  EXPECT_EQ(read_text(resources_ / "a/b/c.ogg"), "moo");
  EXPECT_EQ(read_text(resources_ / "same.ogg"), "moo");
  // Only the size is compared: "xyz" and "moo" both have three bytes, so the existing file is
  // taken as present. Below, "b" has one byte against four for "baa!" and is replaced.
  EXPECT_EQ(read_text(resources_ / "kept.txt"), "xyz");
  EXPECT_EQ(read_text(resources_ / "sheep.ogg"), "baa!");

  // A copy of another size is replaced.
  write_text(resources_ / "sheep.ogg", "b");
  ASSERT_TRUE(copy_asset_objects(data_, objects, resources_));
  EXPECT_EQ(read_text(resources_ / "sheep.ogg"), "baa!");
}

TEST_F(LegacyCopies, UnsafeNamesAndMissingObjectsFail) {
  const Object moo = stored(data_, "moo");
  const auto outside = dir_.path() / "escaped.ogg";
  const auto unsafe = copy_asset_objects(data_, {{"x/../../escaped.ogg", moo}}, resources_);
  ASSERT_FALSE(unsafe);
  EXPECT_EQ(unsafe.error().text(), "unsafe path segment: ..");
  EXPECT_FALSE(std::filesystem::exists(outside));
  // The name is refused before folders are made, so not even the target folder appears.
  EXPECT_FALSE(std::filesystem::exists(resources_));

  // The digest is well formed but no such object is stored, so the copy itself fails, with the Io
  // kind. The next case has a digest too short to form a store path and fails with the message
  // asset_object_path gives.
  const auto missing = copy_asset_objects(data_, {{"gone.ogg", Object{std::string(40, 'e'), 3}}}, resources_);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);

  const auto bad_hash = copy_asset_objects(data_, {{"bad.ogg", Object{"abc", 3}}}, resources_);
  ASSERT_FALSE(bad_hash);
  EXPECT_EQ(bad_hash.error().text(), "bad asset hash: abc");
}
