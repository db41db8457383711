/*
 * Hands a web address or a launcher folder to the desktop's opener as a URI. A page must pass the
 * allowed list first, while the store page is a constant and goes straight through. For a folder,
 * folder_to_open maps the kind to a directory and checks that it exists, and open_folder then
 * makes a file URI of it. The three commands all end in open_with, which answers null on success
 * and an I/O error when there is no opener.
 */
#include "app/commands/open_commands.h"

#include "core/fs/paths.h"
#include "core/instances/capture_paths.h"
#include "core/instances/instance_store.h"
#include "core/platform/desktop_pages.h"
#include "core/platform/file_uri.h"

namespace vantorel::commands {

namespace fs = std::filesystem;
using launcher_core::ErrorKind;
using launcher_core::fail;
using launcher_core::FolderKind;

namespace {

BodyResult open_with(const AppHandle& app, std::string_view uri) {
  if (!app.opener) return fail(launcher_core::LauncherError::io_message("no desktop opener"));
  LC_TRY(app.opener->open(uri));
  return nullptr;
}

// Loading the instance comes first, both to learn whether it is remote and so that an id that does
// not load ends the call before a folder is made.
Result<fs::path> instance_folder(const Launcher& launcher, const std::string& id) {
  LC_TRY_ASSIGN(const launcher_core::Instance instance,
                launcher_core::load_instance(launcher.data_dir(), id));
  LC_TRY_ASSIGN(fs::path game, launcher_core::game_dir(launcher.data_dir(), id));
  if (!instance.remote) return game;
  // A joined instance's files are the publisher's; its logs are what the player needs.
  fs::path logs = game / "logs";
  std::error_code ec;
  // A folder that is already there is no error for create_directories, so opening the logs again
  // works.
  fs::create_directories(logs, ec);
  if (ec) return launcher_core::fail_io(ec);
  return logs;
}

}  // namespace

BodyResult open_page(const std::string& address, const AppHandle& app) {
  if (!launcher_core::is_allowed_page(address)) return fail(ErrorKind::NotFound, address);
  return open_with(app, address);
}

BodyResult open_store(const AppHandle& app) {
  return open_with(app, launcher_core::kStorePage);
}

Result<fs::path> folder_to_open(const Launcher& launcher, FolderKind folder, const std::string& id) {
  fs::path path;
  switch (folder) {
    case FolderKind::Data:
      path = launcher.data_dir();
      break;
    case FolderKind::Captures: {
      LC_TRY_ASSIGN(path, launcher_core::album_dir(launcher.data_dir(), id));
      break;
    }
    case FolderKind::Instance: {
      LC_TRY_ASSIGN(path, instance_folder(launcher, id));
      break;
    }
  }
  // With an error_code is_directory does not throw; a status that cannot be read counts as no
  // directory and ends in NotFound.
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return fail(ErrorKind::NotFound, path.string());
  return path;
}

BodyResult open_folder(const Launcher& launcher, FolderKind folder, const std::optional<std::string>& id,
                       const AppHandle& app) {
  // An absent id becomes the empty string. Data does not look at it; Captures and Instance pass it
  // on to their lookups.
  LC_TRY_ASSIGN(const fs::path path, folder_to_open(launcher, folder, id.value_or(std::string())));
  return open_with(app, launcher_core::file_uri(path));
}

}  // namespace vantorel::commands
