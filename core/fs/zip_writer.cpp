/*
 * Builds a ZIP archive from files and byte strings through libzip. Adding an entry only queues an
 * EntrySource; its content is read when finish() closes the archive, and libzip then pulls each
 * entry through EntrySource::call. With create_in the finished bytes go out through
 * ArchiveFile::call to a descriptor opened here, while create leaves the target to libzip. The
 * writer and its entries share one state, which carries the stop request to the entries and the
 * first failed open back to finish().
 */
#include "core/fs/zip_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/fs/paths.h"
#include "core/fs/regular_file.h"

namespace launcher_core {

namespace {

constexpr zip_uint32_t kDeflateLevel = 6;
// MS-DOS date and time of 1980-01-01 00:00:00, the earliest the format holds.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kDosTime = 0;
// A regular file with mode 0644 is octal 0100644, or 0x81A4; added() shifts it into the upper half
// of the attributes as 0x81A40000. The mode of the source file plays no part.
constexpr zip_uint32_t kUnixFileMode = S_IFREG | 0644;
constexpr std::size_t kReadAhead = 256 * 1024;

LauncherError writer_failure(zip_error_t* error) {
  // A real errno says most, so it goes first: a write that failed with ENOSPC is reported as that
  // errno and not as a general write error.
  if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0) {
    return LauncherError::io_errno(zip_error_code_system(error));
  }
  const int code = zip_error_code_zip(error);
  // Reading and writing failures without an errno are still I/O; anything
  // else is the library refusing the archive.
  if (code == ZIP_ER_READ || code == ZIP_ER_WRITE || code == ZIP_ER_OPEN || code == ZIP_ER_CLOSE ||
      code == ZIP_ER_SEEK || code == ZIP_ER_TELL || code == ZIP_ER_NOENT) {
    return LauncherError::io_message(zip_error_strerror(error));
  }
  return LauncherError(ErrorKind::Data, zip_error_strerror(error));
}

LauncherError writer_failure(zip_t* archive) {
  return writer_failure(zip_get_error(archive));
}

// Writes all of the bytes, through short writes and interruptions.
bool write_all(int fd, const char* bytes, zip_uint64_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      // errno is still the one write() set, and the caller stores it through system().
      return false;
    }
    // After a short write the rest follows: of 100 bytes with 60 written, the next call starts at
    // byte 60 with 40 left.
    bytes += written;
    length -= static_cast<zip_uint64_t>(written);
  }
  return true;
}

// The archive itself, written into a file descriptor the writer opened. It
// starts empty, so there is never anything to read back.
struct ArchiveFile {
  int fd = -1;
  zip_error_t error;

  // libzip sends every operation on the archive file here, with the ArchiveFile as state. A
  // negative result means failure, and libzip then fetches the details with ZIP_SOURCE_ERROR, so
  // each failing case has to fill in the error first.
  static zip_int64_t call(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<ArchiveFile*>(state);
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        // Tells libzip which commands it may send; the -1 ends the argument list.
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE,
            ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
            ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_ACCEPT_EMPTY, -1);
      // Zero bytes from a read mean the end of the data, which fits a file that starts empty.
      case ZIP_SOURCE_OPEN:
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_READ:
      case ZIP_SOURCE_TELL:
        return 0;
      case ZIP_SOURCE_SEEK:
        // With a length of 0 the only position accepted is 0.
        return zip_source_seek_compute_offset(0, 0, data, length, &self->error) < 0 ? -1 : 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error);
        if (stat == nullptr) return -1;
        zip_stat_init(stat);
        stat->size = 0;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, data, length);
      case ZIP_SOURCE_FREE:
        // The one place where the state is deleted once a source owns it; it must not be touched
        // afterwards.
        if (self->fd >= 0) ::close(self->fd);
        zip_error_fini(&self->error);
        delete self;
        return 0;
      case ZIP_SOURCE_BEGIN_WRITE:
      case ZIP_SOURCE_REMOVE:
        // Both commands empty the file and go back to its start. Removing does not unlink it, so
        // the name stays with an empty file.
        if (::ftruncate(self->fd, 0) != 0 || ::lseek(self->fd, 0, SEEK_SET) < 0)
          return self->system(ZIP_ER_WRITE);
        return 0;
      // The bytes went straight into the file, so a commit has nothing left to move, and a
      // rollback leaves what was written.
      case ZIP_SOURCE_COMMIT_WRITE:
      case ZIP_SOURCE_ROLLBACK_WRITE:
        return 0;
      case ZIP_SOURCE_WRITE:
        if (!write_all(self->fd, static_cast<const char*>(data), length)) return self->system(ZIP_ER_WRITE);
        return static_cast<zip_int64_t>(length);
      // libzip goes back to an entry's local header to fill in the sizes and CRC known only after
      // its data is written.
      case ZIP_SOURCE_SEEK_WRITE: {
        auto* seek = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &self->error);
        if (seek == nullptr) return -1;
        if (::lseek(self->fd, seek->offset, seek->whence) < 0) return self->system(ZIP_ER_SEEK);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE: {
        const off_t at = ::lseek(self->fd, 0, SEEK_CUR);
        if (at < 0) return self->system(ZIP_ER_TELL);
        return at;
      }
      case ZIP_SOURCE_ACCEPT_EMPTY:
        // Lets libzip take the empty file as a new archive instead of refusing it as a damaged
        // one.
        return 1;
      default:
        zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  // Reads errno, so it must directly follow the failed call. It returns -1 so that a case can
  // return it as its own result.
  zip_int64_t system(int code) {
    zip_error_set(&error, code, errno);
    return -1;
  }
};

}  // namespace

// One entry's bytes: a file opened only when the library starts reading it,
// or bytes held by the source. It reports no size, so the library writes
// every local header with ZIP64 sizes.
struct ZipWriter::EntrySource {
  std::filesystem::path root;
  std::filesystem::path file;  // below root
  std::string bytes;
  bool from_file = false;
  // Held by shared pointer because libzip owns the entries: they reach the same state even after
  // the ZipWriter has been moved.
  std::shared_ptr<Shared> shared;
  UniqueFd fd;
  zip_uint64_t offset = 0;
  std::string ahead;  // bytes read from the file and not yet handed on
  // Never beyond ahead.size(); when the two are equal the block is used up and read() fetches
  // another.
  std::size_t ahead_at = 0;
  zip_error_t error;

  EntrySource() { zip_error_init(&error); }
  ~EntrySource() {
    close_file();
    zip_error_fini(&error);
  }
  void close_file() {
    fd.reset();
    ahead.clear();
    // An entry lives on until libzip frees it, so its block is given back as soon as reading ends.
    // For 1000 files, blocks of 256 KiB would otherwise add up to 250 MiB.
    ahead.shrink_to_fit();
    ahead_at = 0;
  }

  zip_int64_t read(void* data, zip_uint64_t length) {
    // Asked before every piece, so a stop takes effect in the middle of a large file too. finish()
    // turns it into Cancelled.
    if (shared->stop.stop_requested()) {
      zip_error_set(&error, ZIP_ER_CANCELLED, 0);
      return -1;
    }
    if (!from_file) {
      // The offset never passes the size, so this cannot wrap. Ten bytes asked for in pieces of 8
      // give 8, then 2, then 0, which tells libzip that the entry is complete.
      const zip_uint64_t left = bytes.size() - offset;
      const zip_uint64_t count = std::min(left, length);
      std::memcpy(data, bytes.data() + offset, count);
      offset += count;
      return static_cast<zip_int64_t>(count);
    }
    if (ahead_at == ahead.size()) {
      // The library asks for a few KiB at a time; reading ahead in larger
      // blocks keeps the number of system calls down on large files.
      ahead.resize(kReadAhead);
      ssize_t got = 0;
      do {
        got = ::read(fd.get(), ahead.data(), ahead.size());
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        zip_error_set(&error, ZIP_ER_READ, errno);
        return -1;
      }
      // Cut to what was really read. At the end of the file that is nothing, so the count below
      // becomes 0 and ends the entry.
      ahead.resize(static_cast<std::size_t>(got));
      ahead_at = 0;
    }
    // A file of 10000 bytes asked for in pieces of 4096 takes one read for 4096, 4096 and 1808
    // bytes, and a second read that finds the end.
    const zip_uint64_t count = std::min<zip_uint64_t>(ahead.size() - ahead_at, length);
    std::memcpy(data, ahead.data() + ahead_at, count);
    ahead_at += count;
    return static_cast<zip_int64_t>(count);
  }

  // The library reads from the descriptor opened here and never opens the
  // path itself. Why an open failed is kept for finish(): the library's
  // own error would only say that it did.
  zip_int64_t open_file() {
    auto opened = open_regular_file_beneath(root, file);
    if (!opened) {
      // Only the first failure is kept, since a later one must not hide it.
      if (!shared->failure) shared->failure = opened.error();
      zip_error_set(&error, ZIP_ER_OPEN, 0);
      return -1;
    }
    fd = std::move(opened->fd);
    return 0;
  }

  static zip_int64_t call(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<EntrySource*>(state);
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, -1);
      case ZIP_SOURCE_OPEN:
        // Each open starts from the beginning, so an entry opened again gives its full content
        // again.
        self->offset = 0;
        if (!self->from_file) return 0;
        self->close_file();
        return self->open_file();
      case ZIP_SOURCE_READ:
        return self->read(data, length);
      case ZIP_SOURCE_CLOSE:
        self->close_file();
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error);
        if (stat == nullptr) return -1;
        // No field is marked valid, which is how libzip learns that the size is unknown.
        zip_stat_init(stat);
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, data, length);
      case ZIP_SOURCE_FREE:
        delete self;
        return 0;
      default:
        zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

void ZipWriter::Discarder::operator()(zip_t* archive) const {
  // Runs for a writer dropped before a successful finish(): the queued entries are freed and no
  // archive is written.
  zip_discard(archive);
}

ZipWriter::ZipWriter(zip_t* archive) : archive_(archive), shared_(std::make_shared<Shared>()) {}
ZipWriter::ZipWriter(ZipWriter&&) noexcept = default;
ZipWriter::~ZipWriter() = default;

void ZipWriter::stop_on(std::stop_token stop) {
  // Entries hold the same shared state, so the token also reaches those added before this call.
  shared_->stop = std::move(stop);
}

Result<ZipWriter> ZipWriter::create(const std::filesystem::path& target) {
  int code = 0;
  // Existing content at the target is ignored rather than read, and the new archive is written
  // only by finish().
  zip_t* archive = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    LauncherError failure = LauncherError::io_message(zip_error_strerror(&error));
    zip_error_fini(&error);
    return fail(std::move(failure));
  }
  return ZipWriter(archive);
}

Result<ZipWriter> ZipWriter::create_in(const std::filesystem::path& file) {
  // The file is created or emptied at once, before any entry is added. O_NOFOLLOW makes a symbolic
  // link at the last part of the path an error instead of writing to where it leads.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return fail_errno(errno);
  // Ownership moves step by step: this function holds the state until the source exists, then the
  // source holds it, and once the archive is open the archive holds the source. Each failure below
  // frees only what is still held here.
  auto* state = new ArchiveFile{fd, {}};
  zip_error_init(&state->error);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(&ArchiveFile::call, state, &error);
  if (source == nullptr) {
    ::close(fd);
    zip_error_fini(&state->error);
    delete state;
    LauncherError failure = writer_failure(&error);
    zip_error_fini(&error);
    return fail(std::move(failure));
  }
  zip_t* archive = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    zip_source_free(source);  // frees the state and closes the file
    LauncherError failure = writer_failure(&error);
    zip_error_fini(&error);
    return fail(std::move(failure));
  }
  zip_error_fini(&error);
  return ZipWriter(archive);
}

Status ZipWriter::added(long long index) {
  if (index < 0) return fail(writer_failure(archive_.get()));
  const auto at = static_cast<zip_uint64_t>(index);
  // Time, mode and compression are set alike for every entry, so nothing of the source file but
  // its content gets into the archive.
  if (zip_set_file_compression(archive_.get(), at, ZIP_CM_DEFLATE, kDeflateLevel) != 0 ||
      zip_file_set_dostime(archive_.get(), at, kDosTime, kDosDate, 0) != 0 ||
      zip_file_set_external_attributes(archive_.get(), at, 0, ZIP_OPSYS_UNIX, kUnixFileMode << 16) != 0) {
    return fail(writer_failure(archive_.get()));
  }
  return {};
}

Status ZipWriter::add_source(std::string_view name, std::unique_ptr<EntrySource> entry) {
  // The same check that ZipArchive::extract makes, so a name that extraction would refuse is not
  // written.
  LC_TRY(safe_relative_path(name));
  entry->shared = shared_;
  // The unique_ptr keeps the entry until the source exists, so a failure here still deletes it.
  zip_source_t* source = zip_source_function(archive_.get(), &EntrySource::call, entry.get());
  if (source == nullptr) return fail(writer_failure(archive_.get()));
  (void)entry.release();  // the source's own now, freed with it
  const std::string key(name);
  // Without an overwrite flag, a name already in the archive is refused, which added() reports as
  // a Data error.
  const zip_int64_t index = zip_file_add(archive_.get(), key.c_str(), source, ZIP_FL_ENC_UTF_8);
  // libzip takes the source only when the add succeeds. Freeing it here also deletes the entry,
  // through ZIP_SOURCE_FREE.
  if (index < 0) zip_source_free(source);
  return added(index);
}

Status ZipWriter::add_file(std::string_view name, const std::filesystem::path& root,
                           const std::filesystem::path& relative) {
  // The paths are only stored here: a missing or unreadable file is reported by finish(), and the
  // content is what the file holds then.
  auto entry = std::make_unique<EntrySource>();
  entry->root = root;
  entry->file = relative;
  entry->from_file = true;
  return add_source(name, std::move(entry));
}

Status ZipWriter::add_bytes(std::string_view name, std::string bytes) {
  auto entry = std::make_unique<EntrySource>();
  entry->bytes = std::move(bytes);
  return add_source(name, std::move(entry));
}

Status ZipWriter::finish() {
  // All reading, compressing and writing happens in this call. When it fails the archive is still
  // held here, and the Discarder frees it.
  if (zip_close(archive_.get()) != 0) {
    // A stop goes first, because libzip's own cancelled error would come out as Data; next comes
    // the kept open failure, which says more than libzip's general one.
    if (shared_->stop.stop_requested()) return fail(ErrorKind::Cancelled);
    if (shared_->failure) return fail(*shared_->failure);
    return fail(writer_failure(archive_.get()));
  }
  (void)archive_.release();  // closed, and freed by the close
  return {};
}

}  // namespace launcher_core
