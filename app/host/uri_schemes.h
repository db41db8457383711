#pragma once
// Custom URI schemes of the webview, answered asynchronously: the handler
// gets the path and a responder it may answer from any thread.

#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

#include "app/scheme_bridge.h"

namespace vantorel::host {

// `extra_headers` are added to every answer of the scheme.
void register_scheme(WebKitWebContext* context, const std::string& scheme, SchemeHandler handler,
                     std::vector<std::pair<std::string, std::string>> extra_headers = {});

}  // namespace vantorel::host
