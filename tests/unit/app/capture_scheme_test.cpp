/*
 * Checks how a request path of the form /kind/album/file becomes picture bytes with a content
 * type, and how the handler turns that result into a response. The fixture fills a temporary data
 * folder with one instance, two screenshots and two theme files. Most tests call
 * load_capture_image directly; the handler tests go through a responder that collects answers
 * under a lock, because they may arrive from another thread. The last test checks Decoding alone:
 * three works run at once and later ones start in the order they were submitted.
 */
#include "app/images/capture_scheme.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <new>

#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pictures.h"

using namespace vantorel;
using launcher_core::ErrorKind;
using vantorel_test::TempDir;
using vantorel_test::write_png;
using vantorel_test::write_text;
namespace fs = std::filesystem;

namespace {

// Collects responses under a mutex, so a handler may answer from any thread while the test waits.
class Responses : public SchemeResponder {
 public:
  void respond(SchemeResponse response) override {
    std::lock_guard lock(mutex_);
    responses_.push_back(std::move(response));
    cv_.notify_all();
  }
  std::vector<SchemeResponse> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    // After ten seconds the wait gives up and the caller gets a copy of whatever has arrived, so
    // callers must check the size before they index into it.
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return responses_.size() >= count; });
    return responses_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<SchemeResponse> responses_;
};

class CaptureScheme : public testing::Test {
 protected:
  void SetUp() override {
    // The name holds a space and a non-ASCII letter on purpose: each request must be
    // percent-decoded to find the folder.
    vantorel_test::save_sample_instance(data(), "Mundo ñ", "Mundo ñ");
    write_png(shots() / "a.png", 200, 100);
    write_png(shots() / "a+b.png", 20, 10);
    write_text(dir_ / "instances/Mundo ñ/theme/bg.webp", "webp bytes");
    // This file exists, so a NotFound for bg.PNG can only come from its extension, not from a
    // missing file.
    write_text(dir_ / "instances/Mundo ñ/theme/bg.PNG", "png bytes");
  }
  fs::path shots() const { return dir_ / "instances/Mundo ñ/minecraft/screenshots"; }
  const fs::path& data() const { return dir_.path(); }

  TempDir dir_;
};

// The encoded form of "Mundo ñ": %20 is the space and %C3%B1 the two UTF-8 bytes of ñ.
constexpr const char* kAlbum = "Mundo%20%C3%B1";

std::string path_of(const std::string& kind, const std::string& file) {
  // The file part goes in as given, so a test can pass raw text such as "a+b.png" or an escape
  // such as "%FF.png".
  return "/" + kind + "/" + kAlbum + "/" + file;
}

}  // namespace

TEST_F(CaptureScheme, ScreenshotsAreServedWholeAsPng) {
  // A kind with no meaning of its own, such as "anything", is served like "full": the file's own
  // bytes, not a smaller picture.
  for (const std::string kind : {"full", "thumb", "anything"}) {
    auto image = load_capture_image(data(), path_of(kind, "a.png"));
    ASSERT_TRUE(image) << kind << ": " << image.error().debug();
    EXPECT_EQ(image->content_type, "image/png");
    EXPECT_EQ(image->bytes, vantorel_test::read_text(shots() / "a.png"));
  }
  // A plus sign is no space in a path.
  auto plus = load_capture_image(data(), path_of("full", "a+b.png"));
  ASSERT_TRUE(plus);
  EXPECT_EQ(plus->bytes, vantorel_test::read_text(shots() / "a+b.png"));
}

TEST_F(CaptureScheme, SmallServesTheStoredThumbnail) {
  // The second path starts with two slashes, "//small/...", and must give the same picture as the
  // first.
  for (const std::string& path : {path_of("small", "a.png"), "//" + path_of("small", "a.png").substr(1)}) {
    auto image = load_capture_image(data(), path);
    ASSERT_TRUE(image) << path << ": " << image.error().debug();
    EXPECT_EQ(image->content_type, "image/jpeg");
    // The stored name keeps the picture's extension and adds .jpg, under a folder with the decoded
    // instance name.
    const auto stored = dir_ / "cache/thumbnails/Mundo ñ/a.png.jpg";
    EXPECT_EQ(image->bytes, vantorel_test::read_text(stored));
    // The source is only 200 pixels wide, so the stored width of 640 does not follow the size of
    // the source.
    EXPECT_EQ(vantorel_test::inspect_picture(stored).width, 640);
  }
}

TEST_F(CaptureScheme, ThemePicturesAreTypedByTheirExtension) {
  auto image = load_capture_image(data(), std::string("/theme/") + kAlbum + "/bg.webp");
  ASSERT_TRUE(image) << image.error().debug();
  EXPECT_EQ(image->content_type, "image/webp");
  EXPECT_EQ(image->bytes, "webp bytes");
  EXPECT_EQ(load_capture_image(data(), std::string("/theme/") + kAlbum + "/bg.PNG").error().kind(),
            ErrorKind::NotFound);
}

TEST_F(CaptureScheme, AnythingElseIsRefused) {
  const std::string refused[] = {
      "/",
      "",
      "/full/" + std::string(kAlbum),                  // two parts
      path_of("full", "a.png") + "/",                  // a fourth, empty part
      path_of("full", "a.png") + "/x",                 // four parts
      path_of("full", "%FF.png"),                      // not UTF-8
      "/full/" + std::string(kAlbum) + "/..%2Fa.png",  // an encoded slash stays inside the part
      "/full/..%2Finstances/a.png",
      path_of("full", "missing.png"),
      "/full/Nobody/a.png",
      path_of("small", "bg.webp"),
  };
  // The last path names a file that exists, but in the theme folder, so "small" does not find it
  // among the screenshots. Only the failure is checked here, not its kind.
  for (const auto& path : refused) {
    auto image = load_capture_image(data(), path);
    EXPECT_FALSE(image) << path;
  }
}

TEST_F(CaptureScheme, AnswersCarryTheirTypeAndThePageOriginAndFailuresAreEmpty404s) {
  auto decoding = std::make_shared<Decoding>();
  auto handler = capture_scheme_handler(data(), decoding);
  auto responses = std::make_shared<Responses>();
  handler(path_of("full", "a.png"), responses);
  // Waiting for the first answer before sending the second request fixes the order, so answers[0]
  // belongs to a.png and answers[1] to the bad path.
  ASSERT_EQ(responses->wait_for(1).size(), 1u);
  handler("/full/nothing", responses);
  const auto answers = responses->wait_for(2);
  ASSERT_EQ(answers.size(), 2u);
  const std::vector<std::pair<std::string, std::string>> origin = {
      {"Access-Control-Allow-Origin", "vantorel://localhost"}};
  EXPECT_EQ(answers[0].status, 200);
  EXPECT_EQ(answers[0].content_type, "image/png");
  EXPECT_EQ(answers[0].headers, origin);
  EXPECT_EQ(answers[0].body, vantorel_test::read_text(shots() / "a.png"));
  EXPECT_EQ(answers[1].status, 404);
  EXPECT_EQ(answers[1].content_type, "text/plain");
  EXPECT_EQ(answers[1].headers, origin);
  EXPECT_TRUE(answers[1].body.empty());
}

TEST_F(CaptureScheme, ALinkInAScreenshotsFolderIsNotServed) {
  write_png(dir_ / "elsewhere/secret.png", 20, 10);
  // The target is a valid picture that could be read through the link, so a refusal shows that the
  // link itself is turned down.
  fs::create_symlink(dir_ / "elsewhere/secret.png", shots() / "link.png");
  for (const std::string kind : {"full", "small"}) {
    auto image = load_capture_image(data(), path_of(kind, "link.png"));
    ASSERT_FALSE(image) << kind;
    EXPECT_EQ(image.error(), launcher_core::LauncherError(ErrorKind::NotFound, "link.png"));
  }
  // The "small" request must be refused before a thumbnail is written, or the linked picture would
  // be left in the cache.
  EXPECT_FALSE(fs::exists(dir_ / "cache/thumbnails/Mundo ñ/link.png.jpg"));
}

TEST_F(CaptureScheme, AnAnswerThatCannotBeMadeIsThe404OfAnyFailure) {
  auto handler =
      capture_scheme_handler(data(), std::make_shared<Decoding>(),
                             [](const fs::path&, std::string_view) -> launcher_core::Result<CaptureImage> {
                               // This loader replaces the real one and throws instead of returning
                               // an error. The handler has to catch that and still answer, or
                               // wait_for would run out with no response.
                               throw std::bad_alloc();
                             });
  auto responses = std::make_shared<Responses>();
  handler(path_of("full", "a.png"), responses);
  const auto answers = responses->wait_for(1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, 404);
  EXPECT_EQ(answers[0].content_type, "text/plain");
  EXPECT_EQ(answers[0].headers, (std::vector<std::pair<std::string, std::string>>{
                                    {"Access-Control-Allow-Origin", "vantorel://localhost"}}));
  EXPECT_TRUE(answers[0].body.empty());
}

TEST(Decoding, AFourthWorkWaitsForAPermitAndTheyStartInOrder) {
  Decoding decoding;
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<int> started;
  int released = 0;
  int finished = 0;
  const auto work = [&](int n) {
    // n is captured by value because the closure runs after work() has returned; the other
    // captures are locals of the test, which outlive it.
    return [&, n] {
      std::unique_lock lock(mutex);
      started.push_back(n);
      cv.notify_all();
      // Work n holds its permit until released reaches n, so raising released to 1 ends the first
      // work only.
      cv.wait(lock, [&] { return released >= n; });
      ++finished;
      cv.notify_all();
    };
  };
  const auto wait_started = [&](std::size_t count) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return started.size() >= count; });
  };
  for (int n = 1; n <= 5; ++n) decoding.submit(work(n));
  ASSERT_TRUE(wait_started(3));
  {
    // Three run; the others wait however long the three take.
    std::unique_lock lock(mutex);
    // The wait gives up the mutex while it sleeps, so a fourth work that started too early could
    // record itself and be seen here.
    EXPECT_FALSE(cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return started.size() > 3; }));
    EXPECT_EQ(started.size(), 3u);
    released = 1;
    cv.notify_all();
  }
  ASSERT_TRUE(wait_started(4));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(started.size(), 4u);
    EXPECT_EQ(started.back(), 4);  // the first in line
    // Lets the remaining works finish; the first to do so frees the permit that the fifth waits
    // for.
    released = 5;
    cv.notify_all();
  }
  ASSERT_TRUE(wait_started(5));
  std::unique_lock lock(mutex);
  EXPECT_EQ(started.back(), 5);
  // The works use this test's locals; they must be done before it returns.
  cv.wait(lock, [&] { return finished == 5; });
}
