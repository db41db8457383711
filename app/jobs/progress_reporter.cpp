/*
 * Turns a job's stage and counts into ordered JSON and hands the compact text to the event sink.
 * The callback runs that whole path on the calling thread, once per call.
 */
#include "app/jobs/progress_reporter.h"

#include "core/fs/files.h"

namespace vantorel {

nlohmann::ordered_json progress_to_json(const Progress& progress) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = progress.id;
  out["stage"] = launcher_core::job_stage_word(progress.stage);
  out["done"] = progress.done;
  out["total"] = progress.total;
  return out;
}

void emit_progress(EventSink* events, const Progress& progress) {
  if (events == nullptr) return;
  try {
    events->emit(kProgressEvent, launcher_core::compact_json(progress_to_json(progress)));
  } catch (...) {
    // The window may be gone; the job goes on regardless.
  }
}

launcher_core::ProgressFn progress_reporter(const AppHandle& app, std::string key) {
  // Copies of the callback share this one constant string, so copying never duplicates the key and
  // calls from several threads only read it.
  auto shared_key = std::make_shared<const std::string>(std::move(key));
  return [events = app.events, shared_key](launcher_core::JobStage stage, std::uint64_t done,
                                           std::uint64_t total) {
    emit_progress(events.get(), Progress{*shared_key, stage, done, total});
  };
}

}  // namespace vantorel
