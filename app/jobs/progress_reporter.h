#pragma once
// A job's progress reaches the page as the event "progress", tagged with the
// job key so that the page can keep one bar per key.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/command_bridge.h"
#include "core/progress.h"

namespace vantorel {

inline constexpr const char* kProgressEvent = "progress";

// The event's payload.
struct Progress {
  std::string id;
  launcher_core::JobStage stage = launcher_core::JobStage::Queued;
  std::uint64_t done = 0;
  std::uint64_t total = 0;  // 0 when not known
};

// {"id", "stage", "done", "total"} in that order.
nlohmann::ordered_json progress_to_json(const Progress& progress);

// Emits one "progress" event. A sink that is missing or fails is ignored:
// reporting never fails a job.
void emit_progress(EventSink* events, const Progress& progress);

// A callback for the job under `key`: copyable, callable from any thread, one
// event per call, no buffering (callers that report often choose the rate).
launcher_core::ProgressFn progress_reporter(const AppHandle& app, std::string key);

}  // namespace vantorel
