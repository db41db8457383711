// Every path that decodes a PNG keeps within a small amount of memory
// whatever its ancillary chunks declare or inflate to, and still decodes an
// ordinary picture that carries text.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>

#include "core/closet/skin_picture.h"
#include "core/content/icon_image.h"
#include "core/images/picture.h"
#include "core/instances/thumbnails.h"
#include "core/theme/theme_images.h"
#include "tests/support/memory_peak.h"
#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pictures.h"

using namespace launcher_core;
using vantorel_test::png_chunk;
using vantorel_test::png_with_chunks_after_header;
using vantorel_test::TempDir;
using vantorel_test::vm_peak_kib;
using vantorel_test::write_text;

namespace {

// What a decode may add to the largest size this process has had.
constexpr std::uint64_t kBoundKib = 64 * 1024;

// 64 x 64 with alpha: a skin, and a picture every path decodes whole.
std::string ordinary_png() {
  return vantorel_test::picture_bytes(64, 64, "png", true, {40, 90, 160, 255});
}

// 141 bytes: the signature, the header chunk, and a chunk of `type` whose
// length field says 2^31 - 1 while the file ends 100 bytes later.
std::string png_with_a_chunk_declaring_2_gib(std::string_view type) {
  const std::string ordinary = ordinary_png();
  return ordinary.substr(0, 33) + png_chunk(type, std::string(96, 'x'), 0x7fffffffu);
}

// Just under the 8,000,000 bytes libpng inflates one chunk to by default,
// so that it keeps every text whole.
constexpr std::size_t kInflatedText = 7'900'000;

// `count` compressed texts of the chunk type, each inflating to about 8 MB,
// before the pixels of an ordinary picture.
std::string png_with_compressed_texts(std::string_view type, int count) {
  const std::string stream = vantorel_test::deflated_text(kInflatedText);
  // zTXt: keyword, its end, the method. iTXt adds the compression flag, then
  // a language tag and a translated keyword, both empty.
  const std::string head =
      type == "zTXt" ? std::string("Comment\0\0", 9) : std::string("Comment\0\1\0\0\0", 12);
  const std::string chunk = png_chunk(type, head + stream);
  std::string chunks;
  for (int i = 0; i < count; ++i) chunks += chunk;
  return png_with_chunks_after_header(ordinary_png(), chunks);
}

// Text an ordinary picture carries: a title, a compressed comment, a UTF-8
// description.
std::string png_with_ordinary_texts() {
  return png_with_chunks_after_header(
      ordinary_png(),
      png_chunk("tEXt", std::string("Title\0Skin of the week", 22)) +
          png_chunk("zTXt", std::string("Comment\0\0", 9) + vantorel_test::deflated_text(200)) +
          png_chunk("iTXt", std::string("Description\0\0\0\0\0", 16) + "caf\xc3\xa9"));
}

struct Path {
  const char* name;
  // Decodes the bytes as the program's path does, in a data folder that holds instance "World".
  Status (*decode)(const std::filesystem::path& data, const std::string& bytes);
  // How the path refuses a picture it cannot use.
  ErrorKind refusal;
};

// Each picture under a name of its own, so that no thumbnail is found made.
std::string next_file_name() {
  static int files = 0;
  return std::to_string(++files) + ".png";
}

const Path kPaths[] = {
    {"Thumbnail",
     [](const std::filesystem::path& data, const std::string& bytes) -> Status {
       const std::string file = next_file_name();
       write_text(data / "instances/World/minecraft/screenshots" / file, bytes);
       LC_TRY(make_thumbnail(data, "World", file));
       return {};
     },
     ErrorKind::Data},
    {"ContentIcon",
     [](const std::filesystem::path&, const std::string& bytes) -> Status {
       if (!icon_data_url_from_bytes(bytes)) return fail(ErrorKind::Data);
       return {};
     },
     ErrorKind::Data},
    {"SkinUpload",
     [](const std::filesystem::path&, const std::string& bytes) -> Status {
       LC_TRY(decode_skin(png_data_url(bytes)));
       return {};
     },
     ErrorKind::InvalidSkin},
    {"PickedSkin",
     [](const std::filesystem::path&, const std::string& bytes) -> Status {
       LC_TRY(launcher_core::decode_picture(bytes));
       return {};
     },
     ErrorKind::Data},
    {"ThemePicture",
     [](const std::filesystem::path& data, const std::string& bytes) -> Status {
       const auto file = data / next_file_name();
       write_text(file, bytes);
       return set_theme_image(data, "World", ImageSlot::Background, file);
     },
     ErrorKind::ImageTooLarge},
};

class PictureChunks : public ::testing::Test {
 protected:
  void SetUp() override { vantorel_test::save_sample_instance(dir_.path(), "World", "World"); }
  TempDir dir_;
};

TEST_F(PictureChunks, AnOrdinaryPictureWithTextDecodesOnEveryPath) {
  const std::string bytes = png_with_ordinary_texts();
  for (const Path& path : kPaths) {
    const Status decoded = path.decode(dir_.path(), bytes);
    EXPECT_TRUE(decoded) << path.name << ": " << decoded.error().debug();
  }
  const auto rgba = launcher_core::decode_picture(bytes);
  ASSERT_TRUE(rgba);
  EXPECT_EQ(rgba->width, 64);
  EXPECT_EQ(rgba->rgba[0], 40);
  EXPECT_EQ(rgba->rgba[2], 160);
}

struct Hostile {
  const char* name;
  std::function<std::string()> bytes;
  // A whole picture besides its chunks: every path decodes it.
  bool decodes;
};

const Hostile kHostile[] = {
    {"tEXt2GiB", [] { return png_with_a_chunk_declaring_2_gib("tEXt"); }, false},
    {"zTXt2GiB", [] { return png_with_a_chunk_declaring_2_gib("zTXt"); }, false},
    {"iTXt2GiB", [] { return png_with_a_chunk_declaring_2_gib("iTXt"); }, false},
    {"sPLT2GiB", [] { return png_with_a_chunk_declaring_2_gib("sPLT"); }, false},
    {"pCAL2GiB", [] { return png_with_a_chunk_declaring_2_gib("pCAL"); }, false},
    {"sCAL2GiB", [] { return png_with_a_chunk_declaring_2_gib("sCAL"); }, false},
    {"iCCP2GiB", [] { return png_with_a_chunk_declaring_2_gib("iCCP"); }, false},
    {"eXIf2GiB", [] { return png_with_a_chunk_declaring_2_gib("eXIf"); }, false},
    {"Unknown2GiB", [] { return png_with_a_chunk_declaring_2_gib("prVt"); }, false},
    {"Sixteen_zTXt", [] { return png_with_compressed_texts("zTXt", 16); }, true},
    {"SixtyFour_zTXt", [] { return png_with_compressed_texts("zTXt", 64); }, true},
    {"Sixteen_iTXt", [] { return png_with_compressed_texts("iTXt", 16); }, true},
};

TEST_F(PictureChunks, TheHostileFilesAreSmall) {
  EXPECT_EQ(kHostile[0].bytes().size(), 141u);
  EXPECT_LT(png_with_compressed_texts("zTXt", 16).size(), 128u * 1024u);
}

// One process each, so that no other decode shows in the peak.
class HostileChunks : public PictureChunks,
                      public ::testing::WithParamInterface<std::tuple<std::size_t, std::size_t>> {};

TEST_P(HostileChunks, NoChunkMakesThePathAllocatePastTheBound) {
  const Hostile& hostile = kHostile[std::get<0>(GetParam())];
  const Path& path = kPaths[std::get<1>(GetParam())];
  const std::string bytes = hostile.bytes();
  // The path once first, so that the decoders' own loading is not counted.
  ASSERT_TRUE(path.decode(dir_.path(), ordinary_png()));
  const std::uint64_t before = vm_peak_kib();
  const Status decoded = path.decode(dir_.path(), bytes);
  EXPECT_LT(vm_peak_kib() - before, kBoundKib) << "KiB more at the peak";
  if (hostile.decodes) {
    EXPECT_TRUE(decoded) << decoded.error().debug();
  } else if (!decoded) {
    EXPECT_EQ(decoded.error().kind(), path.refusal) << decoded.error().debug();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, HostileChunks,
                         ::testing::Combine(::testing::Range<std::size_t>(0, std::size(kHostile)),
                                            ::testing::Range<std::size_t>(0, std::size(kPaths))),
                         [](const ::testing::TestParamInfo<HostileChunks::ParamType>& info) {
                           return std::string(kHostile[std::get<0>(info.param)].name) + "_" +
                                  kPaths[std::get<1>(info.param)].name;
                         });

}  // namespace
