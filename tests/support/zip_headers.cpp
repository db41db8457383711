/*
 * Edits and reads zip header fields directly in an archive's bytes, without a zip library. The two
 * editing calls share one path: the whole file is read into memory, headers of each kind are found
 * by their four-byte signature and matched by name, a callback overwrites bytes in place, and the
 * result is written back over the archive. The length of the bytes does not change, so offsets
 * stored elsewhere in the archive still hold. The reading call instead steps from one local header
 * to the next by the sizes they declare.
 */
#include "tests/support/zip_headers.h"

#include <stdexcept>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace vantorel_test {

namespace {

// Little-endian: the bytes 0x1E 0x00 give 30. Without the casts to unsigned char, a byte of 0x80
// or more could be sign-extended and spoil the upper bits. The caller makes sure that both bytes
// exist.
std::uint16_t get_u16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The offsets count from the first byte of the signature, because the two kinds of header keep the
// same fields in different places.
struct Header {
  std::string_view signature;
  std::size_t name_length_at;
  std::size_t name_at;
  std::size_t size_at;
};
constexpr Header kLocal{std::string_view("PK\x03\x04", 4), 26, 30, 22};
constexpr Header kCentral{std::string_view("PK\x01\x02", 4), 28, 46, 24};

// Calls `change` with the offset of each header of this kind whose name field holds the name.
template <class Change>
int patch_headers(std::string& bytes, const Header& header, const std::string& name, Change change) {
  int patched = 0;
  // The search resumes one byte past the last match, so `change` may overwrite bytes but must not
  // insert or remove them.
  for (std::size_t at = bytes.find(header.signature); at != std::string::npos;
       at = bytes.find(header.signature, at + 1)) {
    // Later matches lie even nearer the end, so the search can stop. The check also keeps the read
    // of the name length inside the bytes.
    if (at + header.name_at > bytes.size()) break;
    const std::size_t length = get_u16(bytes, at + header.name_length_at);
    // The signature bytes can also occur by chance inside an entry's data; comparing the length
    // and the name passes over such places.
    if (length != name.size() || bytes.compare(at + header.name_at, length, name) != 0) continue;
    change(at);
    ++patched;
  }
  return patched;
}

template <class Change>
void patch_archive(const std::filesystem::path& archive, const std::string& name, Change change) {
  std::string bytes = read_text(archive);
  const int local = patch_headers(bytes, kLocal, name, [&](std::size_t at) { change(bytes, at, kLocal); });
  const int central =
      patch_headers(bytes, kCentral, name, [&](std::size_t at) { change(bytes, at, kCentral); });
  // Thrown before the write, so the archive stays as it was when either kind of header is missing.
  if (local == 0 || central == 0) throw std::runtime_error("no entry " + name + " in " + archive.string());
  write_text(archive, bytes);
}

}  // namespace

void set_declared_size(const std::filesystem::path& archive, const std::string& name, std::uint32_t size) {
  patch_archive(archive, name, [size](std::string& bytes, std::size_t at, const Header& header) {
    put_u32(bytes, at + header.size_at, size);
  });
}

void rename_stored_entry(const std::filesystem::path& archive, const std::string& from,
                         const std::string& to) {
  // Another length would shift all that follows, and the stored name lengths are not rewritten.
  if (from.size() != to.size()) throw std::invalid_argument("names of different lengths");
  patch_archive(archive, from, [&to](std::string& bytes, std::size_t at, const Header& header) {
    bytes.replace(at + header.name_at, to.size(), to);
  });
}

std::vector<LocalHeader> local_headers(const std::filesystem::path& archive) {
  const std::string bytes = read_text(archive);
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(get_u16(bytes, at)) |
           (static_cast<std::uint32_t>(get_u16(bytes, at + 2)) << 16);
  };
  const auto u64 = [&](std::size_t at) { return u32(at) | (static_cast<std::uint64_t>(u32(at + 4)) << 32); };
  std::vector<LocalHeader> headers;
  std::size_t at = 0;
  // The fixed part of a local header is 30 bytes. An archive without entries never enters the loop
  // and ends in the error below.
  while (at + 30 <= bytes.size() && bytes.compare(at, 4, kLocal.signature) == 0) {
    LocalHeader header;
    header.method = get_u16(bytes, at + 8);
    header.dos_time = get_u16(bytes, at + 10);
    header.dos_date = get_u16(bytes, at + 12);
    header.compressed32 = u32(at + 18);
    header.uncompressed32 = u32(at + 22);
    header.compressed = header.compressed32;
    header.uncompressed = header.uncompressed32;
    const std::size_t name_length = get_u16(bytes, at + 26);
    const std::size_t extra_length = get_u16(bytes, at + 28);
    header.name = bytes.substr(at + 30, name_length);
    const std::size_t extra_end = at + 30 + name_length + extra_length;
    if (extra_end > bytes.size()) throw std::runtime_error("a local header runs past the archive");
    // Each extra field is an id, a data size and the data. A ZIP64 field with 16 bytes of data
    // holds the uncompressed size, then the compressed one, and moves the walk on by 20.
    for (std::size_t field = at + 30 + name_length; field + 4 <= extra_end;) {
      const std::uint16_t id = get_u16(bytes, field);
      const std::uint16_t size = get_u16(bytes, field + 2);
      if (id == 0x0001 && size >= 16) {
        header.zip64 = true;
        header.uncompressed = u64(field + 4);
        header.compressed = u64(field + 12);
      }
      field += 4 + size;
    }
    headers.push_back(header);
    // The next header follows the data: a 5-byte name, no extra field and 10 compressed bytes put
    // it 45 bytes further on.
    at = extra_end + header.compressed;
  }
  if (at + 4 > bytes.size() || bytes.compare(at, 4, kCentral.signature) != 0) {
    throw std::runtime_error("the local headers do not lead to the central directory");
  }
  return headers;
}

}  // namespace vantorel_test
