/*
 * Runs identify_files and hash_content on a fixture instance, with a fixture server standing in
 * for the repository. A test puts files and sometimes an earlier store in place, makes the call,
 * then compares the returned items, the requests the server logged and the store read back
 * afterwards. Files are looked up by SHA-1 through /v2/version_files, and /v2/projects supplies
 * the titles and icons, so the replies must be built from the same bytes that the tests write to
 * disk.
 */
#include "core/content/identify.h"

#include <gtest/gtest.h>

#include "core/content/content_scan.h"
#include "tests/unit/content/content_fixture.h"
#include "tests/unit/content/modrinth_fixture.h"

using namespace launcher_core;
using vantorel_test::Answer;
using vantorel_test::ContentFixture;
using vantorel_test::FixtureServer;
using vantorel_test::known;
using vantorel_test::project_json;
using vantorel_test::sha1_hex;
using vantorel_test::version_json;
using vantorel_test::write_zip;

namespace {

const std::string kSodium = "sodium bytes";
const std::string kOther = "other bytes";

// The version reply is keyed by the hash of kSodium, so only files with exactly those bytes are
// recognised. The project id must be the same in both replies, since it joins the version to its
// title and icon.
void serve_sodium(FixtureServer& server) {
  nlohmann::json reply;
  reply[sha1_hex(kSodium)] =
      version_json("V1", "AANobbMI", "0.5.8", "release",
                   {{"sodium.jar", sha1_hex(kSodium), "https://cdn/sodium.jar", true, 12}});
  server.on("/v2/version_files", Answer::json(reply.dump()));
  server.on("/v2/projects",
            Answer::json(nlohmann::json{project_json("AANobbMI", "Sodium", "mod", "s.png")}.dump()));
}

}  // namespace

TEST(Identify, NoContentNeedsNoRequestAndWritesAnEmptyStore) {
  FixtureServer server;
  ContentFixture f("1.20.1", "fabric", &server);
  auto items = identify_files(f.launcher(), "inst");
  ASSERT_TRUE(items) << items.error().debug();
  EXPECT_TRUE(items->empty());
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(vantorel_test::read_text(f.data() / "instances/inst/content.json"), "{}");
}

TEST(Identify, KnownFilesGetASourceAndOthersTheirOwnMetadata) {
  FixtureServer server;
  ContentFixture f("1.20.1", "fabric", &server);
  serve_sodium(server);
  f.put("mods/sodium.jar", kSodium);
  f.put("mods/copy.jar", kSodium);
  write_zip(f.file("mods/own.jar"),
            {{"fabric.mod.json", R"({"id": "own", "name": "Own Mod", "version": "2"})"}});
  // The hash and size are right, but the source has no project, so the file is still sent for
  // lookup. held is set to show that the flag survives when the source is replaced.
  Known pinned = known(sha1_hex(kSodium), kSodium.size());
  pinned.source = vantorel_test::source("old", "From a pack");
  pinned.source->project = std::nullopt;
  pinned.held = true;
  f.write_store({{"mods/copy.jar", pinned}});

  auto items = identify_files(f.launcher(), "inst");
  ASSERT_TRUE(items) << items.error().debug();
  ASSERT_EQ(items->size(), 3u);
  // Items are ordered by title: Own Mod sorts before Sodium, so index 1 is one of the two
  // identical files.
  EXPECT_EQ((*items)[0].title, "Own Mod");
  EXPECT_EQ((*items)[0].version, "2");
  EXPECT_EQ((*items)[1].title, "Sodium");
  EXPECT_EQ((*items)[1].version, "0.5.8");
  EXPECT_EQ((*items)[1].icon, "s.png");

  const auto post = server.requests()[0];
  EXPECT_EQ(post.path, "/v2/version_files");
  const auto body = nlohmann::json::parse(post.body);
  // nlohmann::json keeps object keys sorted, so this checks that the body has algorithm and no key
  // that sorts before it.
  EXPECT_EQ(body.begin().key(), "algorithm");
  EXPECT_EQ(body["hashes"].size(), 3u);  // the two equal files are sent twice

  const ContentStore store = f.store();
  EXPECT_EQ(store.at("mods/copy.jar").source->project, "AANobbMI");
  EXPECT_TRUE(store.at("mods/copy.jar").held);
  EXPECT_EQ(store.at("mods/sodium.jar").source->url, "https://cdn/sodium.jar");
  // A source takes the place of the file's own metadata, so about is empty once a file is
  // identified.
  EXPECT_EQ(store.at("mods/sodium.jar").about, std::nullopt);
  EXPECT_EQ(store.at("mods/own.jar").about->title, "Own Mod");

  // Everything known: the next run asks nothing... except for own.jar, still unknown.
  server.reset_log();
  ASSERT_TRUE(identify_files(f.launcher(), "inst"));
  const auto again = nlohmann::json::parse(server.requests()[0].body);
  EXPECT_EQ(again["hashes"].size(), 1u);
}

TEST(Identify, DescribedFilesBecomeIdentifiedAndRemovedFilesDisappear) {
  FixtureServer server;
  ContentFixture f("1.20.1", "fabric", &server);
  serve_sodium(server);
  f.put("mods/sodium.jar", kSodium);
  // A record with about but no source counts as unidentified, so the file is looked up although
  // its hash and size still match. The record of mods/gone.jar has no file behind it and must be
  // dropped, which leaves one entry.
  Known described = known(sha1_hex(kSodium), kSodium.size());
  described.about = About{"Own", std::nullopt, std::nullopt};
  f.write_store({{"mods/sodium.jar", described}, {"mods/gone.jar", known("x", 1)}});
  ASSERT_TRUE(identify_files(f.launcher(), "inst"));
  const ContentStore store = f.store();
  EXPECT_EQ(store.size(), 1u);
  EXPECT_EQ(store.at("mods/sodium.jar").about, std::nullopt);
  EXPECT_EQ(store.at("mods/sodium.jar").source->title, "Sodium");

  // Identified now: no requests at all.
  server.reset_log();
  ASSERT_TRUE(identify_files(f.launcher(), "inst"));
  EXPECT_TRUE(server.requests().empty());
}

TEST(Identify, WithoutTheRepositoryMetadataIsStillSaved) {
  FixtureServer server;
  ContentFixture f("1.20.1", "fabric", &server);
  // The failed lookup ends the call with an error, so the metadata read from the archive has to be
  // in the store before that return.
  server.on("/v2/version_files", Answer::status_only(503));
  write_zip(f.file("mods/own.jar"), {{"fabric.mod.json", R"({"id": "own", "name": "Own Mod"})"}});
  auto items = identify_files(f.launcher(), "inst");
  ASSERT_FALSE(items);
  EXPECT_EQ(items.error().kind(), ErrorKind::Network);
  EXPECT_EQ(f.store().at("mods/own.jar").about->title, "Own Mod");
}

TEST(Identify, AProjectMissingFromTheReplyLeavesTheFileUnidentified) {
  FixtureServer server;
  ContentFixture f("1.20.1", "fabric", &server);
  serve_sodium(server);
  // The version is still found by its hash, but the empty project list offers no title to build a
  // source from.
  server.on("/v2/projects", Answer::json("[]"));
  f.put("mods/sodium.jar", kSodium);
  ASSERT_TRUE(identify_files(f.launcher(), "inst"));
  const Known entry = f.store().at("mods/sodium.jar");
  EXPECT_EQ(entry.source, std::nullopt);
  // about is present but blank: the bytes of kSodium are no archive, so there is nothing to read
  // from them.
  EXPECT_EQ(entry.about, About{});
}

TEST(Identify, AVersionWithoutFilesIsNotFoundAfterSaving) {
  FixtureServer server;
  ContentFixture f("1.20.1", "fabric", &server);
  nlohmann::json reply;
  // With an empty file list the version has no file to take a source from. The error carries the
  // version id, V0, and the file's record must still reach the store.
  reply[sha1_hex(kSodium)] = version_json("V0", "P", "1", "release", {});
  server.on("/v2/version_files", Answer::json(reply.dump()));
  server.on("/v2/projects", Answer::json(nlohmann::json{project_json("P", "T")}.dump()));
  f.put("mods/sodium.jar", kSodium);
  auto items = identify_files(f.launcher(), "inst");
  ASSERT_FALSE(items);
  EXPECT_EQ(items.error(), LauncherError(ErrorKind::NotFound, "V0"));
  EXPECT_EQ(f.store().count("mods/sodium.jar"), 1u);
}

TEST(HashContent, KeepsEntriesWhileTheSizeMatches) {
  ContentFixture f;
  f.put("mods/same.jar", "12345");
  f.put("mods/changed.jar", kOther);
  // The file is 5 bytes long, as recorded, so the stored hash "kept" stays although it is not the
  // real one. changed.jar has 11 bytes against a recorded 1 and is hashed again.
  Known same = known("kept", 5);
  same.source = vantorel_test::source("P", "T");
  same.held = true;
  Known changed = known("old", 1);
  changed.held = true;
  f.write_store({{"mods/same.jar", same}, {"mods/changed.jar", changed}});
  auto store = hash_content(f.launcher(), "inst");
  ASSERT_TRUE(store);
  EXPECT_EQ(store->at("mods/same.jar"), same);
  // A size that differs drops the whole record, so held is lost along with the old hash.
  EXPECT_EQ(store->at("mods/changed.jar"), known(sha1_hex(kOther), kOther.size()));
}

TEST(HashContent, AFileInBothFormsIsRecordedFromItsEnabledForm) {
  const std::string plain = "12345";
  // Its title sorts the enabled form first in the listing.
  Known described = known(sha1_hex(plain), plain.size());
  described.source = vantorel_test::source("P", "Alpha");
  for (const bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "with a record of the enabled form" : "without a record");
    ContentFixture f;
    // Both forms share the store key mods/x.jar, so one of them has to win. Their sizes differ, 5
    // against 11 bytes, so an entry taken from the wrong form shows in its size as well as in its
    // hash.
    f.put("mods/x.jar", plain);
    f.put("mods/x.jar.disabled", kOther);
    if (stored) f.write_store({{"mods/x.jar", described}});
    auto store = hash_content(f.launcher(), "inst");
    ASSERT_TRUE(store);
    const Known& entry = store->at("mods/x.jar");
    EXPECT_EQ(entry.size, plain.size());
    EXPECT_EQ(entry.sha1, sha1_hex(plain));
    EXPECT_EQ(entry, stored ? described : known(sha1_hex(plain), plain.size()));
  }
}
