#include "core/fs/zip_archive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>

#include "core/fs/staged_file.h"

namespace launcher_core {

namespace {

constexpr std::size_t kChunk = 128 * 1024;

LauncherError zip_failure(int code, int system_code = 0) {
  switch (code) {
    case ZIP_ER_NOENT:
      return LauncherError(ErrorKind::Data, "specified file not found in archive");
    case ZIP_ER_CRC:
      return LauncherError::io_message("Invalid checksum");
    default: {
      zip_error_t error;
      zip_error_init_with_code(&error, code);
      if (system_code != 0) error.sys_err = system_code;
      std::string message = zip_error_strerror(&error);
      zip_error_fini(&error);
      return LauncherError(ErrorKind::Data, std::move(message));
    }
  }
}

LauncherError zip_failure(const zip_error_t* error) {
  return zip_failure(zip_error_code_zip(error), zip_error_code_system(error));
}

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using OpenEntry = std::unique_ptr<zip_file_t, FileCloser>;

Result<OpenEntry> open_entry(zip_t* archive, std::string_view name) {
  const std::string key(name);
  const zip_int64_t index = zip_name_locate(archive, key.c_str(), 0);
  if (index < 0) return fail(zip_failure(zip_get_error(archive)));
  OpenEntry file(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
  if (!file) return fail(zip_failure(zip_get_error(archive)));
  return file;
}

// Reads the next piece; 0 at the end. The CRC-32 is checked when the end is reached.
Result<std::size_t> read_piece(zip_file_t* file, char* buffer, std::size_t size) {
  const zip_int64_t n = zip_fread(file, buffer, size);
  if (n < 0) return fail(zip_failure(zip_file_get_error(file)));
  return static_cast<std::size_t>(n);
}

}  // namespace

void ZipArchive::Closer::operator()(zip_t* archive) const { zip_discard(archive); }

Result<ZipArchive> ZipArchive::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail_errno(errno);
  int code = 0;
  zip_t* archive = zip_fdopen(fd, 0, &code);
  if (archive == nullptr) {
    ::close(fd);
    return fail(zip_failure(code));
  }
  return ZipArchive(archive);
}

Result<std::string> ZipArchive::read_entry(std::string_view name) const {
  LC_TRY_ASSIGN(const OpenEntry file, open_entry(archive_.get(), name));
  std::string out;
  std::string buffer(kChunk, '\0');
  while (true) {
    LC_TRY_ASSIGN(const std::size_t n, read_piece(file.get(), buffer.data(), buffer.size()));
    if (n == 0) return out;
    out.append(buffer, 0, n);
  }
}

Result<std::vector<std::string>> ZipArchive::entry_names() const {
  const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  if (count < 0) return fail(zip_failure(zip_get_error(archive_.get())));
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive_.get(), static_cast<zip_uint64_t>(i), 0);
    if (name == nullptr) return fail(zip_failure(zip_get_error(archive_.get())));
    names.emplace_back(name);
  }
  return names;
}

Status ZipArchive::extract_entry(std::string_view name, const std::filesystem::path& target) const {
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) return fail_io(ec);
  LC_TRY_ASSIGN(const OpenEntry file, open_entry(archive_.get(), name));
  LC_TRY_ASSIGN(StagedFile staged, StagedFile::create(target));
  std::string buffer(kChunk, '\0');
  while (true) {
    auto n = read_piece(file.get(), buffer.data(), buffer.size());
    if (!n) {
      (void)staged.discard();
      return fail(std::move(n).error());
    }
    if (*n == 0) break;
    if (auto written = staged.write(std::string_view(buffer.data(), *n)); !written) {
      (void)staged.discard();
      return written;
    }
  }
  return staged.commit();
}

}  // namespace launcher_core
