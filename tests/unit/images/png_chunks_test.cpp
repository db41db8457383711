/*
 * Checks how png_pixel_runs cuts a PNG into the stretches a decoder needs, leaving out ancillary
 * chunks that do not affect the pixels. One test joins the runs and compares the bytes, including
 * cut-off and malformed input; the other compares addresses to show that the runs are views into
 * the input, which must therefore outlive them.
 */
#include "core/images/png_chunks.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_pictures.h"

using namespace launcher_core;
using vantorel_test::png_chunk;

namespace {

// Joining the runs lets a case state the bytes kept without saying where they are split. An empty
// run is accepted only for empty input.
std::string joined(std::string_view bytes) {
  std::string out;
  for (const std::string_view run : png_pixel_runs(bytes)) {
    EXPECT_TRUE(!run.empty() || bytes.empty());
    out += run;
  }
  return out;
}

// In PNG a lower-case first letter marks a chunk as ancillary. tRNS is one, yet it is kept because
// it sets the transparency of the pixels, whereas tEXt and iCCP are dropped.
TEST(PngPixelRuns, OnlyTheChunksThePixelsNeedAreKept) {
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  const std::string header = png_chunk("IHDR", std::string(13, '\1'));
  const std::string palette = png_chunk("PLTE", std::string(6, '\2'));
  const std::string transparency = png_chunk("tRNS", std::string(2, '\3'));
  const std::string pixels = png_chunk("IDAT", std::string(20, '\4'));
  const std::string end = png_chunk("IEND", "");
  const std::string text = png_chunk("tEXt", std::string("Comment\0hello", 13));
  const std::string profile = png_chunk("iCCP", std::string(40, '\5'));
  struct Case {
    const char* what;
    std::string bytes;
    std::string kept;
  };
  // 0x7fffffff is the largest length PNG allows, so that text is still a chunk and is dropped up
  // to the end of the input. 0x80000000 is past the limit, so the bytes from there on are kept as
  // they are. An unknown critical chunk is kept too, leaving the decision to the decoder.
  const Case cases[] = {
      {"no PNG", "not a picture", "not a picture"},
      {"nothing", "", ""},
      {"no ancillary chunk", signature + header + pixels + end, signature + header + pixels + end},
      {"texts and a profile between the rest",
       signature + header + text + profile + palette + transparency + text + pixels + text + end + profile,
       signature + header + palette + transparency + pixels + end},
      {"pixels cut short", signature + header + text + pixels.substr(0, 15),
       signature + header + pixels.substr(0, 15)},
      {"a text cut short, declaring 2 GiB",
       signature + header + png_chunk("tEXt", std::string(96, 'x'), 0x7fffffffu), signature + header},
      {"an unknown critical chunk", signature + header + png_chunk("HUGE", "xyz") + pixels + end,
       signature + header + png_chunk("HUGE", "xyz") + pixels + end},
      {"a type that is no name", signature + header + png_chunk("a1b2", "xyz") + end,
       signature + header + png_chunk("a1b2", "xyz") + end},
      {"a length no PNG has", signature + header + png_chunk("tEXt", "", 0x80000000u) + end,
       signature + header + png_chunk("tEXt", "", 0x80000000u) + end},
      {"a chunk header cut short", signature + header + text + "\0\0\0", signature + header + "\0\0\0"},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(c.bytes), c.kept) << c.what;
}

TEST(PngPixelRuns, TheRunsAreTheBytesThemselves) {
  // One dropped chunk between the header and the pixels leaves two runs, one on each side of it.
  const std::string bytes = vantorel_test::png_with_chunks_after_header(
      vantorel_test::picture_bytes(4, 4, "png"), png_chunk("zTXt", "x"));
  const auto runs = png_pixel_runs(bytes);
  ASSERT_EQ(runs.size(), 2u);
  // Equal addresses at both ends show that nothing was copied.
  EXPECT_EQ(runs[0].data(), bytes.data());
  EXPECT_EQ(runs[1].data() + runs[1].size(), bytes.data() + bytes.size());
}

}  // namespace
