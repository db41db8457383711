#pragma once
// Everything window "main" is built from: its settings, the page's policy
// and the page's files. Built once, before the window exists.

#include <expected>
#include <string>

#include "app/page/host_config.h"
#include "app/page/page_files.h"

namespace vantorel::host {

struct HostContext {
  WindowConfig window;
  std::string content_security_policy;
  PageFiles files;
};

// Builds the context on a thread of its own with an 8 MiB stack and waits for
// it; fails when the page's files are not usable.
std::expected<HostContext, std::string> build_context();

}  // namespace vantorel::host
