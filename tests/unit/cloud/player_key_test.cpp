/*
 * Covers three steps in handling a player key: reading its expiry as milliseconds since 1970,
 * reducing PEM text to its base64 body, and signing a challenge with the private key. Signatures
 * are checked against the public half of a test pair, whose body comes from the same PEM function.
 * Bad input has to end in a Data error, and for keys that error must not repeat the key.
 */
#include "core/cloud/player_key.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "core/cloud/key_expiry.h"
#include "core/text/base64.h"
#include "tests/unit/cloud/cloud_fixture.h"

using namespace launcher_core;
using namespace vantorel_test;

namespace {

TEST(KeyExpiry, ReadsTheCertificateTimestamps) {
  // Digits after the third decimal are dropped, not rounded: .9999 gives 999. Times before 1970
  // are negative, so one millisecond before it is -1. Month 13 of 1970 counts as January 1971: 365
  // days of 86,400,000 ms are 31,536,000,000.
  const std::vector<std::pair<std::string, std::int64_t>> good = {
      {"1970-01-01T00:00:00Z", 0},
      {"1970-01-01T00:00:01.5Z", 1500},
      {"1969-12-31T23:59:59.999Z", -1},
      {"1970-01-01T00:00:00.9999Z", 999},
      {"1970-01-01T00:00:00.123456Z", 123},
      {"2030-01-01T00:00:00.250Z", kKeyExpiresMillis},
      {"2000-02-29T12:30:15Z", 951'827'415'000},
      {"+1970-01-01T00:00:00Z", 0},
      // Out-of-range parts go through the same formulas.
      {"1970-01-01T00:00:60Z", 60'000},
      {"1970-13-01T00:00:00Z", 31'536'000'000},
  };
  for (const auto& [text, millis] : good) {
    auto parsed = parse_expiry_millis(text);
    ASSERT_TRUE(parsed) << text << ": " << parsed.error().message();
    EXPECT_EQ(*parsed, millis) << text;
  }
  // The year 292278994 case lies just past the last instant that 64-bit milliseconds can hold, so
  // it overflows in the final sum, while the others overflow in an earlier product.
  const std::vector<std::string> bad = {
      "2030-01-01T00:00:00",
      "2030-01-01T00:00:00+00:00Z",
      "2030-01-01 00:00:00Z",
      "2030-01T00:00:00Z",
      "2030-01-01-01T00:00:00Z",
      "2030-01-01T00:00Z",
      "2030-01-01T00:00:00.1xZ",
      "2030-01-01T00:00:00.1\xC3\xA9Z",
      "2030-01-01T00:00:0 Z",
      "+-1-01-01T00:00:00Z",
      "",
      // Checked arithmetic: these would overflow 64 bits.
      "9223372036854775807-01-01T00:00:00Z",
      "292278994-08-17T07:12:56Z",
      "1970-01-01T9223372036854775807:00:00Z",
  };
  for (const auto& text : bad) {
    auto parsed = parse_expiry_millis(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().kind(), ErrorKind::Data);
    // The error repeats the input unchanged, which is acceptable for a date but not for a key.
    EXPECT_EQ(parsed.error().text(), "date: " + text);
  }
}

TEST(PemBody, IgnoresLineEndsIndentsAndBlankLines) {
  const std::string plain = "-----BEGIN X-----\nQUJD\nREVG\n-----END X-----\n";
  // All three forms must give the same body: line ends, blanks around a line and empty lines carry
  // no meaning in it.
  for (const std::string& text : {
           plain,
           std::string("-----BEGIN X-----\r\nQUJD\r\nREVG\r\n-----END X-----\r\n"),
           std::string("-----BEGIN X-----\n   QUJD\t\n\n  REVG\n\n-----END X-----"),
       }) {
    EXPECT_EQ(pem_body(text), "QUJDREVG") << text;
  }
  // An indented marker is body text.
  EXPECT_EQ(pem_body(" -----BEGIN X-----\nQUJD\n"), "-----BEGIN X-----QUJD");
}

TEST(SignChallenge, SignsWithPkcs1AndSha256) {
  const auto& pair = test_key_pair();
  auto signature = sign_challenge(pair.private_pem, "Vantorel abc");
  ASSERT_TRUE(signature) << signature.error().message();
  // 256 bytes match a 2048-bit RSA modulus.
  EXPECT_EQ(base64_decode_canonical(*signature)->size(), 256u) << "as long as the modulus";
  EXPECT_TRUE(signature_verifies(pem_body(pair.public_pem), "Vantorel abc", *signature));
  // One changed letter in the message must be enough to make the check fail.
  EXPECT_FALSE(signature_verifies(pem_body(pair.public_pem), "Vantorel abd", *signature));
  // PKCS#1 v1.5 is deterministic, unlike PSS.
  EXPECT_EQ(sign_challenge(pair.private_pem, "Vantorel abc").value(), *signature);
}

// Makes a valid private key of the wrong kind, to tell a key that cannot be read from one that is
// not RSA.
std::string ec_private_pem() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  // The pointer leads into the BIO's own buffer, so the text has to be copied before BIO_free.
  std::string pem(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  EVP_PKEY_free(key);
  return pem;
}

TEST(SignChallenge, ABadKeyIsADataErrorThatNeverQuotesIt) {
  const std::string body = pem_body(test_key_pair().private_pem);
  // The first three fail as base64, the next two decode but hold no complete key, and the last is
  // a whole key of another type.
  const std::vector<std::string> keys = {
      "QUJDRA",    // padding missing
      "QUJD-_==",  // the URL-safe alphabet
      "QUJDRB==",  // stray bits in the last symbol
      base64_encode("not a key at all"),
      body.substr(0, 400),  // a cut key
      ec_private_pem(),
  };
  for (const auto& key : keys) {
    auto signature = sign_challenge(key, "Vantorel abc");
    ASSERT_FALSE(signature);
    EXPECT_EQ(signature.error().kind(), ErrorKind::Data);
    EXPECT_TRUE(signature.error().text().starts_with("player key: ")) << signature.error().text();
    // Looks for a 20-character piece from inside the real key, which the cut key also contains, so
    // an error that quoted its input would be caught.
    EXPECT_EQ(signature.error().text().find(body.substr(40, 20)), std::string::npos);
  }
  EXPECT_EQ(sign_challenge(ec_private_pem(), "m").error().text(), "player key: the key is not an RSA key");
}

}  // namespace
