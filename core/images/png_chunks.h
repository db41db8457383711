#pragma once
// The parts of a PNG file a decoder needs for its pixels, found by walking
// the chunk headers of the bytes in memory.

#include <string_view>
#include <vector>

namespace launcher_core {

// The runs of `bytes` to hand a PNG decoder, in order: the signature and
// every chunk but the ancillary ones other than tRNS (the transparency).
// Texts, colour profiles, suggested palettes and the like are never read, so
// what a decoder would keep or inflate for them (a text chunk declaring 2 GiB
// in a file of a hundred bytes, compressed texts of 8 MB each) costs nothing.
// A chunk that runs past the end is handed on only when it holds pixels, which
// a decoder takes as they arrive: a picture cut short still decodes as far as
// it goes. Bytes without the PNG signature come back whole.
std::vector<std::string_view> png_pixel_runs(std::string_view bytes);

}  // namespace launcher_core
