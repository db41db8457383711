#include "core/closet/skin_picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <optional>

#include "core/text/base64.h"

namespace launcher_core {

namespace {

struct Progress {
  int width = 0;
  int height = 0;
  // Rows the decoder has filled. gdk-pixbuf accepts a cut-short file, so a
  // whole decode is one that reached every row.
  std::vector<bool> rows;
};

void on_size_prepared(GdkPixbufLoader*, int width, int height, gpointer data) {
  auto* progress = static_cast<Progress*>(data);
  progress->width = width;
  progress->height = height;
  progress->rows.assign(static_cast<std::size_t>(std::max(height, 0)), false);
}

void on_area_updated(GdkPixbufLoader*, int, int y, int, int height, gpointer data) {
  auto* progress = static_cast<Progress*>(data);
  for (int row = std::max(y, 0); row < y + height && row < static_cast<int>(progress->rows.size()); ++row) {
    progress->rows[static_cast<std::size_t>(row)] = true;
  }
}

bool is_skin_size(int width, int height) {
  return width == 64 && (height == 64 || height == 32);
}

std::string take_message(GError* error) {
  std::string message = error && error->message ? error->message : "the image cannot be decoded";
  if (error) g_error_free(error);
  return message;
}

// Feeds the bytes to gdk-pixbuf. With a size check, the decode stops as soon
// as the header declares another size.
class PixbufDecode {
 public:
  PixbufDecode() : loader_(gdk_pixbuf_loader_new()) {
    g_signal_connect(loader_, "size-prepared", G_CALLBACK(on_size_prepared), &progress_);
    g_signal_connect(loader_, "area-updated", G_CALLBACK(on_area_updated), &progress_);
  }
  ~PixbufDecode() {
    if (!closed_) gdk_pixbuf_loader_close(loader_, nullptr);
    g_object_unref(loader_);
  }
  PixbufDecode(const PixbufDecode&) = delete;
  PixbufDecode& operator=(const PixbufDecode&) = delete;

  // The decoded picture, or the decoder's message.
  std::expected<GdkPixbuf*, std::string> run(std::string_view bytes, bool skin_size_only) {
    constexpr std::size_t kChunk = 4096;
    GError* error = nullptr;
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
      const std::size_t n = std::min(kChunk, bytes.size() - at);
      if (!gdk_pixbuf_loader_write(loader_, reinterpret_cast<const guchar*>(bytes.data() + at), n, &error)) {
        return std::unexpected(take_message(error));
      }
      if (skin_size_only && progress_.width > 0 && !is_skin_size(progress_.width, progress_.height)) {
        return std::unexpected(std::string("not a skin size"));
      }
    }
    closed_ = true;
    if (!gdk_pixbuf_loader_close(loader_, &error)) return std::unexpected(take_message(error));
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader_);
    const bool whole =
        std::all_of(progress_.rows.begin(), progress_.rows.end(), [](bool row) { return row; });
    if (pixbuf == nullptr || !whole) return std::unexpected(std::string("the image data ends early"));
    return pixbuf;  // owned by the loader
  }

 private:
  GdkPixbufLoader* loader_;
  Progress progress_;
  bool closed_ = false;
};

RgbaPicture to_rgba(GdkPixbuf* pixbuf) {
  RgbaPicture out;
  out.width = gdk_pixbuf_get_width(pixbuf);
  out.height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  out.rgba.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4);
  std::size_t o = 0;
  for (int y = 0; y < out.height; ++y) {
    const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < out.width; ++x) {
      const guchar* p = row + static_cast<std::ptrdiff_t>(x) * channels;
      out.rgba[o++] = p[0];
      out.rgba[o++] = p[1];
      out.rgba[o++] = p[2];
      out.rgba[o++] = alpha ? p[3] : 255;
    }
  }
  return out;
}

}  // namespace

std::string png_data_url(std::string_view bytes) {
  return std::string(kPngDataUrlPrefix) + base64_encode(bytes);
}

Result<RgbaPicture> decode_picture(std::string_view bytes) {
  PixbufDecode decode;
  auto pixbuf = decode.run(bytes, false);
  if (!pixbuf) return fail(ErrorKind::Data, pixbuf.error());
  return to_rgba(*pixbuf);
}

bool is_skin_png(std::string_view bytes) {
  if (!bytes.starts_with("\x89PNG")) return false;
  PixbufDecode decode;
  auto pixbuf = decode.run(bytes, true);
  return pixbuf && is_skin_size(gdk_pixbuf_get_width(*pixbuf), gdk_pixbuf_get_height(*pixbuf));
}

Result<std::string> decode_skin(std::string_view text) {
  if (!text.starts_with(kPngDataUrlPrefix)) return fail(ErrorKind::InvalidSkin);
  auto bytes = base64_decode_canonical(text.substr(kPngDataUrlPrefix.size()));
  if (!bytes || !is_skin_png(*bytes)) return fail(ErrorKind::InvalidSkin);
  return std::move(*bytes);
}

SkinModel guess_skin_model(const RgbaPicture& picture) {
  if (picture.height != 64 || picture.width <= 55) return SkinModel::Classic;
  for (int y = 20; y <= 31; ++y) {
    if (picture.alpha(55, y) != 0) return SkinModel::Classic;
  }
  return SkinModel::Slim;
}

}  // namespace launcher_core
