#include "core/install/natives.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <memory>

#include "core/fs/paths.h"
#include "core/install/library_files.h"
#include "core/minecraft/rules.h"
#include "core/platform/unique_fd.h"

namespace launcher_core::install {

namespace fs = std::filesystem;

namespace {

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryFile = std::unique_ptr<zip_file_t, EntryCloser>;

LauncherError archive_error(zip_t* archive) {
  return LauncherError(ErrorKind::Data, zip_error_strerror(zip_get_error(archive)));
}

Result<Archive> open_archive(const fs::path& jar) {
  const int fd = ::open(jar.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail_errno(errno);
  int code = 0;
  zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &code);
  if (archive == nullptr) {
    ::close(fd);
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    LauncherError failure(ErrorKind::Data, zip_error_strerror(&error));
    zip_error_fini(&error);
    return fail(std::move(failure));
  }
  return Archive(archive);
}

bool has_length(const fs::path& path, std::uint64_t length) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return !ec && size == length;
}

// Replaces whatever is at the target, a link included, with the entry's bytes.
Status unpack_entry(zip_t* archive, zip_uint64_t index, const fs::path& target) {
  EntryFile entry(zip_fopen_index(archive, index, 0));
  if (!entry) return fail(LauncherError::io_message(zip_error_strerror(zip_get_error(archive))));
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(target, ec))) fs::remove(target, ec);
  UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!out) return fail_errno(errno);
  std::array<char, 64 * 1024> buffer;
  while (true) {
    const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
    if (n < 0) return fail(LauncherError::io_message(zip_error_strerror(zip_file_get_error(entry.get()))));
    if (n == 0) return {};
    for (zip_int64_t written = 0; written < n;) {
      const ssize_t w = ::write(out.get(), buffer.data() + written, static_cast<std::size_t>(n - written));
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail_errno(errno);
      }
      written += w;
    }
  }
}

Status extract_jar(const fs::path& jar, const fs::path& natives_dir, bool repair) {
  LC_TRY_ASSIGN(const Archive archive, open_archive(jar));
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), index, 0, &stat) != 0) return fail(archive_error(archive.get()));
    if ((stat.valid & ZIP_STAT_NAME) == 0 || (stat.valid & ZIP_STAT_SIZE) == 0) continue;
    const auto name = native_file_name(stat.name);
    if (!name) continue;
    const fs::path target = natives_dir / *name;
    if (!repair && has_length(target, stat.size)) continue;
    LC_TRY(unpack_entry(archive.get(), index, target));
  }
  return {};
}

bool ends_with_so(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const auto extension = name.substr(dot + 1);
  return extension.size() == 2 && (extension[0] == 's' || extension[0] == 'S') &&
         (extension[1] == 'o' || extension[1] == 'O');
}

}  // namespace

std::optional<std::string> native_file_name(std::string_view entry_name) {
  // Names that would leave the archive's own tree (absolute, "..", NUL, and
  // every other text the path check refuses) are never unpacked.
  if (entry_name.empty() || entry_name.front() == '/' || entry_name.back() == '/') return std::nullopt;
  const auto relative = safe_relative_path(entry_name);
  if (!relative) return std::nullopt;
  const std::string last = relative->filename().string();
  if (last.empty() || !ends_with_so(last)) return std::nullopt;
  return last;
}

Status extract_natives(const fs::path& data_dir, const minecraft::Version& version,
                       const fs::path& natives_dir, bool repair) {
  std::error_code ec;
  fs::create_directories(natives_dir, ec);
  if (ec) return fail_io(ec);
  for (const auto& library : version.libraries) {
    if (!minecraft::library_applies(library)) continue;
    const auto* natives = minecraft::natives_artifact(library);
    if (natives == nullptr || !natives->path) continue;
    LC_TRY_ASSIGN(const fs::path jar, library_file(data_dir, *natives->path));
    LC_TRY(extract_jar(jar, natives_dir, repair));
  }
  return {};
}

}  // namespace launcher_core::install
