#include "core/fs/zip_writer.h"

#include <sys/stat.h>
#include <zip.h>

#include "core/fs/paths.h"

namespace launcher_core {

namespace {

constexpr zip_uint32_t kDeflateLevel = 6;
// MS-DOS date and time of 1980-01-01 00:00:00, the earliest the format holds.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint32_t kUnixFileMode = S_IFREG | 0644;

LauncherError writer_failure(zip_t* archive) {
  zip_error_t* error = zip_get_error(archive);
  if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0) {
    return LauncherError::io_errno(zip_error_code_system(error));
  }
  return LauncherError::io_message(zip_error_strerror(error));
}

}  // namespace

void ZipWriter::Discarder::operator()(zip_t* archive) const {
  zip_discard(archive);
}

Result<ZipWriter> ZipWriter::create(const std::filesystem::path& target) {
  int code = 0;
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

Status ZipWriter::added(long long index) {
  if (index < 0) return fail(writer_failure(archive_.get()));
  const auto at = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive_.get(), at, ZIP_CM_DEFLATE, kDeflateLevel) != 0 ||
      zip_file_set_dostime(archive_.get(), at, kDosTime, kDosDate, 0) != 0 ||
      zip_file_set_external_attributes(archive_.get(), at, 0, ZIP_OPSYS_UNIX, kUnixFileMode << 16) != 0) {
    return fail(writer_failure(archive_.get()));
  }
  return {};
}

Status ZipWriter::add_file(std::string_view name, const std::filesystem::path& source) {
  LC_TRY(safe_relative_path(name));
  zip_source_t* file = zip_source_file(archive_.get(), source.c_str(), 0, -1);
  if (file == nullptr) return fail(writer_failure(archive_.get()));
  const std::string key(name);
  const zip_int64_t index = zip_file_add(archive_.get(), key.c_str(), file, ZIP_FL_ENC_UTF_8);
  if (index < 0) zip_source_free(file);
  return added(index);
}

Status ZipWriter::add_bytes(std::string_view name, std::string bytes) {
  LC_TRY(safe_relative_path(name));
  const std::string& kept = buffers_.emplace_back(std::move(bytes));
  zip_source_t* buffer = zip_source_buffer(archive_.get(), kept.data(), kept.size(), 0);
  if (buffer == nullptr) return fail(writer_failure(archive_.get()));
  const std::string key(name);
  const zip_int64_t index = zip_file_add(archive_.get(), key.c_str(), buffer, ZIP_FL_ENC_UTF_8);
  if (index < 0) zip_source_free(buffer);
  return added(index);
}

Status ZipWriter::finish() {
  if (zip_close(archive_.get()) != 0) return fail(writer_failure(archive_.get()));
  (void)archive_.release();  // closed, and freed by the close
  return {};
}

}  // namespace launcher_core
