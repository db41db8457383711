/*
 * Opens a launcher over a temporary folder and sends commands through the program's own
 * dispatcher, turning the reply object into a plain return value.
 */
#include "tests/support/command_harness.h"

#include <stdexcept>

#include "app/dispatch/dispatch.h"
#include "core/launcher.h"

namespace vantorel_test {

CommandHarness::CommandHarness() : events_(std::make_shared<RecordingEvents>()) {
  launcher_core::LauncherOptions options;
  options.endpoints = launcher_core::Endpoints::all_at("http://127.0.0.1:9");
  auto launcher = launcher_core::Launcher::open(dir_.path(), options);
  if (!launcher) throw std::runtime_error(launcher.error().debug());
  vantorel::AppHandle app;
  // The harness keeps its own share of the recorder, so events() reads what is sent through the
  // app handle.
  app.events = events_;
  context_ = std::make_unique<vantorel::CommandContext>(
      vantorel::CommandContext{std::move(*launcher), std::make_shared<vantorel::Jobs>(), std::move(app)});
}

RecordingReply::Answer CommandHarness::call(std::string_view name, std::string_view args_json) {
  return call(name, vantorel::CommandPayload::json(args_json));
}

RecordingReply::Answer CommandHarness::call(std::string_view name, vantorel::CommandPayload payload) {
  auto reply = std::make_shared<RecordingReply>();
  vantorel::dispatch_command(*context_, name, std::move(payload), reply);
  auto answer = reply->wait();
  // An empty result from the wait becomes an exception, so a command without a reply fails the
  // test here.
  if (!answer) throw std::runtime_error("the command was never answered");
  return *answer;
}

}  // namespace vantorel_test
