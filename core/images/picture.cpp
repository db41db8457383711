#include "core/images/picture.h"

#include <fmt/format.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

namespace launcher_core {

namespace {

LauncherError take_error(GError* error, const char* fallback) {
  std::string message = error != nullptr && error->message != nullptr ? error->message : fallback;
  if (error != nullptr) g_error_free(error);
  return LauncherError(ErrorKind::Data, std::move(message));
}

struct DeclaredSize {
  std::uint64_t max_pixels = 0;
  int width = 0;
  int height = 0;
  bool too_large = false;
};

// Runs once the decoder has read the header. A size of zero makes the
// decoder stop before it allocates the picture.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* declared = static_cast<DeclaredSize*>(data);
  declared->width = width;
  declared->height = height;
  const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels > declared->max_pixels) {
    declared->too_large = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  }
}

}  // namespace

Picture::Picture(GdkPixbuf* owned) : pixbuf_(owned, [](GdkPixbuf* p) { g_object_unref(p); }) {}

int Picture::width() const { return gdk_pixbuf_get_width(pixbuf_.get()); }
int Picture::height() const { return gdk_pixbuf_get_height(pixbuf_.get()); }
bool Picture::has_alpha() const { return gdk_pixbuf_get_has_alpha(pixbuf_.get()) != FALSE; }

Result<Picture> decode_picture(std::string_view bytes, const char* format, std::uint64_t max_pixels) {
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format, &error);
  if (loader == nullptr) return fail(take_error(error, "the picture format is not supported"));
  DeclaredSize declared{max_pixels};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &declared);

  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                    &error) != FALSE;
  // Closing is needed in every case; after a failed write its own error adds nothing.
  GError* close_error = nullptr;
  const bool closed = gdk_pixbuf_loader_close(loader, ok ? &close_error : nullptr) != FALSE;
  if (ok && !closed) {
    ok = false;
    error = close_error;
  }
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf != nullptr) g_object_ref(pixbuf);
  g_object_unref(loader);

  if (declared.too_large) {
    if (error != nullptr) g_error_free(error);
    if (pixbuf != nullptr) g_object_unref(pixbuf);
    return fail(ErrorKind::Data, fmt::format("the picture is too large to decode ({} x {} pixels)",
                                             declared.width, declared.height));
  }
  if (!ok) return fail(take_error(error, "the picture could not be decoded"));
  if (pixbuf == nullptr) return fail(ErrorKind::Data, "the picture could not be decoded");
  return Picture(pixbuf);
}

Result<Picture> scale_picture(const Picture& picture, int width, int height) {
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(picture.pixbuf(), width, height, GDK_INTERP_BILINEAR);
  if (scaled == nullptr) return fail(ErrorKind::Data, "the picture could not be scaled");
  return Picture(scaled);
}

Result<Picture> without_alpha(const Picture& picture) {
  GdkPixbuf* source = picture.pixbuf();
  if (!picture.has_alpha()) return picture;
  const int width = picture.width();
  const int height = picture.height();
  GdkPixbuf* rgb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  if (rgb == nullptr) return fail(ErrorKind::Data, "the picture could not be converted");
  const int channels = gdk_pixbuf_get_n_channels(source);
  const int from_stride = gdk_pixbuf_get_rowstride(source);
  const int to_stride = gdk_pixbuf_get_rowstride(rgb);
  const guchar* from = gdk_pixbuf_read_pixels(source);
  guchar* to = gdk_pixbuf_get_pixels(rgb);
  for (int y = 0; y < height; ++y) {
    const guchar* in = from + static_cast<std::ptrdiff_t>(y) * from_stride;
    guchar* out = to + static_cast<std::ptrdiff_t>(y) * to_stride;
    for (int x = 0; x < width; ++x) std::memcpy(out + x * 3, in + x * channels, 3);
  }
  return Picture(rgb);
}

Result<std::string> encode_jpeg(const Picture& picture, int quality) {
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const std::string quality_text = std::to_string(quality);
  if (!gdk_pixbuf_save_to_buffer(picture.pixbuf(), &buffer, &size, "jpeg", &error, "quality",
                                 quality_text.c_str(), nullptr)) {
    return fail(take_error(error, "the picture could not be encoded"));
  }
  std::string out(buffer, size);
  g_free(buffer);
  return out;
}

}  // namespace launcher_core
