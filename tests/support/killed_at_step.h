#pragma once
// Runs a change in a child process that ends at once, as kill -9 would, right
// after a chosen one of the steps the change marks (change_steps.h). What the
// child did to the disk stays, so the test can look at it and at how the next
// run settles it. The change must not use test assertions: the child reports
// nothing but the step it stopped at.

#include <functional>
#include <optional>
#include <string>

namespace vantorel_test {

// Stops the child after the step passed as the `index`-th (from 0, counting
// every step the change passes). Gives that step's name, or none when the
// change ended before passing that many steps.
std::optional<std::string> run_killed_at_step(int index, const std::function<void()>& change);

}  // namespace vantorel_test
