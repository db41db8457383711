/*
 * Starts a program with fork and execve, polls for its end, and reads facts about processes from
 * /proc. The environment is a map copied from the test's own and flattened into NAME=value strings
 * when the child starts. The constructor records the pid, and waiting reaps the child and stores
 * its status. The other members rely on that stored status, so a pid that was already reaped is
 * not signalled again.
 */
#include "tests/window/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace vantorel_test {

Environment::Environment() {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Splits at the first '=' only, so A=b=c gives the name A and the value b=c.
    const auto eq = text.find('=');
    if (eq != std::string::npos) values_[text.substr(0, eq)] = text.substr(eq + 1);
  }
}

Environment& Environment::set(const std::string& name, const std::string& value) {
  values_[name] = value;
  return *this;
}

Environment& Environment::unset(const std::string& name) {
  values_.erase(name);
  return *this;
}

std::vector<std::string> Environment::entries() const {
  std::vector<std::string> out;
  for (const auto& [name, value] : values_) out.push_back(name + "=" + value);
  return out;
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const Environment& env, const std::filesystem::path& stderr_file) {
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  const auto env_text = env.entries();
  // These pointers reach into argv_text and env_text, which must stay unchanged until execve; it
  // also needs a null pointer at the end of each array.
  std::vector<char*> argv, envp;
  for (const auto& a : argv_text) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    const int err = ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, STDERR_FILENO);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
    }
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and buffered output copied
    // from the test process.
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  terminate();
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds limit) {
  if (status_) return status_;
  eventually(
      [&] {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        // A death by signal becomes 128 plus its number, as in a shell: SIGKILL (9) gives 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      },
      limit);
  return status_;
}

bool ChildProcess::running() {
  // Even a limit of zero makes one check, because eventually tests the condition once more after
  // its loop.
  return pid_ > 0 && !wait_for_exit(std::chrono::milliseconds(0));
}

void ChildProcess::terminate() {
  if (pid_ <= 0 || status_) return;
  kill(pid_, SIGTERM);
  if (!wait_for_exit(std::chrono::seconds(5))) {
    kill(pid_, SIGKILL);
    wait_for_exit(std::chrono::seconds(5));
  }
}

std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...; comm may hold spaces, so read after the last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    // For "42 (a b) S 7" the rest is " S 7", so the state is S and the parent 7.
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == pid) out.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return out;
}

std::optional<std::string> environment_of(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  std::string entry;
  while (std::getline(in, entry, '\0')) {
    // The '=' in the prefix keeps a search for PATH from matching PATH_EXTRA.
    if (entry.starts_with(name + "=")) return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

std::string command_name(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

}  // namespace vantorel_test
