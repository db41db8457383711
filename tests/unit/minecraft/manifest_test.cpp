/*
 * Checks when the version manifest comes from the copy on disk, when it is fetched again, and what
 * a caller gets if the fetch, the parse or the save fails. The fixture joins a launcher on a
 * temporary data folder to a local server whose answer for one path plays the vendor being up or
 * down. Tests prepare the cache file, call the load, some with a clock of their own, and then
 * compare the result, the number of requests and the text left on disk. The lookup of single ids
 * is tested apart, on a manifest parsed straight from a fixture.
 */
#include "core/minecraft/manifest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "core/fs/files.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/minecraft/test_launcher.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace launcher_core::minecraft;
using vantorel_test::Answer;
using vantorel_test::FixtureServer;
using vantorel_test::TempDir;

namespace {

constexpr const char* kManifestPath = "/mc/game/version_manifest_v2.json";
using Clock = std::chrono::system_clock;

// Two manifests built from different release texts compare unequal, which is how tests tell cached
// from fetched: "1.0" gives the latest pair 1.0 and 1.0-pre. The digest is only filler of the 40
// characters a hex SHA-1 has.
Manifest manifest_of(const char* release) {
  Manifest m;
  m.latest = {release, release + std::string("-pre")};
  m.versions.push_back(
      {release, "release", std::string("https://x/") + release + ".json", std::string(40, 'a')});
  return m;
}

// Serves both as the server's answer and as the expected cache text, so the tests can compare the
// saved file character by character.
std::string vendor_text(const Manifest& m) {
  return pretty_json(manifest_to_json(m));
}

// A whole second, so that the modification time is exactly this point.
const Clock::time_point kModified = Clock::time_point(std::chrono::seconds(1'700'000'000));

// Splits the time into whole seconds and a nanosecond rest, as timespec wants them. The cast
// truncates towards zero, so the rest is only non-negative for times from the epoch on.
void set_modified(const std::filesystem::path& path, Clock::time_point when) {
  const auto since = when.time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
  // The first entry is the access time, the second the modification time.
  const timespec times[2] = {
      {secs.count(), 0}, {secs.count(), static_cast<long>(std::chrono::nanoseconds(since - secs).count())}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. If stat fails, the
// zeroed struct yields the epoch.
Clock::time_point modified_time(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

// Each initializer uses members declared above it, so the order matters: folder, data path,
// server, launcher. Destruction runs the other way, and the launcher goes before the server and
// the folder.
class ManifestCache : public testing::Test {
 protected:
  void write_cache(const Manifest& m) {
    ASSERT_TRUE(write_json_atomic(cache(), manifest_to_json(m)));
    // Must follow the write, which itself stamps the file with the present time.
    set_modified(cache(), kModified);
  }
  std::filesystem::path cache() const { return manifest_cache_path(data_); }
  void vendor_up(const Manifest& m) { server_.on(kManifestPath, Answer::json(vendor_text(m))); }
  void vendor_down() { server_.on(kManifestPath, Answer::status_only(503)); }
  // All callers share the one launcher_, also when several threads call this at once.
  Result<Manifest> load(const WallClock& clock = {}) {
    return vantorel_test::on_own_thread([&] { return load_version_manifest(launcher_, {}, clock); });
  }

  TempDir dir_;
  std::filesystem::path data_ = dir_.path() / "data";
  FixtureServer server_;
  Launcher launcher_ = vantorel_test::launcher_at(data_, server_);
};

}  // namespace

// The copy is fresh below an age of 1800 s and stale from exactly 1800 s on. 1799.9 s still counts
// as fresh, so the age must not be rounded up, and a negative age counts as stale.
TEST_F(ManifestCache, FreshnessByAgeWithTheVendorUpAndDown) {
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  struct Case {
    const char* name;
    Clock::duration age;
    bool vendor_reachable;
    // Kept apart from expect_new because a stale copy with the vendor down leads to a request and
    // still returns the cached manifest.
    bool expect_fetch;
    bool expect_new;
  };
  const Case cases[] = {
      {"1799 s, up", seconds(1799), true, false, false},
      {"1799 s, down", seconds(1799), false, false, false},
      {"1799.9 s, up", milliseconds(1'799'900), true, false, false},
      {"1800 s, up", seconds(1800), true, true, true},
      {"1800 s, down", seconds(1800), false, true, false},
      {"a day, down", seconds(86400), false, true, false},
      {"in the future, up", -seconds(5), true, true, true},
      {"in the future, down", -seconds(5), false, true, false},
  };
  const Manifest cached = manifest_of("1.0");
  const Manifest vendor = manifest_of("2.0");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, since an earlier one may have replaced the text and the time.
    write_cache(cached);
    c.vendor_reachable ? vendor_up(vendor) : vendor_down();
    server_.reset_log();
    const auto now = kModified + c.age;
    const auto loaded = load([now] { return now; });
    ASSERT_TRUE(loaded) << loaded.error().message();
    // Asks only whether a request was made: the test launcher's policy allows two attempts, so a
    // failing vendor may be asked more than once.
    EXPECT_EQ(server_.count(kManifestPath) > 0, c.expect_fetch);
    EXPECT_EQ(*loaded, c.expect_new ? vendor : cached);
    if (c.expect_new) {
      EXPECT_EQ(vantorel_test::read_text(cache()), vendor_text(vendor));
      EXPECT_NE(modified_time(cache()), kModified);
    } else {
      // A copy that is only fallen back on is not rewritten, so the next call asks again.
      EXPECT_EQ(vantorel_test::read_text(cache()), vendor_text(cached));
      // Catches a rewrite with identical text, which the comparison above would miss.
      EXPECT_EQ(modified_time(cache()), kModified);
    }
  }
}

TEST_F(ManifestCache, DamagedCacheCountsAsAbsent) {
  // The text breaks off inside the versions list, so it does not parse although its latest part is
  // complete.
  vantorel_test::write_text(cache(), R"({"latest": {"release": "1.0", "snapshot": "1.1"}, "versions": [)");
  vendor_down();
  const auto failed = load();
  ASSERT_FALSE(failed);
  // The error is that of the fetch (503 gives Network), not one about the damaged file.
  EXPECT_EQ(failed.error().kind(), ErrorKind::Network);

  const Manifest vendor = manifest_of("2.0");
  vendor_up(vendor);
  const auto loaded = load();
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(*loaded, vendor);
  EXPECT_EQ(vantorel_test::read_text(cache()), vendor_text(vendor));
}

// A 404 is reported as NotFound, unlike the 503 above, and the failed fetch leaves no cache file
// behind.
TEST_F(ManifestCache, NoCacheAndNoVendorGivesTheFetchError) {
  server_.on(kManifestPath, Answer::status_only(404));
  const auto failed = load();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::NotFound);
  EXPECT_FALSE(std::filesystem::exists(cache()));
}

TEST_F(ManifestCache, SavedCopyKeepsOnlyTheListedKeys) {
  const auto real = read_file(vantorel_test::real_fixture("vendor/version_manifest_v2.json"));
  ASSERT_TRUE(real);
  server_.on(kManifestPath, Answer::json(*real));
  const auto loaded = load();
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->latest, (Latest{"26.2", "26.3-snapshot-9"}));
  EXPECT_GT(loaded->versions.size(), 900u);

  // ordered_json keeps the keys in file order, so the comparisons below check order as well as
  // presence.
  const auto saved = nlohmann::ordered_json::parse(vantorel_test::read_text(cache()));
  std::vector<std::string> top, latest;
  for (const auto& [key, value] : saved.items()) top.push_back(key);
  for (const auto& [key, value] : saved["latest"].items()) latest.push_back(key);
  EXPECT_EQ(top, (std::vector<std::string>{"latest", "versions"}));
  EXPECT_EQ(latest, (std::vector<std::string>{"release", "snapshot"}));
  ASSERT_EQ(saved["versions"].size(), loaded->versions.size());
  for (const auto& entry : saved["versions"]) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : entry.items()) keys.push_back(key);
    ASSERT_EQ(keys, (std::vector<std::string>{"id", "type", "url", "sha1"}));
  }
  // Two-space pretty JSON without a final newline, read back by the same reader.
  EXPECT_EQ(vantorel_test::read_text(cache()), pretty_json(manifest_to_json(*loaded)));
  const auto reread = parse_manifest(vantorel_test::read_text(cache()));
  ASSERT_TRUE(reread);
  EXPECT_EQ(*reread, *loaded);
}

// An answer that arrives but cannot be read is treated like an unreachable vendor: an error
// without a cache, the old copy with one.
TEST_F(ManifestCache, VendorEntryWithoutDigestIsAFailedFetch) {
  auto doc = manifest_to_json(manifest_of("2.0"));
  doc["versions"][0].erase("sha1");
  server_.on(kManifestPath, Answer::json(doc.dump()));
  const auto failed = load();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Data);
  EXPECT_NE(failed.error().message().find("missing field `sha1`"), std::string::npos);

  const Manifest cached = manifest_of("1.0");
  write_cache(cached);
  // One hour is 3600 s, past the 1800 s limit, so the fetch is tried and fails before the copy is
  // used.
  const auto fallback = load([] { return kModified + std::chrono::hours(1); });
  ASSERT_TRUE(fallback);
  EXPECT_EQ(*fallback, cached);
}

// The manifest was fetched and is readable, yet the caller gets the save error instead of the
// manifest.
TEST_F(ManifestCache, GoodFetchThatCannotBeSavedIsAnIoFailure) {
  // A file where the cache folder belongs: the save cannot create it.
  vantorel_test::write_text(data_ / "cache", "not a folder");
  vendor_up(manifest_of("2.0"));
  const auto failed = load();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Io);
}

TEST_F(ManifestCache, ConcurrentCallersShareOneFetch) {
  const Manifest vendor = manifest_of("2.0");
  Answer slow = Answer::json(vendor_text(vendor));
  // Holds the first request open long enough for the other threads to arrive while it is still
  // running.
  slow.delay = std::chrono::milliseconds(100);
  server_.on(kManifestPath, slow);
  // Each slot starts as a failure, so one that was never filled fails the check below. The vector
  // gets its full size here because the threads keep references to its elements.
  std::vector<Result<Manifest>> results(8, fail(ErrorKind::Cancelled));
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([this, &result] { result = load(); });
  }
  for (auto& t : threads) t.join();
  for (const auto& result : results) {
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, vendor);
  }
  EXPECT_EQ(server_.count(kManifestPath), 1u);
  EXPECT_EQ(vantorel_test::read_text(cache()), vendor_text(vendor));
  EXPECT_FALSE(std::filesystem::exists(json_temp_path(cache())));
}

TEST(FindGameVersion, ExactIdOnly) {
  const auto real = read_file(vantorel_test::real_fixture("vendor/version_manifest_v2.json"));
  ASSERT_TRUE(real);
  const auto manifest = parse_manifest(*real);
  ASSERT_TRUE(manifest);
  const auto found = find_game_version(manifest->versions, "1.20.1");
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)->id, "1.20.1");
  EXPECT_EQ((*found)->type, "release");
  // The result points into the caller's list, so the manifest must outlive it.
  EXPECT_GE(*found, manifest->versions.data());

  // A trailing space, a different letter case, an empty id and an unknown one all miss; nothing is
  // trimmed or folded.
  for (const char* id : {"1.20.1 ", "1.20.1-PRE1", "B1.7.3", "", "9.99"}) {
    SCOPED_TRACE(id);
    const auto missing = find_game_version(manifest->versions, id);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::UnsupportedVersion);
    // The detail repeats the id exactly as it was asked for, including the trailing space or the
    // empty text.
    EXPECT_EQ(error_to_json(missing.error()).dump(),
              nlohmann::ordered_json({{"code", "unsupportedVersion"}, {"detail", id}}).dump());
  }
}
