#pragma once
// The steps a newer Forge or NeoForge installer leaves to the user's machine:
// Java programs named by coordinates that read and write files, run after the
// downloads with the instance's Java. Success of all steps is recorded by the
// empty marker file "patched" in the loader's folder.

#include <filesystem>
#include <map>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/loaders/profile.h"

namespace launcher_core {

// Installer variable name → value.
using InstallerVariables = std::map<std::string, std::string, std::less<>>;

// A step's outputs as (file, expected digest).
using ResolvedOutputs = std::vector<std::pair<std::filesystem::path, std::string>>;

// A path as the text that goes into a Java argument.
std::string path_text(const std::filesystem::path& path);

// The profile's data with its tokens resolved ('literal', [coordinate],
// /data/...), then SIDE, MINECRAFT_VERSION, MINECRAFT_JAR, INSTALLER, ROOT (the
// loader's folder) and LIBRARY_DIR over any of the same name.
Result<InstallerVariables> installer_variables(const std::filesystem::path& data_folder, const Patching& patching,
                                               std::string_view minecraft,
                                               const std::filesystem::path& version_folder);

// One argument or output: a whole [coordinate] becomes its library file;
// otherwise every {NAME} is replaced (values are not scanned again; a "{"
// without "}" ends the scan), then quotes are taken off both ends. Data
// "unknown installer variable: {}" for a name that is none.
Result<std::string> resolve_processor_argument(std::string_view text, const InstallerVariables& variables,
                                               const std::filesystem::path& libraries);

// Every listed file has its digest (none listed is a match).
bool outputs_match(const ResolvedOutputs& outputs);

// The text split into lines at "\n", a "\r" before it dropped; a final line
// break opens no further line.
std::vector<std::string_view> text_lines(std::string_view text);

// The Main-Class of a jar's manifest text, continuation lines joined; none
// when no line gives it.
std::optional<std::string> manifest_main_class(std::string_view manifest);

// Runs every step not already done, each as its own Java process in the
// loader's folder, and checks its outputs. Returns at once when the marker is
// there unless force is set. A stopped token ends the running step with its
// whole process group and answers Cancelled.
Status run_processors(const std::filesystem::path& data_folder, const Patching& patching,
                      std::string_view minecraft, const std::filesystem::path& version_folder,
                      const std::filesystem::path& java, bool force, std::stop_token stop = {});

}  // namespace launcher_core
