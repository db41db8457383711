#pragma once
// A file dialog that answers with prepared choices and notes what it was asked.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/command_bridge.h"

namespace vantorel_test {

class FakeDialogs : public vantorel::Dialogs {
 public:
  // What the next open_files answers; empty means the user cancelled.
  std::vector<std::filesystem::path> choice;
  // What open_folder and save_file answer; none means the user cancelled.
  std::optional<std::filesystem::path> folder;
  std::optional<std::filesystem::path> saved;

  // Which dialogs were opened, in order: "files", "folder", "save".
  std::vector<std::string> asked;
  std::vector<std::vector<vantorel::FileFilter>> asked_filters;
  std::vector<bool> asked_multiple;
  std::vector<std::string> asked_names;  // the names save_file suggested

  std::vector<std::filesystem::path> open_files(const std::string&,
                                                const std::vector<vantorel::FileFilter>& filters,
                                                bool multiple) override {
    asked.push_back("files");
    asked_filters.push_back(filters);
    asked_multiple.push_back(multiple);
    return choice;
  }
  std::optional<std::filesystem::path> open_folder(const std::string&) override {
    asked.push_back("folder");
    return folder;
  }
  std::optional<std::filesystem::path> save_file(const std::string&, const std::string& name,
                                                 const std::vector<vantorel::FileFilter>& filters) override {
    asked.push_back("save");
    asked_filters.push_back(filters);
    asked_names.push_back(name);
    return saved;
  }
};

}  // namespace vantorel_test
