#pragma once
// What the window host hands over with each call: the managed states, the
// application handle, and the call's payload.

#include <memory>
#include <string>
#include <string_view>

#include "app/command_bridge.h"
#include "app/jobs/jobs.h"
#include "core/launcher.h"

namespace vantorel {

// Copied into every command task; copies share the launcher's client and
// locks, the job registry and the window services.
struct CommandContext {
  launcher_core::Launcher launcher;
  std::shared_ptr<Jobs> jobs;
  AppHandle app;
};

// The call's arguments: the JSON text of one object (empty text counts as an
// object without keys), or a raw-bytes payload, which no JSON-keyed argument
// accepts.
struct CommandPayload {
  enum class Form { Json, Bytes };
  Form form = Form::Json;
  std::string data;

  static CommandPayload json(std::string_view text) { return {Form::Json, std::string(text)}; }
  static CommandPayload bytes(std::string raw) { return {Form::Bytes, std::move(raw)}; }
};

}  // namespace vantorel
