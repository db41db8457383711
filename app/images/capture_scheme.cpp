#include "app/images/capture_scheme.h"

namespace vantorel {

// Pictures are not served yet: every address answers 404, the same answer a
// missing picture gets, so the page falls back to its placeholders.
void handle_capture_request(std::string /*path*/, SchemeResponderPtr responder) {
  responder->respond(SchemeResponse{404, "text/plain", {}, {}});
}

}  // namespace vantorel
