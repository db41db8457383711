#pragma once
// What the cloud service says about the instances a player may use: one
// record per cloud instance (name, creator, versions, availability, look),
// the list of its files (the manifest), and the library sync's answer. Every
// reader refuses the whole reply at the first fault.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/json/json_value.h"
#include "core/loaders/loader_kind.h"

namespace launcher_core {

struct RemoteImage {
  std::string hash;  // SHA-256 of the picture, hexadecimal
  std::string url;
};

// The cloud look: its pictures by slot name, and every other key of the
// object kept unread (a repeated key keeps its last value).
struct RemoteTheme {
  std::map<std::string, RemoteImage, std::less<>> images;  // ascending byte order
  json::Value look;
};

struct RemoteInstance {
  std::string id;
  std::string title;
  std::string creator;
  std::string minecraft;
  LoaderKind loader = LoaderKind::Vanilla;
  std::optional<std::string> loader_version;
  std::string visibility;
  std::string status;
  std::uint64_t content = 0;
  std::optional<std::uint64_t> starts;
  std::optional<std::uint64_t> ends;
  RemoteTheme theme;
};

struct RemoteFile {
  std::string path;  // "/"-separated, relative to the game folder
  std::uint64_t size = 0;
  std::string url;
  std::optional<std::string> sha256;  // the creator's own upload
  std::optional<std::string> sha1;    // a file of the Modrinth repository
  std::optional<std::string> version;
  std::optional<std::string> title;
  std::optional<std::string> icon;
};

struct Manifest {
  RemoteInstance instance;
  std::vector<RemoteFile> files;
};

// The library sync's answer.
struct Library {
  std::vector<RemoteInstance> instances;
  std::vector<std::string> removed;
};

Result<RemoteImage> read_remote_image(const json::Value& value);
Result<RemoteTheme> read_remote_theme(const json::Value& value);
Result<RemoteInstance> read_remote_instance(const json::Value& value);
Result<RemoteFile> read_remote_file(const json::Value& value);
Result<Manifest> read_manifest(const json::Value& value);
Result<Library> read_library(const json::Value& value);

}  // namespace launcher_core
