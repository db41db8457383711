#pragma once
// A scripted HTTP server on 127.0.0.1 with a random port, for the tests of
// every part that talks to a service.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vantorel_test {

struct Answer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Wait before answering at all.
  std::chrono::milliseconds delay{0};
  // Send only this many bytes of the body, then drop the connection.
  std::optional<std::size_t> drop_after;
  // Pause this long after the first `pause_after` bytes of the body.
  std::optional<std::size_t> pause_after;
  std::chrono::milliseconds pause{0};
  // Send the body one byte at a time, waiting this long before each byte.
  std::optional<std::chrono::milliseconds> byte_every;
  // Send the body again and again, without a length, for this long, then
  // drop the connection: a body without end that still ends a failing test.
  std::optional<std::chrono::milliseconds> endless_for;

  static Answer ok(std::string body, std::string content_type = "application/octet-stream");
  static Answer json(std::string body) { return ok(std::move(body), "application/json"); }
  static Answer status_only(int status) {
    Answer a;
    a.status = status;
    return a;
  }
  static Answer endless(std::chrono::milliseconds bound) {
    Answer a = ok(std::string(64 * 1024, 'x'));
    a.endless_for = bound;
    return a;
  }
};

// One part of a multipart form request.
struct FormPart {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};

struct LoggedRequest {
  std::string method;
  std::string path;
  std::string query;  // raw, without "?"
  std::string body;   // empty for a multipart form, whose parts are below
  std::vector<FormPart> parts;  // by part name
  std::vector<std::pair<std::string, std::string>> headers;
  std::string target;  // the request line's target as sent, nothing decoded
  std::optional<std::string> header(const std::string& name) const;
};

using Handler = std::function<Answer(const LoggedRequest&)>;

struct TestCertificate;

class FixtureServer {
 public:
  FixtureServer();
  // Speaks TLS only, with this certificate.
  explicit FixtureServer(const TestCertificate& tls);
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>", or "https://..." with TLS
  std::string base() const;
  std::string url(const std::string& path) const { return base() + path; }

  // Answers every request for the path (any method) the same way.
  void on(const std::string& path, Answer answer);
  // Answers in turn; the last answer repeats.
  void script(const std::string& path, std::vector<Answer> answers);
  // Answers by a function of the request.
  void handle(const std::string& path, Handler handler);
  // Answers every path that begins with the prefix and has no route of its own.
  void handle_below(const std::string& prefix, Handler handler);
  // Paths without a route answer 404.

  std::vector<LoggedRequest> requests() const;
  std::size_t count(const std::string& path) const;
  // The most requests that were being answered at one time.
  int max_in_flight() const { return max_in_flight_.load(); }
  void reset_log();

 private:
  struct Route {
    std::vector<Answer> answers;
    std::size_t next = 0;
    Handler handler;
  };
  void serve(const httplib::Request& req, httplib::Response& res);

  void start();

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::vector<std::pair<std::string, Handler>> below_;
  std::vector<LoggedRequest> log_;
  std::atomic<int> in_flight_{0};
  std::atomic<int> max_in_flight_{0};
};

}  // namespace vantorel_test
