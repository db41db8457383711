#pragma once
// PNG files decoded straight to a smaller size: rows are read one at a time
// and each is added into the target pixels it covers, so the memory a decode
// takes follows the size asked for, not the picture's. gdk-pixbuf's own
// loader decodes a PNG whole before it scales, whatever size it is asked for.

#include <filesystem>
#include <functional>

#include "core/error.h"
#include "core/images/picture.h"

namespace launcher_core {

// Gives the size wanted for the picture's declared size.
using FitSize = std::function<PictureSize(PictureSize declared)>;

// An 8-bit RGB picture of the size `fit` gives (any alpha dropped, not
// blended). A reduction averages the area each target pixel covers; a
// picture smaller than wanted is decoded whole and then enlarged. The
// declared size is bounded as for every decode ("the picture is too large to
// decode (W x H pixels)"); any other failure, including a file that cannot
// be opened, is Data with the decoder's message.
Result<Picture> decode_png_file_to_fit(const std::filesystem::path& path, const FitSize& fit);

}  // namespace launcher_core
