/*
 * Runs download_all against a local test server and checks what was asked for, what lies on disk
 * afterwards and what was reported. A list is first checked against the files already present,
 * then the missing or wrong ones are fetched in parallel. The tests cover repeated targets, the
 * verify flag, progress reports, the limit on parallel transfers, and ends forced by an error or a
 * stop request. Most of them read the server's request log, because correct files alone would not
 * show a needless transfer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/net/download.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;

using DownloadAll = DownloadTest;

TEST_P(DownloadAll, TargetListedTwiceIsFetchedOnceFromItsFirstListing) {
  const std::string body = "first";
  const DownloadItem first = serve("/first", body);
  DownloadItem second = serve("/second", "second");
  // Two addresses now share one target. Their bodies differ, so both the file and the request
  // counts show which listing was used.
  second.path = first.path;
  ASSERT_TRUE(download_all(*client, {first, second}, false, {}));
  EXPECT_EQ(read_text(first.path), body);
  EXPECT_EQ(server.count("/first"), 1u);
  EXPECT_EQ(server.count("/second"), 0u);
}

TEST_P(DownloadAll, RepeatedTargetsAmongCurrentFilesFetchOnlyFirstListingsOfMissingOnes) {
  // Five targets, b and d already on disk. Each listing of a target after its
  // first points at an address of its own, which must never be asked for.
  const auto listing = [&](const std::string& address, char target) {
    // The content is the target's letter three times, whatever the address, so content cannot
    // reveal a wrong listing; the request paths checked at the end can.
    DownloadItem listed = serve(address, std::string(3, target));
    listed.path = (dir / "files" / std::string(1, target)).string();
    return listed;
  };
  const std::vector<DownloadItem> list = {
      listing("/first-e", 'e'), listing("/a", 'a'), listing("/b", 'b'),
      listing("/again-a", 'a'), listing("/c", 'c'), listing("/again-b", 'b'),
      listing("/d", 'd'),       listing("/e", 'e'), listing("/again-c", 'c'),
  };
  // These match their listings in size and content, so b and d count as current and are not asked
  // for.
  write_text(dir / "files/b", "bbb");
  write_text(dir / "files/d", "ddd");
  ASSERT_TRUE(download_all(*client, list, false, {}));
  for (const char target : std::string("abcde")) {
    EXPECT_EQ(read_text(dir / "files" / std::string(1, target)), std::string(3, target));
  }
  std::vector<std::string> asked;
  for (const auto& request : server.requests()) asked.push_back(request.path);
  // Transfers run in parallel and their order is not fixed, so the paths are sorted before they
  // are compared.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"/a", "/c", "/first-e"}));
}

TEST_P(DownloadAll, VerifyDecidesWhetherASameSizeWrongFileIsKept) {
  const std::string body = "right";
  const DownloadItem target = serve("/f", body);
  // "wrong" and "right" are both five bytes long. Without verify the matching size is enough to
  // keep the file; with verify the digest is compared and the file is fetched again.
  write_text(target.path, "wrong");
  ASSERT_TRUE(download_all(*client, {target}, false, {}));
  EXPECT_EQ(read_text(target.path), "wrong");
  EXPECT_EQ(server.count("/f"), 0u);

  ASSERT_TRUE(download_all(*client, {target}, true, {}));
  EXPECT_EQ(read_text(target.path), body);
  EXPECT_EQ(server.count("/f"), 1u);
}

TEST_P(DownloadAll, ReportsStagesAndNeverMoreThanTheTotal) {
  std::vector<DownloadItem> items;
  std::uint64_t known = 0;
  for (int i = 0; i < 30; ++i) {
    const std::string body = body_for(i, 64 * 1024);
    Answer slow = Answer::ok(body);
    // The pause after the first 1024 bytes stretches the transfers, which leaves time for reports
    // between the first and the last.
    slow.pause_after = 1024;
    slow.pause = std::chrono::milliseconds(150);
    server.on("/f" + std::to_string(i), slow);
    DownloadItem listed = item("/f" + std::to_string(i), body);
    // Every other listing has no size, so the bytes outgrow the total.
    if (i % 2 == 1) {
      listed.size.reset();
    } else {
      known += body.size();
    }
    items.push_back(listed);
  }
  Reports reports;
  ASSERT_TRUE(download_all(*client, items, false, reports.fn()));
  // The 15 listings with a size give a total of 15 * 65536 = 983040 bytes, while all 30 bodies
  // transfer twice that. The reported count must therefore be held at the total, and it must not
  // run backwards although several transfers add to it.
  const auto list = reports.list();
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list[0], (Report{JobStage::Checking, 0, 0}));
  for (std::size_t i = 1; i < list.size(); ++i) {
    EXPECT_EQ(list[i].stage, JobStage::Downloading);
    EXPECT_EQ(list[i].total, known);
    EXPECT_LE(list[i].done, list[i].total);
    EXPECT_GE(list[i].done, list[i - 1].done);
  }
}

TEST_P(DownloadAll, EmptyListMakesNoTransfer) {
  Reports reports;
  ASSERT_TRUE(download_all(*client, {}, true, reports.fn()));
  const auto list = reports.list();
  // The checking report is required; a downloading report with nothing to do may follow or be left
  // out.
  ASSERT_GE(list.size(), 1u);
  ASSERT_LE(list.size(), 2u);
  EXPECT_EQ(list[0], (Report{JobStage::Checking, 0, 0}));
  if (list.size() == 2) {
    EXPECT_EQ(list[1], (Report{JobStage::Downloading, 0, 0}));
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_P(DownloadAll, NotFoundEndsTheListWithoutRetry) {
  std::vector<DownloadItem> items;
  for (int i = 0; i < 5; ++i) items.push_back(serve("/f" + std::to_string(i), body_for(i, 100)));
  // The address is listed without being served, so the server answers that it was not found. It
  // stands third, with good files on both sides of it.
  items.insert(items.begin() + 2, item("/gone", "x"));
  auto result = download_all(*client, items, false, {});
  ASSERT_FALSE(result);
  EXPECT_EQ(kind_and_text(result.error()), std::pair(ErrorKind::NotFound, std::string(server.url("/gone"))));
  EXPECT_EQ(server.count("/gone"), 1u);
}

TEST_P(DownloadAll, AtMostSixteenTransfersAtOnce) {
  std::vector<DownloadItem> items;
  for (int i = 0; i < 48; ++i) {
    const std::string body = body_for(i, 2000);
    Answer slow = Answer::ok(body);
    // The delay keeps requests open long enough to overlap. With 48 files, three times the limit,
    // a missing limit would show as more than 16 at once, and the lower bound below rules out one
    // transfer after another.
    slow.delay = std::chrono::milliseconds(30);
    server.on("/f" + std::to_string(i), slow);
    items.push_back(item("/f" + std::to_string(i), body));
  }
  ASSERT_TRUE(download_all(*client, items, false, {}));
  EXPECT_LE(server.max_in_flight(), 16);
  EXPECT_GT(server.max_in_flight(), 1);
  for (const auto& listed : items) EXPECT_TRUE(is_file_current(listed, true)) << listed.path;
  EXPECT_EQ(server.requests().size(), items.size());
}

TEST_P(DownloadAll, StoppedMidListLeavesOnlyVerifiedFilesUnderTheirNames) {
  std::stop_source stop;
  // Atomic because the handlers may run on several server threads at once. Comparing with exactly
  // 20 lets a single request trigger the stop.
  std::atomic<int> started{0};
  std::vector<DownloadItem> items;
  for (int i = 0; i < 60; ++i) {
    const std::string path = "/f" + std::to_string(i);
    const std::string body = body_for(i, 256 * 1024);
    items.push_back(item(path, body));
    server.handle(path, [&stop, &started, body](const LoggedRequest&) {
      // Transfers are cut off halfway through a body once enough have begun.
      if (++started == 20) stop.request_stop();
      Answer answer = Answer::ok(body);
      answer.pause_after = body.size() / 2;
      answer.pause = std::chrono::milliseconds(100);
      return answer;
    });
  }
  auto result = download_all(*client, items, false, {}, stop.get_token());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Cancelled);
  std::size_t kept = 0;
  for (const auto& listed : items) {
    // A file that is absent is fine after a stop. One that exists under its final name must be
    // complete, so a half-received body may not be left there.
    if (!std::filesystem::exists(listed.path)) continue;
    ++kept;
    EXPECT_TRUE(file_has_hash(listed.path, listed.hash)) << listed.path;
  }
  EXPECT_LT(kept, items.size());
  // Fewer requests than items shows that the stop also kept waiting transfers from starting.
  EXPECT_LT(server.requests().size(), items.size());
}

TEST_P(DownloadAll, StopBeforeTheChecksIsCancelledWithoutTransfers) {
  std::stop_source stop;
  stop.request_stop();
  // The token is already stopped when the call begins, so the list ends as cancelled before the
  // server sees a request.
  auto result = download_all(*client, {serve("/f", "x")}, true, {}, stop.get_token());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Cancelled);
  EXPECT_TRUE(server.requests().empty());
}

// Each test above runs once over plain HTTP and once over HTTPS, with transport_name supplying the
// suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Transports, DownloadAll, ::testing::Values(Transport::Http, Transport::Https),
                         transport_name);
