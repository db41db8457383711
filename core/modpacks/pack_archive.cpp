/*
 * Wraps libzip for reading pack archives. PackArchive::open hands a descriptor to libzip, and the
 * resulting handle is shared by the methods that look up names and read entries. read_text and
 * extract_to both run read_entry and differ only in the sink that receives the blocks. The handle
 * also stores the last error, so a failure has to be turned into a LauncherError before the handle
 * is used again.
 */
#include "core/modpacks/pack_archive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <cerrno>

#include "core/fs/files.h"
#include "core/fs/zip_archive.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {

// Gives the text for a bare libzip code when there is no handle to ask. The text is copied before
// zip_error_fini, which may free it.
std::string zip_message(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

LauncherError archive_error(zip* archive) {
  return LauncherError(ErrorKind::Data, zip_error_strerror(zip_get_error(archive)));
}

// Keeps the errno when the operating system caused the failure; libzip's own failures, such as a
// checksum mismatch, have none and are passed on as text.
LauncherError file_error(zip_file_t* file) {
  zip_error_t* error = zip_file_get_error(file);
  if (zip_error_code_system(error) != 0 && zip_error_system_type(error) == ZIP_ET_SYS) {
    return LauncherError::io_errno(zip_error_code_system(error));
  }
  return LauncherError::io_message(zip_error_strerror(error));
}

// Closes the entry when read_entry returns early, for instance because the sink failed.
struct EntryFile {
  zip_file_t* file = nullptr;
  ~EntryFile() {
    if (file != nullptr) zip_fclose(file);
  }
};

// Sole owner of a descriptor, with a negative value meaning none. release gives up ownership, so
// the destructor then closes nothing.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Reads the entry in blocks; each block goes to `sink`. The checksum is
// checked by the reader when the last byte has been read.
template <class Sink>
Status read_entry(zip* archive, std::uint64_t index, Sink&& sink) {
  EntryFile entry{zip_fopen_index(archive, index, 0)};
  if (entry.file == nullptr)
    return fail(LauncherError::io_message(zip_error_strerror(zip_get_error(archive))));
  std::array<char, 128 * 1024> buffer{};
  for (;;) {
    const zip_int64_t n = zip_fread(entry.file, buffer.data(), buffer.size());
    if (n < 0) return fail(file_error(entry.file));
    if (n == 0) break;
    LC_TRY(sink(buffer.data(), static_cast<std::size_t>(n)));
  }
  // Closed by hand because the destructor could not report the error. The exchange empties the
  // guard first, so the entry is not closed twice.
  const int closed = zip_fclose(std::exchange(entry.file, nullptr));
  if (closed != 0) return fail(LauncherError::io_message(zip_message(closed)));
  return {};
}

}  // namespace

void PackArchive::Closer::operator()(zip* archive) const {
  // Frees the handle without writing anything back; zip_close would try to commit changes and
  // leaves the handle allocated when it fails.
  zip_discard(archive);
}

Result<PackArchive> PackArchive::open(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail_errno(errno);
  int code = 0;
  // On failure libzip does not take the descriptor, and the guard closes it on return.
  zip* archive = zip_fdopen(fd.get(), ZIP_RDONLY, &code);
  if (archive == nullptr) return fail(ErrorKind::Data, zip_message(code));
  fd.release();  // the archive owns it now
  return PackArchive(archive);
}

std::uint64_t PackArchive::entry_count() const {
  // libzip answers -1 on error, which a bare cast would turn into a huge count.
  const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

Result<std::string> PackArchive::entry_name(std::uint64_t index) const {
  const char* name = zip_get_name(archive_.get(), index, 0);
  if (name == nullptr) return fail(archive_error(archive_.get()));
  return std::string(name);
}

Result<std::string> PackArchive::read_text(std::string_view name) const {
  // libzip needs a null-terminated name, which a string_view does not guarantee.
  const std::string wanted(name);
  const zip_int64_t index = zip_name_locate(archive_.get(), wanted.c_str(), 0);
  if (index < 0) return fail(archive_error(archive_.get()));
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
    return fail(archive_error(archive_.get()));
  }
  // Checked before anything is unpacked, so an entry with an unknown size or one above the limit
  // is refused without being read.
  if ((stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > kTextEntryLimit) {
    return fail(LauncherError::io_message("the archive entry is too large"));
  }
  std::string text;
  LC_TRY(
      read_entry(archive_.get(), static_cast<std::uint64_t>(index), [&](const char* data, std::size_t size) {
        // The reader does not stop an entry that inflates past its declared size.
        if (text.size() + size > stat.size)
          return Status(fail(LauncherError::io_message("the archive entry is too large")));
        text.append(data, size);
        return Status{};
      }));
  if (!is_valid_utf8(text)) return fail(LauncherError::io_message("stream did not contain valid UTF-8"));
  return text;
}

Status PackArchive::extract_to(std::uint64_t index, const std::filesystem::path& target) const {
  FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (out.get() < 0) return fail_errno(errno);
  LC_TRY(read_entry(archive_.get(), index, [&](const char* data, std::size_t size) {
    return write_all(out.get(), std::string_view(data, size));
  }));
  // close can report a write error that only shows up late, so its result counts as part of the
  // extraction. The descriptor is released first, or the destructor would close the same number
  // again.
  if (::close(out.release()) != 0) return fail_errno(errno);
  return {};
}

}  // namespace launcher_core
