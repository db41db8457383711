#pragma once
// Tells from outside whether a thread of this process sleeps waiting for a
// lock, so a test can let one change stand still until another has either
// finished or is seen waiting for it, with no guess at how long that takes.

#include <sys/types.h>

namespace vantorel_test {

// The kernel's id of the calling thread.
pid_t kernel_thread_id();

// True while that thread of this process sleeps in the kernel on a futex, as
// a thread does whose mutex another thread holds. An uncontended lock never
// sleeps there, so a thread seen there waits for some other thread.
bool waits_for_a_lock(pid_t thread);

// Whether the kernel shows this process's threads' system calls at all.
bool thread_waits_visible();

}  // namespace vantorel_test
