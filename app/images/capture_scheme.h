#pragma once
// The "capture" scheme: screenshots, their thumbnails and theme pictures
// named by three short path parts.

#include <string>

#include "app/scheme_bridge.h"

namespace vantorel {

void handle_capture_request(std::string path, SchemeResponderPtr responder);

}  // namespace vantorel
