#pragma once
// A loader's launch profile as kept in profile.json: what the loader adds to
// the game version, and for the Forge family what is still to be done on disk
// after the downloads (`Patching`).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "core/json/json_value.h"
#include "core/minecraft/version.h"

namespace launcher_core {

// One installer step: a Java program named by its coordinate.
struct Processor {
  std::string jar;
  std::vector<std::string> classpath;
  std::vector<std::string> args;
  // Output file → expected digest, both still holding installer tokens.
  minecraft::TextMap<std::string> outputs;
  // None runs on every side.
  std::optional<std::vector<std::string>> sides;
  bool operator==(const Processor&) const = default;
};

struct Patching {
  // Installer variables as the installer wrote them (tokens unresolved).
  minecraft::TextMap<std::string> data;
  // Client-side steps only, in running order.
  std::vector<Processor> processors;
  // What the steps need on the class path; downloaded with the game's libraries.
  std::vector<minecraft::Library> libraries;
  bool operator==(const Patching&) const = default;
};

struct Profile {
  std::string main_class;
  std::optional<std::string> minecraft_arguments;
  minecraft::Arguments arguments;
  std::vector<minecraft::Library> libraries;
  std::optional<Patching> patching;
  bool operator==(const Profile&) const = default;
};

// profile.json: Data with the reader's message and position.
Result<Profile> parse_profile(std::string_view text);
Result<Profile> read_profile(const json::Value& value);
Result<Patching> read_patching(const json::Value& value);
Result<Processor> read_processor(const json::Value& value);

// Every key written, in order, absent values as null.
nlohmann::ordered_json profile_to_json(const Profile& profile);
nlohmann::ordered_json patching_to_json(const Patching& patching);
nlohmann::ordered_json processor_to_json(const Processor& processor);

}  // namespace launcher_core
