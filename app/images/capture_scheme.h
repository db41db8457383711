#pragma once
// The "capture" scheme: screenshots, their thumbnails and theme pictures
// named by three short path parts, each percent-encoded by the page:
//   /small/{album}/{file}   the screenshot's thumbnail, image/jpeg
//   /theme/{id}/{picture}   a picture of an instance's look, typed by extension
//   /{other}/{album}/{file} the screenshot itself, image/png
// Every failure answers the same empty 404, so the page learns nothing about
// the files beyond what it may show.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/images/decoding.h"
#include "app/scheme_bridge.h"
#include "core/error.h"

namespace vantorel {

struct CaptureImage {
  std::string content_type;
  std::string bytes;
};

// The blocking file work of one request: the path (without query) to the
// picture's type and bytes, or the failure of the part that refused it.
launcher_core::Result<CaptureImage> load_capture_image(const std::filesystem::path& data,
                                                       std::string_view path);

// An answer with the given status, type and body. The page fetches pictures
// from its own origin, so every answer allows that origin.
SchemeResponse image_response(int status, std::string content_type, std::string body);

// The file work of a request; load_capture_image unless a test stands in.
using CaptureLoader = std::function<launcher_core::Result<CaptureImage>(const std::filesystem::path& data,
                                                                        std::string_view path)>;

// Copies the path, queues the request's work on `decoding` and returns at
// once; the answer is handed to the responder before the permit is freed. A
// request whose work ends without an answer (it threw, or it could not be
// started) is answered with the same 404 as any other failure.
SchemeHandler capture_scheme_handler(std::filesystem::path data, std::shared_ptr<Decoding> decoding,
                                     CaptureLoader load = load_capture_image);

}  // namespace vantorel
