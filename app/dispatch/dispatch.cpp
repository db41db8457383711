/*
 * Finds the row for a call, runs it on the calling thread or on a new one, and delivers the answer
 * through the reply. Both ways go through run_command, which turns an exception from reading the
 * arguments or from the body into an error answer. Without that, an exception from a body on a
 * detached thread would end the process.
 */
#include "app/dispatch/dispatch.h"

#include <fmt/format.h>

#include <exception>
#include <system_error>
#include <thread>

#include "app/dispatch/answer.h"
#include "app/dispatch/arg_readers.h"
#include "app/dispatch/command_table.h"

namespace vantorel {

// Arguments are read where the command runs, so a task reads its own.
Answer run_command(const CommandRow& row, const CommandContext& context, const CommandPayload& payload) {
  try {
    const CallArgs args(payload);
    return row.invoke(row, context, args);
  } catch (const std::exception& e) {
    // A body must not throw; if one does, the call is still answered once.
    return error_answer(launcher_core::LauncherError::io_message(e.what()));
  } catch (...) {
    return error_answer(launcher_core::LauncherError::io_message("the command failed"));
  }
}

bool dispatch_command(const CommandContext& context, std::string_view name, CommandPayload payload,
                      ReplyPtr reply) {
  const CommandRow* row = find_command(name);
  if (row == nullptr) {
    reply->refused(fmt::format("Command {} not found", name));
    return false;
  }
  if (row->runs == Runs::Loop) {
    deliver(run_command(*row, context, payload), *reply);
    return true;
  }
  try {
    // The thread can outlive this call, so it owns copies of the context and the reply and takes
    // over the payload; the row may stay a pointer because the table is static.
    std::thread([row, context, payload = std::move(payload), reply]() {
      deliver(run_command(*row, context, payload), *reply);
    }).detach();
  } catch (const std::system_error& e) {
    // No thread was started, so the lambda has not answered. The reply was copied into it, not
    // moved, and can still be used here.
    deliver(error_answer(launcher_core::LauncherError::from_error_code(e.code())), *reply);
  }
  return true;
}

bool dispatch_command(const CommandContext& context, std::string_view name, std::string_view args_json,
                      ReplyPtr reply) {
  return dispatch_command(context, name, CommandPayload::json(args_json), std::move(reply));
}

}  // namespace vantorel
