// The written form of the shared records: every key in its order, an absent
// value as null, so that reading it back gives equal records.

#include "core/minecraft/version.h"

namespace launcher_core::minecraft {

namespace {

using Json = nlohmann::ordered_json;

// The value goes through Json's own conversion, so this overload suits plain values such as
// strings; a record with a writer of its own takes the overload below.
template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// The writer runs only when a value is present, so it never has to deal with an absent one.
template <class T, class Write>
Json or_null(const std::optional<T>& value, Write write) {
  return value ? write(*value) : Json(nullptr);
}

template <class T, class Write>
Json object_of(const TextMap<T>& map, Write write) {
  // The explicit object matters for an empty map: a default-constructed Json would be written as
  // null instead of {}.
  Json out = Json::object();
  for (const auto& [key, item] : map) out[key] = write(item);
  return out;
}

template <class T, class Write>
Json array_of(const std::vector<T>& list, Write write) {
  // As with objects, an empty list has to come out as [] and not as null.
  Json out = Json::array();
  for (const auto& item : list) out.push_back(write(item));
  return out;
}

}  // namespace

// Only path and size can become null; sha1 and url are written as they stand, even when empty.
Json artifact_to_json(const Artifact& artifact) {
  Json out = Json::object();
  out["path"] = or_null(artifact.path);
  out["sha1"] = artifact.sha1;
  out["size"] = or_null(artifact.size);
  out["url"] = artifact.url;
  return out;
}

Json library_downloads_to_json(const LibraryDownloads& downloads) {
  Json out = Json::object();
  out["artifact"] = or_null(downloads.artifact, artifact_to_json);
  out["classifiers"] = object_of(downloads.classifiers, artifact_to_json);
  return out;
}

Json library_to_json(const Library& library) {
  Json out = Json::object();
  out["name"] = library.name;
  out["downloads"] = library_downloads_to_json(library.downloads);
  out["rules"] = array_of(library.rules, rule_to_json);
  out["natives"] = object_of(library.natives, [](const std::string& text) { return Json(text); });
  return out;
}

Json rule_to_json(const Rule& rule) {
  Json out = Json::object();
  // Everything other than Allow is written as "disallow", so a further RuleAction would need a
  // case of its own here.
  out["action"] = rule.action == RuleAction::Allow ? "allow" : "disallow";
  out["os"] = or_null(rule.os, os_to_json);
  // A feature wanted as false is still written, because that differs from a feature the rule does
  // not mention.
  out["features"] = object_of(rule.features, [](bool wanted) { return Json(wanted); });
  return out;
}

Json os_to_json(const Os& os) {
  Json out = Json::object();
  out["name"] = or_null(os.name);
  out["arch"] = or_null(os.arch);
  out["version"] = or_null(os.version);
  out["versionRange"] = or_null(os.version_range, version_range_to_json);
  return out;
}

Json version_range_to_json(const VersionRange& range) {
  Json out = Json::object();
  out["min"] = or_null(range.min);
  out["max"] = or_null(range.max);
  return out;
}

Json arguments_to_json(const Arguments& arguments) {
  Json out = Json::object();
  out["game"] = array_of(arguments.game, argument_to_json);
  out["jvm"] = array_of(arguments.jvm, argument_to_json);
  // The key is spelled with hyphens, unlike the field, and a reader has to look for this same
  // spelling.
  out["default-user-jvm"] = array_of(arguments.default_user_jvm, argument_to_json);
  return out;
}

// A plain argument is written bare and a conditional one as an object with "rules" and "value", so
// one list can mix both and the JSON type tells them apart.
Json argument_to_json(const Argument& argument) {
  if (const auto* plain = std::get_if<Argument::Plain>(&argument.form)) return Json(*plain);
  // std::get throws when the variant holds neither form, so a third form needs its own branch
  // before this line.
  const auto& conditional = std::get<Argument::Conditional>(argument.form);
  Json out = Json::object();
  out["rules"] = array_of(conditional.rules, rule_to_json);
  out["value"] = argument_value_to_json(conditional.value);
  return out;
}

// The form held decides the shape, not the number of items: a Many with a single item is not
// unwrapped into the bare form of One.
Json argument_value_to_json(const Value& value) {
  if (const auto* one = std::get_if<Value::One>(&value.form)) return Json(*one);
  return Json(std::get<Value::Many>(value.form));
}

}  // namespace launcher_core::minecraft
