#pragma once
// The state handed to every command and job. Copies share the HTTP client and
// both locks, so long work that takes its own copy still contends on them.

#include <filesystem>
#include <memory>
#include <optional>

#include "core/cloud_session.h"
#include "core/error.h"
#include "core/net/endpoints.h"
#include "core/net/http_client.h"
#include "core/sync/background_work.h"
#include "core/sync/fifo_mutex.h"

namespace launcher_core {

struct LauncherOptions {
  Endpoints endpoints = Endpoints::defaults();
  NetPolicy policy;
};

class Launcher {
 public:
  // Makes the folder absolute, creates it, builds the client and the locks.
  static Result<Launcher> open(const std::filesystem::path& folder, LauncherOptions options = {});

  const std::filesystem::path& data_dir() const { return data_dir_; }
  HttpClient& client() const { return *client_; }
  const std::shared_ptr<HttpClient>& shared_client() const { return client_; }
  // Held for a whole installation or clean-up; waiters are served in order.
  FifoMutex& install_lock() const { return *install_lock_; }
  FifoGuarded<std::optional<CloudSession>>& cloud_session() const { return *cloud_session_; }
  const Endpoints& endpoints() const { return *endpoints_; }
  // Work behind the commands; stopped and awaited when the program ends.
  BackgroundWork& background() const { return *background_; }

 private:
  Launcher() = default;
  std::filesystem::path data_dir_;
  std::shared_ptr<HttpClient> client_;
  std::shared_ptr<FifoMutex> install_lock_;
  std::shared_ptr<FifoGuarded<std::optional<CloudSession>>> cloud_session_;
  std::shared_ptr<const Endpoints> endpoints_;
  std::shared_ptr<BackgroundWork> background_;
};

// The folder the program uses when no "--data" is given: data_home()/Vantorel.
std::optional<std::filesystem::path> default_data_folder();

}  // namespace launcher_core
