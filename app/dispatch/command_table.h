#pragma once
// The 70 commands the page can call, as one table of data: each row holds the
// name, where it runs, its owning area, its job use, its reply kind and its
// arguments in reading order, bound to its body.
//
// Convention for command bodies (app/commands/<area>_commands.h/.cpp):
//  - A body is a plain function in namespace vantorel::commands named after
//    its command (import and export are import_pack and export_pack), taking
//    its arguments as typed parameters in the row's order and returning
//    `BodyResult` (Result<nlohmann::ordered_json>).
//  - Parameter types by kind: launcher `const Launcher&`, jobs `Jobs&`, app
//    handle `const AppHandle&`; text `const std::string&`; optional text
//    `const std::optional<std::string>&`; flag `bool`; whole number
//    `std::uint32_t`; optional whole number `std::optional<std::uint32_t>`;
//    text list `const std::vector<std::string>&`; path
//    `const std::filesystem::path&`; path list
//    `const std::vector<std::filesystem::path>&`; kind words the enums
//    `LoaderKind`, `ContentKind`, `ImageSlot`, `SkinModel`, `FolderKind`;
//    records `const Settings&`, `const UpdateArg&`, `const ThemeArg&`; any
//    JSON `const nlohmann::json&`. A row whose kinds do not match its body's
//    parameters does not compile.
//  - The body never reads the call, chooses a thread or writes the answer:
//    the dispatcher reads the arguments (a bad one refuses the call and the
//    body does not run), runs Loop rows on the calling thread and Task rows on
//    a thread of their own, and writes the value as compact JSON or the error
//    as {"code", "detail"}.
//  - A job-running body calls run_job with a progress_reporter for its key; a
//    busy-check body calls ensure_idle first (app/jobs/).
//  - A record kind is read by the `read_record` overload of its type, declared
//    beside the bodies that take it; a failure refuses the call with the
//    reader's message.
//  - A body that is not built yet answers `not_available(name)`: NotFound,
//    "the command {name} is not available yet".
//  Replacing an area's .cpp (and its types in the .h) never touches this table.

#include <array>
#include <span>
#include <string_view>

#include "app/dispatch/command_row.h"

namespace vantorel {

inline constexpr std::size_t kCommandCount = 70;

std::span<const CommandRow> command_table();

// The row whose name equals `name` byte for byte, or null.
const CommandRow* find_command(std::string_view name);

}  // namespace vantorel
