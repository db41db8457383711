#pragma once
// The points inside a change of several file operations where a kill would
// leave the disk as it stands: after one step, before the next. A change
// names each such point as it passes it; nothing happens there unless a
// watcher is set. Tests set one that ends the process at a chosen point, the
// way kill -9 would, and then check that what is left on the disk is whole
// and that the next run settles it.

#include <string_view>

namespace launcher_core {

// Called at every point with the step just done, on the thread doing it.
using ChangeStepWatcher = void (*)(std::string_view step);

// Marks that `step` is done and the next one has not begun.
void change_step(std::string_view step);

// Sets the watcher (none by default); null removes it.
void watch_change_steps(ChangeStepWatcher watcher);

}  // namespace launcher_core
