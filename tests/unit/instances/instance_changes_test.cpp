/*
 * Checks how instance records are created, edited and switched to another game version. Creating
 * checks the name, looks the game version up in the manifest, asks the resolver for a loader and
 * only then works on the disk; the tests prove this order by what has not happened after a
 * failure, such as a request, a resolver call or a folder. Editing needs just the data folder,
 * while a version change goes through the launcher and the resolver again. The fixture's server
 * answers with the manifest, and its resolver notes its calls in calls_.
 */
#include "core/instances/instance_changes.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "core/fs/files.h"
#include "core/instances/instance_store.h"
#include "core/json/json_value.h"
#include "tests/support/fake_game_process.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/minecraft/test_launcher.h"

using namespace launcher_core;
using vantorel_test::FixtureServer;
using vantorel_test::TempDir;

namespace {

constexpr const char* kManifestPath = "/mc/game/version_manifest_v2.json";

// One question put to the resolver; requested is empty when the choice of the loader version was
// left open.
struct ResolveCall {
  LoaderKind kind;
  std::string minecraft;
  std::optional<std::string> requested;
};

// Serves the vendor's real version list and records the loader choices asked for.
class InstanceChanges : public testing::Test {
 protected:
  void SetUp() override {
    server_.on(kManifestPath, vantorel_test::Answer::json(vantorel_test::read_text(
                                  vantorel_test::real_fixture("vendor/version_manifest_v2.json"))));
    // Built here and not as a plain member, because it needs server_, which by now has its answer
    // ready.
    launcher_.emplace(vantorel_test::launcher_at(dir_.path(), server_));
  }

  const Launcher& launcher() const { return *launcher_; }
  // Every entry under instances/, finished or not.
  std::set<std::string> folder_names() const {
    std::set<std::string> names;
    std::error_code ec;
    // With the error code a missing instances folder gives an empty set instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(data() / "instances", ec)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  const std::filesystem::path& data() const { return dir_.path(); }

  // Gives the requested version, or "0.16.10" when none was asked for.
  LoaderResolver resolver() {
    // The returned function holds a pointer to the fixture and must not outlive it. It adds to
    // calls_ without a lock, so it is for one thread at a time; the test with several threads
    // passes a resolver of its own.
    return [this](LoaderKind kind, const std::string& minecraft,
                  const std::optional<std::string>& requested) -> Result<Loader> {
      calls_.push_back({kind, minecraft, requested});
      // Vanilla has no loader version, so a requested one is dropped here.
      if (kind == LoaderKind::Vanilla) return Loader{};
      return Loader{kind, requested.value_or("0.16.10")};
    };
  }

  // Asks for no loader version, so a Fabric instance made this way gets 0.16.10.
  Result<Instance> create(const std::string& name, const std::string& minecraft = "1.20.1",
                          LoaderKind kind = LoaderKind::Fabric) {
    return create_instance_record(launcher(), name, minecraft, kind, std::nullopt, resolver());
  }

  TempDir dir_;
  FixtureServer server_;
  std::optional<Launcher> launcher_;
  std::vector<ResolveCall> calls_;
};

}  // namespace

TEST_F(InstanceChanges, CreatingWritesANewUninstalledInstanceWithItsGameFolder) {
  // The exact creation time cannot be known, so the clock is read before and after and created
  // must lie between the two.
  const std::uint64_t before = unix_now();
  auto made = create("  My   World ");
  ASSERT_TRUE(made) << made.error().debug();
  // The outer spaces are cut and the inner run is folded into one, for the folder as well as for
  // the name.
  EXPECT_EQ(made->id, "My World");
  EXPECT_EQ(made->name, "My World");
  EXPECT_EQ(made->minecraft, "1.20.1");
  EXPECT_EQ(made->loader, (Loader{LoaderKind::Fabric, "0.16.10"}));
  EXPECT_FALSE(made->installed);
  EXPECT_FALSE(made->memory_mb);
  EXPECT_FALSE(made->last_played);
  EXPECT_EQ(made->theme, Theme{});
  EXPECT_GE(made->created, before);
  EXPECT_LE(made->created, unix_now());
  EXPECT_TRUE(std::filesystem::is_directory(data() / "instances/My World/minecraft"));
  // What is returned must be what was saved, field by field.
  EXPECT_EQ(*load_instance(data(), "My World"), *made);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].minecraft, "1.20.1");
  EXPECT_FALSE(calls_[0].requested);
}

TEST_F(InstanceChanges, AGameVersionTheManifestDoesNotListIsRefusedAndCreatesNothing) {
  auto made = create("World", "1.99.9");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().kind(), ErrorKind::UnsupportedVersion);
  EXPECT_EQ(made.error().text(), "1.99.9");
  // Not even the parent folder exists, so the version is checked before any work on the disk.
  EXPECT_FALSE(std::filesystem::exists(data() / "instances"));
  EXPECT_TRUE(calls_.empty());  // the loader is not asked either
}

TEST_F(InstanceChanges, ABadNameIsRefusedBeforeAnyRequest) {
  // Nothing but white space, which leaves an empty name once it is trimmed.
  auto made = create(" \t ");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().kind(), ErrorKind::InvalidName);
  // The manifest was not fetched, so the name is checked before the version.
  EXPECT_EQ(server_.count(kManifestPath), 0u);
}

TEST_F(InstanceChanges, ALoaderFailureIsPassedOnAndCreatesNothing) {
  // 1.20.1 is in the manifest, so the version check passes and the failure can come from the
  // resolver alone. Its error has to arrive with kind and text unchanged.
  auto made = create_instance_record(
      launcher(), "World", "1.20.1", LoaderKind::Quilt, std::nullopt,
      [](LoaderKind, const std::string&, const std::optional<std::string>&) -> Result<Loader> {
        return fail(ErrorKind::UnsupportedVersion, "quilt 1.20.1");
      });
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), LauncherError(ErrorKind::UnsupportedVersion, "quilt 1.20.1"));
  EXPECT_FALSE(std::filesystem::exists(data() / "instances/World"));
}

TEST_F(InstanceChanges, InstancesNamedAlikeGetTheirOwnFolders) {
  auto first = create("Survival");
  auto second = create("Survival");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->id, "Survival");
  EXPECT_EQ(second->id, "Survival (1)");
  // Just the folder gets the number. Two instances may show the same name, so the id is what tells
  // them apart.
  EXPECT_EQ(second->name, "Survival");
  EXPECT_EQ(list_instances(data()).size(), 2u);
}

TEST_F(InstanceChanges, CreationsAtTheSameMomentNeverShareAFolder) {
  constexpr int kCreations = 8;
  // Each place starts as a failure, so one that no thread filled would be caught below. The vector
  // has its full size from the start, and each thread writes its own element, so no lock is
  // needed.
  std::vector<Result<Instance>> made(kCreations, fail(ErrorKind::Io));
  std::vector<std::thread> threads;
  for (int i = 0; i < kCreations; ++i) {
    // i is taken by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] {
      made[i] = create_instance_record(
          launcher(), "Race", "1.20.1", LoaderKind::Vanilla, std::nullopt,
          [](LoaderKind, const std::string&, const std::optional<std::string>&) -> Result<Loader> {
            return Loader{};
          });
    });
  }
  // The results may be read only after the threads have ended.
  for (auto& t : threads) t.join();
  std::set<std::string> ids;
  for (const auto& m : made) {
    ASSERT_TRUE(m) << m.error().debug();
    ids.insert(m->id);
  }
  // A set drops duplicates, so eight entries mean eight different folders.
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kCreations));
  EXPECT_EQ(list_instances(data()).size(), static_cast<std::size_t>(kCreations));
  // Every folder built on the way took its final name, and a creation that
  // lost a name to another saved its record again with the name it got.
  EXPECT_EQ(folder_names(), ids);
  for (const std::string& id : ids) {
    // Reads the file itself: the instance store reports the folder's name as the id, which would
    // hide an old id left in the record.
    const auto saved = json::parse(vantorel_test::read_text(data() / "instances" / id / "instance.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->find("id")->text, id);
  }
}

TEST_F(InstanceChanges, ADanglingLinkAtTheChosenNameIsPassedOver) {
  std::filesystem::create_directories(data() / "instances");
  // The target does not exist, so a check that follows the link would take the name for free. The
  // creation has to move on to "(1)" and leave the link in place.
  std::filesystem::create_symlink(data() / "nowhere", data() / "instances/Survival");
  auto made = create("Survival");
  ASSERT_TRUE(made) << made.error().debug();
  EXPECT_EQ(made->id, "Survival (1)");
  EXPECT_TRUE(std::filesystem::is_symlink(data() / "instances/Survival"));
}

TEST_F(InstanceChanges, ACreationWhoseSaveFailsLeavesNoFolderAndTheNameFree) {
  vantorel_test::FileSizeLimit full_disk;
  // The disk fills once the loader is chosen, just before any file work.
  auto made = create_instance_record(
      launcher(), "Survival", "1.20.1", LoaderKind::Vanilla, std::nullopt,
      [&](LoaderKind, const std::string&, const std::optional<std::string>&) -> Result<Loader> {
        // The manifest has been looked up by the time the resolver is asked, so the limit hits the
        // writing of the instance and nothing before it.
        full_disk.impose(10);
        return Loader{};
      });
  // Lifted before the first ASSERT, which could otherwise leave the test with the limit still in
  // force, and before the second creation, which has to write.
  full_disk.lift();
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().kind(), ErrorKind::Io);
  // Looks at the bare folder entries, so a half-built folder under a passing name would be found
  // too.
  EXPECT_TRUE(folder_names().empty());

  auto again = create("Survival");
  ASSERT_TRUE(again) << again.error().debug();
  // No "(1)": the failed creation did not keep the name.
  EXPECT_EQ(again->id, "Survival");
  EXPECT_EQ(folder_names(), std::set<std::string>{"Survival"});
}

TEST_F(InstanceChanges, EditingSetsTheNameAndBoundsTheMemory) {
  ASSERT_TRUE(create("Old"));
  struct Case {
    std::optional<std::uint32_t> asked;
    std::optional<std::uint32_t> stored;
  };
  // The bounds are 1024 and the 8192 passed below: 512 rises to 1024, 9000 falls to 8192, 3000
  // stays, and no value stays no value. The last case also leaves the memory unset for the check
  // after the loop.
  const Case cases[] = {{512, 1024}, {1024, 1024}, {3000, 3000}, {9000, 8192}, {std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    auto edited = edit_instance_record(data(), "Old", "  New  Name ", c.asked, 8192);
    ASSERT_TRUE(edited) << edited.error().debug();
    EXPECT_EQ(edited->memory_mb, c.stored);
    EXPECT_EQ(edited->name, "New Name");
    EXPECT_EQ(edited->id, "Old");  // the folder never changes
    EXPECT_EQ(*load_instance(data(), "Old"), *edited);
  }
  // 2048 alone would be accepted, but the empty name refuses the whole edit. The memory was unset
  // before, so a half-applied edit would show.
  auto refused = edit_instance_record(data(), "Old", "", 2048, 8192);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidName);
  EXPECT_EQ(load_instance(data(), "Old")->memory_mb, std::nullopt);  // unchanged
  EXPECT_EQ(edit_instance_record(data(), "Gone", "x", std::nullopt, 8192).error(),
            LauncherError(ErrorKind::NotFound, "Gone"));
}

TEST_F(InstanceChanges, AJoinedInstanceKeepsItsNameAndAnyInstanceIsEditedWhileItsGameRuns) {
  auto made = create("Shared");
  ASSERT_TRUE(made);
  vantorel_test::FakeGameProcess game;
  // A record with remote set is what the code treats as a joined instance.
  made->remote = Remote{"r1", "acc", "creator", "public", "available", 3, std::nullopt, std::nullopt};
  // The process is alive, which would stop a version change; an edit has to go through all the
  // same.
  made->process = game.pid();
  ASSERT_TRUE(save_instance(data(), *made));
  // Even a name that would be refused is ignored for a joined instance.
  auto edited = edit_instance_record(data(), "Shared", "", 2048, 8192);
  ASSERT_TRUE(edited) << edited.error().debug();
  EXPECT_EQ(edited->name, "Shared");
  EXPECT_EQ(edited->memory_mb, 2048u);
  EXPECT_EQ(edited->remote, made->remote);
}

TEST_F(InstanceChanges, ChangingTheVersionReplacesTheLoaderAndClearsInstalled) {
  auto made = create("World");
  ASSERT_TRUE(made);
  // These fields get values other than their defaults, so that one lost in the version change
  // shows up.
  made->installed = true;
  made->memory_mb = 4096;
  made->last_played = made->created + 10;
  made->theme.accent = "#112233";
  ASSERT_TRUE(save_instance(data(), *made));

  auto changed =
      change_instance_version(launcher(), "World", "1.21.1", LoaderKind::Fabric, "0.17.2", resolver());
  ASSERT_TRUE(changed) << changed.error().debug();
  // Starts as a copy of the saved record and changes three fields, so the comparison also proves
  // that memory, last play, theme and creation time are kept.
  Instance expected = *made;
  expected.minecraft = "1.21.1";
  expected.loader = Loader{LoaderKind::Fabric, "0.17.2"};  // same kind, new version
  expected.installed = false;
  EXPECT_EQ(*changed, expected);
  EXPECT_EQ(*load_instance(data(), "World"), expected);
  EXPECT_EQ(calls_.back().requested, "0.17.2");

  // To vanilla: the loader version goes.
  changed = change_instance_version(launcher(), "World", "1.20.1", LoaderKind::Vanilla, "0.17.2", resolver());
  ASSERT_TRUE(changed);
  // 0.17.2 was asked for again, but the stored loader follows the resolver's answer, which for
  // vanilla is an empty Loader.
  EXPECT_EQ(changed->loader, Loader{});
}

TEST_F(InstanceChanges, ChangingTheVersionIsGuardedAndLeavesTheFileAsItWas) {
  auto made = create("World");
  ASSERT_TRUE(made);
  const auto file = data() / "instances/World/instance.json";
  const auto change = [&](const std::string& minecraft) {
    return change_instance_version(launcher(), "World", minecraft, LoaderKind::Fabric, std::nullopt,
                                   resolver());
  };

  // The text of the file is compared, so a refused change that wrote the record again in another
  // form would show as well. It is read anew after each save_instance below, because those saves
  // change it.
  std::string saved = vantorel_test::read_text(file);
  auto unlisted = change("9.9");
  ASSERT_FALSE(unlisted);
  EXPECT_EQ(unlisted.error(), LauncherError(ErrorKind::UnsupportedVersion, "9.9"));
  EXPECT_EQ(vantorel_test::read_text(file), saved);

  made->remote = Remote{"r1", "acc", "creator", "public", "available", 3, std::nullopt, std::nullopt};
  ASSERT_TRUE(save_instance(data(), *made));
  saved = vantorel_test::read_text(file);
  // 1.21.1 is a listed version, so the refusal can come from remote alone.
  auto managed = change("1.21.1");
  ASSERT_FALSE(managed);
  EXPECT_EQ(managed.error().kind(), ErrorKind::Managed);
  EXPECT_EQ(vantorel_test::read_text(file), saved);

  // A joined instance whose game runs: the running check comes first, before
  // the version is even looked up.
  vantorel_test::FakeGameProcess game;
  made->process = game.pid();
  ASSERT_TRUE(save_instance(data(), *made));
  saved = vantorel_test::read_text(file);
  // The creation at the top has already asked the resolver, so the count is compared with this
  // value and not with zero.
  const std::size_t resolved = calls_.size();
  // Three reasons to refuse meet here: the game runs, the instance is joined and 9.9 is not
  // listed. The error kind tells which is checked first.
  auto running = change("9.9");
  ASSERT_FALSE(running);
  EXPECT_EQ(running.error().kind(), ErrorKind::Running);
  EXPECT_EQ(calls_.size(), resolved);
  EXPECT_EQ(vantorel_test::read_text(file), saved);
}
