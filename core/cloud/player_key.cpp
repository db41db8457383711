/*
 * Turns the PEM text of a private key into a signature over a message: the markers are dropped,
 * the Base64 is decoded to DER, the DER is parsed as PKCS#8, the key is checked to be RSA, and
 * OpenSSL signs. Each step needs the one before it, and the first failure is returned. Guards wipe
 * the Base64 body and the DER on every way out, while the unique_ptr deleters free the OpenSSL
 * objects.
 */
#include "core/cloud/player_key.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

#include "core/text/base64.h"

namespace launcher_core {

namespace {

constexpr std::string_view kPemMarker = "-----";

// Keeps a reference, so declare it after the string it guards: destructors run in reverse order,
// and the wipe must happen while the string still exists.
struct WipeOnExit {
  std::string& text;
  ~WipeOnExit() { wipe(text); }
};

struct Pkcs8Free {
  void operator()(PKCS8_PRIV_KEY_INFO* info) const { PKCS8_PRIV_KEY_INFO_free(info); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// A fixed ASCII set instead of std::isspace, whose answer depends on the locale and which is
// undefined for negative char values.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
  return line;
}

LauncherError key_error(std::string_view step) {
  return LauncherError(ErrorKind::Data, "player key: " + std::string(step));
}

// The library's own reason for the last failure (never the key's bytes), else `fallback`.
LauncherError library_error(std::string_view fallback) {
  // Takes the oldest queued error and drops the rest, so they cannot be mistaken for the reason of
  // a later failure. OpenSSL may have no text for a code, hence the second null case.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  const char* reason = code == 0 ? nullptr : ERR_reason_error_string(code);
  return key_error(reason != nullptr ? std::string_view(reason) : fallback);
}

}  // namespace

void wipe(std::string& text) {
  // A plain fill just before clear() could be optimised away as a dead store; OPENSSL_cleanse is
  // not. It must run first, while size() still covers the bytes.
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

std::string pem_body(std::string_view text) {
  std::string body;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Tested on the untrimmed line, so an indented marker stays in the body and later fails the
    // Base64 check. Example: "-----BEGIN X-----\nAB \r\nCD\n-----END X-----" gives "ABCD".
    if (line.size() >= kPemMarker.size() && line.starts_with(kPemMarker)) continue;
    body += trimmed(line);
  }
  return body;
}

Result<std::string> sign_challenge(std::string_view private_key_pem, std::string_view message) {
  std::string body = pem_body(private_key_pem);
  const WipeOnExit wipe_body{body};
  std::optional<std::string> decoded = base64_decode_canonical(body);
  if (!decoded) return fail(key_error("the key is not canonical standard Base64"));
  std::string der = std::move(*decoded);
  const WipeOnExit wipe_der{der};

  ERR_clear_error();
  const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, Pkcs8Free> info(
      d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, static_cast<long>(der.size())));
  if (!info) return fail(library_error("the key is not a PKCS#8 private key"));
  // The parser moves the cursor just past the structure it read and accepts trailing bytes without
  // complaint, so the end is compared here.
  if (cursor != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) {
    return fail(key_error("bytes after the PKCS#8 private key"));
  }
  // Borrowed from `info`, so it is not freed here. An RSA-PSS key has its own identifier and is
  // refused too.
  const ASN1_OBJECT* algorithm = nullptr;
  if (PKCS8_pkey_get0(&algorithm, nullptr, nullptr, nullptr, info.get()) != 1 ||
      OBJ_obj2nid(algorithm) != NID_rsaEncryption) {
    return fail(key_error("the key is not an RSA key"));
  }
  std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKCS82PKEY(info.get()));
  if (!key) return fail(library_error("the RSA key cannot be read"));

  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  // Owned by `ctx`, which frees it; it is valid only after the init call succeeds.
  EVP_PKEY_CTX* key_ctx = nullptr;
  if (!ctx || EVP_DigestSignInit(ctx.get(), &key_ctx, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(key_ctx, RSA_PKCS1_PADDING) != 1) {
    return fail(library_error("the signature cannot be prepared"));
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
  std::size_t length = 0;
  // With a null output this only reports the largest signature size, such as 256 bytes for a
  // 2048-bit key. The second call signs and sets `length` to the bytes written, which the resize
  // then applies.
  if (EVP_DigestSign(ctx.get(), nullptr, &length, bytes, message.size()) != 1) {
    return fail(library_error("the message cannot be signed"));
  }
  std::string signature(length, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, bytes,
                     message.size()) != 1) {
    return fail(library_error("the message cannot be signed"));
  }
  signature.resize(length);
  return base64_encode(signature);
}

}  // namespace launcher_core
