#include "core/images/reduced_png.h"

#include <fmt/format.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace launcher_core {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;
  char message[256] = "the picture could not be decoded";
  ~PngRead() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
};

void on_png_error(png_structp png, png_const_charp message) {
  auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
  std::snprintf(read->message, sizeof read->message, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// The sums of the source pixels that fall in each target pixel. Source
// column x falls in target column k when edge[k] <= x < edge[k + 1], with
// edge[k] = ceil(k * width / target width); rows the same way. Every target
// pixel covers at least one source pixel, as the target is no larger.
struct Reduction {
  PictureSize source;
  PictureSize target;
  std::vector<std::uint64_t> column_edges;
  std::vector<std::uint64_t> row_edges;
  std::vector<std::uint32_t> sums;  // target rows x columns x RGB
  std::vector<png_byte> row;        // one decoded row

  static std::vector<std::uint64_t> edges(int length, int parts) {
    std::vector<std::uint64_t> out(static_cast<std::size_t>(parts) + 1);
    for (int k = 0; k <= parts; ++k) {
      out[static_cast<std::size_t>(k)] = (static_cast<std::uint64_t>(k) * static_cast<std::uint64_t>(length) +
                                          static_cast<std::uint64_t>(parts) - 1) /
                                         static_cast<std::uint64_t>(parts);
    }
    return out;
  }

  void prepare() {
    column_edges = edges(source.width, target.width);
    row_edges = edges(source.height, target.height);
    sums.assign(static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height) * 3, 0);
    row.assign(static_cast<std::size_t>(source.width) * 3, 0);
  }

  std::size_t part_of(const std::vector<std::uint64_t>& part_edges, std::uint64_t at) const {
    return static_cast<std::size_t>(std::upper_bound(part_edges.begin(), part_edges.end(), at) -
                                    part_edges.begin()) -
           1;
  }

  // Adds `count` decoded pixels of source row y, the i-th at column first + i * step.
  void add(std::uint64_t y, std::uint64_t first, std::uint64_t step, std::size_t count) {
    std::uint32_t* target_row =
        sums.data() + part_of(row_edges, y) * static_cast<std::size_t>(target.width) * 3;
    std::size_t column = part_of(column_edges, first);
    std::uint64_t x = first;
    const png_byte* pixel = row.data();
    for (std::size_t i = 0; i < count; ++i, x += step, pixel += 3) {
      while (x >= column_edges[column + 1]) ++column;
      std::uint32_t* sum = target_row + column * 3;
      sum[0] += pixel[0];
      sum[1] += pixel[1];
      sum[2] += pixel[2];
    }
  }
};

// Wide rows cost libpng two row buffers of up to 8 bytes a pixel: a million
// columns keep them near 16 MB.
constexpr png_uint_32 kMaxSide = 1'000'000;
// Far more than any chunk this decode reads holds.
constexpr png_alloc_size_t kMaxChunkBytes = 64 * 1024;

// libpng reads each ancillary chunk it knows whole before it looks at what is
// in it, and keeps the texts, inflating compressed ones to 8 MB each: a text
// chunk declaring 2 GiB in a file of a hundred bytes is 2 GiB allocated. Only
// the header, palette and pixels are needed here, as any transparency is
// dropped, so no ancillary chunk is read at all.
void read_no_ancillary_chunks(png_structp png) {
  static constexpr png_byte kKnown[] =
      "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0"
      "pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0tRNS\0zTXt";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kKnown, static_cast<int>(sizeof kKnown / 5));
  // Were one read all the same: none is stored (1 stores none), none inflates far.
  png_set_chunk_cache_max(png, 1);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_user_limits(png, kMaxSide, kMaxSide);
}

// The libpng calls. A decoder error comes back to the setjmp through
// longjmp, past libpng's own frames only; these frames hold nothing that
// needs destroying.
bool read_header(PngRead& read, PictureSize& size) {
  if (setjmp(png_jmpbuf(read.png))) return false;
  png_init_io(read.png, read.file);
  read_no_ancillary_chunks(read.png);
  png_read_info(read.png, read.info);
  size = PictureSize{static_cast<int>(png_get_image_width(read.png, read.info)),
                     static_cast<int>(png_get_image_height(read.png, read.info))};
  return true;
}

bool read_pixels(PngRead& read, Reduction& reduction) {
  if (setjmp(png_jmpbuf(read.png))) return false;
  png_structp png = read.png;
  // 8-bit RGB whatever the file holds; a transparent colour is not made alpha.
  png_set_strip_16(png);
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  png_read_update_info(png, read.info);
  if (png_get_channels(png, read.info) != 3 || png_get_bit_depth(png, read.info) != 8) {
    png_error(png, "the picture's pixels are of an unknown kind");
  }
  const auto width = static_cast<png_uint_32>(reduction.source.width);
  const auto height = static_cast<png_uint_32>(reduction.source.height);
  if (png_get_interlace_type(png, read.info) == PNG_INTERLACE_NONE) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, reduction.row.data(), nullptr);
      reduction.add(y, 0, 1, width);
    }
  } else {
    // Without interlace handling libpng hands over each pass's own rows, in
    // pass order, leaving out the passes that hold no pixel.
    for (int pass = 0; pass < 7; ++pass) {
      const png_uint_32 columns = PNG_PASS_COLS(width, pass);
      const png_uint_32 rows = PNG_PASS_ROWS(height, pass);
      if (columns == 0 || rows == 0) continue;
      for (png_uint_32 r = 0; r < rows; ++r) {
        png_read_row(png, reduction.row.data(), nullptr);
        reduction.add(PNG_ROW_FROM_PASS_ROW(r, pass), PNG_COL_FROM_PASS_COL(0, pass),
                      std::uint64_t{1} << PNG_PASS_COL_SHIFT(pass), columns);
      }
    }
  }
  png_read_end(png, nullptr);
  return true;
}

Result<Picture> averaged(const Reduction& reduction) {
  const PictureSize& target = reduction.target;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, target.width, target.height);
  if (pixbuf == nullptr) return fail(ErrorKind::Data, "the picture could not be scaled");
  Picture picture(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < target.height; ++y) {
    const std::uint64_t rows = reduction.row_edges[static_cast<std::size_t>(y) + 1] -
                               reduction.row_edges[static_cast<std::size_t>(y)];
    for (int x = 0; x < target.width; ++x) {
      const std::uint64_t count = rows * (reduction.column_edges[static_cast<std::size_t>(x) + 1] -
                                          reduction.column_edges[static_cast<std::size_t>(x)]);
      const std::uint32_t* sum =
          reduction.sums.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(target.width) +
                                   static_cast<std::size_t>(x)) *
                                      3;
      guchar* out = pixels + static_cast<std::ptrdiff_t>(y) * stride + x * 3;
      for (int c = 0; c < 3; ++c) out[c] = static_cast<guchar>((sum[c] + count / 2) / count);
    }
  }
  return picture;
}

}  // namespace

Result<Picture> decode_png_file_to_fit(const std::filesystem::path& path, const FitSize& fit) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
  if (!file) return fail(ErrorKind::Data, LauncherError::io_errno(errno).message());
  PngRead read;
  read.file = file.get();
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, &on_png_error, &on_png_warning);
  if (read.png == nullptr) return fail(ErrorKind::Data, "the picture could not be decoded");
  read.info = png_create_info_struct(read.png);
  if (read.info == nullptr) return fail(ErrorKind::Data, "the picture could not be decoded");

  Reduction reduction;
  if (!read_header(read, reduction.source)) return fail(ErrorKind::Data, read.message);
  if (!decodable_size(reduction.source)) {
    return fail(ErrorKind::Data, fmt::format("the picture is too large to decode ({} x {} pixels)",
                                             reduction.source.width, reduction.source.height));
  }
  const PictureSize wanted = fit(reduction.source);
  reduction.target = PictureSize{std::clamp(wanted.width, 1, reduction.source.width),
                                 std::clamp(wanted.height, 1, reduction.source.height)};
  reduction.prepare();
  if (!read_pixels(read, reduction)) return fail(ErrorKind::Data, read.message);
  LC_TRY_ASSIGN(Picture picture, averaged(reduction));
  if (picture.width() == wanted.width && picture.height() == wanted.height) return picture;
  return scale_picture(picture, wanted.width, wanted.height);
}

}  // namespace launcher_core
