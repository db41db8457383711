#pragma once
// Small JPEG copies of screenshots, made once and kept under
// cache/thumbnails/<album>/<file>.jpg, so that only the first request for a
// screenshot's thumbnail decodes and scales it.

#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace launcher_core {

// The largest size of a thumbnail; pictures are scaled, up or down, to fit it.
inline constexpr int kThumbnailWidth = 640;
inline constexpr int kThumbnailHeight = 360;
inline constexpr int kThumbnailQuality = 75;

struct ThumbnailSize {
  int width = 0;
  int height = 0;
  bool operator==(const ThumbnailSize&) const = default;
};

// The picture's size scaled to fit the thumbnail box, each side rounded and at least 1.
ThumbnailSize thumbnail_size(int width, int height);

// cache/thumbnails/<album>/<file>.jpg; both names checked as path segments.
Result<std::filesystem::path> thumbnail_file(const std::filesystem::path& data, std::string_view album,
                                             std::string_view file);

// The stored thumbnail of one screenshot, made when missing. An existing one
// is used as it is, whatever its age. The screenshot is decoded as PNG, its
// extension's format, straight to the thumbnail's size; a failure is Data
// with the decoder's message and leaves no file behind.
Result<std::filesystem::path> make_thumbnail(const std::filesystem::path& data, std::string_view album,
                                             std::string_view file);

}  // namespace launcher_core
