#pragma once
// Opens an address or a folder with the desktop's default application. The
// window host supplies the real one; tests supply their own.

#include <string_view>

#include "core/error.h"

namespace launcher_core {

class Opener {
 public:
  virtual ~Opener() = default;
  virtual Status open(std::string_view uri) = 0;
};

}  // namespace launcher_core
