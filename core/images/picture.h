#pragma once
// Decoded pictures through gdk-pixbuf: decoding with a bound on the declared
// size, scaling, dropping the alpha channel, and JPEG encoding.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/error.h"

struct _GdkPixbuf;

namespace launcher_core {

// Decoded pictures are 8-bit RGB or RGBA; a picture whose header declares
// more pixels than this (512 MiB as RGBA) is refused before its pixels are
// decoded, so a small file cannot make the decoder allocate gigabytes.
inline constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{1} << 27;

class Picture {
 public:
  // Takes over the caller's reference.
  explicit Picture(_GdkPixbuf* owned);
  int width() const;
  int height() const;
  bool has_alpha() const;
  _GdkPixbuf* pixbuf() const { return pixbuf_.get(); }

 private:
  std::shared_ptr<_GdkPixbuf> pixbuf_;
};

// Decodes bytes of one format, named as gdk-pixbuf names it ("png", "jpeg",
// "gif", "webp"). A failure is Data with the decoder's message.
Result<Picture> decode_picture(std::string_view bytes, const char* format,
                               std::uint64_t max_pixels = kMaxDecodedPixels);

// Resampled to exactly this size; a reduction averages the covered area.
Result<Picture> scale_picture(const Picture& picture, int width, int height);

// The same pixels as 8-bit RGB; the alpha channel, if any, is dropped.
Result<Picture> without_alpha(const Picture& picture);

// JPEG bytes at the given quality (1 to 100); Data with the encoder's message on failure.
Result<std::string> encode_jpeg(const Picture& picture, int quality);

}  // namespace launcher_core
