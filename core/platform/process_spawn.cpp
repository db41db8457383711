/*
 * Starts children through posix_spawn and turns wait statuses into ChildExit values. spawn_process
 * gathers the argument words, stream redirections and signal attributes, makes one spawn call and
 * returns the pid. A SpawnedChild made from such a pid polls it with waitpid and keeps the ending
 * it saw, because the system hands out a child's status only once.
 */
#include "core/platform/process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

extern char** environ;

namespace launcher_core {

namespace {

// RAII over the two posix_spawn attribute records.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

void connect(posix_spawn_file_actions_t& actions, const StreamTarget& target, int stream, int null_flags) {
  switch (target.kind) {
    case StreamTarget::Kind::Inherit:
      break;
    case StreamTarget::Kind::Null:
      posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", null_flags, 0);
      break;
    case StreamTarget::Kind::Fd:
      posix_spawn_file_actions_adddup2(&actions, target.fd, stream);
      break;
  }
}

// The result points into the strings of words, so that vector must stay alive and unchanged until
// the spawn call returns. The closing null marks the end of the list, as argv and envp require.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  out.reserve(words.size() + 1);
  for (auto& word : words) out.push_back(word.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

Result<pid_t> spawn_process(const SpawnRequest& request) {
  std::vector<std::string> words;
  words.push_back(request.program.string());
  words.insert(words.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv = pointers(words);
  std::vector<std::string> environment_words;
  std::vector<char*> envp;
  if (request.environment) {
    environment_words = *request.environment;
    envp = pointers(environment_words);
  }

  SpawnSetup setup;
  // The child carries out file actions in the order they are added: the streams first, then the
  // change of directory.
  connect(setup.actions, request.in, STDIN_FILENO, O_RDONLY);
  connect(setup.actions, request.out, STDOUT_FILENO, O_WRONLY);
  connect(setup.actions, request.err, STDERR_FILENO, O_WRONLY);
  if (!request.working_dir.empty()) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, request.working_dir.c_str());
  }
  // Ignored signals and the signal mask survive an exec, so both are reset; otherwise a parent
  // that ignores SIGPIPE would pass that on to the child.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGCHLD);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  // Each attribute set above takes effect only if its flag is named here.
  posix_spawnattr_setflags(&setup.attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(),
                               request.environment ? envp.data() : environ);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (rc != 0) return fail_errno(rc);
  return pid;
}

// An exit with code 3 gives {true, 3, false}; a death by SIGKILL gives {false, 9, false}.
ChildExit exit_of(int wait_status) {
  if (WIFEXITED(wait_status)) return {true, WEXITSTATUS(wait_status), false};
  if (WIFSIGNALED(wait_status)) return {false, WTERMSIG(wait_status), WCOREDUMP(wait_status) != 0};
  return {};
}

std::vector<std::string> current_environment() {
  std::vector<std::string> out;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) out.emplace_back(*entry);
  return out;
}

std::optional<std::filesystem::path> own_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

// The source is left with pid -1, so its destructor starts no waiter for a child that now belongs
// to the new handle.
SpawnedChild::SpawnedChild(SpawnedChild&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), exit_(other.exit_) {}

SpawnedChild::~SpawnedChild() {
  if (pid_ <= 0 || exit_) return;
  // The pid is captured by value because the detached thread may outlive this object.
  std::thread([pid = pid_] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

Result<std::optional<ChildExit>> SpawnedChild::try_wait() {
  if (exit_) return exit_;
  int status = 0;
  pid_t done = 0;
  do {
    done = ::waitpid(pid_, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done < 0) return fail_errno(errno);
  // With WNOHANG, 0 means the child is still running; exit_ stays empty, so a later call asks
  // again.
  if (done == 0) return std::optional<ChildExit>{};
  exit_ = exit_of(status);
  return exit_;
}

}  // namespace launcher_core
