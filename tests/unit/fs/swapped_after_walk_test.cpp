// A walked file, or a folder on its way, swapped after the walk and before
// the file is read: by a pipe, which must not hold the job in open(2), or by
// a link to a folder outside the instance, whose file must never be read.
// The swap is made by the open hook, at the exact open it names.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <ostream>
#include <string>

#include "core/accounts/vault.h"
#include "core/cloud/publishing.h"
#include "core/content/content_store.h"
#include "core/fs/paths.h"
#include "core/fs/regular_file.h"
#include "core/instances/instance_store.h"
#include "core/modpacks/export_paths.h"
#include "core/modpacks/write_mrpack.h"
#include "core/net/digest.h"
#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/cloud/cloud_fixture.h"
#include "tests/support/creator_studio_service.h"
#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kVictim = "mods/sub/victim.jar";
const std::string kVictimBytes = "the instance's own jar";
const std::string kMarker = "MARKER: a file outside the instance";

enum class Swap { Pipe, FolderLink };
enum class Reader { ExportCarried, ExportListed, PublishCollect, PublishUpload };

// Clears the hook however the test ends.
struct HookGuard {
  ~HookGuard() { set_beneath_open_hook({}); }
};

class SwappedAfterWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixture.vault->set(kCreatorVaultEntry, R"("creator-token")"));
    save_sample_instance(fixture.data_dir(), "pack", "My Pack");
    game = game_dir(fixture.data_dir(), "pack").value();
    write_text(game / kVictim, kVictimBytes);
    write_text(game / "mods/other.jar", "another jar");
    write_text(outside / "victim.jar", kMarker);
  }

  void swap(Swap kind) {
    const fs::path victim = game / kVictim;
    if (kind == Swap::Pipe) {
      fs::remove(victim);
      ASSERT_EQ(::mkfifo(victim.c_str(), 0600), 0);
    } else {
      fs::remove_all(victim.parent_path());
      fs::create_directory_symlink(outside.path(), victim.parent_path());
    }
  }

  // Swaps just before the `nth` open of the victim below the game folder.
  void swap_at_open(Swap kind, int nth) {
    set_beneath_open_hook([this, kind, nth, seen = 0](const fs::path&, const fs::path& relative) mutable {
      if (relative == kVictim && ++seen == nth) swap(kind);
    });
  }

  // Runs the reader on its own thread. Should it block on the pipe, the
  // guard lets the open through so that the test fails instead of hanging.
  Status guarded(const std::function<Status()>& reader) {
    std::future<Status> done = std::async(std::launch::async, reader);
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the reader blocked on the pipe";
      while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = ::open((game / kVictim).c_str(), O_RDWR | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
      }
    }
    return done.get();
  }

  Status export_pack_of_instance() {
    const Instance instance = load_instance(fixture.data_dir(), "pack").value();
    return write_mrpack(fixture.launcher(), instance, pack_temporary_path(target()), target());
  }

  Status publish() {
    LC_TRY(publish_instance(fixture.launcher(), fixture.services(), "pack", {"mods"}, "public", {}));
    return {};
  }

  fs::path target() const { return packs / "Pack.mrpack"; }

  // Records the victim as a Modrinth file, so the export lists it by address
  // after hashing it instead of carrying it.
  void record_victim() {
    ContentStore store;
    Known known;
    known.sha1 = digest_of(kVictimBytes);
    known.size = kVictimBytes.size();
    known.source = Source{"P1",     "1.0",        "release",
                          "Victim", std::nullopt, "https://cdn.modrinth.com/data/P1/versions/1/victim.jar"};
    store["mods/sub/victim.jar"] = known;
    ASSERT_TRUE(write_content_store(fixture.launcher(), "pack", store));
  }

  // Nothing of the outside file reached the pack or the cloud service.
  void expect_marker_unread() {
    EXPECT_FALSE(fs::exists(target()));
    EXPECT_TRUE(fs::is_empty(packs.path()));
    const std::string marker_sha256 = digest_of(kMarker, 64);
    for (const auto& request : fixture.cloud.requests()) {
      EXPECT_EQ(request.body.find(kMarker), std::string::npos) << request.path;
      EXPECT_EQ(request.body.find(marker_sha256), std::string::npos) << request.path;
    }
    EXPECT_FALSE(service.stored(marker_sha256));
  }

  CloudFixture fixture;
  CreatorStudioService service{fixture.cloud};
  fs::path game;
  TempDir outside;
  TempDir packs;
};

struct Case {
  const char* name;
  Reader reader;
  Swap swap;
  int open;  // the open of the victim the swap comes before
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class SwapOfAReader : public SwappedAfterWalk, public ::testing::WithParamInterface<Case> {};

TEST_P(SwapOfAReader, IsIoAtOnceAndTheOutsideFileIsNeverRead) {
  const Case& c = GetParam();
  if (c.reader == Reader::ExportListed) record_victim();
  const HookGuard unhook;
  swap_at_open(c.swap, c.open);
  const bool exports = c.reader == Reader::ExportCarried || c.reader == Reader::ExportListed;
  const Status result = guarded([&] { return exports ? export_pack_of_instance() : publish(); });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Io) << result.error().debug();
  expect_marker_unread();
  if (c.reader == Reader::PublishUpload) {
    // The collection read the file before the swap, so its upload was asked for.
    EXPECT_EQ(service.publish_bodies().size(), 1u);
    EXPECT_FALSE(service.stored(digest_of(kVictimBytes, 64)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    ExportAndPublish, SwapOfAReader,
    ::testing::Values(Case{"ExportCarriedPipe", Reader::ExportCarried, Swap::Pipe, 1},
                      Case{"ExportCarriedFolderLink", Reader::ExportCarried, Swap::FolderLink, 1},
                      Case{"ExportListedPipe", Reader::ExportListed, Swap::Pipe, 1},
                      Case{"ExportListedFolderLink", Reader::ExportListed, Swap::FolderLink, 1},
                      Case{"PublishCollectPipe", Reader::PublishCollect, Swap::Pipe, 1},
                      Case{"PublishCollectFolderLink", Reader::PublishCollect, Swap::FolderLink, 1},
                      Case{"PublishUploadPipe", Reader::PublishUpload, Swap::Pipe, 2},
                      Case{"PublishUploadFolderLink", Reader::PublishUpload, Swap::FolderLink, 2}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(SwappedAfterWalk, AFileDigestRefusesAPipeOrADeviceWithoutWaiting) {
  fs::create_symlink("/dev/null", outside / "device");
  swap(Swap::Pipe);
  for (const fs::path& path : {game / kVictim, outside / "device"}) {
    SCOPED_TRACE(path);
    const Status result = guarded([&]() -> Status {
      const auto hasher = hasher_for_hex(40);
      LC_TRY(hash_file(path, *hasher));
      return {};
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::Io);
  }
  // A link to a regular file is still followed.
  fs::create_symlink(outside / "victim.jar", outside / "linked.jar");
  const auto hasher = hasher_for_hex(40);
  EXPECT_EQ(hash_file(outside / "linked.jar", *hasher), digest_of(kMarker));
}

}  // namespace
