/*
 * Answers each request with one response, looking the path up and decompressing the file anew
 * every time.
 */
#include "app/page/page_scheme.h"

#include "app/page/host_config.h"

namespace vantorel {

SchemeHandler page_scheme_handler(const PageFiles& files, std::string csp) {
  return [&files, csp = std::move(csp)](std::string path, SchemeResponderPtr responder) {
    // Rewritten before the lookup, so "/" also gets its content type from "/index.html".
    if (path == "/") path = std::string(kPageEntry);
    const launcher_core::EmbeddedFile* file = files.find(path);
    if (file == nullptr) {
      responder->respond(SchemeResponse{404, "text/plain", {}, {}});
      return;
    }
    // Data that does not decode gives a 500 with the error's message as its body.
    auto bytes = brotli_decode(file->bytes());
    if (!bytes) {
      responder->respond(SchemeResponse{500, "text/plain", {}, bytes.error().message()});
      return;
    }
    responder->respond(SchemeResponse{
        200, std::string(content_type_for(path)), {{"Content-Security-Policy", csp}}, std::move(*bytes)});
  };
}

}  // namespace vantorel
