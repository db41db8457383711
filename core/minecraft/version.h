#pragma once
// The game vendor's version document: what a launch of one game version needs.
// Library, Rule and Arguments are shared with the loader documents, which read
// them with the same readers and write them back into profile.json.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.h"
#include "core/json/json_value.h"

namespace launcher_core::minecraft {

template <class T>
using TextMap = std::map<std::string, T, std::less<>>;

// One downloadable file.
struct Artifact {
  std::optional<std::string> path;  // relative to the libraries folder
  std::string sha1;
  std::optional<std::uint64_t> size;
  std::string url;
  bool operator==(const Artifact&) const = default;
};

// The asset index of a version; also the shape of the log configuration file.
struct AssetIndexRef {
  std::string id;
  std::string sha1;
  std::uint64_t size = 0;
  std::string url;
  bool operator==(const AssetIndexRef&) const = default;
};
using LoggingFile = AssetIndexRef;

struct Downloads {
  Artifact client;
  bool operator==(const Downloads&) const = default;
};

struct JavaVersion {
  std::string component;
  bool operator==(const JavaVersion&) const = default;
};

struct LoggingClient {
  std::string argument;  // holds "${path}"
  LoggingFile file;
  bool operator==(const LoggingClient&) const = default;
};

struct Logging {
  std::optional<LoggingClient> client;
  bool operator==(const Logging&) const = default;
};

enum class RuleAction : std::uint8_t { Allow, Disallow };

struct VersionRange {
  std::optional<std::string> min;
  std::optional<std::string> max;
  bool operator==(const VersionRange&) const = default;
};

struct Os {
  std::optional<std::string> name;
  std::optional<std::string> arch;
  std::optional<std::string> version;
  std::optional<VersionRange> version_range;
  bool operator==(const Os&) const = default;
};

struct Rule {
  RuleAction action = RuleAction::Allow;
  std::optional<Os> os;
  TextMap<bool> features;
  bool operator==(const Rule&) const = default;
};

struct LibraryDownloads {
  std::optional<Artifact> artifact;
  TextMap<Artifact> classifiers;
  bool operator==(const LibraryDownloads&) const = default;
};

struct Library {
  std::string name;  // Maven coordinate, kept whole
  LibraryDownloads downloads;
  std::vector<Rule> rules;
  TextMap<std::string> natives;  // os name → classifier template
  bool operator==(const Library&) const = default;
};

// The value of a conditional argument: one text or several.
struct Value {
  using One = std::string;
  using Many = std::vector<std::string>;
  std::variant<One, Many> form;
  bool operator==(const Value&) const = default;
};

struct Argument {
  using Plain = std::string;
  struct Conditional {
    std::vector<Rule> rules;
    Value value;
    bool operator==(const Conditional&) const = default;
  };
  std::variant<Plain, Conditional> form;
  bool operator==(const Argument&) const = default;
};

struct Arguments {
  std::vector<Argument> game;
  std::vector<Argument> jvm;
  std::vector<Argument> default_user_jvm;
  bool operator==(const Arguments&) const = default;
};

struct Version {
  std::string id;
  std::string type;
  std::string main_class;
  std::optional<std::string> minecraft_arguments;
  Arguments arguments;
  AssetIndexRef asset_index;
  Downloads downloads;
  std::optional<JavaVersion> java_version;
  std::vector<Library> libraries;
  std::optional<Logging> logging;
  bool operator==(const Version&) const = default;
};

// The whole text of a version document. Failures are Data with the reader's
// message and position; no partial record is returned.
Result<Version> parse_version(std::string_view text);

// Record readers over an already parsed value (loader documents, and
// documents tried against more than one shape).
Result<Version> read_version(const json::Value& value);
Result<Artifact> read_artifact(const json::Value& value);
Result<AssetIndexRef> read_asset_index_ref(const json::Value& value);
Result<Library> read_library(const json::Value& value);
Result<LibraryDownloads> read_library_downloads(const json::Value& value);
Result<Rule> read_rule(const json::Value& value);
Result<RuleAction> read_rule_action(const json::Value& value);
Result<Os> read_os(const json::Value& value);
Result<VersionRange> read_version_range(const json::Value& value);
Result<Arguments> read_arguments(const json::Value& value);
Result<Argument> read_argument(const json::Value& value);
Result<Value> read_argument_value(const json::Value& value);

// The written form (profile.json): every key in its order, an absent value as null.
nlohmann::ordered_json artifact_to_json(const Artifact& artifact);
nlohmann::ordered_json library_downloads_to_json(const LibraryDownloads& downloads);
nlohmann::ordered_json library_to_json(const Library& library);
nlohmann::ordered_json rule_to_json(const Rule& rule);
nlohmann::ordered_json os_to_json(const Os& os);
nlohmann::ordered_json version_range_to_json(const VersionRange& range);
nlohmann::ordered_json arguments_to_json(const Arguments& arguments);
nlohmann::ordered_json argument_to_json(const Argument& argument);
nlohmann::ordered_json argument_value_to_json(const Value& value);

}  // namespace launcher_core::minecraft
