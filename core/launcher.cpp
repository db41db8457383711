/*
 * Prepares the data folder and then assembles the shared state around it. The folder and the HTTP
 * client come first because they can fail, so a Launcher is filled in only once both exist.
 */
#include "core/launcher.h"

#include "core/fs/paths.h"

namespace launcher_core {

Result<Launcher> Launcher::open(const std::filesystem::path& folder, LauncherOptions options) {
  LC_TRY_ASSIGN(auto absolute, make_absolute(folder));
  std::error_code ec;
  std::filesystem::create_directories(absolute, ec);
  if (ec) return fail_io(ec);
  if (!std::filesystem::is_directory(absolute, ec)) return fail_errno(ENOTDIR);
  LC_TRY_ASSIGN(auto client, HttpClient::build(options.policy));
  Launcher launcher;
  launcher.data_dir_ = std::move(absolute);
  launcher.client_ = std::move(client);
  // Held through shared_ptr so that a copied Launcher locks this same mutex instead of one of its
  // own.
  launcher.install_lock_ = std::make_shared<FifoMutex>();
  launcher.cloud_session_ = std::make_shared<FifoGuarded<std::optional<CloudSession>>>();
  launcher.endpoints_ = std::make_shared<const Endpoints>(std::move(options.endpoints));
  launcher.background_ = std::make_shared<BackgroundWork>();
  return launcher;
}

std::optional<std::filesystem::path> default_data_folder() {
  auto home = data_home();
  if (!home) return std::nullopt;
  return *home / "Vantorel";
}

}  // namespace launcher_core
