/*
 * Wraps a libzip archive handle that a ZipReader owns from open until its destruction. Entries are
 * found by their raw stored names and decompressed into memory in chunks. The size is checked
 * twice, against the declared value before reading and against the real byte count during and
 * after it.
 */
#include "core/content/zip_reader.h"

#include <zip.h>

#include <cerrno>

namespace launcher_core {

// zip_discard frees the handle without writing anything back to the file.
void ZipReader::Closer::operator()(zip* archive) const {
  zip_discard(archive);
}

std::optional<ZipReader> ZipReader::open(const std::filesystem::path& path) {
  int error = 0;
  zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) return std::nullopt;
  return ZipReader(archive);
}

std::vector<std::string> ZipReader::entry_names() const {
  std::vector<std::string> names;
  const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    // A name libzip cannot give is left out, so positions in the result need not match archive
    // indexes.
    const char* name = zip_get_name(archive_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name != nullptr) names.emplace_back(name);
  }
  return names;
}

std::optional<std::string> ZipReader::read_entry_capped(std::string_view name, std::uint64_t limit) const {
  // libzip needs a terminated string, which a string_view does not promise.
  const std::string wanted(name);
  const zip_int64_t index = zip_name_locate(archive_.get(), wanted.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return std::nullopt;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0) return std::nullopt;
  // Refuses an entry by its declared size before anything is decompressed; an entry without a
  // known size is refused too.
  if ((stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > limit) return std::nullopt;
  zip_file_t* file = zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) return std::nullopt;
  std::string out;
  char buffer[64 * 1024];
  bool ok = true;
  // One byte past the limit is enough to tell an oversized entry.
  while (out.size() <= limit) {
    const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    // One chunk may pass the limit, so out holds at most limit plus 64 KiB.
    out.append(buffer, static_cast<std::size_t>(n));
  }
  zip_fclose(file);
  // The reader does not stop an entry that inflates past its declared size.
  if (!ok || out.size() > limit || out.size() != stat.size) return std::nullopt;
  return out;
}

}  // namespace launcher_core
