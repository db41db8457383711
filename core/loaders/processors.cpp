/*
 * Runs the installer's Java steps one after another and checks what they wrote. run_processors
 * builds one table of variables, and run_step resolves each step's outputs and arguments against
 * it, skips the step if its listed outputs already match, and otherwise starts Java and compares
 * the digests afterwards. Steps run in list order and the first failure ends the run. The marker
 * file is written last, after all steps have passed.
 */
#include "core/loaders/processors.h"

#include <fmt/format.h>

#include "core/fs/files.h"
#include "core/fs/paths.h"
#include "core/fs/zip_archive.h"
#include "core/loaders/maven.h"
#include "core/net/digest.h"
#include "core/platform/child_process.h"
#include "core/text/replace.h"
#include "core/text/utf8.h"

namespace launcher_core {

namespace {

constexpr std::size_t kTailLines = 12;

bool is_bracketed(std::string_view text) {
  return text.starts_with('[') && text.ends_with(']');
}

Result<std::string> library_text(const fs::path& libraries, std::string_view bracketed) {
  LC_TRY_ASSIGN(const fs::path file, coordinate_file(libraries, bracketed.substr(1, bracketed.size() - 2)));
  return path_text(file);
}

// The form of the value picks the case: 'abc' becomes abc, [coordinate] a library path, /data/x
// the file data/x under the version folder, and other text passes unchanged. Names in braces are
// not expanded here, and resolve_processor_argument does not scan inserted values again, so one
// variable cannot refer to another.
Result<std::string> resolve_data_value(std::string_view value, const fs::path& libraries,
                                       const fs::path& version_folder) {
  if (value.starts_with('\'')) {
    value.remove_prefix(1);
    while (value.ends_with('\'')) value.remove_suffix(1);
    return std::string(value);
  }
  if (is_bracketed(value)) return library_text(libraries, value);
  static constexpr std::string_view kData = "/data/";
  if (value.starts_with(kData)) {
    // The rest comes from installer data and is about to be joined to a folder, so it has to pass
    // safe_relative_path first.
    LC_TRY_ASSIGN(const fs::path rest, safe_relative_path(value.substr(kData.size())));
    return path_text(version_folder / "data" / rest);
  }
  return std::string(value);
}

// Digests can hold tokens just as file names can, so both go through the argument resolver; one
// unknown variable fails the whole list.
Result<ResolvedOutputs> resolve_outputs(const Processor& processor, const InstallerVariables& variables,
                                        const fs::path& libraries) {
  ResolvedOutputs outputs;
  for (const auto& [file, digest] : processor.outputs) {
    LC_TRY_ASSIGN(std::string path, resolve_processor_argument(file, variables, libraries));
    LC_TRY_ASSIGN(std::string expected, resolve_processor_argument(digest, variables, libraries));
    outputs.emplace_back(fs::path(std::move(path)), std::move(expected));
  }
  return outputs;
}

Result<std::string> main_class_of(const fs::path& jar) {
  LC_TRY_ASSIGN(const ZipArchive archive, ZipArchive::open(jar));
  LC_TRY_ASSIGN(const std::string manifest, archive.read_entry("META-INF/MANIFEST.MF"));
  auto main_class = manifest_main_class(manifest);
  if (!main_class) return fail(ErrorKind::Data, fmt::format("no main class in {}", path_text(jar)));
  return std::move(*main_class);
}

// The err text follows out, so it is favoured when only the last lines are kept. With 30 lines,
// first is 18 and the lines at 18 to 29 remain, joined without a trailing line break.
std::string output_tail(const CapturedRun& run) {
  const std::string text = utf8_lossy(run.out + run.err);
  const auto lines = text_lines(text);
  const std::size_t first = lines.size() > kTailLines ? lines.size() - kTailLines : 0;
  std::string tail;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i > first) tail.push_back('\n');
    tail.append(lines[i]);
  }
  return tail;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

Status run_step(const fs::path& data_folder, const Processor& processor, const InstallerVariables& variables,
                const fs::path& version_folder, const fs::path& java, std::stop_token stop) {
  const fs::path libraries = data_folder / "libraries";
  LC_TRY_ASSIGN(const ResolvedOutputs outputs, resolve_outputs(processor, variables, libraries));
  // A step without listed outputs cannot be known to be done, so it always runs.
  if (!outputs.empty() && outputs_match(outputs)) return {};

  LC_TRY_ASSIGN(const fs::path jar, coordinate_file(libraries, processor.jar));
  // The step's own jar leads the class path; entries are joined with ":", the separator Java uses
  // on Unix-like systems.
  std::string classpath = path_text(jar);
  for (const auto& coordinate : processor.classpath) {
    LC_TRY_ASSIGN(const fs::path file, coordinate_file(libraries, coordinate));
    classpath += ':';
    classpath += path_text(file);
  }
  ChildCommand command{java, {"-cp", std::move(classpath)}, version_folder};
  // Collected apart from the command because Java hands everything after the main class to the
  // program, so the main class has to go in before these.
  std::vector<std::string> args;
  for (const auto& arg : processor.args) {
    LC_TRY_ASSIGN(std::string resolved, resolve_processor_argument(arg, variables, libraries));
    args.push_back(std::move(resolved));
  }
  // The jar is first opened here, so a step skipped above does not need its jar on disk.
  LC_TRY_ASSIGN(std::string main_class, main_class_of(jar));
  command.args.push_back(std::move(main_class));
  command.args.insert(command.args.end(), std::make_move_iterator(args.begin()),
                      std::make_move_iterator(args.end()));

  LC_TRY_ASSIGN(const CapturedRun run, run_captured(command, stop));
  if (!run.exit.success()) {
    return fail(ErrorKind::LoaderInstall, fmt::format("{}\n{}", processor.jar, output_tail(run)));
  }
  // A successful exit is not enough: a listed output that does not match its digest still fails
  // the step. With no outputs listed this check passes.
  if (!outputs_match(outputs)) return fail(ErrorKind::Integrity, processor.jar);
  return {};
}

}  // namespace

std::string path_text(const fs::path& path) {
  return utf8_lossy(path.native());
}

Result<InstallerVariables> installer_variables(const fs::path& data_folder, const Patching& patching,
                                               std::string_view minecraft, const fs::path& version_folder) {
  const fs::path libraries = data_folder / "libraries";
  InstallerVariables variables;
  for (const auto& [name, value] : patching.data) {
    LC_TRY_ASSIGN(std::string resolved, resolve_data_value(value, libraries, version_folder));
    variables.insert_or_assign(name, std::move(resolved));
  }
  LC_TRY_ASSIGN(const fs::path game_folder, version_dir(data_folder, minecraft));
  variables.insert_or_assign("SIDE", "client");
  variables.insert_or_assign("MINECRAFT_VERSION", std::string(minecraft));
  variables.insert_or_assign("MINECRAFT_JAR", path_text(game_folder / "client.jar"));
  variables.insert_or_assign("INSTALLER", path_text(version_folder / "installer.jar"));
  variables.insert_or_assign("ROOT", path_text(version_folder));
  variables.insert_or_assign("LIBRARY_DIR", path_text(libraries));
  return variables;
}

// For "--in={SIDE}" with SIDE set to client, open is 5 and close is 10; "--in=" and "client" are
// appended, the scan goes on at 11, finds no further brace and ends with "--in=client".
Result<std::string> resolve_processor_argument(std::string_view text, const InstallerVariables& variables,
                                               const fs::path& libraries) {
  if (is_bracketed(text)) return library_text(libraries, text);
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find('{', pos);
    // Without an opening brace close becomes npos as well, so the single test below ends the scan
    // in both cases.
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open + 1);
    if (close == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const auto variable = variables.find(name);
    if (variable == variables.end()) {
      return fail(ErrorKind::Data, fmt::format("unknown installer variable: {}", name));
    }
    out.append(text.substr(pos, open - pos));
    out.append(variable->second);
    pos = close + 1;
  }
  // Quotes are trimmed after the replacement, so quotes at the outer edge of an inserted value go
  // too. Text that is empty or all quotes gives an empty string; past that check the search from
  // the end is sure to find a character.
  const std::size_t first = out.find_first_not_of('\'');
  if (first == std::string::npos) return std::string();
  return out.substr(first, out.find_last_not_of('\'') - first + 1);
}

bool outputs_match(const ResolvedOutputs& outputs) {
  for (const auto& [file, digest] : outputs) {
    if (!file_has_hash(file, digest)) return false;
  }
  return true;
}

// The lines are views into the text, which must outlive them. "a\r\nb\n" gives a and b, while a
// "\r" at the very end with no "\n" after it stays in its line.
std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::string> manifest_main_class(std::string_view manifest) {
  // A long manifest line is continued after a line break and one space, so taking those out joins
  // "net.exam" and "ple.Main" again. The "\r\n " form must go first, or removing "\n " would leave
  // a "\r" inside the name.
  const std::string text = replace_all(replace_all(utf8_lossy(manifest), "\r\n ", ""), "\n ", "");
  static constexpr std::string_view kKey = "Main-Class:";
  for (std::string_view line : text_lines(text)) {
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
    // Returned as a copy, since the view points into the local text. The first matching line wins.
    return std::string(line);
  }
  return std::nullopt;
}

Status run_processors(const fs::path& data_folder, const Patching& patching, std::string_view minecraft,
                      const fs::path& version_folder, const fs::path& java, bool force,
                      std::stop_token stop) {
  const fs::path marker = version_folder / "patched";
  std::error_code ec;
  // symlink_status does not follow links, so even a dangling link counts as the marker. If the
  // status cannot be read, the steps are run.
  if (!force && fs::symlink_status(marker, ec).type() != fs::file_type::not_found && !ec) return {};

  LC_TRY_ASSIGN(const InstallerVariables variables,
                installer_variables(data_folder, patching, minecraft, version_folder));
  // Relies on the list holding client steps only: sides is not looked at here.
  for (const auto& processor : patching.processors) {
    LC_TRY(run_step(data_folder, processor, variables, version_folder, java, stop));
  }
  // Reached only when no step failed. When the list is gone through again after a failure,
  // run_step passes over the steps whose listed outputs already match.
  return write_file(marker, "");
}

}  // namespace launcher_core
