/*
 * Checks opening a regular file by a relative path below a root folder. The root may itself be a
 * link, but below it each part has to be a plain name, each folder on the way a real folder and
 * the last entry a regular file. The error tells which rule failed, and the opened file comes with
 * its descriptor and size. A hook that runs just before the open lets a test change the file at
 * that moment.
 */
#include "core/fs/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

using namespace launcher_core;
using vantorel_test::TempDir;
using vantorel_test::write_text;
namespace fs = std::filesystem;

namespace {

std::string read_all(const RegularFile& file) {
  // The buffer takes the size recorded at opening, and pread from offset 0 leaves the file
  // position alone, so a file can be read repeatedly.
  std::string bytes(file.size, '\0');
  EXPECT_EQ(::pread(file.fd.get(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  return bytes;
}

TEST(RegularFileBeneath, OpensPlainNamesOnlyAndNoLinkOnTheWay) {
  TempDir dir;
  const fs::path root = dir / "game";
  write_text(root / "mods/sub/a.jar", "inside");
  write_text(dir / "outside/a.jar", "outside");
  write_text(root / "plain", "a file");
  fs::create_directory_symlink(dir / "outside", root / "linked");
  fs::create_symlink(root / "mods/sub/a.jar", root / "mods/link.jar");
  ASSERT_EQ(::mkfifo((root / "mods/pipe").c_str(), 0600), 0);
  fs::create_directory_symlink(root, dir / "root-link");

  // The root itself may be reached through a link.
  for (const fs::path& through : {root, dir / "root-link"}) {
    auto opened = open_regular_file_beneath(through, "mods/sub/a.jar");
    ASSERT_TRUE(opened) << opened.error().message();
    EXPECT_EQ(opened->size, 6u);
    EXPECT_EQ(read_all(*opened), "inside");
  }

  struct Case {
    const char* relative;
    std::string message;
  };
  const std::string at = root.string() + "/";
  // A bad folder on the way is named up to that part, as in linked; a bad last entry or a bad
  // spelling gives the whole path. linked/a.jar and the two dotted paths lead to existing files,
  // so they fail for the way they take. An absent file keeps the system's own message.
  const Case refused[] = {
      {"linked/a.jar", "not a folder: " + at + "linked"},
      {"plain/a.jar", "not a folder: " + at + "plain"},
      {"mods/link.jar", "not a regular file: " + at + "mods/link.jar"},
      {"mods/pipe", "not a regular file: " + at + "mods/pipe"},
      {"mods/sub", "not a regular file: " + at + "mods/sub"},
      {"mods/../mods/sub/a.jar", "not a regular file: " + at + "mods/../mods/sub/a.jar"},
      {"mods/./sub/a.jar", "not a regular file: " + at + "mods/./sub/a.jar"},
      {"mods/sub/", "not a regular file: " + at + "mods/sub/"},
      {"", "not a regular file: " + at},
      {"mods/absent.jar", "No such file or directory (os error 2)"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.relative);
    auto opened = open_regular_file_beneath(root, c.relative);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), ErrorKind::Io);
    EXPECT_EQ(opened.error().message(), c.message);
  }
  // An absolute path is refused even though it names a file inside the root.
  auto absolute = open_regular_file_beneath(root, root / "plain");
  ASSERT_FALSE(absolute);
  EXPECT_EQ(absolute.error().kind(), ErrorKind::Io);
}

TEST(RegularFileBeneath, TheHookSeesEveryOpenBeforeItHappens) {
  TempDir dir;
  write_text(dir / "game/a.txt", "before");
  std::vector<std::string> seen;
  set_beneath_open_hook([&](const fs::path& root, const fs::path& relative) {
    seen.push_back((root / relative).string());
    // Rewrites the file from within the hook; reading "after" below proves that the hook ran
    // before the open.
    write_text(root / relative, "after");
  });
  auto opened = open_regular_file_beneath(dir / "game", "a.txt");
  // Cleared before the first assertion, because the hook holds a reference to seen and would
  // outlive it if a failure returned early.
  set_beneath_open_hook({});
  ASSERT_TRUE(opened);
  EXPECT_EQ(read_all(*opened), "after");
  EXPECT_EQ(seen, std::vector<std::string>{(dir / "game/a.txt").string()});
}

}  // namespace
