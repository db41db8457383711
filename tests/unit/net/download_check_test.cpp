/*
 * Compares lists of wanted files with what lies on disk, once by size alone and once with the
 * digest as well. Each test writes small files into a scratch folder of its own, lists them as
 * items, may spoil or remove some, and hands the list to the checking functions. No client or
 * server takes part. Beyond the verdict on each file, the tests pin down the order of the result,
 * the progress reports, the effect of a stop and the number of threads at work.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <set>
#include <thread>

#include "core/net/download.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;

namespace {

// Lists the file with its true size and digest, so the item counts as current until a test changes
// the item or the file. The address is filler, since nothing here is fetched.
DownloadItem on_disk(const TempDir& dir, const std::string& name, const std::string& body) {
  write_text(dir / name, body);
  return {body.size(), "http://127.0.0.1:1/" + name, dir / name, digest_of(body)};
}

}  // namespace

TEST(FileCheck, CurrentFollowsSizeAndDigest) {
  TempDir dir;
  const DownloadItem good = on_disk(dir, "good", "content");
  DownloadItem wrong_content = on_disk(dir, "same-size", "CONTENT");
  // Both bodies are seven bytes long, so only the digest can tell them apart.
  wrong_content.hash = good.hash;
  DownloadItem unknown_size = on_disk(dir, "unknown", "anything");
  unknown_size.size.reset();
  unknown_size.hash = good.hash;
  DownloadItem wrong_size = good;
  wrong_size.size = 99;
  DownloadItem missing = good;
  missing.path = dir / "missing";
  std::filesystem::create_symlink(good.path, dir / "link");
  DownloadItem through_link = good;
  through_link.path = dir / "link";
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
  DownloadItem dangling = good;
  dangling.path = dir / "dangling";
  // With no size listed and no verifying, only the link's missing target can make this item count
  // as absent.
  dangling.size.reset();

  struct Case {
    const char* name;
    DownloadItem item;
    bool current_without_verify;
    bool current_with_verify;
  };
  const Case cases[] = {
      {"good", good, true, true},
      {"same size, other bytes", wrong_content, true, false},
      {"unknown size, other bytes", unknown_size, true, false},
      {"other size", wrong_size, false, false},
      {"missing", missing, false, false},
      {"link to a good file", through_link, true, true},
      {"dangling link", dangling, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_file_current(c.item, false), c.current_without_verify) << c.name;
    EXPECT_EQ(is_file_current(c.item, true), c.current_with_verify) << c.name;
  }
}

TEST(FileCheck, MissingFilesKeepListOrder) {
  TempDir dir;
  std::vector<DownloadItem> items;
  std::vector<DownloadItem> expected;
  for (int i = 0; i < 37; ++i) {
    DownloadItem item = on_disk(dir, "f" + std::to_string(i), body_for(i, 10));
    // Removes files 0, 3, 6 and so on up to 36, thirteen of the 37, while their items stay in the
    // list.
    if (i % 3 == 0) {
      std::filesystem::remove(item.path);
      expected.push_back(item);
    }
    items.push_back(item);
  }
  for (bool verify : {false, true}) {
    auto missing = find_missing_files(items, verify, {});
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, expected);
  }
}

TEST(FileCheck, VerifyReportsEveryFiftiethFileOnly) {
  TempDir dir;
  std::vector<DownloadItem> items;
  for (int i = 0; i < 120; ++i) items.push_back(on_disk(dir, "f" + std::to_string(i), body_for(i, 20)));

  Reports verified;
  ASSERT_TRUE(find_missing_files(items, true, verified.fn()));
  EXPECT_EQ(verified.list(),
            (std::vector<Report>{{JobStage::Checking, 50, 120}, {JobStage::Checking, 100, 120}}));

  Reports sized;
  ASSERT_TRUE(find_missing_files(items, false, sized.fn()));
  EXPECT_TRUE(sized.list().empty());
}

TEST(FileCheck, ChunkCountsIntoTheSharedCounter) {
  TempDir dir;
  std::vector<DownloadItem> items;
  for (int i = 0; i < 60; ++i) items.push_back(on_disk(dir, "f" + std::to_string(i), "x"));
  // Starts at 40, as if other chunks had already counted. Twenty files bring it to 60, passing 50
  // at the tenth, so one report is due, with the total of 200 handed through.
  std::atomic<std::uint64_t> checked{40};
  Reports reports;
  const auto missing = check_files_chunk(std::span(items).first(20), true, checked, 200, reports.fn());
  EXPECT_TRUE(missing.empty());
  EXPECT_EQ(checked.load(), 60u);
  EXPECT_EQ(reports.list(), (std::vector<Report>{{JobStage::Checking, 50, 200}}));
}

TEST(FileCheck, StoppedCheckIsCancelled) {
  TempDir dir;
  std::vector<DownloadItem> items;
  for (int i = 0; i < 10; ++i) items.push_back(on_disk(dir, "f" + std::to_string(i), "x"));
  std::stop_source stop;
  // Stopped before the check begins, so the outcome does not depend on timing.
  stop.request_stop();
  auto missing = find_missing_files(items, true, {}, stop.get_token());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Cancelled);
}

TEST(FileCheck, EmptyListHasNothingMissing) {
  auto missing = find_missing_files({}, true, {});
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->empty());
}

TEST(FileCheck, ChecksOnOneThreadPerAvailableProcessor) {
  TempDir dir;
  std::vector<DownloadItem> items;
  for (int i = 0; i < 1000; ++i) items.push_back(on_disk(dir, "f" + std::to_string(i), "x"));
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "needs two processors";

  // Each thread reports the fiftieth files of its own chunk, so the reporting
  // threads show how many checked. Run where only two processors are allowed.
  std::set<std::thread::id> threads;
  std::mutex mutex;
  // The affinity set below holds for the calling thread and is inherited by threads it starts. A
  // throwaway thread keeps it away from the tests that follow.
  std::thread([&] {
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &two);
        ++taken;
      }
    }
    // A failed ASSERT leaves only this lambda. The set then stays empty and the count at the end
    // fails too.
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    auto missing = find_missing_files(items, true, [&](JobStage, std::uint64_t, std::uint64_t) {
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    });
    EXPECT_TRUE(missing && missing->empty());
  }).join();
  EXPECT_EQ(threads.size(), 2u);
}
