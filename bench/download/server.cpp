/*
 * Serves the file sets over HTTP or TLS from bytes already in memory, until SIGTERM or SIGINT
 * arrives. The order of the set-up matters: signals are blocked before a thread is started, routes
 * are added before the port is bound, and the port file appears once connections can queue. A
 * separate thread waits for the signal and stops the server, which lets the blocking listen call
 * return.
 */
#include "bench/download/server.h"

#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "bench/download/corpus.h"

namespace bench {

namespace {

void route(httplib::Server& server, const FileSet& set) {
  // The first group is set for "/delayed/<name>/7" and unset for "/<name>/7"; the second is the
  // file's index, 7. The handler keeps a reference to set, which must outlive the server.
  server.Get("(/delayed)?/" + set.name + R"(/(\d+))",
             [&set](const httplib::Request& req, httplib::Response& res) {
               if (req.matches[1].matched) std::this_thread::sleep_for(kAnswerDelay);
               const std::size_t index = std::stoul(req.matches[2]);
               if (index >= set.count) {
                 res.status = 404;
                 return;
               }
               const std::string_view bytes = file_bytes(set, index);
               // Straight from the shared bytes: the server copies nothing per request.
               res.set_content_provider(
                   bytes.size(), "application/octet-stream",
                   [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                     // One call hands over at most 1 MiB; the library calls again with a higher
                     // offset until the whole length is sent.
                     return sink.write(bytes.data() + offset, std::min<std::size_t>(length, 1 << 20));
                   });
             });
}

}  // namespace

int serve(const std::filesystem::path& port_file, const std::filesystem::path& certificate,
          const std::filesystem::path& key, const MoreRoutes& more_routes) {
  corpus();
  // Signals are taken by a thread of ours, not by a handler, so stopping the
  // server happens outside signal context. Threads started later inherit the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  std::unique_ptr<httplib::Server> made;
  if (certificate.empty()) {
    made = std::make_unique<httplib::Server>();
  } else {
    made = std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
  }
  httplib::Server& server = *made;
  if (!server.is_valid()) {
    std::cerr << "cannot set up the server\n";
    return 1;
  }
  // A kept-alive connection holds its worker between requests, so this is also the number of
  // connections served at once.
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  server.set_keep_alive_max_count(1000000);
  server.set_keep_alive_timeout(5);
  server.set_tcp_nodelay(true);
  int listen_fd = -1;
  // This callback takes the place of the library's own socket options, so address reuse is set
  // here. It also keeps the descriptor for the second listen call.
  server.set_socket_options([&listen_fd](int fd) {
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listen_fd = fd;
  });
  route(server, kSmallFiles);
  route(server, kLargeFiles);
  route(server, kManyFiles);
  route(server, asset_mix_files());
  if (more_routes) more_routes(server);
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::cerr << "cannot listen on 127.0.0.1\n";
    return 1;
  }
  // The library's backlog of 5 stalls bursts of connects.
  if (listen_fd >= 0) ::listen(listen_fd, 1024);
  std::thread stopper([&server, stop_signals] {
    int signal = 0;
    sigwait(&stop_signals, &signal);
    server.stop();
  });
  {
    // The stream is a temporary, closed at the end of its statement, so the rename shows readers a
    // complete port number and not a half-written file.
    const auto temp = port_file.string() + ".tmp";
    std::ofstream(temp) << port << '\n';
    std::filesystem::rename(temp, port_file);
  }
  server.listen_after_bind();
  stopper.join();
  return 0;
}

}  // namespace bench
