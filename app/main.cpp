// Process entry: the presence mode, the erase mode, or the launcher's window.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/dispatch/dispatch.h"
#include "app/host/application.h"
#include "app/host/host_context.h"
#include "app/images/capture_scheme.h"
#include "app/modes/erase_mode.h"
#include "app/modes/presence_mode.h"
#include "app/page/host_config.h"
#include "app/startup/command_line.h"
#include "app/startup/test_services.h"
#include "core/instances/folder_migration.h"
#include "core/instances/interrupted_changes.h"
#include "core/instances/transient_folders.h"
#include "core/launcher.h"
#include "core/theme/theme_images.h"

namespace {

int stop(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  return EXIT_FAILURE;
}

int stop(const char* message, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", message, detail.c_str());
  return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantorel;
  const Arguments args(argv + 1, argv + argc);

  if (is_presence_mode(args)) {
    // A wrong presence command line is no error: nothing is done.
    return run_presence_mode(args);
  }

  // The webview library reads this when it starts; a value the user set wins.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);

  std::filesystem::path folder;
  if (auto given = data_argument(args)) {
    folder = *given;
  } else if (auto fallback = launcher_core::default_data_folder()) {
    folder = *fallback;
  } else {
    return stop("the user has no data folder");
  }

  // End-to-end tests move the outside services to loopback fixtures.
  launcher_core::LauncherOptions launcher_options;
  if (auto file = test_services_file(args)) {
    auto services = read_test_services(*file, launcher_core::config());
    if (!services) return stop("the test services file is not valid", services.error().debug());
    launcher_core::replace_config(services->config);
    launcher_options.endpoints = services->endpoints;
  }

  auto launcher = launcher_core::Launcher::open(folder, launcher_options);
  if (!launcher) return stop("the data folder is not available", launcher.error().debug());

  if (has_flag(args, "--erase")) return run_erase_mode(*launcher);

  host::HostOptions options;
  options.automation = has_flag(args, "--automation");

  // Built once, before anything of the window exists.
  auto context = host::build_context();
  if (!context) return stop("the window could not be opened", context.error());

  host::Host host(options, std::move(*context));
  auto commands = std::make_shared<CommandContext>(
      CommandContext{std::move(*launcher), std::make_shared<Jobs>(), host.app_handle()});
  host.add_scheme(std::string(kCaptureScheme),
                  capture_scheme_handler(commands->launcher.data_dir(), std::make_shared<Decoding>()));
  // Old instance folders get their new names before the page can list them.
  // Deletions cut short before the instance left its name are undone, and
  // pictures no look names go, before any command can change anything; what
  // interrupted creations and deletions left goes meanwhile.
  host.set_setup_hook([data = commands->launcher.data_dir(), launcher = commands->launcher] {
    launcher_core::restore_interrupted_deletions(data);
    launcher_core::remove_unnamed_theme_pictures(data);
    launcher_core::spawn_transient_folder_removal(data, launcher.background());
    return launcher_core::migrate_instance_folders(data);
  });
  host.set_command_handler([commands](std::string_view name, std::string_view args_json, ReplyPtr reply) {
    dispatch_command(*commands, name, args_json, std::move(reply));
  });

  auto status = host.run(argv[0]);
  // Clean-ups still running end here, before the process does.
  commands->launcher.background().stop_and_wait();
  if (!status) return stop("the window could not be opened", status.error());
  return *status;
}
