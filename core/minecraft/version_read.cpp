// Readers of the version document's records. Each key follows its own rule for
// absence and null; keys a record does not list are skipped.

#include <fmt/format.h>

#include "core/json/read.h"
#include "core/minecraft/version.h"

namespace launcher_core::minecraft {

namespace {

using json::ObjectReader;

using json::list_of;

// Lets the map readers below be written as compactly as list_of, with the element type named once.
template <class T>
json::FieldReader<TextMap<T>> map_of(json::FieldReader<T> inner) {
  return json::text_map_of<T>(std::move(inner));
}

// Places the error at the end of the value, as no single field of it can be blamed when no form
// fits.
LauncherError no_variant(const json::Value& value, std::string_view name) {
  return json::error_at(fmt::format("data did not match any variant of untagged enum {}", name), value.end);
}

// Shared by the asset index and the log configuration file, which have the same fields; the
// expected name keeps their error messages apart. All four fields are required.
Result<AssetIndexRef> read_file_ref(const json::Value& value, std::string_view expected) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, expected));
  AssetIndexRef out;
  LC_TRY_ASSIGN(out.id, r.required<std::string>("id", json::read_string));
  LC_TRY_ASSIGN(out.sha1, r.required<std::string>("sha1", json::read_string));
  LC_TRY_ASSIGN(out.size, r.required<std::uint64_t>("size", json::read_u64));
  LC_TRY_ASSIGN(out.url, r.required<std::string>("url", json::read_string));
  return out;
}

// Only the client download is kept. Other downloads in the object are skipped like any unlisted
// key.
Result<Downloads> read_downloads(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Downloads"));
  Downloads out;
  LC_TRY_ASSIGN(out.client, r.required<Artifact>("client", read_artifact));
  return out;
}

// The object may be missing from a version, but once present it must name its component.
// runtime_component supplies the default for a missing object, not for a missing name.
Result<JavaVersion> read_java_version(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct JavaVersion"));
  JavaVersion out;
  LC_TRY_ASSIGN(out.component, r.required<std::string>("component", json::read_string));
  return out;
}

Result<LoggingClient> read_logging_client(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct LoggingClient"));
  LoggingClient out;
  LC_TRY_ASSIGN(out.argument, r.required<std::string>("argument", json::read_string));
  // The lambda binds the expected name, because a field reader takes nothing but the value.
  LC_TRY_ASSIGN(out.file, r.required<LoggingFile>("file", [](const json::Value& v) {
    return read_file_ref(v, "struct LoggingFile");
  }));
  return out;
}

Result<Logging> read_logging(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Logging"));
  Logging out;
  LC_TRY_ASSIGN(out.client, r.optional<LoggingClient>("client", read_logging_client));
  return out;
}

// Without rules the list is empty, which rules_allow answers with yes, so the value then applies
// unconditionally. The value itself has no sensible default and is required.
Result<Argument::Conditional> read_conditional(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Conditional"));
  Argument::Conditional out;
  LC_TRY_ASSIGN(out.rules, r.or_default<std::vector<Rule>>("rules", list_of<Rule>(read_rule), {}));
  LC_TRY_ASSIGN(out.value, r.required<Value>("value", read_argument_value));
  return out;
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
  LC_TRY_ASSIGN(const json::Value doc, json::parse(text));
  return read_version(doc);
}

// Fields are read in a fixed order and the first failure ends the read, so a document with several
// faults reports the one that comes first here, not first in the text.
Result<Version> read_version(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Version"));
  Version out;
  LC_TRY_ASSIGN(out.id, r.required<std::string>("id", json::read_string));
  LC_TRY_ASSIGN(out.type, r.required<std::string>("type", json::read_string));
  LC_TRY_ASSIGN(out.main_class, r.required<std::string>("mainClass", json::read_string));
  // Arguments can come as this single text or as the structured lists of the next field. Neither
  // is required and both may be present, so choosing between them is left to the user of the
  // record.
  LC_TRY_ASSIGN(out.minecraft_arguments, r.optional<std::string>("minecraftArguments", json::read_string));
  LC_TRY_ASSIGN(out.arguments, r.or_default<Arguments>("arguments", read_arguments, {}));
  LC_TRY_ASSIGN(out.asset_index, r.required<AssetIndexRef>("assetIndex", read_asset_index_ref));
  LC_TRY_ASSIGN(out.downloads, r.required<Downloads>("downloads", read_downloads));
  LC_TRY_ASSIGN(out.java_version, r.optional<JavaVersion>("javaVersion", read_java_version));
  LC_TRY_ASSIGN(out.libraries, r.required<std::vector<Library>>("libraries", list_of<Library>(read_library)));
  LC_TRY_ASSIGN(out.logging, r.optional<Logging>("logging", read_logging));
  return out;
}

// Looser than read_file_ref, since it serves client, library and classifier downloads alike. A
// missing digest or address becomes an empty string, which can't be told apart from one written
// empty, while a missing size stays distinct from a size of 0. Callers must therefore check for an
// empty address or digest themselves.
Result<Artifact> read_artifact(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Artifact"));
  Artifact out;
  LC_TRY_ASSIGN(out.path, r.optional<std::string>("path", json::read_string));
  LC_TRY_ASSIGN(out.sha1, r.or_default<std::string>("sha1", json::read_string, {}));
  LC_TRY_ASSIGN(out.size, r.optional<std::uint64_t>("size", json::read_u64));
  LC_TRY_ASSIGN(out.url, r.or_default<std::string>("url", json::read_string, {}));
  return out;
}

Result<AssetIndexRef> read_asset_index_ref(const json::Value& value) {
  return read_file_ref(value, "struct AssetIndexRef");
}

// Only the name is required. The defaults fit the functions that use the record: an empty rule
// list allows the library, and an empty natives map makes natives_artifact return null.
Result<Library> read_library(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Library"));
  Library out;
  LC_TRY_ASSIGN(out.name, r.required<std::string>("name", json::read_string));
  LC_TRY_ASSIGN(out.downloads, r.or_default<LibraryDownloads>("downloads", read_library_downloads, {}));
  LC_TRY_ASSIGN(out.rules, r.or_default<std::vector<Rule>>("rules", list_of<Rule>(read_rule), {}));
  LC_TRY_ASSIGN(out.natives,
                r.or_default<TextMap<std::string>>("natives", map_of<std::string>(json::read_string), {}));
  return out;
}

Result<LibraryDownloads> read_library_downloads(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct LibraryDownloads"));
  LibraryDownloads out;
  LC_TRY_ASSIGN(out.artifact, r.optional<Artifact>("artifact", read_artifact));
  // The keys are kept exactly as written, because natives_artifact looks them up by the filled-in
  // classifier name, such as "natives-linux-64".
  LC_TRY_ASSIGN(out.classifiers,
                r.or_default<TextMap<Artifact>>("classifiers", map_of<Artifact>(read_artifact), {}));
  return out;
}

// The action is required, since a rule without one could not decide anything. A missing system or
// feature condition leaves the rule unrestricted in that respect.
Result<Rule> read_rule(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Rule"));
  Rule out;
  LC_TRY_ASSIGN(out.action, r.required<RuleAction>("action", read_rule_action));
  LC_TRY_ASSIGN(out.os, r.optional<Os>("os", read_os));
  LC_TRY_ASSIGN(out.features, r.or_default<TextMap<bool>>("features", map_of<bool>(json::read_bool), {}));
  return out;
}

// The match is exact, so "Allow" is refused. An unknown action fails the read instead of falling
// back to either answer, which would silently add or drop a library or argument.
Result<RuleAction> read_rule_action(const json::Value& value) {
  if (!value.is_string()) return fail(json::invalid_type(value, "enum RuleAction"));
  if (value.text == "allow") return RuleAction::Allow;
  if (value.text == "disallow") return RuleAction::Disallow;
  return fail(json::error_at(fmt::format("unknown variant `{}`, expected `allow` or `disallow`", value.text),
                             value.end));
}

// Every field is optional, and absent ones stay distinct from empty text: os_holds ignores an
// absent name but compares an empty one, which then does not match.
Result<Os> read_os(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Os"));
  Os out;
  LC_TRY_ASSIGN(out.name, r.optional<std::string>("name", json::read_string));
  LC_TRY_ASSIGN(out.arch, r.optional<std::string>("arch", json::read_string));
  LC_TRY_ASSIGN(out.version, r.optional<std::string>("version", json::read_string));
  LC_TRY_ASSIGN(out.version_range, r.optional<VersionRange>("versionRange", read_version_range));
  return out;
}

// Both bounds are kept as text and not checked for order or form.
Result<VersionRange> read_version_range(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct VersionRange"));
  VersionRange out;
  LC_TRY_ASSIGN(out.min, r.optional<std::string>("min", json::read_string));
  LC_TRY_ASSIGN(out.max, r.optional<std::string>("max", json::read_string));
  return out;
}

Result<Arguments> read_arguments(const json::Value& value) {
  LC_TRY_ASSIGN(const ObjectReader r, ObjectReader::open(value, "struct Arguments"));
  // One reader serves all three lists. Each list defaults to empty on its own, so a document may
  // give game arguments and no JVM arguments.
  const auto list = list_of<Argument>(read_argument);
  Arguments out;
  LC_TRY_ASSIGN(out.game, r.or_default<std::vector<Argument>>("game", list, {}));
  LC_TRY_ASSIGN(out.jvm, r.or_default<std::vector<Argument>>("jvm", list, {}));
  LC_TRY_ASSIGN(out.default_user_jvm, r.or_default<std::vector<Argument>>("default-user-jvm", list, {}));
  return out;
}

Result<Argument> read_argument(const json::Value& value) {
  // Text is the plain form and carries no rules. It is tested first, so that everything after this
  // line deals with the conditional form or an error.
  if (value.is_string()) return Argument{value.text};
  // An object can only be the conditional form, so its own failure says more
  // than "no variant matched".
  if (!value.is_object()) return fail(no_variant(value, "Argument"));
  LC_TRY_ASSIGN(Argument::Conditional conditional, read_conditional(value));
  return Argument{std::move(conditional)};
}

// Keeps one text and a list of texts as different forms: "a" and ["a"] do not compare equal. An
// empty list is accepted and yields no texts.
Result<Value> read_argument_value(const json::Value& value) {
  if (value.is_string()) return Value{value.text};
  if (value.is_array()) {
    Value::Many texts;
    for (const auto& item : value.items) {
      // One item that is not text fails the whole value. The error is placed at the end of the
      // list, not at the item, because it is the list that fits no form.
      if (!item.is_string()) return fail(no_variant(value, "Value"));
      texts.push_back(item.text);
    }
    return Value{std::move(texts)};
  }
  return fail(no_variant(value, "Value"));
}

}  // namespace launcher_core::minecraft
