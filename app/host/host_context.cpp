/*
 * Gathers the window settings, the policy and the page files, and proves that the entry page
 * exists and decompresses before a window is built on them. The work runs on a short-lived thread
 * with a larger stack, and the caller blocks until its result is in.
 */
#include "app/host/host_context.h"

#include <pthread.h>

#include <cstring>
#include <optional>

extern "C" const launcher_core::EmbeddedFile vantorel_ui_table[];

namespace vantorel::host {

namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

std::expected<HostContext, std::string> make_context() {
  HostContext context{WindowConfig{}, content_security_policy(), PageFiles(vantorel_ui_table)};
  const auto* entry = context.files.find(kPageEntry);
  if (entry == nullptr) return std::unexpected(std::string("the page has no ") + std::string(kPageEntry));
  // A damaged archive shows here rather than as a blank window.
  auto page = brotli_decode(entry->bytes());
  if (!page) return std::unexpected(page.error().message());
  return context;
}

struct Job {
  // Empty until run_job fills it.
  std::optional<std::expected<HostContext, std::string>> result;
};

void* run_job(void* data) {
  static_cast<Job*>(data)->result = make_context();
  return nullptr;
}

}  // namespace

std::expected<HostContext, std::string> build_context() {
  Job job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStack);
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, run_job, &job);
  pthread_attr_destroy(&attributes);
  // pthread_create returns its error number instead of setting errno.
  if (started != 0)
    return std::unexpected(std::string("the context thread could not start: ") + std::strerror(started));
  // The thread writes into job on this stack frame, so it must end before job is read.
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

}  // namespace vantorel::host
