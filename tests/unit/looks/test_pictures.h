#pragma once
// Pictures made by the tests: PNG, JPEG and GIF bytes of a given size.

#include <cstdint>
#include <functional>
#include <string>

namespace vantorel_test {

// The alpha of each pixel; colour channels are a fixed pattern.
using AlphaAt = std::function<std::uint8_t(int x, int y)>;

std::string make_png(
    int width, int height, const AlphaAt& alpha = [](int, int) { return std::uint8_t{255}; });
// An RGB PNG without an alpha channel.
std::string make_opaque_png(int width, int height);
std::string make_jpeg(int width, int height);

// A 64x64 skin whose column 55 is transparent in rows 20 to 31, except where `keep` says.
std::string slim_skin_png(std::uint8_t alpha_at_55_25 = 0);

}  // namespace vantorel_test
