#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/launcher.h"

// Process entry. For now: resolve the data folder and build the launcher state.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::filesystem::path> folder;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--data") {
      folder = args[i + 1];
      break;
    }
  }
  if (!folder) folder = launcher_core::default_data_folder();
  if (!folder) {
    std::fputs("the user has no data folder\n", stderr);
    return 1;
  }
  auto launcher = launcher_core::Launcher::open(*folder);
  if (!launcher) {
    std::fprintf(stderr, "the data folder is not available: %s\n", launcher.error().debug().c_str());
    return 1;
  }
  std::printf("Vantorel 0.1.6, data folder %s\n", launcher->data_dir().c_str());
  return 0;
}
