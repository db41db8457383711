#include "core/images/png_chunks.h"

#include <cstdint>

namespace launcher_core {

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
// Length, type, and after the data its checksum.
constexpr std::size_t kChunkHead = 8;
constexpr std::size_t kChunkTail = 4;
// A length above this is no PNG length; the decoder refuses it as it reads it.
constexpr std::uint32_t kMaxChunkLength = 0x7fffffffu;

std::uint32_t be32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Ancillary chunks have a lower-case first letter. A type that is no four
// letters is left for the decoder to refuse.
bool unneeded(std::string_view type) {
  for (const char c : type) {
    if (!is_letter(c)) return false;
  }
  return type[0] >= 'a' && type != "tRNS";
}

}  // namespace

std::vector<std::string_view> png_pixel_runs(std::string_view bytes) {
  if (!bytes.starts_with(kSignature)) return {bytes};
  std::vector<std::string_view> runs;
  std::size_t run = 0;
  std::size_t at = kSignature.size();
  while (bytes.size() - at >= kChunkHead) {
    const std::uint32_t length = be32(bytes, at);
    const std::string_view type = bytes.substr(at + 4, 4);
    if (length > kMaxChunkLength) break;
    const std::uint64_t end = std::uint64_t{at} + kChunkHead + length + kChunkTail;
    if (end > bytes.size()) {
      if (type == "IDAT") break;
      // The decoder would only hold what there is of it, waiting for the rest.
      if (at > run) runs.push_back(bytes.substr(run, at - run));
      return runs;
    }
    if (unneeded(type)) {
      if (at > run) runs.push_back(bytes.substr(run, at - run));
      run = static_cast<std::size_t>(end);
    }
    at = static_cast<std::size_t>(end);
  }
  if (bytes.size() > run) runs.push_back(bytes.substr(run));
  return runs;
}

}  // namespace launcher_core
