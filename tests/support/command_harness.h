#pragma once
// A command context over a fresh data folder, with recorded events and every
// outside service pointed at a closed loopback port.

#include <memory>
#include <string_view>

#include "app/dispatch/command_context.h"
#include "tests/support/recording_reply.h"
#include "tests/support/temp_dir.h"

namespace vantorel_test {

class CommandHarness {
 public:
  CommandHarness();

  vantorel::CommandContext& context() { return *context_; }
  RecordingEvents& events() { return *events_; }
  const std::filesystem::path& data_dir() const { return dir_.path(); }

  // Dispatches the call and waits for its one answer.
  RecordingReply::Answer call(std::string_view name, std::string_view args_json);
  RecordingReply::Answer call(std::string_view name, vantorel::CommandPayload payload);

 private:
  TempDir dir_;
  std::shared_ptr<RecordingEvents> events_;
  std::unique_ptr<vantorel::CommandContext> context_;
};

}  // namespace vantorel_test
