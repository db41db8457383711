#pragma once
// Serves the page's own files to the webview from memory.

#include <string>

#include "app/page/page_files.h"
#include "app/scheme_bridge.h"

namespace vantorel {

// Answers a path with the decompressed file and its content type, and the
// page's content-security policy as a header; 404 for a path that is no file
// of the page. The files must outlive the handler.
SchemeHandler page_scheme_handler(const PageFiles& files, std::string content_security_policy);

}  // namespace vantorel
