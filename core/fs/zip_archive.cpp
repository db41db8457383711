/*
 * Opens a ZIP file through libzip and hands out its entries as lists, strings, pieces or extracted
 * files. entries() and find() both build an ArchiveEntry in entry_at, and its index and declared
 * size are what read_stream later works from, so an entry belongs to the archive that gave it.
 * read_entry and extract are sinks on top of read_stream, which does the size checks for both.
 */
#include "core/fs/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>

#include "core/fs/paths.h"
#include "core/fs/staged_file.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {

constexpr std::size_t kChunk = 128 * 1024;

std::string zip_message(int code, int system_code = 0) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  if (system_code != 0) error.sys_err = system_code;
  // The text belongs to the error object, so it is copied before zip_error_fini releases it.
  std::string message = zip_error_strerror(&error);
  zip_error_fini(&error);
  return message;
}

// The error is kept inside the archive, so this has to run before another call on the same archive
// can replace it.
LauncherError archive_failure(zip_t* archive) {
  return LauncherError(ErrorKind::Data, zip_error_strerror(zip_get_error(archive)));
}

LauncherError not_found() {
  return LauncherError(ErrorKind::Data, "specified file not found in archive");
}

LauncherError size_mismatch() {
  return LauncherError::io_message("the archive entry does not match its declared size");
}

// A failure while the bytes are read is damage to the entry (or the disk under it).
LauncherError read_failure(zip_error_t* error) {
  if (zip_error_code_zip(error) == ZIP_ER_CRC) return LauncherError::io_message("Invalid checksum");
  // The system code is an errno only for ZIP_ET_SYS; for a zlib error it is a zlib code and must
  // not be passed on as an errno.
  if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0) {
    return LauncherError::io_errno(zip_error_code_system(error));
  }
  return LauncherError::io_message(zip_error_strerror(error));
}

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using OpenEntry = std::unique_ptr<zip_file_t, FileCloser>;

bool is_unix_link(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  // Unix makers keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF, octal 0120777,
  // whose type bits 0120000 are S_IFLNK. For another system those bits mean something else.
  return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

Result<ArchiveEntry> entry_at(zip_t* archive, zip_uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0) return fail(archive_failure(archive));
  // libzip marks which fields it filled in; without a size read_stream would have nothing to check
  // against.
  if ((stat.valid & ZIP_STAT_NAME) == 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
    return fail(ErrorKind::Data, zip_message(ZIP_ER_INCONS));
  }
  return ArchiveEntry{index, stat.name, stat.size, is_unix_link(archive, index)};
}

}  // namespace

void ZipArchive::Closer::operator()(zip_t* archive) const {
  // Frees the archive without writing anything back.
  zip_discard(archive);
}

Result<ZipArchive> ZipArchive::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail_errno(errno);
  int code = 0;
  // On success libzip takes over the descriptor; on failure it stays with this function, which has
  // to close it.
  zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &code);
  if (archive == nullptr) {
    ::close(fd);
    return fail(ErrorKind::Data, zip_message(code));
  }
  return ZipArchive(archive);
}

Result<std::vector<ArchiveEntry>> ZipArchive::entries() const {
  const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  if (count < 0) return fail(archive_failure(archive_.get()));
  std::vector<ArchiveEntry> out;
  out.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    // One unreadable entry fails the whole list, so a caller never gets a partial one.
    LC_TRY_ASSIGN(ArchiveEntry entry, entry_at(archive_.get(), static_cast<zip_uint64_t>(i)));
    out.push_back(std::move(entry));
  }
  return out;
}

Result<std::vector<std::string>> ZipArchive::entry_names() const {
  LC_TRY_ASSIGN(std::vector<ArchiveEntry> all, entries());
  std::vector<std::string> names;
  names.reserve(all.size());
  for (ArchiveEntry& entry : all) names.push_back(std::move(entry.name));
  return names;
}

Result<ArchiveEntry> ZipArchive::find(std::string_view name) const {
  // libzip wants a NUL-terminated name, which a string_view does not promise.
  const std::string key(name);
  // The reader's lookup keeps the first of equal names, as the archive order has them.
  const zip_int64_t index = zip_name_locate(archive_.get(), key.c_str(), 0);
  if (index < 0) {
    if (zip_error_code_zip(zip_get_error(archive_.get())) == ZIP_ER_NOENT) return fail(not_found());
    return fail(archive_failure(archive_.get()));
  }
  return entry_at(archive_.get(), static_cast<zip_uint64_t>(index));
}

Status ZipArchive::read_stream(const ArchiveEntry& entry, const Sink& sink) const {
  const OpenEntry file(zip_fopen_index(archive_.get(), entry.index, 0));
  if (!file) return fail(archive_failure(archive_.get()));
  std::string buffer(kChunk, '\0');
  std::uint64_t total = 0;
  while (true) {
    const zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) return fail(read_failure(zip_file_get_error(file.get())));
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    // Checked before the sink is called, so it never receives more than the declared size: with 10
    // declared and 12 read, the sink gets nothing of that piece. An entry that ends early is
    // noticed only after the loop, so a sink must be able to drop what it already took.
    if (total > entry.size) return fail(size_mismatch());
    LC_TRY(sink(std::string_view(buffer.data(), static_cast<std::size_t>(n))));
  }
  if (total != entry.size) return fail(size_mismatch());
  return {};
}

Result<std::string> ZipArchive::read_entry(std::string_view name, std::uint64_t limit) const {
  LC_TRY_ASSIGN(const ArchiveEntry entry, find(name));
  // Comes before the reserve below, so a declared size cannot ask for more memory than the limit.
  if (entry.size > limit) return fail(LauncherError::io_message("the archive entry is too large"));
  std::string out;
  out.reserve(static_cast<std::size_t>(entry.size));
  LC_TRY(read_stream(entry, [&out](std::string_view piece) -> Status {
    out.append(piece);
    return {};
  }));
  return out;
}

Result<std::string> ZipArchive::read_text(std::string_view name, std::uint64_t limit) const {
  LC_TRY_ASSIGN(std::string text, read_entry(name, limit));
  // The check runs on the joined text, since a multi-byte character may be split between two
  // pieces.
  if (!is_valid_utf8(text)) return fail(LauncherError::io_message("stream did not contain valid UTF-8"));
  return text;
}

Status ZipArchive::extract(const ArchiveEntry& entry, const std::filesystem::path& base,
                           std::string_view relative) const {
  LC_TRY_ASSIGN(const std::filesystem::path path, safe_relative_path(relative));
  const std::filesystem::path target = base / path;
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) return fail_io(ec);
  LC_TRY_ASSIGN(StagedFile staged, StagedFile::create(target));
  // The file takes its name only after the last read, which checks the CRC-32.
  if (auto read = read_stream(entry, [&staged](std::string_view piece) { return staged.write(piece); });
      !read) {
    (void)staged.discard();
    // The read error is the cause worth reporting, so the result of the discard is ignored.
    return read;
  }
  return staged.commit();
}

}  // namespace launcher_core
