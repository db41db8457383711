/*
 * Turns encoded bytes into gdk-pixbuf pictures, reshapes them and encodes them again. Both
 * decoding calls make a loader, connect a Decode record on their own stack to its signals and push
 * the bytes through feed(), during which the handlers run. A handler cannot return an error, so it
 * stops the loader by setting a zero size and leaves its reason in the record, which is read once
 * feed() is back. Conversions leave their source unchanged and return either a new pixbuf or a
 * further share of the same one.
 */
#include "core/images/picture.h"

#include <fmt/format.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/images/png_chunks.h"

namespace launcher_core {

namespace {

// Takes over the error and frees it. The message is copied first, because it lives inside the
// error. The fallback serves calls that failed without setting one.
LauncherError take_error(GError* error, const char* fallback) {
  std::string message = error != nullptr && error->message != nullptr ? error->message : fallback;
  if (error != nullptr) g_error_free(error);
  return LauncherError(ErrorKind::Data, std::move(message));
}

// What the signal handlers learn during one decode. Null rules mean that only the size is wanted,
// and a size left at 0 x 0 means no header was read. At most one of too_large and refused is set.
struct Decode {
  const DecodeRules* rules = nullptr;
  PictureSize size;
  bool too_large = false;
  bool refused = false;
  // Rows the decoder has filled, kept only when the rules ask for a whole picture.
  std::vector<bool> rows;
};

// The signs are checked before the casts, as a negative int would turn into a huge unsigned
// number. Two ints multiplied as 64-bit values cannot overflow. With the default bound, 16384 x
// 8192 is exactly 2^27 pixels and passes; one more column does not.
bool within(PictureSize size, std::uint64_t max_pixels) {
  return size.width >= 0 && size.height >= 0 &&
         static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height) <= max_pixels;
}

// Runs once the decoder has read the header, before it allocates the picture.
// A size of zero makes the decoder stop there.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* decode = static_cast<Decode*>(data);
  decode->size = PictureSize{width, height};
  if (decode->rules == nullptr) {
    // Only the size was wanted.
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  // The size rule is asked only about sizes within the bound, and an unset rule accepts every
  // size.
  decode->too_large = !within(decode->size, decode->rules->max_pixels);
  decode->refused =
      !decode->too_large && decode->rules->accept_size && !decode->rules->accept_size(decode->size);
  if (decode->too_large || decode->refused) {
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  // One flag for each declared row. Without this the list stays empty, which the check at the end
  // of decode_picture() passes.
  if (decode->rules->whole) decode->rows.assign(static_cast<std::size_t>(height), false);
}

// Marks the rows of one update, clipped to the picture: in a picture of 10 rows, an update at y 8
// with height 4 marks rows 8 and 9. A row reported several times, as interlaced pictures do,
// simply stays marked.
void on_area_updated(GdkPixbufLoader*, int, int y, int, int height, gpointer data) {
  auto& rows = static_cast<Decode*>(data)->rows;
  for (int row = std::max(y, 0); row < y + height && row < static_cast<int>(rows.size()); ++row) {
    rows[static_cast<std::size_t>(row)] = true;
  }
}

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using LoaderPtr = std::unique_ptr<GdkPixbufLoader, Unref>;

// Only a named format can fail here. With null the loader picks its decoder from the first bytes,
// so an unknown format shows up later, as an error from feed().
Result<LoaderPtr> new_loader(const char* format) {
  if (format == nullptr) return LoaderPtr(gdk_pixbuf_loader_new());
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format, &error);
  if (loader == nullptr) return fail(take_error(error, "the picture format is not supported"));
  return LoaderPtr(loader);
}

// Feeds the bytes and closes the loader; false with the first error when the
// decoder failed. Of a PNG only the chunks its pixels need are fed: the
// loader's libpng keeps and inflates every text and profile it is given.
bool feed(GdkPixbufLoader* loader, std::string_view bytes, GError** error) {
  bool ok = true;
  for (const std::string_view run : png_pixel_runs(bytes)) {
    ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(run.data()), run.size(), error) !=
         FALSE;
    if (!ok) break;
  }
  // Closing is needed in every case; after a failed write its own error adds nothing.
  GError* close_error = nullptr;
  const bool closed = gdk_pixbuf_loader_close(loader, ok ? &close_error : nullptr) != FALSE;
  if (ok && !closed) {
    ok = false;
    *error = close_error;
  }
  return ok;
}

}  // namespace

// The shared_ptr holds a single GObject reference for all copies of a Picture and drops it with
// the last one. Copies therefore share their pixels.
Picture::Picture(GdkPixbuf* owned) : pixbuf_(owned, [](GdkPixbuf* p) { g_object_unref(p); }) {}

int Picture::width() const {
  return gdk_pixbuf_get_width(pixbuf_.get());
}
int Picture::height() const {
  return gdk_pixbuf_get_height(pixbuf_.get());
}
bool Picture::has_alpha() const {
  return gdk_pixbuf_get_has_alpha(pixbuf_.get()) != FALSE;
}

bool decodable_size(PictureSize size) {
  return within(size, kMaxDecodedPixels);
}

Result<Picture> decode_picture(std::string_view bytes, const char* format, const DecodeRules& rules) {
  LC_TRY_ASSIGN(const LoaderPtr loader, new_loader(format));
  Decode decode;
  decode.rules = &rules;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &decode);
  if (rules.whole) g_signal_connect(loader.get(), "area-updated", G_CALLBACK(on_area_updated), &decode);

  GError* error = nullptr;
  const bool ok = feed(loader.get(), bytes, &error);
  // Looked at before ok: a loader stopped by the zero size may report an error of its own, which
  // would hide the real reason. That error still has to be freed.
  if (decode.too_large || decode.refused) {
    if (error != nullptr) g_error_free(error);
    const char* what =
        decode.too_large ? "the picture is too large to decode" : "the picture's size is not accepted";
    return fail(ErrorKind::Data,
                fmt::format("{} ({} x {} pixels)", what, decode.size.width, decode.size.height));
  }
  if (!ok) return fail(take_error(error, "the picture could not be decoded"));
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (pixbuf == nullptr) return fail(ErrorKind::Data, "the picture could not be decoded");
  // A decoder can succeed on a file cut short. If 60 of 100 rows arrived, the last 40 flags are
  // still false and the picture is refused.
  if (!std::all_of(decode.rows.begin(), decode.rows.end(), [](bool row) { return row; })) {
    return fail(ErrorKind::Data, "the image data ends early");
  }
  // The loader owns the pixbuf it hands out, so the Picture needs its own reference to outlive the
  // loader.
  return Picture(GDK_PIXBUF(g_object_ref(pixbuf)));
}

Result<PictureSize> declared_picture_size(std::string_view bytes) {
  LC_TRY_ASSIGN(const LoaderPtr loader, new_loader(nullptr));
  Decode decode;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &decode);
  GError* error = nullptr;
  const bool ok = feed(loader.get(), bytes, &error);
  // The size counts even when feed() failed, since stopping after the header, or bytes that end
  // there, can leave an error behind.
  if (decode.size.width > 0 && decode.size.height > 0) {
    if (error != nullptr) g_error_free(error);
    return decode.size;
  }
  if (ok) return fail(ErrorKind::Data, "the picture declares no size");
  return fail(take_error(error, "the picture could not be decoded"));
}

Result<Picture> scale_picture(const Picture& picture, int width, int height) {
  // gdk-pixbuf needs both sizes above zero. The result is a new pixbuf whose only reference goes
  // to the Picture.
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
    // Rows are found by stride, not by width times channels, because they may be padded: 5 RGB
    // pixels take 15 bytes, but the row may take 16. Source and target have strides of their own.
    const guchar* in = from + static_cast<std::ptrdiff_t>(y) * from_stride;
    guchar* out = to + static_cast<std::ptrdiff_t>(y) * to_stride;
    // Copies the three colour bytes and skips the alpha byte, without blending: pixel 2 is read
    // from byte 8 of an RGBA row and written to byte 6.
    for (int x = 0; x < width; ++x) std::memcpy(out + x * 3, in + x * channels, 3);
  }
  return Picture(rgb);
}

Result<Picture> with_alpha(const Picture& picture) {
  if (picture.has_alpha()) return picture;
  // FALSE means that no colour is to become transparent, so the three zeros after it have no
  // effect.
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(picture.pixbuf(), FALSE, 0, 0, 0);
  if (rgba == nullptr) return fail(ErrorKind::Data, "the picture could not be converted");
  return Picture(rgba);
}

namespace {

// Options as gdk-pixbuf takes them: key and value lists ended by null.
Result<std::string> encode(const Picture& picture, const char* type, char** keys, char** values) {
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  if (!gdk_pixbuf_save_to_bufferv(picture.pixbuf(), &buffer, &size, type, keys, values, &error)) {
    return fail(take_error(error, "the picture could not be encoded"));
  }
  // The encoded bytes can contain zeros, so the length is passed along. The buffer belongs to GLib
  // and is released with g_free once copied.
  std::string out(buffer, size);
  g_free(buffer);
  return out;
}

}  // namespace

Result<std::string> encode_jpeg(const Picture& picture, int quality) {
  std::string quality_text = std::to_string(quality);
  // gdk-pixbuf takes the options as mutable char pointers, hence the local arrays. They and
  // quality_text stay alive until encode() returns.
  char key[] = "quality";
  char* keys[] = {key, nullptr};
  char* values[] = {quality_text.data(), nullptr};
  return encode(picture, "jpeg", keys, values);
}

Result<std::string> encode_png(const Picture& picture) {
  return encode(picture, "png", nullptr, nullptr);
}

}  // namespace launcher_core
