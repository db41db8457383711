/*
 * Builds the world the content tests run in: a temporary data folder with one instance "inst",
 * opened through a real Launcher. The constructor opens the launcher first, then writes
 * instance.json and creates the game folder. make_managed and make_running each rewrite that same
 * instance.json from instance_json(), so the later call replaces what the earlier one added. The
 * free functions supply archive, image and digest bytes and ready-made store records.
 */
#include "tests/unit/content/content_fixture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include "core/fs/files.h"
#include "core/net/digest.h"

namespace vantorel_test {

namespace fs = std::filesystem;
using namespace launcher_core;

void write_zip(const fs::path& path, const ZipEntries& entries) {
  fs::create_directories(path.parent_path());
  int error = 0;
  // ZIP_TRUNCATE drops whatever archive was at the path, so the result holds exactly the given
  // entries.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, bytes] : entries) {
    // The final 0 tells libzip not to free the buffer. It reads the bytes only in zip_close, so
    // `entries` must stay alive until then.
    zip_source_t* src = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(archive, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

std::string png_bytes(int width, int height) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, 0x3366ccff);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  // PNG data contains zero bytes, so the string is built with the explicit size rather than up to
  // the first terminator.
  std::string out(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return out;
}

std::string sha1_hex(const std::string& bytes) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return to_hex(digest);
}

ContentFixture::ContentFixture(const std::string& minecraft, const std::string& loader,
                               const FixtureServer* server)
    : minecraft_(minecraft), loader_(loader) {
  LauncherOptions options;
  // Without a server every endpoint stays on the loopback address, so a stray request from a test
  // reaches no public service.
  options.endpoints = server ? Endpoints::all_at(server->base()) : Endpoints::all_at("http://127.0.0.1:9");
  // One retry after 1 ms keeps tests of failing requests quick.
  options.policy.attempts = 2;
  options.policy.first_retry_wait = std::chrono::milliseconds(1);
  auto opened = Launcher::open(dir_.path(), options);
  EXPECT_TRUE(opened) << opened.error().message();
  launcher_.emplace(*opened);
  write_text(dir_ / "instances/inst/instance.json", instance_json());
  fs::create_directories(game());
}

std::string ContentFixture::instance_json() const {
  // Only a non-vanilla loader gets a version: "fabric" yields {"kind": "fabric", "version":
  // "0.15.0"}, while "vanilla" yields just the kind.
  const std::string version = loader_ == "vanilla" ? "" : R"(, "version": "0.15.0")";
  return R"({"id": "inst", "name": "Inst", "minecraft": ")" + minecraft_ + R"(", "loader": {"kind": ")" +
         loader_ + "\"" + version +
         R"(}, "memoryMb": null, "created": 1, "lastPlayed": null, "installed": true})";
}

void ContentFixture::put(const std::string& relative, const std::string& bytes) const {
  write_text(file(relative), bytes);
}

void ContentFixture::make_managed() const {
  std::string text = instance_json();
  // Removes the closing brace so another key can be appended; this relies on instance_json()
  // ending in "}".
  text.pop_back();
  text += R"(, "remote": {"id": "r", "account": "a", "creator": "c", "visibility": "public", "status": "live",
             "content": 1, "starts": null, "ends": null}})";
  write_text(dir_ / "instances/inst/instance.json", text);
}

ContentFixture::~ContentFixture() {
  // The pid is 0 until make_running and -1 after a failed fork. Passing -1 to kill would signal
  // every process the user may signal, so only positive values get through.
  if (game_pid_ > 0) {
    ::kill(game_pid_, SIGKILL);
    ::waitpid(game_pid_, nullptr, 0);
  }
}

void ContentFixture::make_running() {
  const fs::path java = dir_ / "runtime/bin/java";
  fs::create_directories(java.parent_path());
  // Copied, not linked, because /proc/<pid>/exe resolves symbolic links and would then name sleep
  // instead of java.
  fs::copy_file("/bin/sleep", java);
  fs::permissions(java, fs::perms::owner_all);
  game_pid_ = ::fork();
  if (game_pid_ == 0) {
    ::execl(java.c_str(), "java", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The exec has happened once /proc shows the new executable.
  for (int i = 0; i < 200; ++i) {
    // Until the exec, exe still names the test program. The loop waits at most 200 times 5 ms,
    // about one second, and the error code keeps an unreadable link from throwing.
    std::error_code ec;
    if (fs::read_symlink("/proc/" + std::to_string(game_pid_) + "/exe", ec).filename() == "java") break;
    ::usleep(5000);
  }
  std::string text = instance_json();
  text.pop_back();
  text += R"(, "process": )" + std::to_string(game_pid_) + "}";
  write_text(dir_ / "instances/inst/instance.json", text);
}

void ContentFixture::write_store(const ContentStore& store) const {
  ASSERT_TRUE(write_content_store(*launcher_, "inst", store));
}

ContentStore ContentFixture::store() const {
  // A failed read is reported as a test failure and answered with an empty store, so the calling
  // test goes on.
  auto store = read_content_store(*launcher_, "inst");
  EXPECT_TRUE(store) << store.error().debug();
  return store ? *store : ContentStore{};
}

Known known(const std::string& sha1, std::uint64_t size) {
  Known k;
  k.sha1 = sha1;
  k.size = size;
  return k;
}

// The number is fixed at "1.0", which listing tests expect to see as the version.
Source source(const std::string& project, const std::string& title, const std::string& channel) {
  Source s;
  s.project = project;
  s.number = "1.0";
  s.channel = channel;
  s.title = title;
  s.url = "https://cdn.example/" + project + ".jar";
  return s;
}

}  // namespace vantorel_test
