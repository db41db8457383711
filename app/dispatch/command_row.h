#pragma once
// One row of the command table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/dispatch/answer.h"
#include "app/dispatch/arg_kinds.h"

namespace vantorel {

class CallArgs;
struct CommandContext;

// Loop: answered on the calling (event-loop) thread before the dispatcher
// returns. Task: run on a thread of its own that answers when it ends.
enum class Runs : std::uint8_t { Loop, Task };

// Which body owns the command, and so which app/commands/<area>_commands.cpp.
enum class Area : std::uint8_t { Shell, Accounts, Minecraft, Loaders, Instances, Content, Looks, Cloud };

// What the page receives on success.
enum class ReplyKind : std::uint8_t { Null, Flag, Number, Text, OptionalText, List, Record, OptionalRecord };

// How a command uses the job registry: not at all, a job under the instance
// id (the argument "id"), a job under a fixed key, or only the busy check
// before it touches the instance.
struct JobColumn {
  enum class Use : std::uint8_t { None, InstanceKey, FixedKey, BusyCheck };
  Use use = Use::None;
  std::string_view key;  // FixedKey only
};
namespace job {
constexpr JobColumn none() {
  return {};
}
constexpr JobColumn by_instance() {
  return {JobColumn::Use::InstanceKey, {}};
}
constexpr JobColumn named(std::string_view key) {
  return {JobColumn::Use::FixedKey, key};
}
constexpr JobColumn busy_check() {
  return {JobColumn::Use::BusyCheck, {}};
}
}  // namespace job

inline constexpr std::size_t kMaxCommandArgs = 6;

struct CommandRow;
// Reads the arguments in order, runs the body and writes its answer.
using CommandInvoker = Answer (*)(const CommandRow& row, const CommandContext& context,
                                  const CallArgs& args);

struct CommandRow {
  std::string_view name;
  Runs runs = Runs::Task;
  Area area = Area::Shell;
  JobColumn job;
  ReplyKind reply = ReplyKind::Null;
  std::array<ArgDef, kMaxCommandArgs> arg_storage{};
  std::size_t arg_count = 0;
  CommandInvoker invoke = nullptr;

  // In the order they are read: the first that cannot be read is named.
  constexpr std::span<const ArgDef> args() const { return {arg_storage.data(), arg_count}; }
};

}  // namespace vantorel
