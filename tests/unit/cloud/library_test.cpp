/*
 * Runs joining, syncing, leaving, content listing and reporting against a fake cloud server, then
 * checks both the requests that arrived and the files left in the data folder. A test first
 * registers answers by path and saves the local instances it needs, because a call finds its
 * instances on disk. Remote records reach the code either as replies to a join or sync, or parsed
 * by hand and given straight to apply_library_instance. Much of the checking concerns order:
 * pictures before the record that names them, refusal before any request, and clean-up that
 * survives a failed save or a killed process.
 */
#include "core/cloud/library.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/commands/cloud_commands.h"
#include "core/accounts/account_store.h"
#include "core/cloud/apply_library_instance.h"
#include "core/instances/instance_store.h"
#include "core/instances/transient_folders.h"
#include "core/net/digest.h"
#include "tests/support/fake_game_process.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/flush_log.h"
#include "tests/support/folder_contents.h"
#include "tests/support/killed_at_step.h"
#include "tests/support/sample_instance.h"
#include "tests/support/test_pictures.h"
#include "tests/unit/cloud/cloud_fixture.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Differs from kPlayerId, so a test can link an instance to the same remote id under another
// account and see that a sync for the player leaves it alone.
constexpr const char* kOtherAccount = "0123456789abcdef0123456789abcdef";

// The 64 is the length of the digest in hex digits: SHA-256 gives 32 bytes, two digits each.
std::string sha256_of(const std::string& bytes) {
  return digest_of(bytes, 64);
}

// The cast to unsigned char is needed because toupper is undefined for a negative char other than
// EOF.
std::string upper_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The status is set after the JSON answer is built, so the body still carries the code that the
// launcher turns into its own error code.
Answer with_problem(int status, const std::string& code) {
  Answer a = Answer::json(Json{{"error", code}}.dump());
  a.status = status;
  return a;
}

class LibraryTest : public ::testing::Test {
 protected:
  // Serves a picture and gives its image object.
  std::string picture(const std::string& name, const std::string& bytes) {
    // The hash comes from the very bytes being served, so a download of this picture passes the
    // digest check. The return value is JSON text, meant to be spliced into an images object, not
    // a parsed value.
    fixture.cloud.on("/pictures/" + name, Answer::ok(bytes));
    return Json{{"hash", sha256_of(bytes)}, {"url", fixture.cloud.url("/pictures/" + name)}}.dump();
  }

  // Uses the id as the name too. A larger created value means a newer instance, which decides the
  // order of the ids a sync sends. The second save is what puts the link on disk. EXPECT is used
  // because ASSERT cannot return from a function that gives a value.
  Instance linked(const std::string& id, const std::string& remote_id, const std::string& account,
                  std::uint64_t created) {
    Instance instance = save_sample_instance(data(), id, id, created);
    instance.remote =
        Remote{remote_id, account, "Alex", "public", "available", 1, std::nullopt, std::nullopt};
    EXPECT_TRUE(save_instance(data(), instance));
    return instance;
  }

  Result<Instance> join(const std::string& code) {
    return on_own_thread([&] { return join_library_instance(fixture.launcher(), fixture.services(), code); });
  }
  // Without an argument no busy check is supplied; a test that needs a working instance passes a
  // predicate over local ids.
  Result<LibraryChanges> sync(const InstanceBusy& busy = {}) {
    return on_own_thread([&] { return sync_library(fixture.launcher(), fixture.services(), busy); });
  }

  // Every sync lists r1 alone, its icon the PNG picture.
  void lists_mine_with_icon() {
    // Building the icon object also registers its download, so one call prepares both the list and
    // the picture behind it.
    const std::string images = R"({"icon":)" + picture("icon", png) + "}";
    fixture.cloud.on("/api/library", Answer::json(R"({"instances":[)" +
                                                  remote_instance_json("r1", "Mine", "available", images) +
                                                  R"(],"removed":[]})"));
  }

  const fs::path& data() const { return fixture.data_dir(); }
  // With an error code, a missing theme folder gives an empty list instead of throwing. Folder
  // order is unspecified, so the names are sorted before they are compared with a fixed list.
  std::vector<std::string> theme_files(const std::string& id) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data() / "instances" / id / "theme", ec)) {
      names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  CloudFixture fixture;
  // Same dimensions but different encodings, so the two pictures have different digests and get
  // different extensions, .png and .jpg.
  const std::string png = picture_bytes(4, 4, "png");
  const std::string jpeg = picture_bytes(4, 4, "jpeg");
};

// Follows one join from the code sent to the record on disk, then repeats it. The second join must
// find the instance by its remote link, not make another one beside it.
TEST_F(LibraryTest, JoiningMakesTheInstanceWithItsPicturesAndJoiningAgainChangesNothing) {
  // The third entry, under the key "picture", is served like the others but fills no slot, so the
  // theme folder must end with two files and not three.
  const std::string images = R"({"background":)" + picture("bg", png) + R"(,"icon":)" +
                             picture("icon", jpeg) + R"(,"picture":)" +
                             picture("extra", picture_bytes(2, 2, "png", false, {1, 2, 3})) + "}";
  // The padded name becomes "Sky Block": outer blanks go and inner runs shrink to one. The cleaned
  // name also serves as the id and so as the folder name.
  fixture.cloud.on("/api/library/join", Answer::json(remote_instance_json("r1", "  Sky   Block ", "upcoming",
                                                                          images, R"("accent":"#123456")")));
  auto joined = join("CODE-1");
  ASSERT_TRUE(joined) << joined.error().message();
  EXPECT_EQ(joined->name, "Sky Block");
  EXPECT_EQ(joined->id, "Sky Block");
  EXPECT_FALSE(joined->installed);
  EXPECT_EQ(joined->remote,
            (Remote{"r1", kPlayerId, "Alex", "public", "upcoming", 7, std::nullopt, std::nullopt}));
  EXPECT_EQ(joined->theme.accent, std::optional<std::string>("#123456"));
  EXPECT_EQ(joined->theme.images.background, sha256_of(png) + ".png");
  EXPECT_EQ(joined->theme.images.icon, sha256_of(jpeg) + ".jpg");
  EXPECT_EQ(theme_files(joined->id),
            (std::vector<std::string>{sha256_of(png) + ".png", sha256_of(jpeg) + ".jpg"}));
  EXPECT_TRUE(fs::is_directory(data() / "instances/Sky Block/minecraft"));
  // The returned instance must equal the one read back, so a caller can use the result without
  // loading the record again.
  EXPECT_EQ(load_instance(data(), joined->id).value(), *joined);

  const auto sent = fixture.requests_to("/api/library/join");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"code":"CODE-1"})");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  EXPECT_EQ(bearer_of(sent[0]), fixture.issued_tokens().at(0));

  // The reply is the same, so the kept files already match their digests and the download counts
  // below stay at one each.
  auto again = join("CODE-1");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *joined);
  EXPECT_EQ(list_instances(data()).size(), 1u);
  EXPECT_EQ(fixture.cloud.count("/pictures/bg"), 1u);
  EXPECT_EQ(fixture.cloud.count("/pictures/icon"), 1u);
}

// Gives four pictures that each fail for another reason: an upper-case digest, a path in place of
// a digest, an address with no picture, and a file URL. None of them may fail the apply itself.
TEST_F(LibraryTest, PicturesThatCannotBeHadLeaveTheirSlotEmpty) {
  Instance existing = linked("mine", "r1", kPlayerId, 5);
  existing.installed = true;
  existing.loader = Loader{LoaderKind::Fabric, "0.15.0"};
  ASSERT_TRUE(save_instance(data(), existing));
  // A file that no slot names. The apply clears it away, which is why the theme folder is expected
  // to be empty at the end.
  write_text(data() / "instances/mine/theme/by-hand.png", "x");
  const std::string upper =
      Json{{"hash", upper_case(sha256_of(png))}, {"url", fixture.cloud.url("/pictures/bg")}}.dump();
  const std::string images =
      R"({"background":)" + upper +  // not lower-case
      R"(,"banner":{"hash":"../../../escape","url":")" + fixture.cloud.url("/pictures/bg") + R"("})" +
      R"(,"logo":{"hash":")" + sha256_of("gone") + R"(","url":")" + fixture.cloud.url("/missing") + R"("})" +
      R"(,"icon":{"hash":")" + sha256_of("text") + R"(","url":"file:///etc/hostname"})" + "}";
  // Called just to register the download; the returned object is not needed. With the route in
  // place, a count of zero below shows that the request was never made, not that it failed.
  picture("bg", png);
  RemoteInstance remote;
  // The angle is a word here, which makes the whole look unreadable. The rest of the record still
  // counts, so the new name is taken.
  auto value = json::parse(remote_instance_json("r1", "Renamed", "available", images, R"("angle":"wide")"));
  remote = read_remote_instance(*value).value();
  auto applied =
      on_own_thread([&] { return apply_library_instance(fixture.launcher(), remote, kPlayerId, existing); });
  ASSERT_TRUE(applied) << applied.error().message();
  EXPECT_EQ(applied->id, "mine");
  EXPECT_EQ(applied->name, "Renamed");
  EXPECT_TRUE(applied->installed);
  // The loader follows the remote record and replaces the local Fabric one, while the installed
  // flag is local state and survives.
  EXPECT_EQ(applied->loader, (Loader{LoaderKind::Vanilla, std::nullopt}));
  EXPECT_EQ(applied->theme, Theme{}) << "an unreadable look gives the default look";
  EXPECT_EQ(fixture.cloud.count("/pictures/bg"), 0u);
  EXPECT_EQ(theme_files("mine"), std::vector<std::string>{});
  // From instances/mine/theme the hash "../../../escape" climbs three folders, to the data folder
  // itself, so a file written under that name would land exactly here.
  EXPECT_FALSE(fs::exists(data() / "escape.png"));
}

// Both threads refresh the same instance from the same record, so they write the same picture name
// and the same instance.json. Neither may fail or remove what the other has just stored.
TEST_F(LibraryTest, TwoAppliesAtOnceBothEndWithThePicture) {
  const Instance existing = linked("mine", "r1", kPlayerId, 5);
  Answer slow = Answer::ok(png);
  // Holds each download open for 150 ms so that the two applies overlap instead of running one
  // after the other.
  slow.delay = std::chrono::milliseconds(150);
  fixture.cloud.on("/pictures/slow", slow);
  const std::string images = R"({"icon":{"hash":")" + sha256_of(png) + R"(","url":")" +
                             fixture.cloud.url("/pictures/slow") + R"("}})";
  auto value = json::parse(remote_instance_json("r1", "Mine", "available", images));
  const RemoteInstance remote = read_remote_instance(*value).value();
  // Filled with failures first, so a thread that never stored its result would show up as an
  // error.
  std::vector<Result<Instance>> results(2, fail(ErrorKind::Data));
  std::vector<std::thread> threads;
  // Each thread writes to its own element, and the vector is not resized while they run, so the
  // references stay valid and no lock is needed. The results are read after both joins.
  for (auto& result : results) {
    threads.emplace_back(
        [&] { result = apply_library_instance(fixture.launcher(), remote, kPlayerId, existing); });
  }
  for (auto& t : threads) t.join();
  for (const auto& result : results) {
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->theme.images.icon, sha256_of(png) + ".png");
  }
  // One file in the folder also means that neither apply left a temporary download behind.
  EXPECT_EQ(theme_files("mine"), std::vector<std::string>{sha256_of(png) + ".png"});
  EXPECT_EQ(load_instance(data(), "mine").value().theme.images.icon, sha256_of(png) + ".png");
}

// A power loss keeps whatever reached the disk; a record that did can name
// only a picture that did too.
TEST_F(LibraryTest, APictureAndItsFolderReachTheDiskBeforeTheRecordThatNamesIt) {
  const std::string images = R"({"icon":)" + picture("icon", png) + "}";
  auto value = json::parse(remote_instance_json("r1", "Sky", "available", images));
  const RemoteInstance remote = read_remote_instance(*value).value();
  const Instance mine = linked("mine", "r1", kPlayerId, 5);
  // The first round passes no existing instance, so a new folder is made; the second refreshes
  // "mine". The order of flushes has to hold on both paths.
  for (const std::optional<Instance>& existing : {std::optional<Instance>(), std::optional<Instance>(mine)}) {
    SCOPED_TRACE(existing ? "an instance refreshed" : "a new instance");
    // Made anew in each round, so the first flush found for a file belongs to this apply and not
    // to the round before or to the setup.
    FlushLog flushes;
    auto applied = on_own_thread(
        [&] { return apply_library_instance(fixture.launcher(), remote, kPlayerId, existing); });
    ASSERT_TRUE(applied) << applied.error().message();
    ASSERT_EQ(applied->theme.images.icon, sha256_of(png) + ".png");
    const fs::path folder = data() / "instances" / applied->id;
    // Files are looked up by identity, taken once the apply is done, because the record is written
    // under a temporary name first and a search by final path could miss that flush.
    const auto record = flushes.first_flush_of(identity_of(folder / "instance.json"));
    const auto picture = flushes.first_flush_of(identity_of(folder / "theme" / *applied->theme.images.icon));
    // The folder has to be flushed as well as the file: without it, a power loss can drop the
    // directory entry and leave the picture's bytes with no name.
    const auto theme = flushes.first_flush_of(identity_of(folder / "theme"));
    ASSERT_TRUE(record);
    ASSERT_TRUE(picture) << "the picture is never flushed";
    ASSERT_TRUE(theme) << "the theme folder is never flushed";
    // The values are positions in the log, so the smaller one came first.
    EXPECT_LT(*picture, *record);
    EXPECT_LT(*theme, *record);
  }
}

// What a power loss left under a picture's name, which is its digest, is
// taken only when it has that digest; anything else is fetched again.
TEST_F(LibraryTest, AKeptPictureWithoutItsDigestIsFetchedAgain) {
  const std::string hash = sha256_of(png);
  struct Case {
    const char* what;
    std::string extension;
    std::string bytes;
  };
  // Each file bears the digest of the PNG picture but holds other bytes. In the last case the
  // extension is wrong too, so the sync has to end with the .png name and drop the .jpg file.
  const Case cases[] = {
      {"an empty file", "png", ""},
      {"a picture cut short", "png", png.substr(0, png.size() / 2)},
      {"another picture", "png", jpeg},
      {"an empty file under another kind's name", "jpg", ""},
  };
  lists_mine_with_icon();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without instances, so a picture repaired in the case before cannot satisfy
    // this one.
    fs::remove_all(data() / "instances");
    Instance mine = linked("mine", "r1", kPlayerId, 5);
    mine.theme.images.icon = hash + "." + c.extension;
    ASSERT_TRUE(save_instance(data(), mine));
    write_text(data() / "instances/mine/theme" / (hash + "." + c.extension), c.bytes);

    // The count runs on through all the cases, so each one compares with the value at its own
    // start: one more request after the first sync, and no further one after the second.
    const std::size_t asked = fixture.cloud.count("/pictures/icon");
    auto synced = sync();
    ASSERT_TRUE(synced) << synced.error().message();
    EXPECT_EQ(fixture.cloud.count("/pictures/icon"), asked + 1);
    EXPECT_EQ(load_instance(data(), "mine").value().theme.images.icon, hash + ".png");
    EXPECT_EQ(theme_files("mine"), std::vector<std::string>{hash + ".png"});
    EXPECT_EQ(read_text(data() / "instances/mine/theme" / (hash + ".png")), png);
    // Whole now, it is kept.
    ASSERT_TRUE(sync());
    EXPECT_EQ(fixture.cloud.count("/pictures/icon"), asked + 1);
  }
}

// The sync's clean-up of a theme folder removes a link there as a link and
// does not enter a theme folder that is one.
TEST_F(LibraryTest, ASyncLeavesWhatALinkInTheThemeLeadsTo) {
  const std::string hash = sha256_of(png);
  // The place function builds the link. It runs after the instance is saved, since the instance
  // folder must exist by then, and it makes the theme path itself, because a symlink cannot be
  // created where something already stands.
  struct Case {
    const char* where;
    std::function<void(const fs::path& theme, const fs::path& outside)> place;
  };
  const Case cases[] = {
      {"the theme folder is a link to a wallpaper folder",
       [&](const fs::path& theme, const fs::path& outside) {
         write_text(outside / "wallpaper.jpg", "the player's wallpaper");
         // The outside folder already holds the wanted picture under its proper name, next to
         // files that no slot names. Clean-up that followed the link would delete those others.
         write_text(outside / (hash + ".png"), png);
         write_text(outside / "more/deep.png", "deeper");
         fs::create_directory_symlink(outside, theme);
       }},
      {"a picture in the theme folder is a link to a file",
       [](const fs::path& theme, const fs::path& outside) {
         write_text(outside / "wallpaper.jpg", "the player's wallpaper");
         fs::create_directories(theme);
         // No slot names old.jpg, so it is due for removal; what must go is the link, not the
         // wallpaper it points to.
         fs::create_symlink(outside / "wallpaper.jpg", theme / "old.jpg");
       }},
      {"an entry of the theme folder is a link to a folder",
       [](const fs::path& theme, const fs::path& outside) {
         write_text(outside / "wallpaper.jpg", "the player's wallpaper");
         fs::create_directories(theme);
         fs::create_directory_symlink(outside, theme / "pictures");
       }},
  };
  lists_mine_with_icon();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    TempDir elsewhere;
    const fs::path outside = elsewhere / "wallpapers";
    fs::remove_all(data() / "instances");
    linked("mine", "r1", kPlayerId, 5);
    c.place(data() / "instances/mine/theme", outside);
    // Taken after the links are placed and before the sync, so any file added, changed or deleted
    // outside shows up as a difference.
    const auto before = folder_contents(outside);

    auto synced = sync();
    ASSERT_TRUE(synced) << synced.error().message();
    EXPECT_EQ(folder_contents(outside), before);
    EXPECT_EQ(load_instance(data(), "mine").value().theme.images.icon, hash + ".png");
  }
}

// Old pictures may be deleted after the new record is saved, not before. Here the save fails, so
// the record on disk still names old.png, and deleting that file would leave the instance without
// its icon.
TEST_F(LibraryTest, AFailedSaveKeepsThePicturesTheInstanceStillNames) {
  Instance existing = linked("mine", "r1", kPlayerId, 5);
  existing.theme.images.icon = "old.png";
  ASSERT_TRUE(save_instance(data(), existing));
  write_text(data() / "instances/mine/theme/old.png", png);
  // The save's temporary name is taken by a folder, so the save fails.
  fs::create_directories(data() / "instances/mine/instance.json.tmp/x");
  // The new icon has another digest than the old one, so a successful join would have replaced
  // old.png.
  const std::string images = R"({"icon":)" + picture("new", jpeg) + "}";
  fixture.cloud.on("/api/library/join",
                   Answer::json(remote_instance_json("r1", "Mine", "available", images)));
  // The code plays no part in finding the instance; the reply's remote id r1 leads to "mine".
  auto joined = join("X");
  ASSERT_FALSE(joined);
  EXPECT_EQ(joined.error().kind(), ErrorKind::Io);
  EXPECT_EQ(load_instance(data(), "mine").value().theme.images.icon, std::optional<std::string>("old.png"));
  EXPECT_TRUE(fs::exists(data() / "instances/mine/theme/old.png"));
}

TEST_F(LibraryTest, ANewInstanceWhoseSaveFailsLeavesNoFolder) {
  // While the picture downloads, the disk fills up, so the record cannot be saved.
  FileSizeLimit full_disk;
  // The limit starts inside the handler, so the steps before the download can still write. The
  // handler refers to full_disk, which therefore has to be declared before it and outlive the
  // join.
  fixture.cloud.handle("/pictures/slow", [&](const LoggedRequest&) {
    full_disk.impose(16);
    return Answer::ok(png);
  });
  const std::string images = R"({"icon":{"hash":")" + sha256_of(png) + R"(","url":")" +
                             fixture.cloud.url("/pictures/slow") + R"("}})";
  fixture.cloud.on("/api/library/join",
                   Answer::json(remote_instance_json("r9", "Doomed", "available", images)));
  auto joined = join("X");
  // Lifted before the checks, so that a failed assertion does not have to write its report under
  // the limit.
  full_disk.lift();
  ASSERT_FALSE(joined);
  EXPECT_EQ(joined.error().kind(), ErrorKind::Io);
  std::error_code ec;
  // Either outcome is fine: an empty instances folder, or none at all. For a missing folder
  // is_empty reports an error and gives false, and the second half then decides.
  EXPECT_TRUE(fs::is_empty(data() / "instances", ec) || !fs::exists(data() / "instances"));
}

// A new instance killed at any step of its apply leaves, once start-up has
// cleaned up, either nothing or the whole instance: no folder without its
// record keeps the name taken, so the next apply gets the plain name.
TEST_F(LibraryTest, ANewInstanceKilledAtAnyStepLeavesItsNameFreeAfterStartUp) {
  const std::string images =
      R"({"background":)" + picture("bg", png) + R"(,"icon":)" + picture("icon", jpeg) + "}";
  auto value = json::parse(remote_instance_json("r1", "Sky", "available", images));
  const RemoteInstance remote = read_remote_instance(*value).value();
  const auto apply = [&] {
    return apply_library_instance(fixture.launcher(), remote, kPlayerId, std::nullopt);
  };
  // Kills the apply one step later each time round, until a run gets to its end and nothing is
  // reported as stopped. That last run is checked for the complete instance and ends the loop.
  for (int step = 0;; ++step) {
    const auto stopped = run_killed_at_step(step, [&] { (void)apply(); });
    // Stands for the clean-up at start-up. It must come before the folders are counted, because a
    // killed run may leave a folder that has no record yet.
    remove_transient_folders(data());
    std::vector<std::string> folders;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data() / "instances", ec))
      folders.push_back(e.path().filename());
    const auto listed = list_instances(data());
    // Equal counts mean that each folder left has a readable record. A folder without one would
    // appear in the first number and not in the second.
    EXPECT_EQ(folders.size(), listed.size()) << (stopped ? *stopped : "finished");
    if (!stopped) {
      ASSERT_EQ(listed.size(), 1u);
      EXPECT_EQ(listed[0].id, "Sky");
      EXPECT_EQ(theme_files("Sky"),
                (std::vector<std::string>{sha256_of(png) + ".png", sha256_of(jpeg) + ".jpg"}));
      break;
    }
    SCOPED_TRACE(*stopped);
    auto again = on_own_thread(apply);
    ASSERT_TRUE(again) << again.error().message();
    // No existing instance is passed, so the apply makes a new one. If the killed run had already
    // saved its record, "Sky" is rightly taken and the next name is "Sky (1)"; otherwise the plain
    // name must be free.
    EXPECT_EQ(again->id, listed.empty() ? "Sky" : "Sky (1)");
    fs::remove_all(data() / "instances");
    // Bounds the loop, so an apply that never reports a finished run fails the test instead of
    // repeating forever.
    ASSERT_LT(step, 16);
  }
}

TEST_F(LibraryTest, AnUnsafeVersionIsRefusedBeforeAnythingIsMade) {
  Json record = Json::parse(remote_instance_json("r1", "Pack"));
  // The version is used as a path segment, so one that climbs out of its folder is refused. The
  // missing instances folder below shows that this happens before anything is written.
  record["minecraft"] = "../1.20";
  fixture.cloud.on("/api/library/join", Answer::json(record.dump()));
  auto joined = join("X");
  ASSERT_FALSE(joined);
  EXPECT_EQ(kind_and_text(joined.error()),
            std::pair(ErrorKind::Data, std::string("unsafe path segment: ../1.20")));
  EXPECT_FALSE(fs::exists(data() / "instances"));
}

// One sync meets a removed instance, two that may not be removed yet, a renamed one, a record it
// must refuse and a new one. The refusal is the answer, but it must not stop the work on the
// others.
TEST_F(LibraryTest, SyncRemovesAppliesAndAnswersTheFirstFailureLast) {
  FakeGameProcess game;
  linked("gone", "r-gone", kPlayerId, 10);
  Instance playing = linked("playing", "r-playing", kPlayerId, 20);
  // The id of a live process marks the instance as running, which holds back its removal.
  playing.process = game.pid();
  ASSERT_TRUE(save_instance(data(), playing));
  linked("working", "r-working", kPlayerId, 25);
  linked("kept", "r-kept", kPlayerId, 30);
  // Has the same remote id as "gone" but belongs to another account, so the removal of r-gone must
  // pass it by.
  linked("theirs", "r-gone", kOtherAccount, 40);
  save_sample_instance(data(), "local", "local", 50);
  write_png(data() / "instances/gone/minecraft/screenshots/shot.png", 2, 2);

  Json bad = Json::parse(remote_instance_json("r-bad", "Bad"));
  // The slash makes the loader version unfit as a path segment. The record stands between two good
  // ones, so "Brand New" shows that the sync went on after the failure.
  bad["loaderVersion"] = "a/b";
  const std::string reply = R"({"instances":[)" + remote_instance_json("r-kept", "Kept Renamed") + "," +
                            bad.dump() + "," + remote_instance_json("r-new", "Brand New") +
                            R"(],"removed":["r-gone","r-playing","r-working","r-unknown"]})";
  fixture.cloud.on("/api/library", Answer::json(reply));
  auto result = sync([](std::string_view id) { return id == "working"; });
  ASSERT_FALSE(result);
  EXPECT_EQ(kind_and_text(result.error()),
            std::pair(ErrorKind::Data, std::string("unsafe path segment: a/b")));

  const auto sent = fixture.requests_to("/api/library");
  ASSERT_EQ(sent.size(), 1u);
  // The ids go newest first: created 30, 25, 20 and 10. The instance with 40 is left out because
  // its account differs, and the local one because it has no remote link.
  EXPECT_EQ(sent[0].body, R"({"known":["r-kept","r-working","r-playing","r-gone"]})");
  EXPECT_FALSE(fs::exists(data() / "instances/gone"));
  // Screenshots are moved to the captures folder under the instance's id before the instance
  // folder is deleted.
  EXPECT_TRUE(fs::exists(data() / "captures/gone/shot.png"));
  EXPECT_TRUE(load_instance(data(), "playing")) << "its game runs";
  EXPECT_TRUE(load_instance(data(), "working")) << "its job runs";
  EXPECT_EQ(load_instance(data(), "theirs").value().remote->account, kOtherAccount);
  EXPECT_EQ(load_instance(data(), "kept").value().name, "Kept Renamed");
  auto fresh = load_instance(data(), "Brand New");
  ASSERT_TRUE(fresh) << "applied after the bad record";
  EXPECT_EQ(fresh->remote->account, kPlayerId);
  EXPECT_FALSE(fs::exists(data() / "instances/Bad"));
}

// The same record comes twice in one reply. The second must find the instance the first has just
// made, so "Alpha" is reported as added once.
TEST_F(LibraryTest, SyncAnswersWhatItAddedAndRemoved) {
  linked("old", "r-old", kPlayerId, 10);
  fixture.cloud.on("/api/library",
                   Answer::json(R"({"instances":[)" + remote_instance_json("r-a", "Alpha") + "," +
                                remote_instance_json("r-a", "Alpha") + R"(],"removed":["r-old"]})"));
  vantorel::Jobs jobs;
  auto answer = on_own_thread(
      [&] { return vantorel::commands::sync_library_using(fixture.launcher(), fixture.services(), jobs); });
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ(answer->dump(), R"({"added":["Alpha"],"removed":["old"]})");
  EXPECT_EQ(list_instances(data()).size(), 1u) << "a record listed twice makes one instance";

  // Without the "removed" list the reply is refused as a whole. The instance it does not mention
  // stays, since absence from the list is no order to remove.
  fixture.cloud.on("/api/library", Answer::json(R"({"instances":[]})"));
  auto unreadable = sync();
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().kind(), ErrorKind::Data);
  EXPECT_EQ(list_instances(data()).size(), 1u);
}

TEST_F(LibraryTest, LeavingAsksTheServiceFirstAndKeepsTheScreenshots) {
  FakeGameProcess game;
  Instance playing = linked("playing", "r-p", kPlayerId, 1);
  playing.process = game.pid();
  ASSERT_TRUE(save_instance(data(), playing));
  // A remote id with slashes and dots has to be escaped when it goes into the request path;
  // otherwise it would name another route.
  linked("joined", "r/../x", kPlayerId, 2);
  write_png(data() / "instances/joined/minecraft/screenshots/a.png", 2, 2);
  save_sample_instance(data(), "local", "local", 3);
  vantorel::Jobs jobs;
  auto leave = [&](const std::string& id) {
    return on_own_thread([&] {
      return vantorel::commands::leave_instance_using(fixture.launcher(), fixture.services(), jobs, id);
    });
  };

  auto running = leave("playing");
  ASSERT_FALSE(running);
  EXPECT_EQ(running.error().kind(), ErrorKind::Running);
  {
    // Holds the instance as busy until the block ends, after which leaving it gets past this
    // check.
    auto slot = jobs.start("joined");
    ASSERT_TRUE(slot);
    auto busy = leave("joined");
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().kind(), ErrorKind::Busy);
  }
  EXPECT_TRUE(fixture.cloud.requests().empty()) << "refused before any request";

  fixture.cloud.on("/api/library/r/../x", with_problem(404, "notFound"));
  auto refused = leave("joined");
  ASSERT_FALSE(refused);
  // The service's own code is passed on with "cloud." in front. The local instance stays, because
  // the service did not agree to the leave.
  EXPECT_EQ(refused.error().code(), "cloud.notFound");
  EXPECT_TRUE(load_instance(data(), "joined"));

  fixture.cloud.on("/api/library/r/../x", Answer::json("{}"));
  ASSERT_TRUE(leave("joined"));
  const auto deletes = fixture.requests_to("/api/library/r/../x");
  // Two requests: the refused attempt and the one that succeeded.
  ASSERT_EQ(deletes.size(), 2u);
  EXPECT_EQ(deletes[1].method, "DELETE");
  // The target keeps the escaped form as sent, while the fake server matches its routes on the
  // decoded path.
  EXPECT_EQ(deletes[1].target, "/api/library/r%2F..%2Fx");
  EXPECT_FALSE(fs::exists(data() / "instances/joined"));
  EXPECT_TRUE(fs::exists(data() / "captures/joined/a.png"));

  // Counts library requests alone, so that other traffic, such as fetching a token, cannot upset
  // the comparison.
  const auto library_requests = [&] {
    std::size_t n = 0;
    for (const auto& r : fixture.cloud.requests()) n += r.path.starts_with("/api/library") ? 1 : 0;
    return n;
  };
  const auto before = library_requests();
  // An instance without a remote link has nobody to ask, so it is deleted with no library request.
  ASSERT_TRUE(leave("local"));
  EXPECT_EQ(library_requests(), before);
  EXPECT_FALSE(fs::exists(data() / "instances/local"));
}

TEST_F(LibraryTest, RemoteContentsListsTheModsByTitle) {
  Instance pub = linked("pub", "r1", kPlayerId, 1);
  // The size covers all four files: 10 + 20 + 30 + 40 = 100. The mod list takes just the paths
  // under "mods/" in that exact case, so the config file and "Mods/c.jar" are left out.
  const std::string files =
      Json::array(
          {
              {{"path", "mods/a.jar"},
               {"size", 10},
               {"url", "u"},
               {"sha1", std::string(40, 'a')},
               {"title", "Zeta"},
               {"version", "1.2"},
               {"icon", "https://icon"}},
              {{"path", "mods/sub/b.jar"}, {"size", 20}, {"url", "u"}, {"sha256", std::string(64, 'b')}},
              {{"path", "config/x.toml"}, {"size", 30}, {"url", "u"}},
              {{"path", "Mods/c.jar"}, {"size", 40}, {"url", "u"}},
          })
          .dump();
  fixture.cloud.on("/api/library/r1", Answer::json(R"({"instance":)" + remote_instance_json("r1", "P") +
                                                   R"(,"files":)" + files + "}"));
  auto contents = on_own_thread([&] {
    return vantorel::commands::remote_contents_using(fixture.launcher(), fixture.services(), "pub");
  });
  ASSERT_TRUE(contents) << contents.error().message();
  // The jar without a title is shown by its path below mods/ and marked as own. It comes before
  // "Zeta" because the order ignores case; plain byte order would put the capital Z first.
  EXPECT_EQ(contents->dump(),
            R"({"size":100,"mods":[{"title":"sub/b.jar","version":null,"icon":null,"own":true},)"
            R"({"title":"Zeta","version":"1.2","icon":"https://icon","own":false}]})");

  // For a private instance the total size is still given, but the list of mods is held back.
  pub.remote->visibility = "private";
  ASSERT_TRUE(save_instance(data(), pub));
  auto hidden = on_own_thread([&] { return remote_contents(fixture.launcher(), fixture.services(), "pub"); });
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->size, 100u);
  EXPECT_TRUE(hidden->mods.empty());
}

TEST_F(LibraryTest, ReportsGoOnlyForJoinedInstances) {
  linked("pub", "r1", kPlayerId, 1);
  save_sample_instance(data(), "local", "local", 2);
  fixture.cloud.on("/api/reports", Answer::json("{}"));
  ASSERT_TRUE(on_own_thread([&] {
    return report_library_instance(fixture.launcher(), fixture.services(), "pub", "broken", "it crashes");
  }));
  // The report names the instance by its remote id r1, not by the local id "pub", which means
  // nothing to the service.
  EXPECT_EQ(fixture.requests_to("/api/reports").at(0).body,
            R"({"detail":"it crashes","instance":"r1","reason":"broken"})");
  auto local = on_own_thread(
      [&] { return report_library_instance(fixture.launcher(), fixture.services(), "local", "other", ""); });
  ASSERT_FALSE(local);
  EXPECT_EQ(kind_and_text(local.error()), std::pair(ErrorKind::NotFound, std::string("local")));
  // Still the one request from before: the local instance was refused without sending anything.
  EXPECT_EQ(fixture.requests_to("/api/reports").size(), 1u);
}

TEST_F(LibraryTest, WithoutAnAccountJoinAndSyncSendNothing) {
  fixture.activate("nobody");
  auto accounts = load_accounts(data()).value();
  // With no active account there is no one to sign in as, so both calls must stop before their
  // first request, even for a token.
  accounts.active.reset();
  ASSERT_TRUE(save_accounts(data(), accounts));
  EXPECT_EQ(join("X").error().kind(), ErrorKind::NoAccount);
  EXPECT_EQ(sync().error().kind(), ErrorKind::NoAccount);
  EXPECT_TRUE(fixture.cloud.requests().empty());
}

}  // namespace
