/*
 * Finds embedded files by page path and unpacks their Brotli data. The class only points at a
 * table it does not own, and a lookup gives an entry whose bytes are still compressed. The caller
 * passes those to the decoder and gets the content type separately, from the path.
 */
#include "app/page/page_files.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace vantorel {

using launcher_core::EmbeddedFile;
using launcher_core::ErrorKind;

PageFiles::PageFiles(const EmbeddedFile* table) : table_(table) {}

const EmbeddedFile* PageFiles::find(std::string_view key) const {
  // Key "/css/base.css" is looked up as "css/base.css"; a key without the slash counts as not
  // found.
  if (!key.starts_with('/')) return nullptr;
  return launcher_core::find_embedded(table_, key.substr(1));
}

std::vector<std::string> PageFiles::keys() const {
  std::vector<std::string> out;
  // An entry with a null name ends the table; without it this loop would run past the end.
  for (const EmbeddedFile* f = table_; f->name != nullptr; ++f) out.push_back(std::string("/") + f->name);
  return out;
}

launcher_core::Result<std::string> brotli_decode(std::string_view compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return launcher_core::fail(ErrorKind::Data, "brotli: out of memory");
  std::string out;
  std::size_t available_in = compressed.size();
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::array<std::uint8_t, 65536> buffer{};
  // All input is offered at once, so a request for more input means a truncated stream and ends
  // the loop.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t available_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    result =
        BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    // The decoder lowers available_out by what it wrote: with 60000 left of 65536, 5536 bytes are
    // appended.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  }
  // Success alone is not enough, since bytes after the stream's end leave available_in above 0.
  const bool complete = result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0;
  // The error code lives in the decoder state, so the text is copied before the state is
  // destroyed.
  const std::string reason = result == BROTLI_DECODER_RESULT_ERROR
                                 ? BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state))
                                 : "truncated or trailing data";
  BrotliDecoderDestroyInstance(state);
  if (!complete) return launcher_core::fail(ErrorKind::Data, "brotli: " + reason);
  return out;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".ico", "image/x-icon"},
  };
  for (const auto& [extension, type] : kTypes) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace vantorel
