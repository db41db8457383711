#pragma once
// The desktop's file dialogs (GtkFileChooserNative, which needs no portal),
// run on the main loop while the calling worker thread waits for the answer.

#include <gtk/gtk.h>

#include <functional>

#include "app/command_bridge.h"

namespace vantorel::host {

class NativeDialogs final : public Dialogs {
 public:
  // The dialogs are transient for this window when it exists.
  explicit NativeDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

  std::vector<std::filesystem::path> open_files(const std::string& title,
                                                const std::vector<FileFilter>& filters,
                                                bool multiple) override;
  std::optional<std::filesystem::path> open_folder(const std::string& title) override;
  std::optional<std::filesystem::path> save_file(const std::string& title, const std::string& suggested_name,
                                                 const std::vector<FileFilter>& filters) override;

 private:
  struct Request {
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string title;
    std::vector<FileFilter> filters;
    bool multiple = false;
    std::string suggested_name;
  };
  std::vector<std::filesystem::path> run(const Request& request);
  std::function<GtkWindow*()> parent_;
};

}  // namespace vantorel::host
