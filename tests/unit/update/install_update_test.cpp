/*
 * Runs install_update_using against real files and a fixture server, with recorders standing in
 * for the relaunch and the exit request. A successful install checks the handed update against the
 * feed, keeps the download in the data folder, replaces the AppImage, relaunches it and asks to
 * exit. The failure tests each break one condition and check how far the work got: an unsafe
 * version or a busy job stops it before any request, and a feed that disagrees stops it before the
 * file is fetched. Where the AppImage must survive, expect_untouched() checks that nothing later
 * in the chain happened.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <thread>

#include "app/jobs/jobs.h"
#include "tests/support/recording_reply.h"
#include "tests/unit/update/update_fixture.h"

using namespace launcher_core;
using vantorel::commands::install_update_using;
using vantorel_test::Answer;
using vantorel_test::kFeedPath;
using vantorel_test::kFilePath;
using vantorel_test::read_text;
using vantorel_test::write_text;

namespace {

class InstallUpdate : public vantorel_test::UpdateFixture {
 protected:
  // Carries the AppImage header because the file to be replaced must be recognised as one; plain
  // text in its place is refused, as the notes.txt case below shows.
  const std::string kOldVersion = vantorel_test::app_image_bytes("old version");

  // Arranges a state in which an install succeeds, so that a test has to spoil just the condition
  // it is about. The mount folder has to exist, while the executable below it is a path with no
  // file behind it.
  void SetUp() override {
    app_image_ = dir_ / "opt/run.AppImage";
    write_text(*app_image_, kOldVersion);
    std::filesystem::create_directories(*app_dir_);
    server_.on(kFilePath, Answer::ok(file_));
    offer(update_of("0.2.0"));
    app_.events = events_;
    app_.request_exit = [this](int code) {
      exit_codes_.push_back(code);
      return true;
    };
  }

  // Fields are filled by position: version, url, sha256, size. They come from the same update_of()
  // that offer() signs, so the result matches the feed when the versions agree.
  Update update(const std::string& version = "0.2.0") const {
    auto json = update_of(version);
    return Update{json["version"], json["url"], json["sha256"], json["size"]};
  }
  vantorel::commands::BodyResult install(const Update& u) {
    return install_update_using(launcher_, jobs_, u, app_, setup());
  }
  // The version becomes part of the file name, which is why it must be a plain path segment.
  std::filesystem::path download(const std::string& version = "0.2.0") const {
    return launcher_.data_dir() / "cache/updates" / ("Vantorel-" + version + ".AppImage");
  }
  // Needs app_image_ to hold the path of the original file, since it is dereferenced here. A test
  // that changes it must put it back first.
  void expect_untouched() {
    EXPECT_EQ(read_text(*app_image_), kOldVersion);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "opt/run.new"));
    EXPECT_TRUE(relaunched_.empty());
    EXPECT_TRUE(exit_codes_.empty());
  }

  vantorel::Jobs jobs_;
  vantorel::AppHandle app_;
  std::shared_ptr<vantorel_test::RecordingEvents> events_ =
      std::make_shared<vantorel_test::RecordingEvents>();
  std::vector<int> exit_codes_;
};

}  // namespace

TEST_F(InstallUpdate, ReplacesTheAppImageRelaunchesItAndAsksToExit) {
  auto done = install(update());
  ASSERT_TRUE(done) << error_json(done);
  EXPECT_TRUE(done->is_null());
  EXPECT_EQ(read_text(*app_image_), file_);
  struct stat st {};
  ASSERT_EQ(::stat(app_image_->c_str(), &st), 0);
  // The mask 07777 takes in the setuid, setgid and sticky bits, so the mode must be exactly 0755
  // with none of them set.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "opt/run.new"));
  EXPECT_EQ(read_text(download()), file_);  // the download stays
  EXPECT_EQ(relaunched_, std::vector<std::filesystem::path>{*app_image_});
  EXPECT_EQ(exit_codes_, std::vector<int>{0});
  // The job name is free again after the install; otherwise the second install below would be
  // answered as busy.
  EXPECT_FALSE(jobs_.is_running("update"));

  bool downloading = false;
  for (const auto& event : events_->events()) {
    const auto payload = nlohmann::json::parse(event.payload);
    EXPECT_EQ(event.name, "progress");
    EXPECT_EQ(payload["id"], "update");
    downloading = downloading || payload["stage"] == "downloading";
  }
  EXPECT_TRUE(downloading);

  // The same version again is taken from the download already there.
  write_text(*app_image_, kOldVersion);
  // The old bytes were put back so that a second replacement is visible. The request count staying
  // at 1 shows that the file was not fetched again.
  ASSERT_TRUE(install(update()));
  EXPECT_EQ(server_.count(kFilePath), 1u);
  EXPECT_EQ(read_text(*app_image_), file_);
}

TEST_F(InstallUpdate, AVersionThatIsNoSafeFileNameFailsBeforeAnyRequest) {
  // The error detail ends with the version itself, so for the empty version it ends right after
  // the colon and space.
  for (const char* version : {"..", "a/b", ""}) {
    auto u = update();
    u.version = version;
    EXPECT_EQ(error_json(install(u)),
              nlohmann::json({{"code", "data"}, {"detail", std::string("unsafe path segment: ") + version}})
                  .dump());
  }
  EXPECT_TRUE(server_.requests().empty());
  expect_untouched();
}

TEST_F(InstallUpdate, OnlyTheUpdateTheFeedSignsNowIsDownloaded) {
  // The digest and size match these bytes, so the handed update is consistent in itself. It is
  // refused solely because it differs from what the feed signs.
  const std::string other = "#!/bin/sh\necho something else\n";
  server_.on("/files/other", Answer::ok(other));
  Update handed = update();
  handed.url = url("/files/other");
  handed.sha256 = vantorel_test::sha256_of(other);
  handed.size = other.size();
  const std::string refused = R"({"code":"integrity","detail":"the update is not signed by the author"})";
  EXPECT_EQ(error_json(install(handed)), refused);

  // A signed offer that is not newer is not installed either.
  offer(update_of("0.1.6"));
  // Here the handed update and the feed agree and the signature is good; the version equal to the
  // running one is what refuses it.
  EXPECT_EQ(error_json(install(update("0.1.6"))), refused);

  // Nor anything when updates are switched off.
  offer(update_of("0.2.0"));
  auto off = setup();
  off.public_key.clear();
  // An empty key makes find_update_using answer null, but an install that was asked for must fail
  // with an error.
  EXPECT_EQ(error_json(install_update_using(launcher_, jobs_, update(), app_, off)), refused);

  EXPECT_EQ(server_.count("/files/other"), 0u);
  EXPECT_EQ(server_.count(kFilePath), 0u);
  expect_untouched();
}

TEST_F(InstallUpdate, BytesThatDoNotMatchTheDigestNeverReachTheAppImage) {
  // Same length as the real file, so a size check alone would pass and the digest has to catch it.
  server_.on(kFilePath, Answer::ok(std::string(file_.size(), 'x')));
  auto done = install(update());
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().kind(), ErrorKind::Integrity);
  // The rejected bytes must not stay under the cached name, where a later install looks for a
  // finished download.
  EXPECT_FALSE(std::filesystem::exists(download()));
  expect_untouched();
}

// The download is complete before the missing AppImage is reported, and it is kept for later use.
// expect_untouched() cannot be called here because app_image_ is empty.
TEST_F(InstallUpdate, WithoutARunningAppImageTheDownloadStays) {
  app_image_.reset();
  EXPECT_EQ(error_json(install(update())), R"({"code":"notFound","detail":"the AppImage that is running"})");
  EXPECT_EQ(read_text(download()), file_);
  EXPECT_TRUE(relaunched_.empty());
}

TEST_F(InstallUpdate, OnlyTheAppImageThisProgramRunsFromIsReplaced) {
  namespace fs = std::filesystem;
  const fs::path real = *app_image_;
  const fs::path other = dir_ / "home/notes.txt";
  write_text(other, "the user's own file");
  fs::create_symlink(real, dir_ / "opt/link.AppImage");
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  // Each case spoils one of the three values that tie the program to its AppImage. "mount-other"
  // begins with the text "mount" but is a different folder, so paths must be compared by whole
  // components. In the "only in name" case the executable is the mount folder itself and not a
  // file below it.
  const Case cases[] = {
      {"APPIMAGE names a file that is no AppImage", [&] { app_image_ = other; }},
      {"APPIMAGE names a folder", [&] { app_image_ = dir_ / "opt"; }},
      {"APPIMAGE names a link", [&] { app_image_ = dir_ / "opt/link.AppImage"; }},
      {"APPIMAGE is relative", [&] { app_image_ = fs::relative(real); }},
      {"APPIMAGE names no file", [&] { app_image_ = dir_ / "opt/gone.AppImage"; }},
      // Inherited from another AppImage's environment: this program was not started from its mount.
      {"the program runs from elsewhere", [&] { executable_ = "/usr/bin/vantorel"; }},
      {"the program runs from beside the mount",
       [&] { executable_ = dir_ / "mount-other/usr/bin/vantorel"; }},
      {"the mount is the program's only in name", [&] { executable_ = *app_dir_; }},
      {"APPDIR is not set", [&] { app_dir_.reset(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases change fixture members, so all three values are restored before the next one is
    // arranged.
    app_image_ = real;
    app_dir_ = dir_ / "mount";
    executable_ = dir_ / "mount/usr/bin/vantorel";
    c.arrange();
    EXPECT_EQ(error_json(install(update())),
              R"({"code":"notFound","detail":"the AppImage that is running"})");
    // Most cases leave app_image_ pointing elsewhere; expect_untouched() has to read the original
    // file.
    app_image_ = real;
    expect_untouched();
    EXPECT_EQ(read_text(other), "the user's own file");
    EXPECT_TRUE(fs::is_symlink(dir_ / "opt/link.AppImage"));
  }
}

TEST_F(InstallUpdate, ASecondInstallWhileOneRunsIsBusy) {
  // The job is held until the end of the test, so install() finds the name taken and returns
  // before it asks the feed.
  auto held = jobs_.start("update");
  ASSERT_TRUE(held);
  EXPECT_EQ(error_json(install(update())), R"({"code":"busy","detail":"the instance is busy"})");
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(InstallUpdate, CancelStopsTheDownloadAndLeavesTheAppImage) {
  Answer slow = Answer::ok(file_);
  slow.pause_after = 4;
  // The server holds the rest back longer than the cancel takes to arrive.
  slow.pause = std::chrono::milliseconds(1'500);
  server_.on(kFilePath, slow);
  // install() blocks this thread, so the cancel comes from another one. It waits for the file
  // request to reach the server, then repeats until cancel() reports success. If install() returns
  // early, the jthread's destructor requests a stop and joins, which ends both loops.
  std::jthread canceller([this](std::stop_token stop) {
    while (!stop.stop_requested() && server_.count(kFilePath) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    while (!stop.stop_requested() && !jobs_.cancel("update"))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  EXPECT_EQ(error_json(install(update())), R"({"code":"cancelled","detail":"cancelled"})");
  expect_untouched();
}
