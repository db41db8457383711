/*
 * Builds zip archives through libzip from a list of entries in memory, and can afterwards spoil
 * one stored entry; failures to create, add or write throw, which ends the test.
 */
#include "tests/unit/loaders/zip_builder.h"

#include <sys/stat.h>
#include <zip.h>

#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace vantorel_test {

void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
  std::filesystem::create_directories(path.parent_path());
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("cannot create " + path.string());
  for (const auto& entry : entries) {
    if (entry.name.ends_with('/')) {
      zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    // The final 0 means libzip neither copies nor frees the buffer. It is read in zip_close, so
    // the entries must live until then.
    zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error(zip_strerror(archive));
    if (entry.stored) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    if (entry.link) {
      // For Unix entries the file mode sits in the upper 16 bits.
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       (S_IFLNK | 0777u) << 16);
    }
  }
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + path.string());
}

void damage_stored_content(const std::filesystem::path& path, const std::string& content) {
  std::string bytes = read_text(path);
  const std::size_t at = bytes.find(content);
  if (at == std::string::npos) throw std::runtime_error("content not stored in " + path.string());
  // Flipping one bit, as from a to A, keeps the length, so the archive's offsets still hold.
  bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
  write_text(path, bytes);
}

}  // namespace vantorel_test
