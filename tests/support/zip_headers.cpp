#include "tests/support/zip_headers.h"

#include <stdexcept>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace vantorel_test {

namespace {

std::uint16_t get_u16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Patches the headers with this signature whose name field holds the name.
int patch_headers(std::string& bytes, std::string_view signature, std::size_t name_length_at,
                  std::size_t name_at, std::size_t size_at, const std::string& name, std::uint32_t size) {
  int patched = 0;
  for (std::size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 1)) {
    if (at + name_at > bytes.size()) break;
    const std::size_t length = get_u16(bytes, at + name_length_at);
    if (length != name.size() || bytes.compare(at + name_at, length, name) != 0) continue;
    put_u32(bytes, at + size_at, size);
    ++patched;
  }
  return patched;
}

}  // namespace

void set_declared_size(const std::filesystem::path& archive, const std::string& name, std::uint32_t size) {
  std::string bytes = read_text(archive);
  const int local = patch_headers(bytes, std::string_view("PK\x03\x04", 4), 26, 30, 22, name, size);
  const int central = patch_headers(bytes, std::string_view("PK\x01\x02", 4), 28, 46, 24, name, size);
  if (local == 0 || central == 0) throw std::runtime_error("no entry " + name + " in " + archive.string());
  write_text(archive, bytes);
}

}  // namespace vantorel_test
