#pragma once
// Where every outside service lives. The defaults are the real public hosts;
// tests point the table at local fixture servers.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace launcher_core {

struct Endpoints {
  std::string microsoft_login = "https://login.microsoftonline.com";
  std::string microsoft_live = "https://login.live.com";
  std::string xbox_user = "https://user.auth.xboxlive.com";
  std::string xsts = "https://xsts.auth.xboxlive.com";
  std::string game_services = "https://api.minecraftservices.com";
  std::string vendor_meta = "https://piston-meta.mojang.com";
  std::string vendor_data = "https://piston-data.mojang.com";
  // The older names of the vendor's hosts, still found in older documents.
  std::string vendor_meta_old = "https://launchermeta.mojang.com";
  std::string vendor_data_old = "https://launcher.mojang.com";
  std::string libraries = "https://libraries.minecraft.net";
  std::string assets = "https://resources.download.minecraft.net";
  std::string textures = "https://textures.minecraft.net";
  std::string mojang_api = "https://api.mojang.com";
  std::string fabric_meta = "https://meta.fabricmc.net";
  std::string fabric_maven = "https://maven.fabricmc.net";
  std::string quilt_meta = "https://meta.quiltmc.org";
  std::string quilt_maven = "https://maven.quiltmc.org";
  std::string forge_maven = "https://maven.minecraftforge.net";
  std::string forge_files = "https://files.minecraftforge.net";
  std::string neoforge_maven = "https://maven.neoforged.net";
  std::string modrinth = "https://api.modrinth.com";
  // The hosts a modpack may fetch its files from.
  std::string modrinth_cdn = "https://cdn.modrinth.com";
  std::string github = "https://github.com";
  std::string github_raw = "https://raw.githubusercontent.com";
  std::string gitlab = "https://gitlab.com";
  // The maker's own services, from the built-in configuration.
  std::string cloud;
  std::string update_feed;

  // The real hosts, with the cloud and feed addresses of the configuration.
  static Endpoints defaults();
  // Every service at one base address (tests).
  static Endpoints all_at(std::string_view base);
  // Every host at its own prefix of one base address, the prefix being the
  // real host's name ("{base}/maven.fabricmc.net"), so a test sees which host
  // a request was meant for (tests).
  static Endpoints per_host(std::string_view base);

  // An address that names one of the real hosts (as vendor documents do) moved
  // to this table's base for that very host. A host left at its real address,
  // and any other address, stays as it stands.
  std::string route(std::string_view url) const;
};

// Attempts, waits, timeouts and limits of every request.
struct NetPolicy {
  int attempts = 4;
  std::chrono::milliseconds first_retry_wait{400};
  std::chrono::seconds connect_timeout{15};
  // How long an answer may stay silent; the clock restarts with every byte.
  std::chrono::milliseconds read_timeout{30000};
  // The most bytes of an answer read whole into memory.
  std::uint64_t document_limit = std::uint64_t{64} << 20;
  // A PEM file of the only roots to trust (tests and benchmarks); empty for
  // the system's store, which the program always uses.
  std::string certificate_bundle;
};

}  // namespace launcher_core
