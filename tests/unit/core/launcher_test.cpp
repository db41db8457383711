/*
 * Checks opening a Launcher on a data folder, routing service URLs to other hosts, and the
 * FifoMutex queue. Copies of a Launcher refer to one lock, one client and one cloud session, so
 * work started through any copy is serialized by the same lock. The endpoint test sends a real
 * request to a local fixture server.
 */
#include "core/launcher.h"

#include <thread>

#include <gtest/gtest.h>

#include "core/net/requests.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"

using namespace launcher_core;
using namespace std::chrono_literals;
using vantorel_test::TempDir;
namespace fs = std::filesystem;

TEST(Launcher, CreatesTheFolderAndSharesItsStateBetweenCopies) {
  TempDir dir;
  auto launcher = Launcher::open(dir / "a/b/./data");
  ASSERT_TRUE(launcher) << launcher.error().message();
  EXPECT_EQ(launcher->data_dir(), dir.path() / "a/b/data");
  EXPECT_TRUE(fs::is_directory(launcher->data_dir()));
  // Opening makes the folder but writes nothing into it.
  EXPECT_TRUE(fs::is_empty(launcher->data_dir()));
  Launcher copy = *launcher;
  // Addresses are compared because equal but separate locks would not exclude each other.
  EXPECT_EQ(&copy.install_lock(), &launcher->install_lock());
  EXPECT_EQ(&copy.client(), &launcher->client());
  EXPECT_EQ(&copy.cloud_session(), &launcher->cloud_session());
}

TEST(Launcher, UnusableFolderIsAnError) {
  TempDir dir;
  vantorel_test::write_text(dir / "file", "x");
  auto under_file = Launcher::open(dir / "file/data");
  ASSERT_FALSE(under_file);
  EXPECT_EQ(under_file.error().kind(), ErrorKind::Io);
  EXPECT_FALSE(Launcher::open(""));
}

TEST(Launcher, EndpointsPointEveryServiceAtTheFixture) {
  vantorel_test::FixtureServer server;
  server.on("/mc/game/version_manifest_v2.json", vantorel_test::Answer::json("{}"));
  TempDir dir;
  LauncherOptions options;
  options.endpoints = Endpoints::all_at(server.base());
  auto launcher = Launcher::open(dir.path(), options);
  ASSERT_TRUE(launcher);
  const std::string routed =
      launcher->endpoints().route("https://piston-meta.mojang.com/mc/game/version_manifest_v2.json");
  EXPECT_EQ(routed, server.url("/mc/game/version_manifest_v2.json"));
  EXPECT_TRUE(get_text(launcher->client(), routed));
  EXPECT_EQ(launcher->endpoints().route("https://example.org/x"), "https://example.org/x");
  // This host merely begins with the known one, so matching the base URL as a bare text prefix
  // would be wrong; it has to come back unchanged.
  EXPECT_EQ(launcher->endpoints().route("https://piston-meta.mojang.com.evil/x"), "https://piston-meta.mojang.com.evil/x");
  EXPECT_EQ(Endpoints::defaults().vendor_meta, "https://piston-meta.mojang.com");
}

TEST(InstallLock, ServesWaitersInArrivalOrderAndLetsACancelledOneGo) {
  FifoMutex lock;
  auto first = lock.lock({});
  ASSERT_TRUE(first);
  std::vector<int> order;
  std::mutex order_mutex;
  std::stop_source cancel_second;
  std::atomic<int> waiting{0};
  auto waiter = [&](int n, std::stop_token stop) {
    // The callback counts this thread as waiting, which lets the test start the next waiter only
    // once this one is queued.
    auto g = lock.lock(stop, [&] { ++waiting; });
    std::lock_guard l(order_mutex);
    // A cancelled waiter gets no guard and records its number negated, so -2 means that the second
    // one left without the lock.
    order.push_back(g ? n : -n);
  };
  std::thread second(waiter, 2, cancel_second.get_token());
  while (waiting < 1) std::this_thread::sleep_for(1ms);
  std::thread third(waiter, 3, std::stop_token{});
  while (waiting < 2) std::this_thread::sleep_for(1ms);
  cancel_second.request_stop();
  second.join();
  // Released only after the cancelled thread has been joined, which fixes the order as -2, then 3.
  first->release();
  third.join();
  EXPECT_EQ(order, (std::vector<int>{-2, 3}));
  EXPECT_FALSE(lock.is_locked());
}
