/*
 * Checks the building blocks of the sign-in on their own, with no server or socket. Inputs are
 * fixed texts compared with exact results, save for the random values, where form and freshness
 * are checked instead. The redirect tests follow the order of use: a request head yields a target,
 * the target resolves to an address, and the address is searched for a parameter.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/accounts/answer_page.h"
#include "core/accounts/client_id.h"
#include "core/accounts/pkce.h"
#include "core/accounts/redirect_target.h"
#include "core/accounts/sign_in.h"
#include "core/net/form_encoding.h"

using namespace launcher_core;

// Plain digits, hyphens, braces and the urn:uuid prefix are accepted. Only outer white space is
// removed, including Unicode spaces such as U+00A0 and U+2003, while letter case, braces and
// prefix stay as configured.
TEST(ClientId, AcceptsTheFourUuidFormsTrimmedAndAsWritten) {
  const std::pair<const char*, const char*> accepted[] = {
      {"0123456789abcdef0123456789ABCDEF", "0123456789abcdef0123456789ABCDEF"},
      {"  01234567-89ab-cdef-0123-456789abcdef\n", "01234567-89ab-cdef-0123-456789abcdef"},
      {"\u00a0{01234567-89AB-cdef-0123-456789abcdef}\u2003", "{01234567-89AB-cdef-0123-456789abcdef}"},
      {"URN:uuid:01234567-89ab-cdef-0123-456789abcdef", "URN:uuid:01234567-89ab-cdef-0123-456789abcdef"},
  };
  for (const auto& [configured, expected] : accepted) {
    auto id = client_id_from(configured);
    ASSERT_TRUE(id.has_value()) << configured;
    EXPECT_EQ(*id, expected);
  }
}

// Mostly near misses: 31 digits, a g as the 32nd character, an underscore for a hyphen, a missing
// closing brace, the urn prefix before digits without hyphens, and a space in the middle.
TEST(ClientId, RefusesEverythingElse) {
  for (const char* configured :
       {"", "   ", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdeg",
        "01234567-89ab-cdef-0123_456789abcdef", "{01234567-89ab-cdef-0123-456789abcdef",
        "urn:uuid:0123456789abcdef0123456789abcdef", "0123 4567-89ab-cdef-0123-456789abcdef"}) {
    auto id = client_id_from(configured);
    ASSERT_FALSE(id.has_value()) << configured;
    EXPECT_EQ(id.error().kind(), ErrorKind::LoginNotConfigured);
  }
}

TEST(Pkce, RandomValuesAreFreshVersionFourUuidPairs) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string value = random_hex64().value();
    ASSERT_EQ(value.size(), 64u);
    EXPECT_EQ(value.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Each value is two UUIDs without hyphens, end to end. Digit 12 of a UUID is its version, and
    // digit 16 starts with the variant bits 10, which leaves 8, 9, a or b. The positions checked
    // are thus 12 and 16, then 44 and 48.
    for (std::size_t half : {0, 32}) {
      EXPECT_EQ(value[half + 12], '4');
      EXPECT_NE(std::string_view("89ab").find(value[half + 16]), std::string_view::npos);
    }
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(Pkce, ChallengeIsUnpaddedUrlSafeSha256) {
  // The example pair of RFC 7636, appendix B.
  EXPECT_EQ(code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const std::string challenge = code_challenge(std::string(64, 'a'));
  // SHA-256 gives 256 bits, and at 6 bits a character that takes 42 full characters and a partial
  // one. Padded base64 would add an equals sign as the 44th.
  EXPECT_EQ(challenge.size(), 43u);
  EXPECT_EQ(challenge.find_first_of("+/="), std::string::npos);
}

TEST(FormEncoding, EncodesAndDecodes) {
  EXPECT_EQ(form_encode("XboxLive.signin offline_access"), "XboxLive.signin+offline_access");
  EXPECT_EQ(form_encode("http://localhost:8080"), "http%3A%2F%2Flocalhost%3A8080");
  // Form encoding leaves the asterisk alone but escapes the tilde, unlike ordinary URL escaping.
  EXPECT_EQ(form_encode("a*b-c_d.e~f"), "a*b-c_d.e%7Ef");
  EXPECT_EQ(form_encode("\xc3\xa9"), "%C3%A9");
  // A percent sign without two hex digits after it stays as it is, as in %zz and the cut-off %4.
  EXPECT_EQ(form_decode("a+b%20c%C3%A9%zz%4"), "a b c\xc3\xa9%zz%4");
  // A lone FF byte is not valid UTF-8, so it turns into the replacement character U+FFFD.
  EXPECT_EQ(form_decode("%FF"), "\xef\xbf\xbd");
}

TEST(AuthorizeUrl, CarriesThePairsInOrder) {
  Endpoints endpoints = Endpoints::all_at("http://127.0.0.1:9");
  EXPECT_EQ(authorize_url(endpoints, "cid", "http://localhost:4321", "st", "ch"),
            "http://127.0.0.1:9/consumers/oauth2/v2.0/"
            "authorize?client_id=cid&response_type=code&response_mode=query"
            "&redirect_uri=http%3A%2F%2Flocalhost%3A4321&scope=XboxLive.signin+offline_access&state=st"
            "&code_challenge=ch&code_challenge_method=S256&prompt=select_account");
}

// The head is split at single spaces, so two spaces after GET leave the second piece empty. A head
// without a target gives an empty text, not an error.
TEST(RedirectTarget, TheSecondPieceOfTheHead) {
  EXPECT_EQ(request_target("GET /?code=1 HTTP/1.1\r\nHost: x\r\n\r\n"), "/?code=1");
  EXPECT_EQ(request_target("GET"), "");
  EXPECT_EQ(request_target("GET /a"), "/a");
  EXPECT_EQ(request_target("GET  /a"), "");
}

TEST(RedirectTarget, QueryParametersAreDecodedAndTheFirstMatchWins) {
  struct Case {
    const char* target;
    const char* key;
    std::optional<std::string> value;
  };
  // Names are decoded before they are compared, so st%61te is found as state. A pair splits at its
  // first equals sign only, a bare name has an empty value, which differs from an absent one, the
  // fragment is not searched, and a tab inside the target is dropped.
  const Case cases[] = {
      {"/?code=abc&state=s", "code", "abc"},
      {"/?a=1&a=2", "a", "1"},
      {"/?&&flag&x=1", "flag", ""},
      {"/?x=a%20b+c", "x", "a b c"},
      {"/?st%61te=v", "state", "v"},
      {"/?state=s#code=frag", "code", std::nullopt},
      {"/?code=a=b", "code", "a=b"},
      {"/path", "code", std::nullopt},
      {"", "code", std::nullopt},
      {"?code=rel", "code", "rel"},
      {"http://localhost:99/?code=abs", "code", "abs"},
      {"/?co\tde=tabbed", "code", "tabbed"},
  };
  for (const auto& c : cases) {
    auto url = resolve_redirect_target(c.target);
    ASSERT_TRUE(url.has_value()) << c.target;
    EXPECT_EQ(query_param(*url, c.key), c.value) << c.target;
  }
}

TEST(RedirectTarget, UnresolvableTargets) {
  // These targets carry a host of their own and fail on it: an empty host, a port above 65535, a
  // letter in the port, a malformed IPv6 address or a space in the host.
  for (const char* target : {"http://:80/?state=s", "http://a:99999/?state=s", "http://a:8x/?state=s",
                             "//[zz]/?state=s", "https:///?state=s", "http://a b/?state=s"}) {
    EXPECT_FALSE(resolve_redirect_target(target).has_value()) << target;
  }
}

TEST(AnswerPage, ShowsTheTitleTwiceAndTheBodyOnceAsText) {
  const std::string page = answer_page("Signed <in> & \"done\"", "You can close 'this' tab {title}");
  EXPECT_TRUE(page.starts_with("<!doctype html><html><head><meta charset=\"utf-8\"><title>"));
  const std::string title = "Signed &lt;in&gt; &amp; &quot;done&quot;";
  EXPECT_NE(page.find("<title>" + title + "</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>" + title + "</h1>"), std::string::npos);
  // The braces come through untouched, so inserted text is not searched for placeholders.
  EXPECT_NE(page.find("<p>You can close &#39;this&#39; tab {title}</p>"), std::string::npos);
  EXPECT_NE(page.find("body{display:grid;place-content:center;min-height:100vh;margin:0;background:#0f1216;"
                      "color:#f3efe8;font:17px/1.5 'Segoe UI',sans-serif;text-align:center}"),
            std::string::npos);
  EXPECT_EQ(page.find("<in>"), std::string::npos);
}
