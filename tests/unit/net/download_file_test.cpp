/*
 * Fetches single files from a scripted server and checks what is left afterwards: the file under
 * its final name, its part file, the shared byte counter and the number of requests the server
 * saw. Each test sets up the server's answers first, then describes the wanted file as an item and
 * runs one or more transfers through the fixture's client or one made for the test. The request
 * count shows whether a failure was retried, and the counter shows whether the bytes of a
 * discarded attempt were taken back. The whole suite runs over both plain HTTP and TLS.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "core/net/download.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/unnamed_files_refused.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;

using DownloadFile = DownloadTest;

namespace {

// Blocks until the transfer's thread has been joined, so capturing the arguments by reference is
// sound and the counter can be read as soon as this returns.
Status fetch(HttpClient& client, const DownloadItem& item, std::atomic<std::uint64_t>& counter,
             std::stop_token stop = {}) {
  return on_own_thread([&] { return download_file(client, item, counter, stop); });
}

}  // namespace

TEST_P(DownloadFile, WritesTheFileUnderItsNameAndCountsItsBytes) {
  const std::string body = body_for(1, 300 * 1024);
  const DownloadItem item = serve("/lib/a/b.jar", body);
  std::atomic<std::uint64_t> counter{0};
  ASSERT_TRUE(fetch(*client, item, counter));
  EXPECT_EQ(read_text(item.path), body);
  EXPECT_EQ(counter.load(), body.size());
  EXPECT_FALSE(std::filesystem::exists(part_path(item.path)));
  // The suffix is added after the whole name and does not replace the extension, so files that
  // differ only in extension get different part files.
  EXPECT_EQ(part_path(dir / "library.jar"), dir / "library.jar.part");
}

TEST_P(DownloadFile, DigestLengthSelectsTheAlgorithm) {
  // A hex digit holds four bits, so these lengths are digests of 160, 256 and 512 bits. The item
  // has no other field that names the algorithm.
  for (std::size_t length : {40u, 64u, 128u}) {
    const std::string body = body_for(length, 5000);
    const DownloadItem item = serve("/d" + std::to_string(length), body, length);
    std::atomic<std::uint64_t> counter{0};
    EXPECT_TRUE(fetch(*client, item, counter)) << length;
    EXPECT_EQ(read_text(item.path), body);
  }
}

TEST_P(DownloadFile, FailedDigestGivesBackItsBytes) {
  const std::string body = body_for(2, 1 << 20);
  // The first answer is 3 MiB of other bytes against a listed 1 MiB, the second is the right body.
  // The counter must end at exactly 1 MiB, so whatever the first attempt counted has to be
  // subtracted before the second one starts.
  server.script("/f", {Answer::ok(body_for(3, 3 << 20)), Answer::ok(body)});
  // Uses item() and not serve(), which would register an answer of its own for the same path.
  const DownloadItem target = item("/f", body);
  std::atomic<std::uint64_t> counter{0};
  ASSERT_TRUE(fetch(*client, target, counter));
  EXPECT_EQ(counter.load(), body.size());
  EXPECT_EQ(server.count("/f"), 2u);
  EXPECT_EQ(read_text(target.path), body);
}

TEST_P(DownloadFile, DroppedConnectionIsRetriedAndTheFileIsWhole) {
  const std::string body = body_for(4, 2 << 20);
  Answer dropped = Answer::ok(body);
  // Cuts the connection after 700 KiB of 2 MiB. The final count of exactly 2 MiB shows that the
  // bytes of the broken attempt are not counted twice.
  dropped.drop_after = 700 * 1024;
  server.script("/f", {dropped, Answer::ok(body)});
  const DownloadItem target = item("/f", body);
  std::atomic<std::uint64_t> counter{0};
  ASSERT_TRUE(fetch(*client, target, counter));
  EXPECT_EQ(read_text(target.path), body);
  EXPECT_EQ(counter.load(), body.size());
  EXPECT_EQ(server.count("/f"), 2u);
}

TEST_P(DownloadFile, DigestThatCanNeverMatchFailsAfterFourAttempts) {
  const std::string body = "library bytes";
  // Digests are compared as text and computed ones are lower case, so the right digest in upper
  // case still fails on every attempt.
  std::string upper = digest_of(body);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& hash : {upper, std::string()}) {
    // Both rounds use the same path, so the log is cleared to let each count its four requests
    // from zero.
    server.reset_log();
    DownloadItem target = serve("/f", body);
    target.hash = hash;
    std::atomic<std::uint64_t> counter{0};
    auto result = fetch(*client, target, counter);
    ASSERT_FALSE(result);
    EXPECT_EQ(kind_and_text(result.error()), std::pair(ErrorKind::Integrity, std::string(target.url)))
        << hash;
    EXPECT_EQ(server.count("/f"), 4u);
    EXPECT_FALSE(std::filesystem::exists(target.path));
    EXPECT_FALSE(std::filesystem::exists(part_path(target.path)));
    // The last attempt's bytes stay counted.
    EXPECT_EQ(counter.load(), body.size());
  }
}

TEST_P(DownloadFile, BodyPastTheListedSizeStopsAtIt) {
  const std::string body = body_for(5, 4096);
  struct Case {
    const char* path;
    Answer answer;
    std::string hash;
  };
  const Case cases[] = {
      {"/endless", Answer::endless(std::chrono::seconds(2)), digest_of(body)},
      // One byte too many, even with the listed digest of all it sends.
      {"/longer", Answer::ok(body + "!"), digest_of(body + "!")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    server.on(c.path, c.answer);
    DownloadItem target = item(c.path, body);
    // For "/longer" this is the digest of all 4097 bytes sent, while the item still lists 4096.
    // The digest would match, so only the size can reject the body.
    target.hash = c.hash;
    std::atomic<std::uint64_t> counter{0};
    auto result = fetch(*client, target, counter);
    ASSERT_FALSE(result);
    EXPECT_EQ(kind_and_text(result.error()), std::pair(ErrorKind::Integrity, target.url));
    EXPECT_LE(counter.load(), body.size());
    EXPECT_FALSE(std::filesystem::exists(target.path));
    EXPECT_FALSE(std::filesystem::exists(part_path(target.path)));
    // A wrong body is retried like a wrong digest.
    EXPECT_EQ(server.count(c.path), 4u);
  }
}

TEST_P(DownloadFile, BodyOfAnItemWithoutASizeStopsAtItsLimit) {
  constexpr std::uint64_t kLimit = 1 << 20;
  const auto limited = make_client(std::chrono::milliseconds(2), kLimit);
  const std::string at_limit = body_for(6, kLimit);
  const std::string past_limit = body_for(7, kLimit + 1);
  const std::string twice_the_limit = body_for(8, 2 * kLimit);
  struct Case {
    const char* path;
    Answer answer;
    std::string hash;
    // When set, this takes the place of the client's limit for the one item, upwards too: 2 MiB
    // arrive whole under a limit of 3 MiB although the client allows 1 MiB.
    std::optional<std::uint64_t> own_limit;
    bool done;
  };
  const Case cases[] = {
      {"/endless", Answer::endless(std::chrono::seconds(20)), digest_of(at_limit), std::nullopt, false},
      {"/past", Answer::ok(past_limit), digest_of(past_limit), std::nullopt, false},
      {"/at", Answer::ok(at_limit), digest_of(at_limit), std::nullopt, true},
      // A kind of file that may outgrow documents carries a limit of its own.
      {"/own", Answer::ok(twice_the_limit), digest_of(twice_the_limit), 3 * kLimit, true},
      {"/own-endless", Answer::endless(std::chrono::seconds(20)), digest_of(at_limit), 3 * kLimit, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    server.on(c.path, c.answer);
    // Built by hand because item() would fill in a size, and the limits are tested here on items
    // that have none.
    const DownloadItem target{std::nullopt, server.url(c.path), dir.path() / ("files" + std::string(c.path)),
                              c.hash, c.own_limit};
    std::atomic<std::uint64_t> counter{0};
    auto result = fetch(*limited, target, counter);
    if (c.done) {
      EXPECT_TRUE(result) << result.error().message();
      EXPECT_EQ(counter.load(), std::filesystem::file_size(target.path));
      continue;
    }
    ASSERT_FALSE(result);
    // The error of a document past its limit, at the first attempt: another
    // would meet the same answer.
    EXPECT_EQ(kind_and_text(result.error()),
              std::pair(ErrorKind::Network, std::string("Maximum file size exceeded")));
    EXPECT_EQ(server.count(c.path), 1u);
    const std::uint64_t limit = c.own_limit.value_or(kLimit);
    EXPECT_LE(counter.load(), limit);
    // The transfer must run until close to the limit and its bytes stay counted after the failure.
    // With a limit of 1048576 the counter has to lie above 983040, which leaves room for a last
    // piece of up to 64 KiB that was not taken.
    EXPECT_GT(counter.load(), limit - (64 << 10));
    EXPECT_FALSE(std::filesystem::exists(target.path));
    EXPECT_FALSE(std::filesystem::exists(part_path(target.path)));
  }
}

TEST_P(DownloadFile, RedirectLoopIsOneAttempt) {
  Answer loop = Answer::status_only(301);
  loop.headers.emplace_back("Location", "/loop");
  server.on("/loop", loop);
  std::atomic<std::uint64_t> counter{0};
  auto result = fetch(*client, item("/loop", "x"), counter);
  ASSERT_FALSE(result);
  EXPECT_EQ(kind_and_text(result.error()),
            std::pair(ErrorKind::Network, std::string("Number of redirects hit maximum amount")));
  EXPECT_EQ(server.count("/loop"), 21u);
}

TEST_P(DownloadFile, FailingServerIsAskedAtMostSixteenTimes) {
  server.on("/f", Answer::status_only(503));
  const DownloadItem target = item("/f", "x");
  std::atomic<std::uint64_t> counter{0};
  auto result = fetch(*client, target, counter);
  ASSERT_FALSE(result);
  EXPECT_EQ(kind_and_text(result.error()),
            std::pair(ErrorKind::Network, std::string("503 Service Unavailable (" + target.url + ")")));
  // Sixteen is four times four: the four attempts seen with a wrong digest, times the four
  // requests that a plain GET makes when it keeps getting this status.
  EXPECT_EQ(server.count("/f"), 16u);
}

TEST_P(DownloadFile, NotFoundIsNotRetried) {
  // No answer is registered for this path, so the server's own reply for unknown paths is what
  // gets tested.
  const DownloadItem target = item("/missing", "x");
  std::atomic<std::uint64_t> counter{0};
  auto result = fetch(*client, target, counter);
  ASSERT_FALSE(result);
  EXPECT_EQ(kind_and_text(result.error()), std::pair(ErrorKind::NotFound, std::string(target.url)));
  EXPECT_EQ(server.count("/missing"), 1u);
}

TEST_P(DownloadFile, FolderThatCannotBeMadeIsIoWithoutRetry) {
  write_text(dir / "blocker", "a file where a folder should be");
  DownloadItem target = serve("/f", "x");
  // The parent of the target is a regular file, so no folder can be made there. The server would
  // answer properly, and its count of zero shows that the folder is tried before any request goes
  // out.
  target.path = dir / "blocker" / "f";
  std::atomic<std::uint64_t> counter{0};
  auto result = fetch(*client, target, counter);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Io);
  EXPECT_EQ(server.count("/f"), 0u);
}

// The disk fills up part way through the body: the write fails with Io and
// no retry, and whether the file was staged without a name or as its ".part"
// file, nothing of it is left to keep the disk full.
TEST_P(DownloadFile, AFullDiskLeavesNeitherTheFileNorItsPart) {
  for (const bool named_staging : {true, false}) {
    SCOPED_TRACE(named_staging ? "staged as .part" : "staged as the file system allows");
    // A path for each round keeps the request counts and the files of the two rounds apart.
    const std::string path = named_staging ? "/named.jar" : "/unnamed.jar";
    const DownloadItem target = serve(path, body_for(5, 256 * 1024));
    std::optional<UnnamedFilesRefused> no_unnamed_files;
    if (named_staging) no_unnamed_files.emplace();
    std::atomic<std::uint64_t> counter{0};
    // A file size limit of 64 KiB plays the full disk for a body of 256 KiB. The write that
    // crosses it fails with EFBIG, which is why that error number is expected below.
    FileSizeLimit full_disk;
    full_disk.impose(64 * 1024);
    auto result = fetch(*client, target, counter);
    // Lifted before anything is checked, so the limit covers the transfer alone.
    full_disk.lift();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), LauncherError::io_errno(EFBIG));
    EXPECT_EQ(server.count(path), 1u);
    EXPECT_FALSE(std::filesystem::exists(target.path));
    EXPECT_FALSE(std::filesystem::exists(part_path(target.path)));
  }
}

TEST_P(DownloadFile, ExistingFileIsReplacedOnlyByAVerifiedOne) {
  const std::string body = "new";
  DownloadItem target = serve("/f", body);
  write_text(target.path, "old");
  // A leftover part file must neither make the transfer fail nor end up in the new file. The first
  // fetch fails on its digest and leaves the old file alone, the second replaces it.
  write_text(part_path(target.path), "stale part from an earlier run");
  target.hash = digest_of("something else");
  std::atomic<std::uint64_t> counter{0};
  ASSERT_FALSE(fetch(*client, target, counter));
  EXPECT_EQ(read_text(target.path), "old");

  target.hash = digest_of(body);
  ASSERT_TRUE(fetch(*client, target, counter));
  EXPECT_EQ(read_text(target.path), body);
}

TEST_P(DownloadFile, StopDuringARetryWaitIsCancelled) {
  auto slow = make_client(std::chrono::seconds(30));
  std::stop_source stop;
  server.handle("/f", [&stop](const LoggedRequest&) {
    // The stop is requested while the answer is still being made, so it is already set when the
    // client sees the 500 and turns to its wait of 30 seconds. The single request shows that no
    // retry followed.
    stop.request_stop();
    return Answer::status_only(500);
  });
  std::atomic<std::uint64_t> counter{0};
  auto result = fetch(*slow, item("/f", "x"), counter, stop.get_token());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Cancelled);
  EXPECT_EQ(server.count("/f"), 1u);
}

// Runs each test above once for each transport and ends its name in Http or Https.
INSTANTIATE_TEST_SUITE_P(Transports, DownloadFile, ::testing::Values(Transport::Http, Transport::Https),
                         transport_name);
