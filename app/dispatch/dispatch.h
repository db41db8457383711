#pragma once
// The one entry for every call of the page: selects the command by its exact
// name and answers the call exactly once through its Reply.

#include <string_view>

#include "app/command_bridge.h"
#include "app/dispatch/answer.h"
#include "app/dispatch/command_context.h"
#include "app/dispatch/command_row.h"

namespace vantorel {

// Called by the window host on the event-loop thread. For a command of the
// table it returns true: a Loop command has been answered when it returns, a
// Task command answers later from a thread of its own. Any other name is
// refused with the plain text "Command {name} not found" and gives false.
bool dispatch_command(const CommandContext& context, std::string_view name, CommandPayload payload,
                      ReplyPtr reply);
// Reads the arguments of one call of the row, runs its body and writes the
// answer, all on the calling thread. A body that throws still gives exactly
// one answer (an Io error with the exception's text).
Answer run_command(const CommandRow& row, const CommandContext& context, const CommandPayload& payload);

// As dispatch_command above, with the JSON text of the arguments object.
bool dispatch_command(const CommandContext& context, std::string_view name, std::string_view args_json,
                      ReplyPtr reply);

}  // namespace vantorel
