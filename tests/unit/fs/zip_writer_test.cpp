// The writer as a streaming reader sees it: sizes in every local header,
// an archive written into the caller's own file, and a write that stops.

#include "core/fs/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stop_token>
#include <string>
#include <vector>

#include "core/fs/zip_archive.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_headers.h"

using namespace launcher_core;
using vantorel_test::read_text;
using vantorel_test::TempDir;
using vantorel_test::write_text;
namespace fs = std::filesystem;

namespace {

// Names the direct children, folders included, which is why "source" appears in the expected list
// below. Sorting makes the comparison independent of directory order.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Reads the raw local headers, because a streaming reader meets them before the central directory
// and needs the sizes there. The empty file and the two-byte entry show that small entries get
// Zip64 sizes as well.
TEST(ZipWriterStreaming, EveryLocalHeaderCarriesZip64Sizes) {
  TempDir dir;
  const std::string world(3 << 20, 'w');
  write_text(dir / "source/world.dat", world);
  write_text(dir / "source/empty.txt", "");
  auto writer = ZipWriter::create_in(dir / "pack.part");
  ASSERT_TRUE(writer) << writer.error().message();
  ASSERT_TRUE(writer->add_file("overrides/saves/world.dat", dir / "source", "world.dat"));
  ASSERT_TRUE(writer->add_file("overrides/empty.txt", dir / "source", "empty.txt"));
  ASSERT_TRUE(writer->add_bytes("modrinth.index.json", "{}"));
  ASSERT_TRUE(writer->finish());

  const auto headers = vantorel_test::local_headers(dir / "pack.part");
  ASSERT_EQ(headers.size(), 3u);
  // In the order the entries were added: 3 MiB, the empty file, and the two bytes of "{}".
  const std::vector<std::uint64_t> sizes{world.size(), 0, 2};
  for (std::size_t i = 0; i < headers.size(); ++i) {
    SCOPED_TRACE(headers[i].name);
    EXPECT_TRUE(headers[i].zip64);
    EXPECT_EQ(headers[i].uncompressed, sizes[i]);
    // The library fills the 32-bit fields too while the sizes fit in them.
    EXPECT_EQ(headers[i].uncompressed32, headers[i].uncompressed);
    EXPECT_EQ(headers[i].compressed32, headers[i].compressed);
    EXPECT_EQ(headers[i].method, 8) << "Deflate";
    EXPECT_EQ(headers[i].dos_date, 0x21);
    EXPECT_EQ(headers[i].dos_time, 0);
  }
  // 3 MiB of one repeated letter must shrink below 64 KiB, so the header holds the real compressed
  // size, not a copy of the original one.
  EXPECT_LT(headers[0].compressed, 64u * 1024u);

  auto archive = ZipArchive::open(dir / "pack.part");
  ASSERT_TRUE(archive);
  // The limit equals the entry's size exactly, which is still allowed.
  EXPECT_EQ(archive->read_entry("overrides/saves/world.dat", world.size()), world);
  EXPECT_EQ(archive->read_entry("overrides/empty.txt"), "");
  // Written straight into the caller's file: nothing else appeared beside it.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"pack.part", "source"}));
}

TEST(ZipWriterStreaming, StopsWhenAskedAndRefusesToWriteThroughALink) {
  TempDir dir;
  write_text(dir / "source/a.txt", "a");
  auto writer = ZipWriter::create_in(dir / "pack.part");
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->add_file("a.txt", dir / "source", "a.txt"));
  std::stop_source stop;
  writer->stop_on(stop.get_token());
  // The stop is requested before finish() starts, so the result does not depend on timing. The
  // token was handed over after an entry had been added, which is early enough.
  stop.request_stop();
  const auto stopped = writer->finish();
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind(), ErrorKind::Cancelled);

  write_text(dir / "victim.txt", "keep me");
  fs::create_symlink(dir / "victim.txt", dir / "link.part");
  // The link is refused on creation, before any entry is added, so the file it points to keeps its
  // content.
  const auto linked = ZipWriter::create_in(dir / "link.part");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().kind(), ErrorKind::Io);
  EXPECT_EQ(read_text(dir / "victim.txt"), "keep me");

  // A link given as an entry's source is not followed either.
  auto through = ZipWriter::create_in(dir / "other.part");
  ASSERT_TRUE(through);
  // Adding the link succeeds; the refusal comes from finish(), so callers must check that result
  // too. The link itself is the one made above.
  ASSERT_TRUE(through->add_file("victim.txt", dir.path(), "link.part"));
  const auto refused = through->finish();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Io);
}

}  // namespace
