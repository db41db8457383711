/*
 * Runs a cpp-httplib server on its own thread and answers requests from the routes a test sets.
 * The registered methods all go through serve(), which logs the request, picks an answer under the
 * mutex, runs a handler outside it, and turns the answer into a plain, slow, paused, cut-off or
 * endless body. Routes and log are shared with the worker threads under that mutex, while the
 * in-flight counts are atomic.
 */
#include "tests/support/fixture_server.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <stdexcept>

#include "tests/support/test_certificate.h"

namespace vantorel_test {

Answer Answer::ok(std::string body, std::string content_type) {
  Answer a;
  a.body = std::move(body);
  a.headers.emplace_back("Content-Type", std::move(content_type));
  return a;
}

std::optional<std::string> LoggedRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
  }
  return std::nullopt;
}

FixtureServer::FixtureServer() : server_(std::make_unique<httplib::Server>()) {
  start();
}

FixtureServer::FixtureServer(const TestCertificate& tls)
    : server_(std::make_unique<httplib::SSLServer>(tls.certificate.c_str(), tls.key.c_str())), tls_(true) {
  if (!server_->is_valid()) throw std::runtime_error("the TLS fixture server could not be set up");
  start();
}

void FixtureServer::start() {
  // Enough workers that many parallel transfers never queue behind each other.
  server_->new_task_queue = [] { return new httplib::ThreadPool(96); };
  server_->set_keep_alive_max_count(100000);
  server_->set_keep_alive_timeout(30);
  server_->set_tcp_nodelay(true);
  server_->set_read_timeout(60, 0);
  server_->set_write_timeout(60, 0);
  int listen_fd = -1;
  // Binding runs this callback, which is how the raw descriptor is obtained for the listen() call
  // below.
  server_->set_socket_options([&listen_fd](int fd) {
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listen_fd = fd;
  });
  auto route = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
  server_->Get(".*", route);
  server_->Post(".*", route);
  server_->Put(".*", route);
  server_->Patch(".*", route);
  server_->Delete(".*", route);
  server_->Options(".*", route);
  port_ = server_->bind_to_any_port("127.0.0.1");
  // The library listens with a backlog of 5; a larger one keeps bursts of
  // connects from stalling.
  if (listen_fd >= 0) ::listen(listen_fd, 1024);
  // The port is already bound, so port_ is known before the thread starts; the wait that follows
  // keeps callers from using a server not yet running.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FixtureServer::~FixtureServer() {
  // This makes listen_after_bind() return; joining first would wait for ever.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string FixtureServer::base() const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}

void FixtureServer::on(const std::string& path, Answer answer) { script(path, {std::move(answer)}); }

void FixtureServer::script(const std::string& path, std::vector<Answer> answers) {
  std::lock_guard lock(mutex_);
  // Replaces any route for the path, handler included, and starts again at the first answer.
  routes_[path] = Route{std::move(answers), 0, {}};
}

void FixtureServer::handle_below(const std::string& prefix, Handler handler) {
  std::lock_guard lock(mutex_);
  below_.emplace_back(prefix, std::move(handler));
}

void FixtureServer::handle(const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[path] = Route{{}, 0, std::move(handler)};
}

std::vector<LoggedRequest> FixtureServer::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::size_t FixtureServer::count(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& r : log_) n += r.path == path ? 1 : 0;
  return n;
}

void FixtureServer::reset_log() {
  std::lock_guard lock(mutex_);
  log_.clear();
  // in_flight_ is left alone, because requests still running will each take one off it.
  max_in_flight_ = 0;
}

void FixtureServer::serve(const httplib::Request& req, httplib::Response& res) {
  const int now = ++in_flight_;
  int seen = max_in_flight_.load();
  // Raises the maximum without a lock. With now 3 and seen 2, if another thread stores 4 first,
  // the exchange fails, seen becomes 4 and the loop ends.
  while (now > seen && !max_in_flight_.compare_exchange_weak(seen, now)) {
  }
  // Takes the request off the count on each way out, exceptions included. Bodies from the
  // providers below are sent after this returns and are not counted.
  struct Leave {
    std::atomic<int>& n;
    ~Leave() { --n; }
  } leave{in_flight_};

  LoggedRequest logged;
  logged.method = req.method;
  logged.path = req.path;
  logged.target = req.target;
  logged.body = req.body;
  for (const auto& [name, part] : req.files) {
    logged.parts.push_back({part.name, part.filename, part.content_type, part.content});
  }
  const auto q = req.target.find('?');
  if (q != std::string::npos) logged.query = req.target.substr(q + 1);
  for (const auto& [k, v] : req.headers) logged.headers.emplace_back(k, v);

  Answer answer;
  bool found = false;
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    log_.push_back(logged);
    auto it = routes_.find(req.path);
    if (it != routes_.end()) {
      found = true;
      Route& route = it->second;
      if (route.handler) {
        handler = route.handler;
      } else if (!route.answers.empty()) {
        // With two answers the indexes run 0, 1, 1, 1. A route with neither answers nor handler
        // leaves the default Answer, an empty 200.
        answer = route.answers[std::min(route.next, route.answers.size() - 1)];
        ++route.next;
      }
    } else {
      // Reached only without an exact route; the first prefix added that matches wins, not the
      // longest.
      for (const auto& [prefix, below] : below_) {
        if (!req.path.starts_with(prefix)) continue;
        found = true;
        handler = below;
        break;
      }
    }
  }
  // Called on a copy and without the mutex, so a handler may use this server's own methods and a
  // slow one does not hold up other requests.
  if (handler) answer = handler(logged);
  if (!found) answer = Answer::status_only(404);
  if (answer.delay.count() > 0) std::this_thread::sleep_for(answer.delay);

  res.status = answer.status;
  std::string content_type = "application/octet-stream";
  for (const auto& [k, v] : answer.headers) {
    // Kept apart because the calls that set the body take the type as an argument and write the
    // header themselves.
    if (strcasecmp(k.c_str(), "Content-Type") == 0) {
      content_type = v;
    } else {
      res.set_header(k, v);
    }
  }
  // Endless comes first, then byte by byte, then drop or pause; an answer with several of these
  // set follows the first.
  if (answer.endless_for) {
    // Large blocks, so a limit of many megabytes is reached at once even on a loaded machine.
    auto body = std::make_shared<std::string>(answer.body.empty() ? std::string(64 * 1024, 'x') : answer.body);
    const auto until = std::chrono::steady_clock::now() + *answer.endless_for;
    res.set_chunked_content_provider(content_type, [body, until](std::size_t, httplib::DataSink& sink) {
      if (std::chrono::steady_clock::now() >= until) return false;  // drops the connection
      return sink.write(body->data(), body->size());
    });
    return;
  }
  if (answer.byte_every) {
    auto body = std::make_shared<std::string>(answer.body);
    const auto every = *answer.byte_every;
    res.set_content_provider(body->size(), content_type,
                             [body, every](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               std::this_thread::sleep_for(every);
                               return sink.write(body->data() + offset, 1);
                             });
    return;
  }
  if (!answer.drop_after && !answer.pause_after) {
    res.set_content(answer.body, content_type);
    return;
  }
  // The provider runs after this function has returned, so it shares ownership of the body.
  auto body = std::make_shared<std::string>(answer.body);
  const std::size_t limit = answer.drop_after.value_or(body->size());
  const std::size_t pause_at = answer.pause_after.value_or(SIZE_MAX);
  const auto pause = answer.pause;
  res.set_content_provider(
      body->size(), content_type,
      [body, limit, pause_at, pause](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        if (offset >= limit) return false;  // drops the connection
        std::size_t end = std::min({offset + length, limit, body->size()});
        // Cuts the block at the pause point so that the next call starts exactly there and sleeps:
        // with 10 bytes and pause_after 4, bytes 0 to 3 go out, then the pause, then 4 to 9.
        if (offset < pause_at && end > pause_at) end = pause_at;
        if (offset == pause_at) std::this_thread::sleep_for(pause);
        sink.write(body->data() + offset, end - offset);
        return true;
      });
}

}  // namespace vantorel_test
