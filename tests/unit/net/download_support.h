#pragma once
// What the download engine's tests share: a client with short retry waits, a
// scripted server, a scratch folder and items whose digests match their bodies.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "core/net/download.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificate.h"

namespace vantorel_test {

using launcher_core::JobStage;
using launcher_core::ProgressFn;

// The kind and text of an error, in one comparable value.
inline std::pair<launcher_core::ErrorKind, std::string> kind_and_text(const launcher_core::LauncherError& e) {
  return {e.kind(), e.text()};
}

inline std::string digest_of(const std::string& body, std::size_t hex_length = 40) {
  auto hasher = launcher_core::hasher_for_hex(hex_length);
  hasher->update(body);
  return hasher->finish_hex();
}

// Bytes that differ from file to file.
inline std::string body_for(std::size_t index, std::size_t length) {
  std::string body(length, '\0');
  std::uint32_t x = static_cast<std::uint32_t>(index) * 2654435761u + 1;
  for (char& c : body) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return body;
}

// Runs a transfer on a thread of its own: the thread's connection closes when
// it ends, so the fixture server need not wait out its keep-alive time.
template <class F>
auto on_own_thread(F f) -> decltype(f()) {
  std::optional<decltype(f())> result;
  std::thread([&] { result.emplace(f()); }).join();
  return std::move(*result);
}

// With a bundle the client trusts only the roots in it.
inline std::shared_ptr<launcher_core::HttpClient> short_wait_client(
    std::chrono::milliseconds first_wait = std::chrono::milliseconds(2), const std::string& bundle = {},
    std::uint64_t document_limit = launcher_core::NetPolicy{}.document_limit) {
  launcher_core::NetPolicy policy;
  policy.first_retry_wait = first_wait;
  policy.certificate_bundle = bundle;
  policy.document_limit = document_limit;
  policy.connect_timeout = std::chrono::seconds(5);
  policy.read_timeout = std::chrono::seconds(10);
  auto client = launcher_core::HttpClient::build(policy);
  if (!client) throw std::runtime_error("no client");
  return *client;
}

// Every progress report, in the order they arrived from any thread.
struct Report {
  JobStage stage;
  std::uint64_t done;
  std::uint64_t total;
  bool operator==(const Report&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << launcher_core::job_stage_word(r.stage) << " " << r.done << "/" << r.total;
  }
};

class Reports {
 public:
  ProgressFn fn() {
    return [this](JobStage stage, std::uint64_t done, std::uint64_t total) {
      std::lock_guard lock(mutex_);
      list_.push_back({stage, done, total});
    };
  }
  std::vector<Report> list() const {
    std::lock_guard lock(mutex_);
    return list_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Report> list_;
};

enum class Transport { Http, Https };

inline std::string transport_name(const ::testing::TestParamInfo<Transport>& info) {
  return info.param == Transport::Https ? "Https" : "Http";
}

// Every download test runs over plain HTTP and over TLS with the test
// certificate, the one root its client trusts.
class DownloadTest : public ::testing::TestWithParam<Transport> {
 protected:
  // Serves the body under the path and lists it with its digest and size.
  launcher_core::DownloadItem serve(const std::string& path, const std::string& body,
                                    std::size_t hex_length = 40) {
    server.on(path, Answer::ok(body));
    return item(path, body, hex_length);
  }
  launcher_core::DownloadItem item(const std::string& path, const std::string& body,
                                   std::size_t hex_length = 40) {
    return {body.size(), server.url(path), dir.path() / ("files" + path), digest_of(body, hex_length)};
  }

  bool tls() const { return GetParam() == Transport::Https; }
  // A client of the same transport as the server.
  std::shared_ptr<launcher_core::HttpClient> make_client(
      std::chrono::milliseconds first_wait = std::chrono::milliseconds(2),
      std::uint64_t document_limit = launcher_core::NetPolicy{}.document_limit) const {
    return short_wait_client(first_wait, tls() ? test_certificate().certificate.string() : std::string(),
                             document_limit);
  }

 private:
  std::unique_ptr<FixtureServer> server_ =
      tls() ? std::make_unique<FixtureServer>(test_certificate()) : std::make_unique<FixtureServer>();

 protected:
  FixtureServer& server = *server_;
  TempDir dir;
  std::shared_ptr<launcher_core::HttpClient> client = make_client();
};

}  // namespace vantorel_test
