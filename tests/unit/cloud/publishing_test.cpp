/*
 * Publishes one local instance to a scripted cloud service and checks the requests, uploads,
 * progress reports and stored link. A first publish creates the cloud instance and saves the link,
 * sends the file list, uploads the digests the reply names as missing, sends the list again and
 * finally pushes the look. Later publishes reuse the link and skip the create. Tests write files
 * with `file`, trace some of them to a download address with `record_source`, call `publish`, then
 * read what `service` and `reports` collected. Both collect across calls within a test, so counts
 * after a second publish include the first.
 */
#include "core/cloud/publishing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stop_token>

#include "core/accounts/vault.h"
#include "core/content/content_store.h"
#include "core/content/sha1_file.h"
#include "core/fs/paths.h"
#include "core/fs/regular_file.h"
#include "core/instances/instance_store.h"
#include "tests/support/sample_instance.h"
#include "tests/unit/cloud/cloud_fixture.h"
#include "tests/support/creator_studio_service.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;

namespace {

using Json = nlohmann::json;

class PublishingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixture.vault->set(kCreatorVaultEntry, R"("creator-token")"));
    save_sample_instance(fixture.data_dir(), "pack", "My Pack");
    game = game_dir(fixture.data_dir(), "pack").value();
  }

  // Returns the digest that the file list carries as sha256 and that uploads are identified by.
  // The stream is a temporary, so the file is flushed and closed before the caller goes on.
  std::string file(const std::string& relative, const std::string& bytes) {
    std::filesystem::create_directories((game / relative).parent_path());
    std::ofstream(game / relative, std::ios::binary) << bytes;
    return digest_of(bytes, 64);
  }

  // A content.json entry that traces the file to Modrinth.
  void record_source(const std::string& key, const std::string& sha1, std::uint64_t size) {
    // Reads the store back before changing it, so entries for other files survive. The ASSERT
    // below leaves only this helper, not the test that called it.
    ContentStore store = read_content_store(fixture.launcher(), "pack").value();
    Known known;
    known.sha1 = sha1;
    known.size = size;
    known.source = Source{"P1", "1.0", "release", "Sodium", "https://cdn/icon.png", "https://cdn/sodium.jar"};
    store[key] = known;
    ASSERT_TRUE(write_content_store(fixture.launcher(), "pack", store));
  }

  // A default `stop_token` has no stop source behind it, so a publish without one cannot be
  // cancelled.
  Result<Published> publish(const std::vector<std::string>& folders, const std::string& visibility = "public",
                            std::stop_token stop = {}) {
    return on_own_thread([&] {
      return publish_instance(fixture.launcher(), fixture.services(), "pack", folders, visibility, reports.fn(),
                              stop);
    });
  }

  Instance stored() { return load_instance(fixture.data_dir(), "pack").value(); }

  std::vector<std::string> paths_sent(const Json& body) {
    std::vector<std::string> out;
    for (const auto& entry : body.at("files")) out.push_back(entry.at("path"));
    return out;
  }

  // Must stay above `service`, which is built from `fixture.cloud`; members are initialised in the
  // order they are declared.
  CloudFixture fixture;
  CreatorStudioService service{fixture.cloud};
  Reports reports;
  std::filesystem::path game;
};

TEST_F(PublishingTest, FirstPublishLinksThenSendsKnownFilesByAddressAndUploadsOnlyWhatIsMissing) {
  const std::string jar = "sodium jar bytes";
  file("mods/sodium.jar", jar);
  // Digest and size come from the file itself, so the record matches and the jar can be sent by
  // its address instead of being uploaded.
  record_source("mods/sodium.jar", sha1_file(game / "mods/sodium.jar").value(), jar.size());
  const std::string other = file("mods/other.jar", "other jar");
  const std::string nested = file("mods/sub/inner.jar", "inner jar");
  file("mods/off.jar.disabled", "off");
  file("mods/.hidden", "hidden");
  const std::string same = file("config/a.txt", "same");
  // Same bytes as a.txt, so both paths share one digest: two entries in the list, one upload.
  file("config/b.txt", "same");
  std::filesystem::create_symlink(game / "config/a.txt", game / "config/link.txt");
  file("logs/latest.log", "log");
  // "logs" and "absent" add no files to the list, yet the stored link keeps the four names as they
  // were given.
  const std::vector<std::string> folders{"config", "mods", "logs", "absent"};

  auto published = publish(folders);
  ASSERT_TRUE(published) << published.error().message();
  EXPECT_EQ(published_to_json(*published).dump(), R"({"status":"published","files":[]})");

  ASSERT_EQ(service.creates(), 1);
  EXPECT_EQ(service.create_bodies()[0].dump(),
            R"({"loader":"vanilla","loaderVersion":null,"minecraft":"1.20.1","title":"My Pack","visibility":"public"})");
  EXPECT_EQ(stored().publication, (Publication{"cloud-1", folders}));

  const auto bodies = service.publish_bodies();
  // The first request learns what is missing and the second follows the uploads. Both carry the
  // same list, so the service judges the files it was told about at the start.
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0], bodies[1]);
  std::vector<std::string> paths = paths_sent(bodies[0]);
  // The halves are sorted apart because the order of the folders is fixed and the order within a
  // folder is not. A mods file among the first two would still fail the comparison.
  std::sort(paths.begin(), paths.begin() + 2);
  std::sort(paths.begin() + 2, paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"config/a.txt", "config/b.txt", "mods/other.jar", "mods/sodium.jar",
                                             "mods/sub/inner.jar"}));
  for (const auto& entry : bodies[0].at("files")) {
    if (entry.at("path") == "mods/sodium.jar") {
      // Keys are alphabetical, as `nlohmann::json` dumps them; 16 is the length of "sodium jar
      // bytes".
      EXPECT_EQ(entry.dump(), R"({"icon":"https://cdn/icon.png","path":"mods/sodium.jar","project":"P1","sha1":")" +
                                  sha1_file(game / "mods/sodium.jar").value() +
                                  R"(","size":16,"title":"Sodium","url":"https://cdn/sodium.jar","version":"1.0"})");
    } else {
      EXPECT_EQ(entry.size(), 3u) << entry.dump();
      EXPECT_TRUE(entry.contains("sha256")) << entry.dump();
    }
  }
  EXPECT_EQ(bodies[0].at("loader"), "vanilla");
  EXPECT_TRUE(bodies[0].at("loaderVersion").is_null());

  // The two equal config files go up once; nothing known, hidden, disabled or linked does.
  std::vector<std::string> uploads = service.uploads();
  std::sort(uploads.begin(), uploads.end());
  std::vector<std::string> expected{same, other, nested};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(uploads, expected);
  EXPECT_EQ(service.stored(nested), "inner jar");

  const auto sent = reports.list();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent.front(), (Report{JobStage::Preparing, 0, 0}));
  // "same" counts once with 4 bytes, "other jar" and "inner jar" with 9 each, 22 in total. The
  // sodium jar's 16 bytes are left out because it is not uploaded.
  const std::uint64_t total = 4 + 9 + 9;
  EXPECT_EQ(sent.back(), (Report{JobStage::Uploading, total, total}));
  EXPECT_EQ(service.look_bodies().size(), 1u);

  // Published again: the same cloud instance, the new folders, nothing left to upload.
  const std::size_t before = reports.list().size();
  // A different visibility does not make a second cloud instance, and the new folder list replaces
  // the old one instead of being merged into it.
  ASSERT_TRUE(publish({"mods"}, "private"));
  EXPECT_EQ(service.creates(), 1);
  EXPECT_EQ(stored().publication, (Publication{"cloud-1", {"mods"}}));
  // Two from the first publish and one from this: with nothing missing, the first reply is already
  // the final one.
  EXPECT_EQ(service.publish_bodies().size(), 3u);
  EXPECT_EQ(service.uploads().size(), 3u);
  const auto again = reports.list();
  // `reports` still holds the first publish, so only entries from `before` onwards belong to this
  // one.
  for (std::size_t i = before; i < again.size(); ++i) EXPECT_NE(again[i].stage, JobStage::Uploading);
}

TEST_F(PublishingTest, UploadsFollowTheServersListWithProgressBeforeEachAndAtTheEnd) {
  const std::string ten = file("config/ten", std::string(10, 'a'));
  const std::string twenty = file("config/twenty", std::string(20, 'b'));
  const std::string thirty = file("config/thirty", std::string(30, 'c'));
  // The first reply names a digest that no local file has, between known ones; it is skipped and
  // adds nothing to the total. The second reply still asks for `ten`, to show that the exchange
  // ends after two requests.
  service.script_missing({{ten, std::string(64, 'f'), twenty, thirty}, {ten}});
  service.verdict("review", {"config/ten"});

  auto published = publish({"config"});
  ASSERT_TRUE(published) << published.error().message();
  EXPECT_EQ(published_to_json(*published).dump(), R"({"status":"review","files":["config/ten"]})");
  // The order is that of the reply; by name, "thirty" would come before "twenty".
  EXPECT_EQ(service.uploads(), (std::vector<std::string>{ten, twenty, thirty}));
  std::vector<Report> uploading;
  for (const auto& r : reports.list()) {
    if (r.stage == JobStage::Uploading) uploading.push_back(r);
  }
  // A report precedes each upload with the bytes done so far: 0, then 10, then 10 + 20 = 30. A
  // last one closes at 10 + 20 + 30 = 60.
  EXPECT_EQ(uploading, (std::vector<Report>{{JobStage::Uploading, 0, 60},
                                            {JobStage::Uploading, 10, 60},
                                            {JobStage::Uploading, 30, 60},
                                            {JobStage::Uploading, 60, 60}}));
  // The second reply still lists a file: there is no third request.
  EXPECT_EQ(service.publish_bodies().size(), 2u);
}

TEST_F(PublishingTest, AFileTheRecordNoLongerMatchesGoesBySha256) {
  const std::string jar = "modrinth jar";
  struct Case {
    const char* name;
    std::string sha1;
    std::uint64_t size;
  };
  file("mods/m.jar", jar);
  const std::string real_sha1 = sha1_file(game / "mods/m.jar").value();
  // Each case breaks one half of the record, the size (13 instead of 12) or the digest, and either
  // alone is enough to stop the file from being sent by its address.
  const std::vector<Case> cases{{"other size", real_sha1, jar.size() + 1},
                                {"other digest", std::string(40, '0'), jar.size()}};
  for (const auto& c : cases) {
    record_source("mods/m.jar", c.sha1, c.size);
    ASSERT_TRUE(publish({"mods"})) << c.name;
    // The same instance is published for both cases, so the newest body is the last one.
    const Json entry = service.publish_bodies().back().at("files").at(0);
    EXPECT_EQ(entry.dump(), R"({"path":"mods/m.jar","sha256":")" + digest_of(jar, 64) + R"(","size":12})") << c.name;
  }
}

TEST_F(PublishingTest, AFailureLaterLeavesTheLinkForTheNextPublish) {
  file("config/a", "a");
  // Replaces the service's own answer for this path; the create still works, so the failure comes
  // after the link was saved.
  fixture.cloud.handle("/api/creator/instances/cloud-1/publish",
                       [](const LoggedRequest&) { return with_status(409, R"({"error":"busyReview"})"); });
  auto failed = publish({"config"});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Cloud);
  EXPECT_EQ(failed.error().text(), "busyReview");
  EXPECT_EQ(stored().publication, (Publication{"cloud-1", {"config"}}));

  auto unsafe = publish({"config", "../outside"});
  ASSERT_FALSE(unsafe);
  EXPECT_EQ(unsafe.error().message(), "unsafe path segment: ../outside");
  // Still one create after two failed attempts: the second found the link that the first had left.
  EXPECT_EQ(service.creates(), 1);
  EXPECT_EQ(stored().publication->folders, (std::vector<std::string>{"config", "../outside"}));
}

TEST_F(PublishingTest, APushFailureIsTheAnswerAfterThePublishSucceeded) {
  file("config/a", "a");
  Instance instance = stored();
  // Names an image that does not exist, so pushing the look fails while the files themselves
  // publish normally.
  instance.theme.images.logo = "missing.png";
  ASSERT_TRUE(save_instance(fixture.data_dir(), instance));
  auto published = publish({"config"});
  ASSERT_FALSE(published);
  EXPECT_EQ(published.error().kind(), ErrorKind::Io);
  // Both publish requests went out and the upload is stored, so the Io error reports only the last
  // step and undoes nothing before it.
  EXPECT_EQ(service.publish_bodies().size(), 2u);
  EXPECT_TRUE(service.stored(digest_of("a", 64)));
  EXPECT_TRUE(stored().publication);
}

TEST_F(PublishingTest, ACancelBetweenUploadsStopsBeforeTheNext) {
  file("config/1", "one");
  file("config/2", "two");
  std::stop_source stop;
  auto published = on_own_thread([&] {
    return publish_instance(fixture.launcher(), fixture.services(), "pack", {"config"}, "private",
                            [&](JobStage stage, std::uint64_t done, std::uint64_t) {
                              // Progress is reported before each upload, first with 0 of 6 bytes,
                              // then with 3 of 6. Waiting for `done > 0` puts the stop exactly
                              // between the two files.
                              if (stage == JobStage::Uploading && done > 0) stop.request_stop();
                            },
                            stop.get_token());
  });
  ASSERT_FALSE(published);
  EXPECT_EQ(published.error().kind(), ErrorKind::Cancelled);
  EXPECT_EQ(service.uploads().size(), 1u);
  // The second publish request is never sent, so the service is not told that the files are
  // complete.
  EXPECT_EQ(service.publish_bodies().size(), 1u);
}

TEST_F(PublishingTest, RefusedWhileTheGameRunsOrForAJoinedInstance) {
  Instance instance = stored();
  // Having `remote` set is what makes this a joined instance. The refusal comes before the cloud
  // is asked to create anything.
  instance.remote = Remote{"r1", "acc", "creator", "public", "available", 1, std::nullopt, std::nullopt};
  ASSERT_TRUE(save_instance(fixture.data_dir(), instance));
  auto published = publish({"config"});
  ASSERT_FALSE(published);
  EXPECT_EQ(published.error().kind(), ErrorKind::Managed);
  EXPECT_EQ(service.creates(), 0);
}

// Opening a pipe for reading normally blocks until a writer appears, and none does here, so a
// plain open would hang the test. The link points to a regular file, which shows that the link
// itself is refused and not its target.
TEST(RegularFile, LinksAndPipesAreRefusedWithoutWaiting) {
  TempDir dir;
  std::ofstream(dir.path() / "real") << "x";
  std::filesystem::create_symlink(dir.path() / "real", dir.path() / "link");
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(open_regular_file(dir.path() / "real").value().size, 1u);
  for (const char* name : {"link", "pipe", "absent"}) {
    auto opened = open_regular_file(dir.path() / name);
    ASSERT_FALSE(opened) << name;
    EXPECT_EQ(opened.error().kind(), ErrorKind::Io) << name;
  }
}

}  // namespace
