#pragma once
// The version document's platform conditions applied to the one platform the
// program runs on: Linux on 64-bit x86. Nothing is detected at run time.

#include <span>
#include <string>

#include "core/minecraft/version.h"

namespace launcher_core::minecraft {

// Decides a rule list for this platform with the given features enabled: the
// last rule that matches decides; an empty list allows; no match disallows.
bool rules_allow(std::span<const Rule> rules, std::span<const std::string> features);

// Whether a library is used here at all; decided with no features.
bool library_applies(const Library& library);

// The classifier download that holds the library's Linux native code, or null.
// Points into the library.
const Artifact* natives_artifact(const Library& library);

}  // namespace launcher_core::minecraft
