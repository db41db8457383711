#include "bench/road/game_world.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/net/digest.h"
#include "tests/unit/launch/fixture_game.h"

namespace bench {

namespace {

using nlohmann::ordered_json;

// The buffer must be larger than the largest body, the 130 MiB module image, or cut throws.
constexpr std::size_t kBufferBytes = 192u << 20;
// Consecutive files start this far apart, so no two bodies are alike.
constexpr std::size_t kStride = 40009;

// Object keys keep the order they have in the file. A missing file throws here, and malformed JSON
// throws from the parser.
ordered_json read_vendor(const std::string& name) {
  const std::string path = std::string(VANTOREL_REAL_FIXTURES_DIR) + "/vendor/" + name;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  return ordered_json::parse(in);
}

// The hasher is chosen by the length of its hex digest, 40 digits for SHA-1.
std::string sha1_of(std::string_view bytes) {
  auto hasher = launcher_core::hasher_for_hex(40);
  hasher->update(bytes);
  return hasher->finish_hex();
}

std::string path_of(std::string_view url) {
  const auto scheme = url.find("://");
  const auto slash = url.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
  return std::string(slash == std::string_view::npos ? "/" : url.substr(slash));
}

// The address with the old digest in it, as the vendor names its objects, put
// to the new one.
std::string renamed(std::string url, const std::string& old_sha1, const std::string& new_sha1) {
  if (const auto at = url.find(old_sha1); at != std::string::npos) url.replace(at, old_sha1.size(), new_sha1);
  return url;
}

ordered_json file_ref(const std::string& sha1, std::size_t size, const std::string& url) {
  return {{"sha1", sha1}, {"size", size}, {"url", url}};
}

// The runtime's files as a real one lays them out: the module image, the
// virtual machine, native libraries, executables, configuration, and the
// licence folders whose files are mostly links to java.base's.
struct RuntimeFile {
  std::string path;
  std::size_t size;
  bool executable;
};

// The sizes are computed from the name or the index, so they vary but are the same in each run:
// "bin/jfr" gets 12288 + 3 * 311 = 13221 bytes. "bin/java" is not among them, as the constructor
// makes it from a script.
std::vector<RuntimeFile> runtime_files() {
  std::vector<RuntimeFile> out = {{"lib/modules", 130u << 20, false},
                                  {"lib/server/libjvm.so", 22u << 20, false},
                                  {"lib/server/classes.jsa", 13u << 20, false}};
  for (const char* tool : {"jfr", "jrunscript", "keytool", "rmiregistry", "jcmd", "jstack"})
    out.push_back({std::string("bin/") + tool, 12 * 1024 + std::strlen(tool) * 311, true});
  for (std::size_t i = 0; i < 48; ++i)
    out.push_back(
        {"lib/libnative" + std::to_string(i) + ".so", 20 * 1024 + (i * 77'777) % (900 * 1024), false});
  for (std::size_t i = 0; i < 24; ++i)
    out.push_back({"conf/setting" + std::to_string(i) + ".properties", 600 + i * 97, false});
  for (std::size_t i = 0; i < 70; ++i)
    out.push_back({"legal/module" + std::to_string(i) + "/LICENSE", 2000 + i * 13, false});
  return out;
}

}  // namespace

// The fixed seed gives the same bytes, and so the same digests and addresses, in each run.
GameWorld::GameWorld() : bytes_(kBufferBytes, '\0') {
  std::uint64_t x = 0x2545f4914f6cdd1dull;
  for (std::size_t i = 0; i + 8 <= bytes_.size(); i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(bytes_.data() + i, &x, 8);
  }

  // The Java runtime, under the real index's name for Linux.
  ordered_json runtime_entries = ordered_json::object();
  runtime_entries["bin"] = {{"type", "directory"}};
  runtime_entries["bin/java"] = {{"type", "file"}, {"executable", true}};
  const std::string java = "#!/bin/sh\nexec /usr/bin/java \"$@\"\n";
  {
    const std::string sha1 = sha1_of(java);
    // add_file takes a view, so the script goes into owned_ first and does not end with this
    // block.
    owned_.push_back(java);
    const std::string url =
        add_file("https://piston-data.mojang.com/v1/objects/" + sha1 + "/java", owned_.back());
    runtime_entries["bin/java"]["downloads"] = {{"raw", file_ref(sha1, java.size(), url)}};
  }
  for (const auto& file : runtime_files()) {
    // Each parent folder needs an entry of its own: "lib/server/libjvm.so" adds "lib" and
    // "lib/server". Setting one again for a later file changes nothing.
    for (auto slash = file.path.find('/'); slash != std::string::npos; slash = file.path.find('/', slash + 1))
      runtime_entries[file.path.substr(0, slash)] = {{"type", "directory"}};
    const std::string_view body = cut(file.size);
    const std::string sha1 = sha1_of(body);
    const std::string url = add_file("https://piston-data.mojang.com/v1/objects/" + sha1 + "/" +
                                         file.path.substr(file.path.rfind('/') + 1),
                                     body);
    // The compressed form is listed as the vendor lists it; the launcher takes the raw one.
    runtime_entries[file.path] = {
        {"type", "file"},
        {"executable", file.executable},
        {"downloads",
         {{"lzma", file_ref(sha1_of(body.substr(0, body.size() / 3)), body.size() / 3, url + ".lzma")},
          {"raw", file_ref(sha1, body.size(), url)}}}};
  }
  // The count starts at 1 because module0 holds the licence the links point to. The target is
  // relative to the link's own folder.
  for (int i = 1; i < 70; ++i) {
    runtime_entries["legal/module" + std::to_string(i) + "/ASSEMBLY_EXCEPTION"] = {
        {"type", "link"}, {"target", "../module0/LICENSE"}};
  }
  // The text is dumped once, and its digest, size and served body all come from that one string; a
  // second dump after a change would no longer match.
  const std::string runtime_manifest = ordered_json({{"files", runtime_entries}}).dump();
  const std::string runtime_sha1 = sha1_of(runtime_manifest);
  const std::string runtime_url = add_document(
      "https://piston-meta.mojang.com/v1/packages/" + runtime_sha1 + "/manifest.json", runtime_manifest);
  ordered_json runtime_index = read_vendor("java-runtime-all.json");
  ordered_json version = read_vendor("version-1.20.1.json");
  // The component's name is taken from the version document, so the runtime that version asks for
  // is the one whose Linux entry is replaced.
  const std::string component = version["javaVersion"]["component"];
  runtime_index["linux"][component][0]["manifest"] =
      file_ref(runtime_sha1, runtime_manifest.size(), runtime_url);
  add_document(
      "https://piston-meta.mojang.com/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/"
      "all.json",
      runtime_index.dump());

  // Every file the version document lists gets bytes of its listed size.
  const std::function<void(ordered_json&)> replace_files = [&](ordered_json& node) {
    // An object with a digest, a size and an address counts as a file and is not searched further;
    // other objects and arrays are walked through to their children.
    if (node.is_object() && node.contains("sha1") && node.contains("size") && node.contains("url")) {
      const std::string old_sha1 = node["sha1"];
      const std::string_view body = cut(node["size"].get<std::size_t>());
      const std::string sha1 = sha1_of(body);
      node["sha1"] = sha1;
      // The address carries the digest, so both change together, while the listed size stays true.
      node["url"] = add_file(renamed(node["url"], old_sha1, sha1), body);
      return;
    }
    if (node.is_structured())
      for (auto& child : node) replace_files(child);
  };
  // The asset index reference also has a digest, a size and an address, so replace_files would
  // give it random bytes. It is set aside here and filled in for each version below.
  ordered_json asset_index_ref = version["assetIndex"];
  version.erase("assetIndex");
  replace_files(version);

  // The client jar runs: the fixture game behind padding of the real size.
  auto& client = version["downloads"]["client"];
  const std::string& game = vantorel_test::fixture_game_jar();
  // Padding can stand in front because a zip archive is read from the directory at its end. The
  // padding is the listed size less the jar's, so the total still fits the document; a jar larger
  // than the listed size would wrap the subtraction and make cut throw.
  owned_.push_back(std::string(cut(client["size"].get<std::size_t>() - game.size())) + game);
  const std::string client_sha1 = sha1_of(owned_.back());
  // replace_files has already renamed this address once, so the digest to look for is the one now
  // in the client entry, not the vendor's.
  client["url"] = add_file(renamed(client["url"], client["sha1"], client_sha1), owned_.back());
  client["sha1"] = client_sha1;
  version["mainClass"] = "FixtureGame";
  version["arguments"]["game"] = {"window"};

  // The asset objects, named and sized as a real index, repeated.
  const ordered_json real_objects = read_vendor("asset-index-legacy.json")["objects"];
  ordered_json objects = ordered_json::object();
  ordered_json quarter = ordered_json::object();
  // The real index is gone through until the count is reached. Its names are kept in the first
  // round and get a prefix such as "copy1/" later, so that they stay distinct. An index without
  // objects would never end the loop.
  for (std::size_t i = 0; objects.size() < kAssetObjects; ++i) {
    for (const auto& [name, object] : real_objects.items()) {
      if (objects.size() == kAssetObjects) break;
      const std::string_view body = cut(object["size"].get<std::size_t>());
      const std::string sha1 = sha1_of(body);
      add_file("https://resources.download.minecraft.net/" + sha1.substr(0, 2) + "/" + sha1, body);
      const std::string listed = i == 0 ? name : "copy" + std::to_string(i) + "/" + name;
      objects[listed] = {{"hash", sha1}, {"size", body.size()}};
      // The size is read after the insertion, so the 4th, 8th and 12th objects go into the
      // quarter, which thus shares its files with the full index.
      if (objects.size() % 4 == 0) quarter[listed] = objects[listed];
    }
  }

  ordered_json manifest = read_vendor("version_manifest_v2.json");
  ordered_json listed = ordered_json::array();
  for (const auto& [id, index_objects] :
       {std::pair{kWorldVersion, &objects}, {kWorldQuarterVersion, &quarter}}) {
    // Each step needs the digest of the one before: index text, then the version document naming
    // it, then the entry in the version list.
    const std::string index_text = ordered_json({{"objects", *index_objects}}).dump();
    const std::string index_sha1 = sha1_of(index_text);
    ordered_json document = version;
    document["id"] = id;
    document["assetIndex"] = asset_index_ref;
    document["assetIndex"]["id"] = std::string(id);
    document["assetIndex"]["sha1"] = index_sha1;
    document["assetIndex"]["size"] = index_text.size();
    document["assetIndex"]["url"] = add_document(
        "https://piston-meta.mojang.com/v1/packages/" + index_sha1 + "/" + id + ".json", index_text);
    const std::string text = document.dump();
    const std::string sha1 = sha1_of(text);
    for (const auto& entry : manifest["versions"]) {
      // Both versions are copied from the recorded entry of kWorldVersion, with a new id, digest
      // and address. The other recorded versions are left out of the list.
      if (entry["id"] != kWorldVersion) continue;
      ordered_json copy = entry;
      copy["id"] = id;
      copy["sha1"] = sha1;
      copy["url"] =
          add_document("https://piston-meta.mojang.com/v1/packages/" + sha1 + "/" + id + ".json", text);
      listed.push_back(copy);
    }
  }
  manifest["versions"] = listed;
  add_document("https://piston-meta.mojang.com/mc/game/version_manifest_v2.json", manifest.dump());
}

// The path must match exactly. The view points into this object's storage, so it must not outlive
// the world.
std::optional<std::string_view> GameWorld::find(std::string_view path) const {
  if (const auto file = files_.find(std::string(path)); file != files_.end()) return file->second;
  if (const auto document = documents_.find(std::string(path)); document != documents_.end())
    return document->second;
  return std::nullopt;
}

std::string GameWorld::add_file(std::string_view real_url, std::string_view bytes) {
  const std::string path = path_of(real_url);
  // The first body at a path stays, and the path is listed once, however often it is added.
  // Documents do not enter this list.
  if (files_.emplace(path, bytes).second) file_list_ += path + '\n';
  return std::string(real_url);
}

std::string GameWorld::add_document(std::string_view real_url, std::string text) {
  // Unlike a file, a document added again at the same path replaces the earlier one.
  documents_[path_of(real_url)] = std::move(text);
  return std::string(real_url);
}

std::string_view GameWorld::cut(std::size_t size) {
  if (size > bytes_.size()) throw std::runtime_error("a file larger than the world's bytes");
  // The remainder keeps the slice inside the buffer: a body of 130 MiB can start at 0 up to 62
  // MiB. The added 1 allows a body as large as the buffer, which starts at 0, without dividing by
  // zero. Slices may overlap.
  const std::size_t offset = next_offset_ % (bytes_.size() - size + 1);
  next_offset_ += kStride;
  return std::string_view(bytes_).substr(offset, size);
}

}  // namespace bench
