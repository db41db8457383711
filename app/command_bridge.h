#pragma once
// What passes between the window host and the command layer: the answer of
// one call, and the services of the window that commands may use.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/opener.h"

namespace vantorel {

// The answer to one call. Exactly one method is called, exactly once, from any thread.
class Reply {
 public:
  virtual ~Reply() = default;
  // The command's JSON value (compact text).
  virtual void ok(std::string json) = 0;
  // A failed command: the error object {"code", "detail"} as compact text.
  virtual void error(std::string json) = 0;
  // The framework's own refusal of the call (unknown name, bad argument): a plain text.
  virtual void refused(std::string text) = 0;
};
using ReplyPtr = std::shared_ptr<Reply>;

// Events to window "main" (for example "progress"). Callable from any thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(const std::string& event, const std::string& payload_json) = 0;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

// Native file dialogs; each call blocks its (worker) thread until the user answers.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual std::vector<std::filesystem::path> open_files(const std::string& title, const std::vector<FileFilter>& filters,
                                                        bool multiple) = 0;
  virtual std::optional<std::filesystem::path> open_folder(const std::string& title) = 0;
  virtual std::optional<std::filesystem::path> save_file(const std::string& title, const std::string& suggested_name,
                                                         const std::vector<FileFilter>& filters) = 0;
};

// Asks the application to end its event loop with the exit code, from any
// thread; false when the request cannot be delivered.
using ExitRequest = std::function<bool(int code)>;

// The application handle some commands take: events, dialogs, the opener and
// the exit request.
struct AppHandle {
  std::shared_ptr<EventSink> events;
  std::shared_ptr<Dialogs> dialogs;
  std::shared_ptr<launcher_core::Opener> opener;
  ExitRequest request_exit;
};

}  // namespace vantorel
