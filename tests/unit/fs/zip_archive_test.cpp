// The one archive layer against hostile archives, and the writer whose
// archives it reads back.

#include "core/fs/zip_archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/fs/zip_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_headers.h"
#include "tests/unit/loaders/zip_builder.h"

using namespace launcher_core;
using vantorel_test::read_text;
using vantorel_test::TempDir;
using vantorel_test::write_text;
using vantorel_test::write_zip;
namespace fs = std::filesystem;

namespace {

// Lists the files below root by relative path, sorted because directory order is unspecified. A
// missing root gives an empty list, since the iterator built with an error code is then the end
// iterator; a case that extracts nothing relies on this. fs::relative resolves links, so a link to
// a file outside root would show up under its target's path, such as ../outside.so.
std::vector<std::string> files_under(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_directory()) out.push_back(fs::relative(it->path(), root).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// One MiB of a single character: large once inflated, yet tiny when deflated.
const std::string kBig(1 << 20, ' ');

// Each case builds an archive, optionally edits its stored headers, then extracts the entries in
// archive order until one fails. Both the error and the exact files left on disk are compared, so
// a refusal that still wrote something fails the test.
TEST(HostileArchives, EveryEntryIsExtractedInsideItsFolderOrRefused) {
  struct Case {
    const char* what;
    std::vector<vantorel_test::ZipEntry> entries;
    std::function<void(const fs::path&)> tamper;
    // Every entry is extracted under out/ with its listed name, as a caller would.
    // The first failure, or none when all succeed.
    std::optional<LauncherError> failure;
    // What out/ holds afterwards: each file with its content.
    std::vector<std::pair<std::string, std::string>> files;
  };
  // The error names the offending segment, not the whole name. "/tmp/abs.txt" splits into an empty
  // first segment, hence unsafe(""), while a name with backslashes is one single segment and is
  // reported whole.
  const auto unsafe = [](const char* segment) {
    return LauncherError(ErrorKind::Data, std::string("unsafe path segment: ") + segment);
  };
  const auto mismatch = LauncherError::io_message("the archive entry does not match its declared size");
  // Entries are written under harmless names first and renamed afterwards to names of the same
  // length, such as dup.tx2 to dup.txt. With duplicates the later entry overwrites the earlier
  // one, so "second" remains. A symbolic link entry becomes a plain file that holds the link's
  // target as text.
  const Case cases[] = {
      {"a name climbing out", {{"../escape.txt", "x"}}, {}, unsafe(".."), {}},
      {"a name climbing out from inside", {{"a/../../escape.txt", "x"}}, {}, unsafe(".."), {}},
      {"an absolute name", {{"/tmp/abs.txt", "x"}}, {}, unsafe(""), {}},
      {"a backslash", {{"a\\..\\b.txt", "x"}}, {}, unsafe("a\\..\\b.txt"), {}},
      {"a NUL in the stored name",
       {{"a.txtXsecret", "x"}},
       [](const fs::path& zip) {
         // The explicit length of 12 keeps the bytes after the NUL; without it the string would
         // end at "a.txt".
         vantorel_test::rename_stored_entry(zip, "a.txtXsecret", std::string("a.txt\0secret", 12));
       },
       {},
       // Never cut at the NUL: the name keeps its whole length.
       {{"a.txt secret", "x"}}},
      {"a symbolic link", {{"link", "../../outside", false, true}}, {}, {}, {{"link", "../../outside"}}},
      {"a duplicate name",
       {{"dup.txt", "first"}, {"dup.tx2", "second"}},
       [](const fs::path& zip) { vantorel_test::rename_stored_entry(zip, "dup.tx2", "dup.txt"); },
       {},
       {{"dup.txt", "second"}}},
      {"an entry inflating far past its declared size",
       {{"big.txt", kBig}},
       [](const fs::path& zip) { vantorel_test::set_declared_size(zip, "big.txt", 10); },
       mismatch,
       {}},
      {"an entry ending before its declared size",
       {{"short.txt", "short"}},
       [](const fs::path& zip) { vantorel_test::set_declared_size(zip, "short.txt", 0x7FFFFFFF); },
       // The reader finds this one itself.
       LauncherError::io_message("Zip archive inconsistent"),
       {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_zip(dir / "a.zip", c.entries);
    if (c.tamper) c.tamper(dir / "a.zip");
    auto archive = ZipArchive::open(dir / "a.zip");
    ASSERT_TRUE(archive) << c.what << ": " << archive.error().message();
    auto entries = archive->entries();
    ASSERT_TRUE(entries) << c.what;
    std::optional<LauncherError> failure;
    for (const ArchiveEntry& entry : *entries) {
      EXPECT_EQ(entry.name.find('\0'), std::string::npos) << c.what;
      if (auto done = archive->extract(entry, dir / "out", entry.name); !done) {
        failure = done.error();
        break;
      }
    }
    // Turns a missing error into "none", so an unexpected success and an unexpected failure both
    // show up as a readable difference.
    const auto shown = [](const std::optional<LauncherError>& e) { return e ? e->debug() : "none"; };
    EXPECT_EQ(shown(failure), shown(c.failure)) << c.what;
    std::vector<std::string> expected_names;
    for (const auto& [name, content] : c.files) {
      expected_names.push_back(name);
      EXPECT_FALSE(fs::is_symlink(dir / "out" / name)) << c.what;
      EXPECT_EQ(read_text(dir / "out" / name), content) << c.what;
    }
    // The listing is sorted but expected_names keeps the order of the case. They match because a
    // case expects one file at most; a case with more must list them in sorted order.
    EXPECT_EQ(files_under(dir / "out"), expected_names) << c.what;
    // Nothing lands beside the archive either.
    EXPECT_EQ(files_under(dir.path()).size(), 1 + expected_names.size()) << c.what;
  }
}

// Reading by name picks the first of two equal names, whereas extracting everything in order
// leaves the content of the last.
TEST(HostileArchives, ReadsByNameTakeTheFirstEntryAndStopAtTheDeclaredSize) {
  TempDir dir;
  write_zip(dir / "a.zip", {{"dup.txt", "first"}, {"dup.tx2", "second"}, {"big.txt", kBig}});
  vantorel_test::rename_stored_entry(dir / "a.zip", "dup.tx2", "dup.txt");
  vantorel_test::set_declared_size(dir / "a.zip", "big.txt", 10);
  auto archive = ZipArchive::open(dir / "a.zip");
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->entry_names(), (std::vector<std::string>{"dup.txt", "dup.txt", "big.txt"}));
  EXPECT_EQ(archive->read_entry("dup.txt"), "first");
  EXPECT_EQ(archive->read_entry("big.txt").error(),
            LauncherError::io_message("the archive entry does not match its declared size"));
  // The second argument is an inclusive limit on the size: "first" has 5 bytes, so 4 is refused
  // and 5 is enough.
  EXPECT_EQ(archive->read_entry("dup.txt", 4).error(),
            LauncherError::io_message("the archive entry is too large"));
  EXPECT_EQ(archive->read_entry("dup.txt", 5), "first");
}

TEST(HostileArchives, AFailedExtractionLeavesTheTargetAsItWas) {
  TempDir dir;
  const std::string content(4096, 'q');
  write_zip(dir / "a.zip", {{"a.so", content, true}, {"b.so", "bbbb"}});
  // The damage is done after the archive is written, so its recorded checksum no longer fits the
  // content and the extraction fails while an older a.so is at the target.
  vantorel_test::damage_stored_content(dir / "a.zip", content);
  write_text(dir / "out/a.so", "old");
  write_text(dir / "outside.so", "keep me");
  fs::create_symlink(dir / "outside.so", dir / "out/b.so");
  auto archive = ZipArchive::open(dir / "a.zip");
  ASSERT_TRUE(archive);

  EXPECT_EQ(archive->extract(*archive->find("a.so"), dir / "out", "a.so"),
            fail(LauncherError::io_message("Invalid checksum")));
  EXPECT_EQ(read_text(dir / "out/a.so"), "old");
  // A link at the target is replaced, never written through.
  ASSERT_TRUE(archive->extract(*archive->find("b.so"), dir / "out", "b.so"));
  EXPECT_FALSE(fs::is_symlink(dir / "out/b.so"));
  EXPECT_EQ(read_text(dir / "out/b.so"), "bbbb");
  // Had the extraction opened the link for writing, "bbbb" would have ended up here, outside the
  // out folder.
  EXPECT_EQ(read_text(dir / "outside.so"), "keep me");
  EXPECT_EQ(files_under(dir / "out"), (std::vector<std::string>{"a.so", "b.so"}));
}

// Reads a little-endian value: bytes 21 00 give 0x0021. The casts to unsigned char keep bytes from
// 0x80 up from being sign-extended into the other half.
std::uint16_t u16_at(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}
// Low half first: bytes 00 00 A4 81 give 0x81A40000. The high half is widened before the shift,
// which could otherwise overflow an int.
std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  return u16_at(bytes, at) | (static_cast<std::uint32_t>(u16_at(bytes, at + 2)) << 16);
}

TEST(ZipWriting, EntriesHaveFixedOptionsAndReadBack) {
  TempDir dir;
  write_text(dir / "source/world.dat", kBig);
  auto writer = ZipWriter::create(dir / "pack.zip");
  ASSERT_TRUE(writer) << writer.error().message();
  // The arguments are the name inside the archive, the source folder, and the file's path within
  // that folder.
  ASSERT_TRUE(writer->add_file("overrides/saves/world.dat", dir / "source", "world.dat"));
  ASSERT_TRUE(writer->add_bytes("modrinth.index.json", "{}"));
  ASSERT_TRUE(writer->finish());

  auto archive = ZipArchive::open(dir / "pack.zip");
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->entry_names(),
            (std::vector<std::string>{"overrides/saves/world.dat", "modrinth.index.json"}));
  EXPECT_EQ(archive->read_entry("overrides/saves/world.dat"), kBig);
  EXPECT_EQ(archive->read_entry("modrinth.index.json"), "{}");

  const std::string bytes = read_text(dir / "pack.zip");
  EXPECT_LT(bytes.size(), 16u * 1024u) << "deflated";
  int local = 0;
  // Looks for the local header signature; method, time and date are at offsets 8, 10 and 12 from
  // it. The date 0x21 is year 0 counted from 1980, month 1 shifted left by 5, plus day 1.
  for (auto at = bytes.find("PK\x03\x04"); at != std::string::npos; at = bytes.find("PK\x03\x04", at + 1)) {
    ++local;
    EXPECT_EQ(u16_at(bytes, at + 8), 8) << "Deflate";
    EXPECT_EQ(u16_at(bytes, at + 10), 0) << "00:00:00";
    EXPECT_EQ(u16_at(bytes, at + 12), 0x21) << "1980-01-01";
  }
  int central = 0;
  for (auto at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 1)) {
    ++central;
    EXPECT_EQ(bytes[at + 5], 3) << "made on Unix";
    // The upper 16 bits of the external attributes hold the Unix mode, here a regular file with
    // rw-r--r--, whatever the mode of the source was.
    EXPECT_EQ(u32_at(bytes, at + 38), 0100644u << 16);
  }
  EXPECT_EQ(local, 2);
  EXPECT_EQ(central, 2);
}

TEST(ZipWriting, RefusedNamesAndFailuresLeaveTheTargetAsItWas) {
  TempDir dir;
  write_text(dir / "pack.zip", "the previous archive");
  auto writer = ZipWriter::create(dir / "pack.zip");
  ASSERT_TRUE(writer);
  // Each bad name is refused when it is added, and the writer stays usable: fine.txt is accepted
  // afterwards.
  for (const char* name : {"../up.txt", "/abs.txt", "a\\b.txt", "a//b.txt", ""}) {
    const auto refused = writer->add_bytes(name, "x");
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error().kind(), ErrorKind::Data) << name;
  }
  ASSERT_TRUE(writer->add_bytes("fine.txt", "x"));
  // A source that is gone by the time the archive is written fails the whole write.
  (void)writer->add_file("gone.txt", dir.path(), "gone.txt");
  // The result of add_file is ignored above, so the test does not depend on whether the missing
  // source is noticed there; finish() must fail in any case.
  const auto finished = writer->finish();
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().kind(), ErrorKind::Io);
  EXPECT_EQ(read_text(dir / "pack.zip"), "the previous archive");
  // The failed write must leave no temporary file beside the old archive.
  EXPECT_EQ(files_under(dir.path()), std::vector<std::string>{"pack.zip"});
}

}  // namespace
