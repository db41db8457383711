#pragma once
// Decoded pictures through gdk-pixbuf: decoding with a bound on the declared
// size, scaling, adding or dropping the alpha channel, and PNG and JPEG
// encoding.

#include <cstdint>
#include <functional>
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

struct PictureSize {
  int width = 0;
  int height = 0;
  bool operator==(const PictureSize&) const = default;
};

// True when a picture of this size may be decoded: at most kMaxDecodedPixels.
bool decodable_size(PictureSize size);

// What a decode accepts beyond the bytes being a picture.
struct DecodeRules {
  std::uint64_t max_pixels = kMaxDecodedPixels;
  // When set, a declared size it refuses ends the decode before any pixel is
  // decoded or allocated.
  std::function<bool(PictureSize)> accept_size;
  // Every row must have been decoded: gdk-pixbuf otherwise hands back the
  // picture of a file cut short, its missing rows left blank.
  bool whole = false;
};

// Decodes bytes of one format, named as gdk-pixbuf names it ("png", "jpeg",
// "gif", "webp"), or of the format its signature shows when `format` is
// null. Every picture the program decodes goes through here, so the declared
// size is checked from the header for all of them, and no PNG chunk the pixels
// do not need reaches the decoder. A failure is Data with the
// decoder's message, or "the picture is too large to decode (W x H pixels)".
Result<Picture> decode_picture(std::string_view bytes, const char* format, const DecodeRules& rules = {});

// The size the picture's header declares, read without decoding its pixels;
// Data when the bytes show no size the decoder can read.
Result<PictureSize> declared_picture_size(std::string_view bytes);

// Resampled to exactly this size; a reduction averages the covered area.
Result<Picture> scale_picture(const Picture& picture, int width, int height);

// The same pixels as 8-bit RGB; the alpha channel, if any, is dropped.
Result<Picture> without_alpha(const Picture& picture);

// The same pixels with an alpha channel, fully opaque where there was none.
Result<Picture> with_alpha(const Picture& picture);

// JPEG bytes at the given quality (1 to 100); Data with the encoder's message on failure.
Result<std::string> encode_jpeg(const Picture& picture, int quality);
// PNG bytes; Data with the encoder's message on failure.
Result<std::string> encode_png(const Picture& picture);

}  // namespace launcher_core
