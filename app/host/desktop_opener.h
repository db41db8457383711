#pragma once
// Opens addresses and folders with the desktop's default application.

#include "core/platform/opener.h"

namespace vantorel::host {

class DesktopOpener final : public launcher_core::Opener {
 public:
  // Io with the desktop's message when no application can take the address
  // (this call reports a missing handler, where gtk_show_uri_on_window does not).
  launcher_core::Status open(std::string_view uri) override;
};

}  // namespace vantorel::host
