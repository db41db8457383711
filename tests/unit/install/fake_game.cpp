/*
 * Builds a very small game and serves it from the fixture server, so that an install can follow
 * the whole chain from the version manifest down to single files. The constructor prepares the
 * bodies and the version document; publish registers the answers and fills in the values that
 * depend on the asset index. Documents name each other by digest and size, so each one has to be
 * final before the one that refers to it is written. The remaining functions add a Fabric loader
 * profile for the same game version and save instances that use it.
 */
#include "tests/unit/install/fake_game.h"

#include <gtest/gtest.h>
#include <zip.h>

#include "core/instances/instance_store.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/net/download_support.h"

namespace vantorel_test {

namespace {

using nlohmann::ordered_json;

// Digest and size are computed from the body, so a download passes its checks only if the server
// answers this path with the same bytes.
ordered_json file_ref(const FixtureServer& server, const std::string& path, const std::string& body) {
  return {{"sha1", digest_of(body)}, {"size", body.size()}, {"url", server.url(path)}};
}

// The path serves twice: appended to /libraries/ it is the download address, and alone it is the
// place of the file in the libraries folder.
ordered_json library_json(const FixtureServer& server, const std::string& name, const std::string& path,
                          const std::string& body) {
  ordered_json artifact = file_ref(server, "/libraries/" + path, body);
  artifact["path"] = path;
  return {{"name", name}, {"downloads", {{"artifact", artifact}}}};
}

}  // namespace

// The archive is written to a temporary folder and read back, because libzip here works on a file.
// Failures are reported as test failures, but the function still goes on.
std::string zip_bytes(const std::vector<std::pair<std::string, std::string>>& entries) {
  TempDir dir;
  const auto path = dir / "archive.zip";
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  EXPECT_NE(archive, nullptr);
  for (const auto& [name, body] : entries) {
    // libzip does not copy the buffer and reads it when the archive is closed, so the entries must
    // stay alive until then. The final 0 leaves the memory with its owner.
    zip_source_t* source = zip_source_buffer(archive, body.data(), body.size(), 0);
    // The raw flag stores the name as given, without guessing its encoding.
    EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW), 0) << name;
  }
  // Closing is what writes the file, so it has to come before the read.
  EXPECT_EQ(zip_close(archive), 0);
  return read_text(path);
}

FakeGame::FakeGame(FixtureServer& fixture) : server(fixture) {
  // The names cover different cases for unpacking: a library in a subfolder, an upper-case suffix,
  // a version after the suffix, a path that climbs out of the target folder, and an absolute path.
  natives_jar = zip_bytes({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"},
                           {"linux/x64/liblwjgl.so", "lwjgl native code"},
                           {"libglfw.SO", "glfw native"},
                           {"libfoo.so.1", "versioned"},
                           {"../../evil.so", "escape"},
                           {"/abs.so", "absolute"}});
  objects = {{"minecraft/sounds/a.ogg", "first object"}, {"icons/icon.png", "second object"}};

  ordered_json libraries = ordered_json::array();
  libraries.push_back(
      library_json(server, "org.test:plain:1.0", "org/test/plain/1.0/plain-1.0.jar", library));
  // This library has an ordinary jar and also a classifier with native code; the natives entry
  // tells which classifier belongs to Linux.
  ordered_json natives =
      library_json(server, "org.test:native:2.0", "org/test/native/2.0/native-2.0.jar", library);
  // The download address and the stored path have different file names here, so one cannot be
  // derived from the other.
  ordered_json classifier = file_ref(server, "/libraries/native-linux.jar", natives_jar);
  classifier["path"] = "org/test/native/2.0/native-2.0-natives-linux.jar";
  natives["downloads"]["classifiers"] = {{"natives-linux", classifier}};
  natives["natives"] = {{"linux", "natives-linux"}};
  libraries.push_back(natives);
  ordered_json windows =
      library_json(server, "org.test:win:1.0", "org/test/win/1.0/win-1.0.jar", windows_library);
  // The single rule allows Windows only, so on another system no rule allows the library. publish
  // serves it all the same, so a wrong download would succeed and show up on disk.
  windows["rules"] = {{{"action", "allow"}, {"os", {{"name", "windows"}}}}};
  libraries.push_back(windows);
  ordered_json no_url = library_json(server, "org.test:nourl:1.0", "org/test/nourl/1.0/nourl-1.0.jar", "x");
  // The entry keeps its digest and size but has no address, and publish registers no answer for
  // its path.
  no_url["downloads"]["artifact"]["url"] = "";
  libraries.push_back(no_url);

  ordered_json log_file = file_ref(server, "/logs/client-1.12.xml", log_config);
  log_file["id"] = "client-1.12.xml";
  // The digest and size in assetIndex are those of an empty body for now; publish replaces them
  // once the index text exists.
  version = {
      {"id", kGameVersion},
      {"type", "release"},
      {"mainClass", "net.minecraft.client.main.Main"},
      {"arguments", {{"game", {"--demo"}}, {"jvm", {"-Xss1M"}}}},
      {"assetIndex", file_ref(server, "/indexes/t1.json", "")},
      {"downloads", {{"client", file_ref(server, "/client.jar", client_jar)}}},
      {"javaVersion", {{"component", kComponent}, {"majorVersion", 17}}},
      {"libraries", libraries},
      {"logging", {{"client", {{"argument", "-Dlog4j.configurationFile=${path}"}, {"file", log_file}}}}}};
  version["assetIndex"]["id"] = "t1";
}

// Works from the inside out: objects before the index, the index before the version document, and
// that before the manifest. The runtime has a chain of its own, from the program through its
// manifest to the list of runtimes.
void FakeGame::publish() {
  ordered_json index_objects = ordered_json::object();
  for (const auto& [name, body] : objects) {
    const std::string hash = digest_of(body);
    index_objects[name] = {{"hash", hash}, {"size", body.size()}};
    // Objects are addressed by content: a digest starting with ab is served under /ab/ followed by
    // the whole digest.
    server.on("/" + hash.substr(0, 2) + "/" + hash, Answer::ok(body));
  }
  // Starts from a copy of the flags, so that extra top-level keys of the index stand beside its
  // objects.
  ordered_json index = index_flags;
  index["objects"] = index_objects;
  const std::string index_text = index.dump();
  server.on("/indexes/t1.json", Answer::json(index_text));
  // Has to happen before the version document is turned into text below, or that text would carry
  // the digest of the empty body.
  version["assetIndex"]["sha1"] = digest_of(index_text);
  version["assetIndex"]["size"] = index_text.size();

  server.on("/client.jar", Answer::ok(client_jar));
  server.on("/libraries/org/test/plain/1.0/plain-1.0.jar", Answer::ok(library));
  server.on("/libraries/org/test/native/2.0/native-2.0.jar", Answer::ok(library));
  server.on("/libraries/native-linux.jar", Answer::ok(natives_jar));
  server.on("/libraries/org/test/win/1.0/win-1.0.jar", Answer::ok(windows_library));
  server.on("/logs/client-1.12.xml", Answer::ok(log_config));

  const std::string runtime_manifest =
      ordered_json({{"files",
                     {{"bin", {{"type", "directory"}}},
                      {"bin/java",
                       {{"type", "file"},
                        {"executable", true},
                        {"downloads", {{"raw", file_ref(server, "/runtime/java", java)}}}}}}}})
          .dump();
  server.on("/runtime/java", Answer::ok(java));
  server.on("/runtime/manifest.json", Answer::json(runtime_manifest));
  const ordered_json runtime_index = {
      {"linux",
       {{kComponent,
         {{{"availability", {{"group", 1}, {"progress", 100}}},
           {"manifest", file_ref(server, "/runtime/manifest.json", runtime_manifest)},
           {"version", {{"name", "17"}}}}}}}}};
  server.on("/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json",
            Answer::json(runtime_index.dump()));

  // Turned into text once, so that the bytes served and the bytes hashed for the manifest are the
  // same.
  const std::string document = version.dump();
  server.on("/versions/1.0-test.json", Answer::json(document));
  const ordered_json manifest = {{"latest", {{"release", kGameVersion}, {"snapshot", kGameVersion}}},
                                 {"versions",
                                  {{{"id", kGameVersion},
                                    {"type", "release"},
                                    {"url", server.url("/versions/1.0-test.json")},
                                    {"time", "2024-01-01T00:00:00+00:00"},
                                    {"releaseTime", "2024-01-01T00:00:00+00:00"},
                                    {"sha1", digest_of(document)},
                                    {"complianceLevel", 1}}}}};
  server.on("/mc/game/version_manifest_v2.json", Answer::json(manifest.dump()));
}

// The profile's libraries give a name and a repository address but no path, so both jars are
// served where the name leads: org.test:plain:2.0 becomes org/test/plain/2.0/plain-2.0.jar.
void serve_fabric_profile(FixtureServer& server, const std::string& loader_version) {
  const std::string loader_jar = "fabric loader " + loader_version;
  const std::string plain_jar = "plain library 2.0";
  const std::string loader_path =
      "/maven/net/fabricmc/fabric-loader/" + loader_version + "/fabric-loader-" + loader_version + ".jar";
  server.on(loader_path, Answer::ok(loader_jar));
  server.on("/maven/org/test/plain/2.0/plain-2.0.jar", Answer::ok(plain_jar));
  // The profile inherits from the game version, which already has org.test:plain:1.0, so together
  // they name two versions of one library. The JVM argument contains spaces and is still a single
  // argument.
  const ordered_json profile = {
      {"id", "fabric-loader-" + loader_version + "-" + kGameVersion},
      {"inheritsFrom", kGameVersion},
      {"mainClass", kFabricMainClass},
      {"arguments",
       {{"game", ordered_json::array()}, {"jvm", {"-DFabricMcEmu= net.minecraft.client.main.Main "}}}},
      {"libraries",
       {{{"name", "net.fabricmc:fabric-loader:" + loader_version},
         {"url", server.url("/maven/")},
         {"sha1", digest_of(loader_jar)},
         {"size", loader_jar.size()}},
        {{"name", "org.test:plain:2.0"},
         {"url", server.url("/maven/")},
         {"sha1", digest_of(plain_jar)},
         {"size", plain_jar.size()}}}}};
  server.on("/v2/versions/loader/" + std::string(kGameVersion) + "/" + loader_version + "/profile/json",
            Answer::json(profile.dump()));
}

// Returns the instance as saved, so a test can change a field and save it again under the same id.
// A failed save is reported, but the instance is returned all the same.
launcher_core::Instance save_test_instance(const std::filesystem::path& data, const std::string& id,
                                           launcher_core::Loader loader) {
  launcher_core::Instance instance;
  instance.id = id;
  instance.name = "Instance " + id;
  instance.minecraft = kGameVersion;
  instance.loader = std::move(loader);
  instance.created = 1700000000;
  auto saved = launcher_core::save_instance(data, instance);
  EXPECT_TRUE(saved) << saved.error().message();
  return instance;
}

}  // namespace vantorel_test
