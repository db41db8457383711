// An instance written out as a Modrinth pack, read back by this program's
// import and by other readers.

#include "core/modpacks/export_pack.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

#include "core/fs/zip_archive.h"
#include "core/instances/instance_store.h"
#include "core/modpacks/export_paths.h"
#include "core/modpacks/import_pack.h"
#include "core/modpacks/mrpack_index.h"
#include "core/modpacks/write_mrpack.h"
#include "core/net/digest.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_headers.h"
#include "tests/unit/content/content_fixture.h"
#include "tests/unit/modpacks/pack_fixture.h"

namespace launcher_core {
namespace {

namespace fs = std::filesystem;
using vantorel_test::Answer;
using vantorel_test::ContentFixture;
using vantorel_test::FixtureServer;
using vantorel_test::read_text;
using vantorel_test::sha1_hex;
using vantorel_test::TempDir;
using vantorel_test::write_text;

using Files = std::map<std::string, std::string>;

// The tests expect files recorded with these two addresses to be listed in the index instead of
// being carried in the archive. The path parts come back as routes of the fixture server in the
// round trip test and have to stay in step with them.
constexpr const char* kServedMod = "https://cdn.modrinth.com/data/AAAA/versions/1/served.jar";
constexpr const char* kServedPack = "https://github.com/a/b/releases/download/1/served-pack.zip";

// The hasher is picked by the length of the digest in hex: 512 bits at 4 bits a digit make 128
// digits.
std::string sha512_hex(const std::string& bytes) {
  auto hasher = hasher_for_hex(128);
  hasher->update(bytes);
  return hasher->finish_hex();
}

// The record is made from the bytes passed in, not from the file on disk. A test can therefore
// record something other than what the game folder holds.
Known recorded(const std::string& bytes, const std::string& url) {
  Known known = vantorel_test::known(sha1_hex(bytes), bytes.size());
  known.source = vantorel_test::source("p", "t");
  known.source->url = url;
  return known;
}

// Bytes that do not compress.
std::string noise(std::size_t size) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// Every regular file under a folder, by "/"-separated path.
Files files_under(const fs::path& root) {
  Files files;
  // The iterator does not descend into linked folders by default, so what lies behind such a link
  // is not collected.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::error_code ec;
    // The link test has to be there, because is_regular_file follows links and would accept a link
    // to a file.
    if (!it->is_symlink() && it->is_regular_file(ec))
      files[fs::relative(it->path(), root).generic_string()] = read_text(it->path());
  }
  return files;
}

// Returns both output streams as one text with the exit status at its end, such as "exit 0", so a
// caller can search for either. If the pipe cannot be opened the text holds no "exit 0", and a
// check for it fails.
std::string run_output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  // By now the loop has read to the end of the output; pclose then waits for the command. A
  // command ended by a signal has no exit code and is reported as -1.
  const int status = ::pclose(pipe);
  return out + "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// An instance with repository content recorded in content.json, content
// that may not be listed, local mods, settings, worlds, names that are never
// exported and links.
class ExportPack : public testing::Test {
 protected:
  void SetUp() override {
    const std::string served = "served mod bytes";
    const std::string served_pack = "served resource pack";
    put("mods/served.jar", served);
    put("resourcepacks/served-pack.zip", served_pack);
    // Has 8 bytes, just like the "original" recorded for it below. The size therefore matches the
    // record and only the hash shows that the file was changed.
    put("mods/changed.jar", "changed!");
    put("mods/elsewhere.jar", "elsewhere");
    put("mods/plain.jar", "plain http");
    put("mods/broken.jar", "broken address");
    put("mods/local.jar", "local mod");
    // Its record below is kept under the name without `.disabled`. The bytes and the address would
    // qualify for the index, but the tests expect the switched-off file to be carried under its
    // full name.
    put("mods/off.jar.disabled", "switched off");
    put("options.txt", "fov:90");
    put("saves/World/level.dat", "level");
    // Stays near 70000 bytes after compression, which the test with a file size limit of 8192
    // relies on.
    put("saves/World/region/r.0.0.mca", noise(70000));
    // Shares a prefix with World to show how entries are ordered. Compared as plain text,
    // "World-2" would come before "World/" because '-' (0x2D) is below '/' (0x2F); compared folder
    // by folder, World comes first.
    put("saves/World-2/level.dat", "second level");
    put("config/logs/a.txt", "kept: not at the top");
    ContentStore store;
    store["mods/served.jar"] = recorded(served, kServedMod);
    store["resourcepacks/served-pack.zip"] = recorded(served_pack, kServedPack);
    store["mods/changed.jar"] = recorded("original", "https://cdn.modrinth.com/data/C/changed.jar");
    // Hash and size match the file, so the address alone decides that it is carried: another host
    // here, then an http scheme, then text that is no address.
    store["mods/elsewhere.jar"] = recorded("elsewhere", "https://example.com/elsewhere.jar");
    store["mods/plain.jar"] = recorded("plain http", "http://cdn.modrinth.com/data/P/plain.jar");
    store["mods/broken.jar"] = recorded("broken address", "not an address");
    store["mods/off.jar"] = recorded("switched off", "https://cdn.modrinth.com/data/O/off.jar");
    fixture_.write_store(store);
    // Must be taken before the lines below add what is left out of a pack. A file put above this
    // line is expected in the pack, one put below it is not.
    expected_ = files_under(fixture_.game());

    // Never exported: excluded top-level names in any letter case, links.
    fixture_.put("Logs/latest.log", "log");
    fixture_.put("SCREENSHOTS/shot.png", "png");
    fixture_.put("launcher-errors.log", "errors");
    fixture_.put("crash-reports/crash.txt", "crash");
    write_text(out_ / "secret.txt", "outside the instance");
    // Both links lead out of the instance, one to a file and one to a folder. Following either
    // would bring secret.txt into the pack.
    fs::create_symlink(out_ / "secret.txt", fixture_.file("linked.txt"));
    fs::create_symlink(out_.path(), fixture_.file("config/linked-folder"));
  }

  void put(const std::string& relative, const std::string& bytes) { fixture_.put(relative, bytes); }

  // Loads the instance from disk on each call. EXPECT is used because ASSERT cannot stand in a
  // function that returns a value.
  Instance instance() const {
    auto loaded = load_instance(fixture_.data(), "inst");
    EXPECT_TRUE(loaded);
    return *loaded;
  }

  // Calls the writer directly, without the job around it, and with the same kind of temporary path
  // beside the target. The default token never asks to stop.
  Status write(const fs::path& target, std::stop_token stop = {}) {
    return write_mrpack(fixture_.launcher(), instance(), pack_temporary_path(target), target, stop);
  }

  // Declared before fixture_, which is given its address: members are built in this order and
  // destroyed in reverse, so the server outlives the fixture.
  FixtureServer server_;
  ContentFixture fixture_{"1.20.1", "fabric", &server_};
  TempDir out_;
  Files expected_;  // the files the pack must bring back
};

TEST_F(ExportPack, ListsServableFilesAndCarriesEveryOtherFile) {
  const fs::path target = out_ / "Pack.mrpack";
  ASSERT_TRUE(write(target));
  EXPECT_FALSE(fs::exists(out_ / "Pack.mrpack.part"));

  auto archive = ZipArchive::open(target);
  ASSERT_TRUE(archive);
  // The exact list also proves what is missing: the two listed files, the excluded names and the
  // links. The carried files come first in a fixed order and the index is the last entry.
  EXPECT_EQ(archive->entry_names(), (std::vector<std::string>{
                                        "overrides/config/logs/a.txt",
                                        "overrides/mods/broken.jar",
                                        "overrides/mods/changed.jar",
                                        "overrides/mods/elsewhere.jar",
                                        "overrides/mods/local.jar",
                                        "overrides/mods/off.jar.disabled",
                                        "overrides/mods/plain.jar",
                                        "overrides/options.txt",
                                        "overrides/saves/World/level.dat",
                                        "overrides/saves/World/region/r.0.0.mca",
                                        "overrides/saves/World-2/level.dat",
                                        "modrinth.index.json",
                                    }));
  for (const auto& [path, bytes] : expected_) {
    // These two are in the index instead, so they have no entry under overrides.
    if (path == "mods/served.jar" || path == "resourcepacks/served-pack.zip") continue;
    EXPECT_EQ(archive->read_entry("overrides/" + path), bytes) << path;
  }

  // Builds one expected index entry. Both hashes are worked out from the bytes here, so they do
  // not depend on what the writer computed.
  const auto file = [](const std::string& path, const std::string& bytes, const std::string& url) {
    return nlohmann::ordered_json{
        {"downloads", {url}},
        {"env", {{"client", "required"}, {"server", "optional"}}},
        {"fileSize", bytes.size()},
        {"hashes", {{"sha1", sha1_hex(bytes)}, {"sha512", sha512_hex(bytes)}}},
        {"path", path},
    };
  };
  // The order of the keys matters, since ordered_json keeps them as written and the check below
  // compares text. They are in alphabetical order at each level.
  const nlohmann::ordered_json index{
      {"dependencies", {{"fabric-loader", "0.15.0"}, {"minecraft", "1.20.1"}}},
      {"files",
       {file("mods/served.jar", "served mod bytes", kServedMod),
        file("resourcepacks/served-pack.zip", "served resource pack", kServedPack)}},
      {"formatVersion", 1},
      {"game", "minecraft"},
      {"name", "Inst"},
      {"versionId", "1.0.0"},
  };
  // Pins the index byte for byte, including the indentation of two spaces.
  EXPECT_EQ(archive->read_entry("modrinth.index.json"), index.dump(2));

  for (const auto& header : vantorel_test::local_headers(target)) {
    // Expected for small entries too, not just for those that need 64-bit sizes.
    EXPECT_TRUE(header.zip64) << header.name;
    // Method 8 is deflate, and the index entry has to use it as well.
    EXPECT_EQ(header.method, 8) << header.name;
  }
  // The same instance always gives the same archive.
  ASSERT_TRUE(write(out_ / "Again.mrpack"));
  // Holds only if nothing in the archive depends on the time of writing or on the order in which
  // the folder happens to be listed.
  EXPECT_EQ(read_text(out_ / "Again.mrpack"), read_text(target));
}

TEST_F(ExportPack, OpensInInfoZipAndPython) {
  const fs::path target = out_ / "Pack.zip";
  ASSERT_TRUE(write(target));
  // `-t` tests the entries without unpacking them and `-q` cuts the output down. Both the wording
  // and the exit status are checked afterwards.
  const std::string tested = run_output("unzip -tq '" + target.string() + "'");
  EXPECT_NE(tested.find("No errors detected"), std::string::npos) << tested;
  EXPECT_NE(tested.find("exit 0"), std::string::npos) << tested;

  // testzip reads each entry and returns the first bad name, or None. The upper 16 bits of
  // external_attr hold the Unix mode, here a regular file with 0644, and create_system 3 stands
  // for Unix. A failed assert ends Python with a status other than 0, so the check for "exit 0"
  // catches it.
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist():\n"
      "    assert i.date_time == (1980, 1, 1, 0, 0, 0), i\n"
      "    assert i.external_attr >> 16 == 0o100644, i\n"
      "    assert i.create_system == 3 and i.compress_type == 8, i\n"
      "    print(i.filename, i.file_size)\n";
  write_text(out_ / "check.py", script);
  const std::string listed =
      run_output("python3 '" + (out_ / "check.py").string() + "' '" + target.string() + "'");
  // The newline is part of the match, so the size must be exactly 70000 and not merely begin with
  // those digits.
  EXPECT_NE(listed.find("overrides/saves/World/region/r.0.0.mca 70000\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("exit 0"), std::string::npos) << listed;
}

TEST_F(ExportPack, RoundTripsThroughTheImportIntoAnEqualInstance) {
  server_.on("/mc/game/version_manifest_v2.json",
             Answer::json(read_text(vantorel_test::real_fixture("vendor/version_manifest_v2.json"))));
  // The routes are the path parts of the two listed addresses. They answer with the bytes that
  // SetUp wrote, otherwise the file comparison at the end would differ.
  server_.on("/data/AAAA/versions/1/served.jar", Answer::ok("served mod bytes"));
  server_.on("/a/b/releases/download/1/served-pack.zip", Answer::ok("served resource pack"));
  const fs::path target = out_ / "Pack.mrpack";
  ASSERT_TRUE(export_pack(fixture_.launcher(), "inst", target, {}));

  // Hands back the kind and version it is asked for, so the loader check below shows what the pack
  // itself said and no loader service is needed.
  const LoaderResolver resolver = [](LoaderKind kind, const std::string&,
                                     const std::optional<std::string>& requested) -> Result<Loader> {
    return Loader{kind, requested};
  };
  auto imported = import_pack(fixture_.launcher(), target, {}, {}, resolver);
  ASSERT_TRUE(imported) << imported.error().debug();
  EXPECT_EQ(imported->instance.name, "Inst");
  EXPECT_EQ(imported->instance.minecraft, "1.20.1");
  EXPECT_EQ(imported->instance.loader, (Loader{LoaderKind::Fabric, "0.15.0"}));
  // Compares whole maps of path and content, so a missing file, an extra one and a changed one
  // each fail. The two listed files come from the server and the others from the archive.
  EXPECT_EQ(files_under(fixture_.data() / "instances" / imported->instance.id / "minecraft"), expected_);
}

TEST_F(ExportPack, TheTemporaryFileNeverOutlivesAFailureAndTheTargetWaitsForTheRename) {
  const std::string previous = "the previous pack";
  write_text(out_ / "Pack.mrpack", previous);
  // Run after each failure that aims at Pack.mrpack: the temporary file must be gone and the older
  // pack must still have its content.
  const auto untouched = [&] {
    EXPECT_FALSE(fs::exists(out_ / "Pack.mrpack.part"));
    EXPECT_EQ(read_text(out_ / "Pack.mrpack"), previous);
  };

  {  // the disk fills up
    vantorel_test::FileSizeLimit limit;
    // 8192 bytes is far below the 70000 bytes of noise in the world, which deflate cannot shrink,
    // so the write is bound to hit the limit.
    limit.impose(8192);
    const auto full = write(out_ / "Pack.mrpack");
    limit.lift();
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().kind(), ErrorKind::Io);
    untouched();
  }
  {  // stopped before it starts
    // The stop is requested before the call, so the token is already set when the writer first
    // looks at it.
    std::stop_source stop;
    stop.request_stop();
    const auto stopped = write(out_ / "Pack.mrpack", stop.get_token());
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind(), ErrorKind::Cancelled);
    untouched();
  }
  {  // the final rename fails: a folder holds the target's name
    // Puts a file inside a folder named like the target. A file cannot be renamed over a folder,
    // so all the work succeeds except the last step.
    write_text(out_ / "Taken.mrpack/inside.txt", "mine");
    const auto renamed = write(out_ / "Taken.mrpack");
    ASSERT_FALSE(renamed);
    EXPECT_EQ(renamed.error().kind(), ErrorKind::Io);
    EXPECT_FALSE(fs::exists(out_ / "Taken.mrpack.part"));
    EXPECT_EQ(read_text(out_ / "Taken.mrpack/inside.txt"), "mine");
  }
  {  // stopped while the archive is being written
    {
      const int fd = ::open(fixture_.file("saves/World/huge.dat").c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(fd, 0);
      // Gives the file its length without storing data. It costs next to no disk space, yet
      // compressing 2 GiB takes long enough for the stop to arrive in between.
      ASSERT_EQ(::ftruncate(fd, 2LL << 30), 0) << "a sparse file of 2 GiB";
      ::close(fd);
    }
    std::stop_source stop;
    std::atomic<bool> done = false;
    bool target_kept = false;
    // Waits until the temporary file has content, then looks at the target while the write is
    // still going on, and only then asks for the stop.
    std::thread watcher([&] {
      // Needed beside the size test: on an error file_size returns the largest possible number,
      // which is also above 0, so a file that is not there yet would pass without the check of ec.
      std::error_code ec;
      while (!done && !(fs::file_size(out_ / "Pack.mrpack.part", ec) > 0 && !ec)) std::this_thread::yield();
      target_kept = read_text(out_ / "Pack.mrpack") == previous;
      stop.request_stop();
    });
    const auto stopped = write(out_ / "Pack.mrpack", stop.get_token());
    // Set before join, so the watcher's loop ends even if the write came back before the temporary
    // file was ever seen. Without it join could wait forever.
    done = true;
    watcher.join();
    fs::remove(fixture_.file("saves/World/huge.dat"));
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind(), ErrorKind::Cancelled);
    // Read after join, so a plain bool is enough here.
    EXPECT_TRUE(target_kept);
    untouched();
  }
  {  // content.json cannot be read: nothing is started
    // Comes last because it spoils the instance's store for the remainder of the test.
    write_text(fixture_.data() / "instances/inst/content.json", "not a store");
    const auto unreadable = write(out_ / "Pack.mrpack");
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().kind(), ErrorKind::Data);
    untouched();
  }
}

TEST_F(ExportPack, ANameThePackCannotHoldIsRefusedWithItsPlaceInTheGameFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string message;
  };
  // The messages name the place inside the game folder, without the overrides prefix that the
  // entry would have had in the archive.
  const Case cases[] = {
      {"a reserved character", {"config/sub/a:b.txt"}, "unsafe path segment: config/sub/a:b.txt"},
      {"a control character",
       {"saves/World/\x01level.dat"},
       "unsafe path segment: saves/World/\x01level.dat"},
      // Bytes that are not UTF-8 both become U+FFFD.
      {"two names with the same text",
       {"config/sub/x\xfe.txt", "config/sub/x\xff.txt"},
       "File already exists: config/sub/x\xEF\xBF\xBD.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& file : c.files) put(file, "bytes");
    const auto refused = write(out_ / "Pack.mrpack");
    // Removed before the assertions, so the next case starts without these names and fails on its
    // own ones.
    for (const auto& file : c.files) fs::remove(fixture_.file(file));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::Data);
    EXPECT_EQ(refused.error().message(), c.message);
    EXPECT_FALSE(fs::exists(out_ / "Pack.mrpack"));
    EXPECT_FALSE(fs::exists(out_ / "Pack.mrpack.part"));
  }
}

TEST_F(ExportPack, ATargetInsideTheGameFolderIsRefusedBeforeAnythingIsWritten) {
  // With this link the third target looks as if it lay outside the game folder but ends up inside
  // it. Comparing the paths as text would not notice.
  fs::create_symlink(fixture_.file("saves"), out_ / "into-saves");
  for (const fs::path& target : {fixture_.file("Pack.mrpack"), fixture_.file("saves/World/Pack.mrpack"),
                                 out_ / "into-saves/Pack.mrpack"}) {
    SCOPED_TRACE(target);
    // Taken anew for each target. The comparison at the end of the round shows that neither a pack
    // nor a temporary file was left in the folder.
    const Files before = files_under(fixture_.game());
    const auto refused = write(target);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::Data);
    EXPECT_EQ(refused.error().message(), "the pack cannot be saved inside the game folder it is made from");
    EXPECT_EQ(files_under(fixture_.game()), before);
  }
}

TEST_F(ExportPack, TheJobIsRefusedForARunningOrManagedInstance) {
  fixture_.make_managed();
  const auto managed = export_pack(fixture_.launcher(), "inst", out_ / "Pack.mrpack", {});
  ASSERT_FALSE(managed);
  EXPECT_EQ(managed.error().kind(), ErrorKind::Managed);
  // Nothing here takes back the managed state set above, and the refusal expected now is Running.
  fixture_.make_running();
  std::vector<JobStage> stages;
  const auto running =
      export_pack(fixture_.launcher(), "inst", out_ / "Pack.mrpack",
                  [&](JobStage stage, std::uint64_t, std::uint64_t) { stages.push_back(stage); });
  ASSERT_FALSE(running);
  EXPECT_EQ(running.error().kind(), ErrorKind::Running);
  // The refusal must come before the first progress report, so a caller never sees a job start
  // that was not allowed.
  EXPECT_TRUE(stages.empty());
  EXPECT_FALSE(fs::exists(out_ / "Pack.mrpack.part"));
  EXPECT_FALSE(fs::exists(out_ / "Pack.mrpack"));
}

TEST(ExportPackLarge, AnEntryOver4GiBRoundTrips) {
  ContentFixture fixture("1.20.1", "vanilla");
  const fs::path huge = fixture.file("saves/World/huge.dat");
  fs::create_directories(huge.parent_path());
  // 4 GiB + 4096 is 4294971392, just above 4294967295, the largest number a 32-bit size field can
  // hold.
  const std::uint64_t size = (4ULL << 30) + 4096;
  const std::string tail = "the last bytes";
  struct statvfs disk {};
  // Deflate shrinks zeros by about 1000 to 1, so 4 GiB of them need only a few MiB. 64 MiB free
  // therefore leaves ample room for the archive.
  if (::statvfs(fixture.game().c_str(), &disk) != 0 || disk.f_bavail * disk.f_frsize < (64ULL << 20)) {
    GTEST_SKIP() << "the temporary folder has less than 64 MiB free for the archive of a 4 GiB entry";
  }
  const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // ftruncate sets the length without storing data, then pwrite puts the 14 bytes of the tail at
  // offset 4294971378. Nearly the whole file is a hole that reads as zeros.
  const bool sparse = ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
                      ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())) ==
                          static_cast<ssize_t>(tail.size());
  ::close(fd);
  // Comes after the close, so the descriptor is not left open when the test is skipped.
  if (!sparse) GTEST_SKIP() << "the temporary folder cannot hold a sparse file of 4 GiB";

  TempDir out;
  auto instance = load_instance(fixture.data(), "inst");
  ASSERT_TRUE(instance);
  const fs::path target = out / "Huge.mrpack";
  ASSERT_TRUE(write_mrpack(fixture.launcher(), *instance, pack_temporary_path(target), target));

  const auto headers = vantorel_test::local_headers(target);
  // The huge file and the index; the instance has nothing else to put into the pack.
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].name, "overrides/saves/World/huge.dat");
  EXPECT_TRUE(headers[0].zip64);
  EXPECT_EQ(headers[0].uncompressed, size);
  // A field filled with ones tells a reader to take the real size from the Zip64 extra data, which
  // the line above has checked.
  EXPECT_EQ(headers[0].uncompressed32, 0xFFFFFFFFu);
  auto archive = ZipArchive::open(target);
  ASSERT_TRUE(archive);
  auto entry = archive->find("overrides/saves/World/huge.dat");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->size, size);
  std::uint64_t read = 0;
  std::string last;
  // Read as a stream because the entry is too large to hold in memory as one string. Only a count
  // and the last 64 bytes are kept.
  ASSERT_TRUE(archive->read_stream(*entry, [&](std::string_view piece) -> Status {
    read += piece.size();
    // A piece of 64 bytes or more replaces what was held, and a shorter one is added to it. With
    // 60 bytes held, a piece of 10 makes 70 and the first 6 are dropped. The tail is thus found
    // even when it is split between two pieces.
    if (piece.size() >= 64) last.clear();
    last += piece.substr(piece.size() >= 64 ? piece.size() - 64 : 0);
    if (last.size() > 64) last.erase(0, last.size() - 64);
    return {};
  }));  // the reader checks the CRC-32 at the end
  EXPECT_EQ(read, size);
  EXPECT_TRUE(last.ends_with(tail));
}

TEST(PackTemporaryPath, ReplacesTheExtensionBesideTheTarget) {
  // Only the last extension of the file name is replaced: a.b.zip keeps a.b, the leading dot of
  // .hidden does not start an extension, and the dot in the folder d.x does not count. Pack,
  // Pack.zip and Pack.mrpack in one folder therefore share one temporary name.
  const std::vector<std::pair<fs::path, fs::path>> cases{
      {"/d/Pack.mrpack", "/d/Pack.mrpack.part"}, {"/d/Pack", "/d/Pack.mrpack.part"},
      {"/d/Pack.zip", "/d/Pack.mrpack.part"},    {"/d/.hidden", "/d/.hidden.mrpack.part"},
      {"/d/a.b.zip", "/d/a.b.mrpack.part"},      {"/d.x/Pack", "/d.x/Pack.mrpack.part"},
  };
  for (const auto& [target, temporary] : cases) EXPECT_EQ(pack_temporary_path(target), temporary) << target;
}

TEST(RelativeSlashPath, JoinsComponentsAsText) {
  // A byte that is not valid UTF-8 becomes U+FFFD, which is EF BF BD in UTF-8, so the result can
  // always go into JSON. Two different names can turn into the same text this way.
  const std::vector<std::pair<fs::path, std::string>> cases{
      {"", ""},
      {"options.txt", "options.txt"},
      {"saves/World/level.dat", "saves/World/level.dat"},
      {"mods/bad\xff.jar", "mods/bad\xEF\xBF\xBD.jar"},
  };
  for (const auto& [path, text] : cases) EXPECT_EQ(relative_slash_path(path), text) << path;
}

TEST(MrpackIndex, NamesTheLoaderOnlyWithAVersion) {
  // A loader without a version adds no key, and Vanilla adds none even when it has one. The key is
  // not always the plain loader name: Fabric and Quilt have `-loader` added, Forge and Neoforge do
  // not.
  const std::vector<std::pair<Loader, nlohmann::json>> cases{
      {{LoaderKind::Vanilla, std::nullopt}, {{"minecraft", "1.21"}}},
      {{LoaderKind::Vanilla, "1"}, {{"minecraft", "1.21"}}},
      {{LoaderKind::Fabric, std::nullopt}, {{"minecraft", "1.21"}}},
      {{LoaderKind::Fabric, "0.16"}, {{"fabric-loader", "0.16"}, {"minecraft", "1.21"}}},
      {{LoaderKind::Forge, "51.0"}, {{"forge", "51.0"}, {"minecraft", "1.21"}}},
      {{LoaderKind::Neoforge, "21.0"}, {{"minecraft", "1.21"}, {"neoforge", "21.0"}}},
      {{LoaderKind::Quilt, "0.26"}, {{"minecraft", "1.21"}, {"quilt-loader", "0.26"}}},
  };
  for (const auto& [loader, dependencies] : cases) {
    Instance instance;
    instance.name = "N";
    instance.minecraft = "1.21";
    instance.loader = loader;
    // Kept as a plain json value, which compares objects without regard to key order; the order in
    // the written file is pinned by the text comparison further up.
    const nlohmann::json index = mrpack_index(instance, {});
    EXPECT_EQ(index["dependencies"], dependencies) << loader_kind_word(loader.kind);
    // With nothing to list, `files` must still be an empty array, not null and not left out.
    EXPECT_EQ(index["files"], nlohmann::json::array());
  }
}

TEST(WriteMrpack, AnEmptyGameFolderGivesTheIndexAlone) {
  ContentFixture fixture("1.20.1", "vanilla");
  TempDir out;
  auto instance = load_instance(fixture.data(), "inst");
  ASSERT_TRUE(instance);
  // The temporary path is given by hand here, so the writer is shown to work with the path it is
  // passed.
  ASSERT_TRUE(write_mrpack(fixture.launcher(), *instance, out / "p.mrpack.part", out / "p.mrpack"));
  auto archive = ZipArchive::open(out / "p.mrpack");
  ASSERT_TRUE(archive);
  // No entry is made for the empty folder itself, and the index is written even when there is
  // nothing to carry.
  EXPECT_EQ(archive->entry_names(), std::vector<std::string>{"modrinth.index.json"});
  const auto index = nlohmann::json::parse(*archive->read_entry("modrinth.index.json"));
  EXPECT_EQ(index["files"], nlohmann::json::array());
  EXPECT_EQ(index["dependencies"], (nlohmann::json{{"minecraft", "1.20.1"}}));
}

}  // namespace
}  // namespace launcher_core
