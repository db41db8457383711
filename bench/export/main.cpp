// The pack export on a large instance, run by bench/export/run.sh:
//   vantorel_export_bench make <data folder> <bytes> <files>
//     lays out instance "big" whose game folder holds that many bytes in that
//     many files: half of each file noise (as worlds and jars are), half text;
//   vantorel_export_bench export <data folder> <target>
//     writes the instance out as a pack, as the export job's writer does.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/instances/instance_store.h"
#include "core/launcher.h"
#include "core/modpacks/export_paths.h"
#include "core/modpacks/write_mrpack.h"

namespace fs = std::filesystem;

namespace {

int make(const fs::path& data, std::uint64_t bytes, std::uint64_t files) {
  const fs::path game = data / "instances/big/minecraft";
  fs::create_directories(game);
  std::ofstream(data / "instances/big/instance.json")
      << R"({"id": "big", "name": "Big", "minecraft": "1.20.1", "loader": {"kind": "vanilla"},)"
      << R"( "memoryMb": null, "created": 1, "lastPlayed": null, "installed": true})";
  std::mt19937_64 random(1);
  const std::uint64_t each = bytes / files;
  const std::string text = "option.key.value=true # a line of settings text\n";
  std::string buffer(each, '\0');
  for (std::uint64_t i = 0; i < files; ++i) {
    for (std::uint64_t at = 0; at < each / 2; at += 8) {
      const std::uint64_t word = random();
      for (int b = 0; b < 8 && at + b < each / 2; ++b) buffer[at + b] = static_cast<char>(word >> (8 * b));
    }
    for (std::uint64_t at = each / 2; at < each; ++at) buffer[at] = text[at % text.size()];
    const fs::path folder =
        game / ("saves/world" + std::to_string(i % 20)) / ("region" + std::to_string(i % 50));
    fs::create_directories(folder);
    std::ofstream(folder / ("r." + std::to_string(i) + ".mca"), std::ios::binary).write(buffer.data(), each);
  }
  return 0;
}

int export_pack(const fs::path& data, const fs::path& target) {
  auto launcher = launcher_core::Launcher::open(data, {});
  if (!launcher) return std::fprintf(stderr, "%s\n", launcher.error().message().c_str()), 1;
  auto instance = launcher_core::load_instance(data, "big");
  if (!instance) return std::fprintf(stderr, "%s\n", instance.error().message().c_str()), 1;
  const auto written =
      launcher_core::write_mrpack(*launcher, *instance, launcher_core::pack_temporary_path(target), target);
  if (!written) return std::fprintf(stderr, "%s\n", written.error().message().c_str()), 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 5) return make(argv[2], std::stoull(argv[3]), std::stoull(argv[4]));
  if (mode == "export" && argc == 4) return export_pack(argv[2], argv[3]);
  std::fprintf(stderr, "usage: %s make <data> <bytes> <files> | export <data> <target>\n", argv[0]);
  return 2;
}
