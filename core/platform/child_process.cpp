/*
 * Runs a child process to its end and returns its exit and everything it wrote to its two output
 * streams. One poll loop waits on a wake descriptor for stop requests, on the child's process
 * descriptor and on both pipes, so neither pipe can fill up and block the child while the other is
 * read. From the spawn on, a guard owns the child, and each early return kills and reaps it.
 */
#include "core/platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

namespace launcher_core {

namespace {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    reset();
    fd_ = std::exchange(other.fd_, -1);
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail_errno(errno);
  // Our end never blocks: after the child exits, a process it left behind may
  // still hold the pipe open.
  if (::fcntl(fds[0], F_SETFL, O_NONBLOCK) != 0) {
    // Saved at once, because the close calls below may overwrite errno.
    const int err = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return fail_errno(err);
  }
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// Kills and reaps the child's whole group unless the child was reaped normally.
class ChildGuard {
 public:
  explicit ChildGuard(pid_t pid) : pid_(pid) {}
  ChildGuard(const ChildGuard&) = delete;
  ChildGuard& operator=(const ChildGuard&) = delete;
  ~ChildGuard() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_t pid() const { return pid_; }
  // Must follow a successful waitpid: the system may then give the pid to another process, which
  // the destructor would kill.
  void reaped() { pid_ = -1; }

 private:
  pid_t pid_;
};

// Appends what the pipe holds now; false once it is closed at the other end.
bool drain(int fd, std::string& into) {
  std::array<char, 64 * 1024> buffer;
  while (true) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      into.append(buffer.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    // An empty pipe that is still open counts as open; any other read error is treated like a
    // closed one.
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

Result<pid_t> spawn(const ChildCommand& command, const Pipe& out, const Pipe& err) {
  SpawnRequest request;
  request.program = command.program;
  request.args = command.args;
  request.working_dir = command.working_dir;
  request.out = StreamTarget::to(out.write.get());
  request.err = StreamTarget::to(err.write.get());
  return spawn_process(request);
}

}  // namespace

Result<CapturedRun> run_captured(const ChildCommand& command, std::stop_token stop) {
  if (stop.stop_requested()) return fail(ErrorKind::Cancelled);
  LC_TRY_ASSIGN(Pipe out, make_pipe());
  LC_TRY_ASSIGN(Pipe err, make_pipe());
  Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wake.get() < 0) return fail_errno(errno);

  LC_TRY_ASSIGN(const pid_t pid, spawn(command, out, err));
  ChildGuard child(pid);
  // The child has its own copies by now. While ours stayed open, the pipes would never report
  // their end.
  out.write.reset();
  err.write.reset();
  // Without process descriptors the exit is looked for on a short interval.
  Fd exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

  // Declared after `wake`, so it is destroyed first and cannot write to a closed descriptor. If
  // the stop came during the spawn, the callback runs right here and the first poll returns at
  // once.
  const std::stop_callback on_stop(stop, [&wake] {
    const std::uint64_t one = 1;
    (void)!::write(wake.get(), &one, sizeof one);
  });

  CapturedRun run;
  bool out_open = true;
  bool err_open = true;
  while (true) {
    if (stop.stop_requested()) return fail(ErrorKind::Cancelled);
    pollfd fds[4] = {{wake.get(), POLLIN, 0},
                     {exited.get(), POLLIN, 0},
                     {out_open ? out.read.get() : -1, POLLIN, 0},
                     {err_open ? err.read.get() : -1, POLLIN, 0}};
    // poll skips negative descriptors, which is how closed pipes drop out. With no process
    // descriptor nothing would announce the exit, so poll returns every 20 ms for the waitpid
    // below.
    const int ready = ::poll(fds, 4, exited.get() >= 0 ? -1 : 20);
    if (ready < 0 && errno != EINTR) return fail_errno(errno);
    if (out_open && (fds[2].revents != 0)) out_open = drain(out.read.get(), run.out);
    if (err_open && (fds[3].revents != 0)) err_open = drain(err.read.get(), run.err);

    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done < 0 && errno != EINTR) return fail_errno(errno);
    if (done == pid) {
      child.reaped();
      // Everything the child wrote before it ended is in the pipes by now.
      if (out_open) drain(out.read.get(), run.out);
      // The pipe does not block, so a process left behind that holds it open cannot delay the
      // return.
      if (err_open) drain(err.read.get(), run.err);
      run.exit = exit_of(status);
      return run;
    }
  }
}

}  // namespace launcher_core
