/*
 * Registers a URI scheme with WebKit and carries each answer back to the main loop.
 * register_scheme stores the handler and extra headers in a Scheme that the web context owns;
 * on_request passes the path and a new RequestResponder to the handler. The first respond, from
 * any thread, queues finish, which builds the WebKit response. A responder destroyed without an
 * answer sends status 500, so the request does not stay open.
 */
#include "app/host/uri_schemes.h"

#include <libsoup/soup.h>

#include <atomic>
#include <memory>

#include "app/host/main_loop.h"

namespace vantorel::host {

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Scheme {
  SchemeHandler handler;
  Headers extra_headers;
};

void finish(WebKitURISchemeRequest* request, const SchemeResponse& answer, const Headers& extra) {
  // Copies the body, so the stream does not depend on the answer's lifetime.
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  // The content type set above does not reach the page on its own; it must be
  // among the headers too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The replacing calls set the precedence: an extra header overrides this content type, and the
  // answer's own header overrides both.
  soup_message_headers_replace(headers, "Content-Type", answer.content_type.c_str());
  for (const auto& [name, value] : extra) soup_message_headers_replace(headers, name.c_str(), value.c_str());
  for (const auto& [name, value] : answer.headers)
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  // The response takes ownership of the headers, so they are not released below as the other
  // objects are.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Holds the request from the handler's call to its one answer; the request is
// referenced and released only on the main loop.
class RequestResponder final : public SchemeResponder {
 public:
  RequestResponder(WebKitURISchemeRequest* request, const Headers& extra)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), extra_(extra) {}
  ~RequestResponder() override {
    // The members are copied out because the queued task may run after this object is gone.
    auto* request = request_;
    const bool answered = answered_.load();
    Headers extra = extra_;
    run_on_main([request, answered, extra = std::move(extra)] {
      if (!answered) finish(request, SchemeResponse{500, "text/plain", {}, {}}, extra);
      g_object_unref(request);
    });
  }
  void respond(SchemeResponse response) override {
    // Only the first call passes; the exchange settles a race between threads.
    if (answered_.exchange(true)) return;
    // The task holds a bare request pointer. The destructor hands over the release after this
    // task, so this relies on run_on_main keeping the order.
    run_on_main([request = request_, response = std::move(response), extra = extra_] {
      finish(request, response, extra);
    });
  }

 private:
  WebKitURISchemeRequest* request_;
  Headers extra_;
  std::atomic<bool> answered_{false};
};

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* scheme = static_cast<const Scheme*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // A null or empty path reaches the handler as "/".
  std::string path = raw_path != nullptr && raw_path[0] != '\0' ? raw_path : "/";
  scheme->handler(std::move(path), std::make_shared<RequestResponder>(request, scheme->extra_headers));
}

void destroy_scheme(gpointer data) {
  delete static_cast<Scheme*>(data);
}

}  // namespace

void register_scheme(WebKitWebContext* context, const std::string& scheme, SchemeHandler handler,
                     Headers extra_headers) {
  auto* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request,
                                         new Scheme{std::move(handler), std::move(extra_headers)},
                                         destroy_scheme);
}

}  // namespace vantorel::host
