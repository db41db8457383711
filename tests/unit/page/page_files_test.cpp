/*
 * Covers the way of a page file from the embedded table to the answer the page gets. PageFiles
 * turns table entries into keys with a leading slash, brotli_decode unpacks their bytes, and
 * page_scheme_handler answers a path through a responder with content type and policy header. The
 * tests build their own table of compressed files, and the last one pins the policy text, the page
 * address check and the allowed operations.
 */
#include "app/page/page_files.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "app/page/host_config.h"
#include "app/page/page_scheme.h"

using namespace vantorel;

namespace {

std::string compress(const std::string& text) {
  // The buffer starts at Brotli's upper bound for this input. The size goes in as the room
  // available and comes back as the length written, so the text must be cut to it afterwards.
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

struct Recorder : SchemeResponder {
  std::optional<SchemeResponse> answer;
  // The answer stays empty until this is called, so a test can tell a missing answer from an empty
  // body.
  void respond(SchemeResponse response) override { answer = std::move(response); }
};

// A table like the one the build embeds, over compressed bytes held by the test.
struct Table {
  std::vector<std::string> names, bytes;
  std::vector<launcher_core::EmbeddedFile> files;
  Table(std::initializer_list<std::pair<std::string, std::string>> entries) {
    for (const auto& [name, content] : entries) {
      names.push_back(name);
      bytes.push_back(compress(content));
    }
    // Pointers are taken only after both vectors have stopped growing. A growing vector moves its
    // strings, and a short string keeps its characters inside the object, so a pointer taken in
    // the first loop could dangle.
    for (std::size_t i = 0; i < names.size(); ++i) {
      files.push_back({names[i].c_str(), bytes[i].data(), bytes[i].data() + bytes[i].size()});
    }
    // PageFiles is given a bare pointer without a count, so a null entry marks the end.
    files.push_back({nullptr, nullptr, nullptr});
  }
};

}  // namespace

TEST(PageFiles, KeysHaveALeadingSlashAndDecodeToTheirContent) {
  // Equal bytes shrink to very little, so the decoded text is far larger than the stored bytes.
  const std::string big(300'000, 'x');
  Table table{{"index.html", "<!doctype html>"}, {"js/main.js", big}};
  PageFiles files(table.files.data());
  EXPECT_EQ(files.keys(), (std::vector<std::string>{"/index.html", "/js/main.js"}));
  ASSERT_NE(files.find("/js/main.js"), nullptr);
  EXPECT_EQ(brotli_decode(files.find("/js/main.js")->bytes()), big);
  EXPECT_EQ(files.find("js/main.js"), nullptr);
  EXPECT_EQ(files.find("/js/other.js"), nullptr);
}

TEST(PageFiles, DamagedStreamsFailInsteadOfServingPart) {
  const std::string whole = compress(std::string(5000, 'y') + "end");
  // Half a stream could still decode to some of its text; the result must be a failure, not that
  // part.
  EXPECT_FALSE(brotli_decode(whole.substr(0, whole.size() / 2)));
  EXPECT_FALSE(brotli_decode("not brotli at all"));
  EXPECT_FALSE(brotli_decode(whole + "trailing"));
  EXPECT_TRUE(brotli_decode(whole));
}

TEST(PageFiles, ContentTypesByExtension) {
  EXPECT_EQ(content_type_for("/js/views/home.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("/css/base.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_for("/logo.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("/fonts/figtree.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("/README"), "application/octet-stream");
}

TEST(PageScheme, ServesFilesWithThePolicyAnd404ForTheRest) {
  Table table{{"index.html", "<p>hi</p>"}, {"css/base.css", "body{}"}};
  PageFiles files(table.files.data());
  const auto handler = page_scheme_handler(files, content_security_policy());
  // The table has no entry for "/", which is answered with index.html.
  for (const std::string path : {"/", "/index.html"}) {
    auto recorder = std::make_shared<Recorder>();
    handler(path, recorder);
    ASSERT_TRUE(recorder->answer);
    EXPECT_EQ(recorder->answer->status, 200);
    EXPECT_EQ(recorder->answer->body, "<p>hi</p>");
    EXPECT_EQ(recorder->answer->content_type, "text/html; charset=utf-8");
    ASSERT_EQ(recorder->answer->headers.size(), 1u);
    EXPECT_EQ(recorder->answer->headers[0].first, "Content-Security-Policy");
  }
  auto missing = std::make_shared<Recorder>();
  // If the dots were resolved, this would find index.html and answer 200.
  handler("/../index.html", missing);
  ASSERT_TRUE(missing->answer);
  EXPECT_EQ(missing->answer->status, 404);
  EXPECT_TRUE(missing->answer->body.empty());
}

TEST(HostConfig, PolicyAndOrigin) {
  // The whole text is compared, so adding or dropping a single source fails here.
  EXPECT_EQ(
      content_security_policy(),
      "default-src 'self'; img-src 'self' data: capture: http://capture.localhost https://cdn.modrinth.com "
      "https://textures.minecraft.net; style-src 'self' 'unsafe-inline'; connect-src ipc: "
      "http://ipc.localhost; "
      "object-src 'none'; base-uri 'none'; form-action 'none'");
  EXPECT_TRUE(is_page_address("vantorel://localhost/index.html"));
  EXPECT_TRUE(is_page_address("vantorel://localhost/"));
  // The slash after the host has to be there. Without it, localhost.evil and localhost@evil would
  // begin just like the page's own address.
  EXPECT_FALSE(is_page_address("vantorel://localhost"));
  EXPECT_FALSE(is_page_address("vantorel://localhost.evil/"));
  EXPECT_FALSE(is_page_address("vantorel://localhost@evil/"));
  EXPECT_FALSE(is_page_address("http://localhost/"));
  EXPECT_EQ(kAllowedOperations.size(), 8u);
  EXPECT_TRUE(operation_allowed("window.start_dragging"));
  EXPECT_FALSE(operation_allowed("window.set_title"));
}
