#include "core/instances/thumbnails.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/images/picture.h"
#include "core/images/reduced_png.h"
#include "core/instances/capture_paths.h"
#include "core/text/random_uuid.h"

namespace launcher_core {

namespace fs = std::filesystem;

ThumbnailSize thumbnail_size(int width, int height) {
  const double factor =
      std::min(static_cast<double>(kThumbnailWidth) / width, static_cast<double>(kThumbnailHeight) / height);
  const auto side = [factor](int length) {
    return std::max(1, static_cast<int>(std::lround(length * factor)));
  };
  return ThumbnailSize{side(width), side(height)};
}

Result<fs::path> thumbnail_file(const fs::path& data, std::string_view album, std::string_view file) {
  LC_TRY_ASSIGN(const fs::path folder, thumbnail_path(data, album));
  LC_TRY(safe_segment(file));
  return folder / fmt::format("{}.jpg", file);
}

Result<fs::path> make_thumbnail(const fs::path& data, std::string_view album, std::string_view file) {
  LC_TRY_ASSIGN(const fs::path source, capture_path(data, album, file));
  LC_TRY_ASSIGN(const fs::path target, thumbnail_file(data, album, file));
  if (path_exists(target)) return target;

  const fs::path folder = target.parent_path();
  LC_TRY(create_folders(folder));

  // Scaled while it is read, so that a screenshot of any size costs about
  // what its thumbnail does; failing to open it counts as failing to decode it.
  LC_TRY_ASSIGN(const Picture rgb, decode_png_file_to_fit(source, [](PictureSize declared) {
                  const ThumbnailSize size = thumbnail_size(declared.width, declared.height);
                  return PictureSize{size.width, size.height};
                }));
  LC_TRY_ASSIGN(const std::string jpeg, encode_jpeg(rgb, kThumbnailQuality));

  LC_TRY_ASSIGN(const std::string temp_name, random_uuid_hex());
  const fs::path temp = folder / (temp_name + ".part");
  // A half-written or unrenamed temporary file would only pile up, so it goes.
  if (auto written = write_file(temp, jpeg); !written) {
    std::remove(temp.c_str());
    return fail(ErrorKind::Data, written.error().message());
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    std::remove(temp.c_str());
    return fail_errno(err);
  }
  return target;
}

}  // namespace launcher_core
