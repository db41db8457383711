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
  std::vector<std::vector<vantorel::FileFilter>> asked_filters;
  std::vector<bool> asked_multiple;

  std::vector<std::filesystem::path> open_files(const std::string&,
                                                const std::vector<vantorel::FileFilter>& filters,
                                                bool multiple) override {
    asked_filters.push_back(filters);
    asked_multiple.push_back(multiple);
    return choice;
  }
  std::optional<std::filesystem::path> open_folder(const std::string&) override { return std::nullopt; }
  std::optional<std::filesystem::path> save_file(const std::string&, const std::string&,
                                                 const std::vector<vantorel::FileFilter>&) override {
    return std::nullopt;
  }
};

}  // namespace vantorel_test
