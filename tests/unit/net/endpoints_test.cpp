// The address table: with the real hosts every address stays as it stands,
// and a table moved for tests sends each address to its own host.
#include "core/net/endpoints.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "tests/support/temp_dir.h"

using launcher_core::Endpoints;

namespace {

// Every address written in the real documents of the vendor, the loaders,
// the mod repository and the other launchers.
std::set<std::string> addresses_in_real_documents() {
  const std::regex address(R"(https?://[A-Za-z0-9.-]+(/[^"'\s<>\\)]*)?)");
  std::set<std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(vantorel_test::real_fixture(""))) {
    if (!entry.is_regular_file()) continue;
    const std::string text = vantorel_test::read_text(entry.path());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), address); it != std::sregex_iterator();
         ++it) {
      out.insert(it->str());
    }
  }
  return out;
}

std::string host_of(const std::string& url) {
  const auto start = url.find("://") + 3;
  return url.substr(start, url.find_first_of("/?", start) - start);
}

}  // namespace

TEST(Endpoints, RealAddressesReachTheirOwnHosts) {
  const auto addresses = addresses_in_real_documents();
  ASSERT_GT(addresses.size(), 500u);
  const Endpoints real = Endpoints::defaults();
  const std::string base = "http://127.0.0.1:1";
  const Endpoints moved = Endpoints::per_host(base);
  // The hosts the table knows, as a moved table shows them.
  std::set<std::string> known;
  for (const auto& url : addresses) {
    EXPECT_EQ(real.route(url), url) << "the real table changed an address";
    const std::string routed = moved.route(url);
    if (routed == url) continue;
    const std::string host = host_of(url);
    known.insert(host);
    const std::string path = url.substr(url.find(host) + host.size());
    EXPECT_EQ(routed, base + "/" + host + path) << url;
  }
  // The loaders' repositories are among them, each apart from its metadata host.
  for (const char* host : {"maven.fabricmc.net", "maven.quiltmc.org", "maven.minecraftforge.net",
                           "maven.neoforged.net", "libraries.minecraft.net", "piston-meta.mojang.com",
                           "launchermeta.mojang.com", "launcher.mojang.com", "cdn.modrinth.com"}) {
    EXPECT_TRUE(known.contains(host)) << host;
  }
}

TEST(Endpoints, OnlyWholeHostsAreMoved) {
  const Endpoints moved = Endpoints::per_host("http://127.0.0.1:1");
  const std::pair<const char*, const char*> cases[] = {
      {"https://maven.fabricmc.net.example.org/x", "https://maven.fabricmc.net.example.org/x"},
      {"https://maven.fabricmc.net", "http://127.0.0.1:1/maven.fabricmc.net"},
      {"https://maven.fabricmc.net?q", "http://127.0.0.1:1/maven.fabricmc.net?q"},
      {"http://maven.fabricmc.net/x", "http://maven.fabricmc.net/x"},
      {"http://textures.minecraft.net/texture/ab", "http://127.0.0.1:1/textures.minecraft.net/texture/ab"},
      {"https://edge.forgecdn.net/files/1/2/a.jar", "https://edge.forgecdn.net/files/1/2/a.jar"},
  };
  for (const auto& [url, routed] : cases) EXPECT_EQ(moved.route(url), routed) << url;
}
