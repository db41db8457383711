#pragma once
// What every command body shares: the states it may take and the form of its
// answer. A body is a plain function of typed arguments; reading the
// arguments, choosing the thread and writing the answer are the dispatcher's
// (see app/dispatch/command_table.h).

#include <nlohmann/json.hpp>
#include <string_view>

#include "app/command_bridge.h"
#include "app/jobs/jobs.h"
#include "core/error.h"
#include "core/json/json_value.h"
#include "core/launcher.h"

namespace vantorel::commands {

using launcher_core::Launcher;
using launcher_core::Result;

// The body's value, written to the page as compact JSON, or its failure,
// written as the error object {"code", "detail"}.
using BodyResult = Result<nlohmann::ordered_json>;

// The answer of a command whose body is not built yet: NotFound, "the command
// {name} is not available yet".
BodyResult not_available(std::string_view command);

}  // namespace vantorel::commands
