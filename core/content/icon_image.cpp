#include "core/content/icon_image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/text/base64.h"

namespace launcher_core {

namespace {

constexpr int kIconSide = 96;
// Pictures larger than this are refused from their header, before decoding,
// so a small compressed entry cannot expand into gigabytes of pixels.
constexpr std::int64_t kMaxDecodedPixels = 4096LL * 4096LL;

bool known_picture(std::string_view b) {
  const auto starts = [&](std::string_view magic) { return b.starts_with(magic); };
  if (starts("\x89PNG\r\n\x1a\n")) return true;
  if (starts("\xff\xd8\xff")) return true;
  if (starts("GIF87a") || starts("GIF89a")) return true;
  return b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP";
}

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, Unref>;

void refuse_oversized(GdkPixbufLoader* loader, int width, int height, gpointer too_large) {
  if (static_cast<std::int64_t>(width) * height > kMaxDecodedPixels) {
    *static_cast<bool*>(too_large) = true;
    // Decoding to a single pixel keeps the loader from allocating the whole picture.
    gdk_pixbuf_loader_set_size(loader, 1, 1);
  }
}

PixbufPtr decode(std::string_view bytes) {
  std::unique_ptr<GdkPixbufLoader, Unref> loader(gdk_pixbuf_loader_new());
  bool too_large = false;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(refuse_oversized), &too_large);
  GError* error = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                                               bytes.size(), &error);
  g_clear_error(&error);
  const bool closed = gdk_pixbuf_loader_close(loader.get(), &error);
  g_clear_error(&error);
  if (!written || !closed || too_large) return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (pixbuf == nullptr) return nullptr;
  return PixbufPtr(GDK_PIXBUF(g_object_ref(pixbuf)));
}

int scaled_side(int side, double ratio) {
  return std::max(1, static_cast<int>(std::lround(side * ratio)));
}

}  // namespace

std::optional<std::string> icon_data_url_from_bytes(std::string_view bytes) {
  if (!known_picture(bytes)) return std::nullopt;
  PixbufPtr picture = decode(bytes);
  if (!picture) return std::nullopt;
  const int width = gdk_pixbuf_get_width(picture.get());
  const int height = gdk_pixbuf_get_height(picture.get());
  if (std::max(width, height) > kIconSide) {
    const double ratio =
        std::min(static_cast<double>(kIconSide) / width, static_cast<double>(kIconSide) / height);
    // Tiles filtering averages the source pixels each new pixel covers.
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(picture.get(), scaled_side(width, ratio),
                                                scaled_side(height, ratio), GDK_INTERP_TILES);
    if (scaled == nullptr) return std::nullopt;
    picture.reset(scaled);
  }
  if (!gdk_pixbuf_get_has_alpha(picture.get())) {
    GdkPixbuf* rgba = gdk_pixbuf_add_alpha(picture.get(), FALSE, 0, 0, 0);
    if (rgba == nullptr) return std::nullopt;
    picture.reset(rgba);
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  if (!gdk_pixbuf_save_to_buffer(picture.get(), &buffer, &size, "png", &error, nullptr)) {
    g_clear_error(&error);
    return std::nullopt;
  }
  std::string png(buffer, size);
  g_free(buffer);
  return "data:image/png;base64," + base64_encode(png);
}

}  // namespace launcher_core
