/*
 * Checks the hashing helpers: the choice of algorithm by digest length, the hex output, hashing of
 * whole files, and the comparison of a file with an expected digest. Published digests of "abc"
 * and of empty input serve as fixed reference points.
 */
#include "core/net/digest.h"

#include <gtest/gtest.h>

#include "tests/unit/net/download_support.h"

using namespace launcher_core;
using namespace vantorel_test;

TEST(Digest, HexLengthSelectsTheAlgorithm) {
  struct Case {
    std::size_t hex_length;
    const char* digest_of_abc;
  };
  // 64 digits select SHA-256 and 128 select SHA-512. Other lengths, here 0 and 63 as well as 40,
  // fall back to SHA-1.
  const Case cases[] = {
      {40, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {0, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {63, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {64, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {128,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4"
       "423643ce80e"
       "2a9ac94fa54ca49f"},
  };
  for (const auto& c : cases) {
    auto hasher = hasher_for_hex(c.hex_length);
    // Fed in two parts, the input must give the digest of "abc" in one piece.
    hasher->update("a");
    hasher->update("bc");
    EXPECT_EQ(hasher->finish_hex(), c.digest_of_abc) << c.hex_length;
  }
}

TEST(Digest, ToHexWritesTwoLowerCaseDigitsPerByte) {
  // 0x00 and 0x0a would lose a digit without zero padding.
  const std::uint8_t bytes[] = {0x00, 0x0a, 0xff, 0x5c};
  EXPECT_EQ(to_hex(bytes), "000aff5c");
  EXPECT_EQ(to_hex({}), "");
}

TEST(Digest, HashFileReadsTheWholeFileAcrossBlocks) {
  TempDir dir;
  // 3 * 131072 + 17 = 393233 bytes, an odd length, so reading in blocks of an even size ends with
  // a partly filled one.
  const std::string body = body_for(1, 3 * 128 * 1024 + 17);
  write_text(dir / "f", body);
  auto sha1 = hasher_for_hex(40);
  EXPECT_EQ(hash_file(dir / "f", *sha1), digest_of(body));
  EXPECT_EQ(sha256_file(dir / "f"), digest_of(body, 64));
  write_text(dir / "empty", "");
  EXPECT_EQ(sha256_file(dir / "empty"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Digest, HashFileOfAMissingFileIsIo) {
  TempDir dir;
  auto result = sha256_file(dir / "missing");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Io);
  EXPECT_EQ(result.error().io_error().os_code, ENOENT);
}

TEST(Digest, FileHasHashComparesTextsExactly) {
  TempDir dir;
  write_text(dir / "f", "abc");
  const std::string lower = "a9993e364706816aba3e25717850c26c9cd0d89d";
  std::string upper = lower;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(file_has_hash(dir / "f", lower));
  // The digest is the same value, but the texts differ in case, so callers have to pass lower-case
  // hex.
  EXPECT_FALSE(file_has_hash(dir / "f", upper));
  EXPECT_FALSE(file_has_hash(dir / "f", ""));
  EXPECT_FALSE(file_has_hash(dir / "f", lower.substr(1)));
  // A missing file is a plain false here, not the Io error that sha256_file gives.
  EXPECT_FALSE(file_has_hash(dir / "missing", lower));
}
