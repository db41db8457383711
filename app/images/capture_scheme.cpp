/*
 * Turns a capture path into picture bytes on a Decoding runner and answers the request. The
 * handler wraps the responder in a CaptureAnswer and submits a work that calls the loader,
 * load_capture_image by default. That function decodes the three parts, lets the first choose
 * between theme picture, thumbnail and screenshot, and reads the file. A failed load and a work
 * dropped or ended by an exception both come out as the empty 404.
 */
#include "app/images/capture_scheme.h"

#include <utility>
#include <vector>

#include "app/page/host_config.h"
#include "core/fs/files.h"
#include "core/instances/capture_paths.h"
#include "core/instances/thumbnails.h"
#include "core/net/form_encoding.h"
#include "core/text/utf8.h"
#include "core/theme/theme_image_file.h"

namespace vantorel {

namespace fs = std::filesystem;
using launcher_core::ErrorKind;
using launcher_core::fail;
using launcher_core::Result;

namespace {

// The path's parts after its leading slashes, each decoded; empty parts count.
Result<std::vector<std::string>> decoded_parts(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::vector<std::string> parts;
  while (true) {
    const std::size_t slash = path.find('/');
    // Splitting comes before decoding, so an encoded slash stays inside its part:
    // "/small/a%2Fb/c.png" gives "small", "a/b" and "c.png". Without a further slash, substr takes
    // the whole rest.
    std::string part = launcher_core::percent_decode(path.substr(0, slash));
    if (!launcher_core::is_valid_utf8(part)) return fail(ErrorKind::NotFound, std::move(part));
    parts.push_back(std::move(part));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

Result<CaptureImage> read_as(const fs::path& file, std::string content_type) {
  LC_TRY_ASSIGN(std::string bytes, launcher_core::read_file(file));
  return CaptureImage{std::move(content_type), std::move(bytes)};
}

SchemeResponse not_found() {
  return image_response(404, "text/plain", {});
}

// The one answer of a request. Dropped unanswered, it answers 404, so that a
// work that throws or never starts does not leave the host to answer 500.
class CaptureAnswer {
 public:
  explicit CaptureAnswer(SchemeResponderPtr responder) : responder_(std::move(responder)) {}
  CaptureAnswer(const CaptureAnswer&) = delete;
  CaptureAnswer& operator=(const CaptureAnswer&) = delete;
  ~CaptureAnswer() {
    if (responder_) responder_->respond(not_found());
  }
  // Emptying responder_ keeps the destructor from answering a second time. Call this at most once,
  // since a second call would go through a null pointer.
  void give(SchemeResponse response) { std::exchange(responder_, nullptr)->respond(std::move(response)); }

 private:
  SchemeResponderPtr responder_;
};

}  // namespace

Result<CaptureImage> load_capture_image(const fs::path& data, std::string_view path) {
  LC_TRY_ASSIGN(const std::vector<std::string> parts, decoded_parts(path));
  // Empty parts count here too: "/small/a/" has three parts, the last one empty, while "/small/a"
  // has two and fails.
  if (parts.size() != 3) return fail(ErrorKind::NotFound, std::string(path));
  const std::string& kind = parts[0];
  if (kind == "theme") {
    LC_TRY_ASSIGN(const auto picture, launcher_core::theme_image_file(data, parts[1], parts[2]));
    return read_as(picture.path, picture.content_type);
  }
  if (kind == "small") {
    LC_TRY_ASSIGN(const fs::path thumbnail, launcher_core::make_thumbnail(data, parts[1], parts[2]));
    return read_as(thumbnail, "image/jpeg");
  }
  LC_TRY_ASSIGN(const fs::path screenshot, launcher_core::capture_path(data, parts[1], parts[2]));
  return read_as(screenshot, "image/png");
}

SchemeResponse image_response(int status, std::string content_type, std::string body) {
  return SchemeResponse{status,
                        std::move(content_type),
                        {{"Access-Control-Allow-Origin", std::string(kPageOrigin)}},
                        std::move(body)};
}

SchemeHandler capture_scheme_handler(fs::path data, std::shared_ptr<Decoding> decoding, CaptureLoader load) {
  return [data = std::move(data), decoding = std::move(decoding), load = std::move(load)](
             std::string path, SchemeResponderPtr responder) {
    // std::function needs a copyable callable and CaptureAnswer cannot be copied, so copies of the
    // work share one; the last to go triggers the 404 if nothing was given.
    auto answer = std::make_shared<CaptureAnswer>(std::move(responder));
    decoding->submit([data, load, path = std::move(path), answer = std::move(answer)] {
      auto image = load(data, path);
      answer->give(image ? image_response(200, std::move(image->content_type), std::move(image->bytes))
                         : not_found());
    });
  };
}

}  // namespace vantorel
