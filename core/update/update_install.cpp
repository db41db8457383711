#include "core/update/update_install.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/net/digest.h"
#include "core/net/download.h"
#include "core/platform/unique_fd.h"
#include "core/text/ascii.h"

namespace launcher_core {

namespace fs = std::filesystem;

namespace {

constexpr char kElfMagicBytes[] = {0x7f, 'E', 'L', 'F'};
constexpr std::string_view kElfMagic(kElfMagicBytes, sizeof kElfMagicBytes);

// Copies the file into a new file at `to` (which must not exist) and gives
// the digest of the bytes that were written.
Result<std::string> copy_hashing(const fs::path& from, const fs::path& to, Hasher& hasher) {
  const UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return fail_errno(errno);
  // Never through a link left at the name: the copy must be a file of our own.
  const UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (!out) return fail_errno(errno);
  std::vector<char> buffer(1 << 17);
  while (true) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (n == 0) break;
    hasher.update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    LC_TRY(write_all(out.get(), std::string_view(buffer.data(), static_cast<std::size_t>(n))));
  }
  if (::fchmod(out.get(), 0755) != 0) return fail_errno(errno);
  // The rename must not be able to reach the disk before the bytes do.
  if (::fsync(out.get()) != 0) return fail_errno(errno);
  return hasher.finish_hex();
}

}  // namespace

Result<fs::path> update_download_path(const fs::path& data_dir, std::string_view version) {
  LC_TRY_ASSIGN(const std::string segment, safe_segment(version));
  return data_dir / "cache" / "updates" / fmt::format("Vantorel-{}.{}", segment, "AppImage");
}

Result<fs::path> download_update(const Launcher& launcher, const Update& update, const ProgressFn& progress,
                                 std::stop_token stop) {
  LC_TRY_ASSIGN(fs::path target, update_download_path(launcher.data_dir(), update.version));
  DownloadItem item;
  item.size = update.size;
  item.url = update.url;
  item.path = target;
  // The engine compares lower-case digests; the feed may write either case.
  item.hash = ascii_lowered(update.sha256);
  LC_TRY(download_all(launcher.client(), {item}, true, progress, stop));
  return target;
}

Result<fs::path> app_image_to_replace(const AppImageEnvironment& environment) {
  const auto not_here = [] { return fail(ErrorKind::NotFound, "the AppImage that is running"); };
  if (!environment.app_image || !environment.app_dir) return not_here();
  const fs::path& image = *environment.app_image;
  if (!image.is_absolute() || !environment.app_dir->is_absolute()) return not_here();

  // The file itself, not a link to it: the rename replaces whatever has the name.
  const UniqueFd file(::open(image.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file) return not_here();
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return not_here();
  // An ELF program with the AppImage mark of type 1 or 2 at offset 8.
  std::array<char, 11> head{};
  if (::pread(file.get(), head.data(), head.size(), 0) != static_cast<ssize_t>(head.size())) {
    return not_here();
  }
  const std::string_view mark(head.data(), head.size());
  if (mark.substr(0, 4) != kElfMagic || mark.substr(8, 2) != "AI" || (head[10] != 1 && head[10] != 2)) {
    return not_here();
  }

  // The runtime mounts the image at $APPDIR and starts the program from there.
  std::error_code ec;
  const fs::path mount = fs::canonical(*environment.app_dir, ec);
  if (ec) return not_here();
  const fs::path program = environment.executable.lexically_normal();
  auto [mount_end, program_at] = std::mismatch(mount.begin(), mount.end(), program.begin(), program.end());
  if (mount_end != mount.end() || program_at == program.end()) return not_here();
  return image;
}

fs::path replacement_path(const fs::path& app_image) {
  fs::path out = app_image;
  out.replace_extension("new");
  return out;
}

Status replace_app_image(const fs::path& download, const fs::path& app_image, std::string_view sha256) {
  const fs::path copy = replacement_path(app_image);
  // An older copy, or anything else at the name, is replaced.
  if (::unlink(copy.c_str()) != 0 && errno != ENOENT) return fail_errno(errno);
  auto hasher = hasher_for_hex(64);
  auto digest = copy_hashing(download, copy, *hasher);
  if (!digest) {
    ::unlink(copy.c_str());
    return fail(std::move(digest).error());
  }
  if (*digest != ascii_lowered(sha256)) {
    ::unlink(copy.c_str());
    return fail(ErrorKind::Integrity, download.string());
  }
  if (::rename(copy.c_str(), app_image.c_str()) != 0) {
    const int error = errno;
    ::unlink(copy.c_str());
    return fail_errno(error);
  }
  return {};
}

}  // namespace launcher_core
