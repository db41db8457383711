#pragma once
// What passes between the window host and a custom URI scheme of the program:
// the path the webview asked for, and one answer given later from any thread.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantorel {

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type
  std::string body;
};

// Exactly one respond call per request, from any thread.
class SchemeResponder {
 public:
  virtual ~SchemeResponder() = default;
  virtual void respond(SchemeResponse response) = 0;
};
using SchemeResponderPtr = std::shared_ptr<SchemeResponder>;

// Called on the event-loop thread with the request's path ("/" when it has
// none); it must not block, so slow work answers from a thread of its own.
using SchemeHandler = std::function<void(std::string path, SchemeResponderPtr responder)>;

}  // namespace vantorel
