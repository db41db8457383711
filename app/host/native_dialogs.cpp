/*
 * Shows a file chooser on the GTK main loop while the calling worker thread blocks on a future.
 * The three public methods each fill a Request and pass it to run, which posts a task that builds
 * and shows the dialog; on_response later collects the chosen paths and fulfils the promise, which
 * wakes the worker. A cancelled dialog gives an empty list, which open_folder and save_file turn
 * into nullopt.
 */
#include "app/host/native_dialogs.h"

#include <cctype>
#include <future>
#include <memory>

#include "app/host/main_loop.h"

namespace vantorel::host {

namespace {

// GTK's patterns are case-sensitive; "*.png" becomes "*.[pP][nN][gG]".
std::string any_case_pattern(const std::string& extension) {
  // For example "mp4" gives "*.[mM][pP]4": a letter becomes a two-case set, and a digit is copied
  // as it is.
  std::string pattern = "*.";
  for (const char c : extension) {
    // std::isalpha is undefined for negative values, which a plain char can hold for bytes above
    // 127.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      // Inside brackets a wildcard character stands for itself, so the pattern matches it
      // literally.
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// Lives on the heap from run until on_response, which takes it over and frees it.
struct Pending {
  GtkFileChooserNative* dialog = nullptr;
  std::promise<std::vector<std::filesystem::path>> answer;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  std::vector<std::filesystem::path> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
    for (GSList* item = files; item != nullptr; item = item->next) {
      gchar* path = g_file_get_path(G_FILE(item->data));
      // g_file_get_path gives null for a file without a local path; such a choice is left out.
      if (path != nullptr) {
        chosen.emplace_back(path);
        g_free(path);
      }
    }
    g_slist_free_full(files, g_object_unref);
  }
  // From here the worker may return and its Request may be gone, so only the Pending is used
  // below.
  pending->answer.set_value(std::move(chosen));
  g_object_unref(pending->dialog);
}

}  // namespace

std::vector<std::filesystem::path> NativeDialogs::run(const Request& request) {
  // Commands that open dialogs run on worker threads; a call from the main
  // loop itself would wait on the loop it blocks, so it answers nothing.
  if (on_main_thread()) return {};
  auto pending = std::make_unique<Pending>();
  // Taken before the task gets the Pending, because on_response destroys it together with the
  // promise.
  auto answer = pending->answer.get_future();
  // Capturing the request by reference works because run does not return until the answer has
  // arrived.
  auto open = [this, &request, pending = pending.release()]() mutable {
    const bool save = request.action == GTK_FILE_CHOOSER_ACTION_SAVE;
    pending->dialog = gtk_file_chooser_native_new(request.title.c_str(), parent_(), request.action,
                                                  save ? "_Save" : "_Open", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->dialog);
    gtk_file_chooser_set_select_multiple(chooser, request.multiple ? TRUE : FALSE);
    if (save) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    }
    for (const auto& filter : request.filters) {
      GtkFileFilter* gtk_filter = gtk_file_filter_new();
      gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
      for (const auto& extension : filter.extensions) {
        gtk_file_filter_add_pattern(gtk_filter, any_case_pattern(extension).c_str());
      }
      gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pending->dialog), TRUE);
    g_signal_connect(pending->dialog, "response", G_CALLBACK(on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(pending->dialog));
  };
  run_on_main(std::move(open));
  return answer.get();
}

std::vector<std::filesystem::path> NativeDialogs::open_files(const std::string& title,
                                                             const std::vector<FileFilter>& filters,
                                                             bool multiple) {
  return run(Request{GTK_FILE_CHOOSER_ACTION_OPEN, title, filters, multiple, {}});
}

std::optional<std::filesystem::path> NativeDialogs::open_folder(const std::string& title) {
  auto chosen = run(Request{GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, title, {}, false, {}});
  if (chosen.empty()) return std::nullopt;
  return chosen.front();
}

std::optional<std::filesystem::path> NativeDialogs::save_file(const std::string& title,
                                                              const std::string& suggested_name,
                                                              const std::vector<FileFilter>& filters) {
  auto chosen = run(Request{GTK_FILE_CHOOSER_ACTION_SAVE, title, filters, false, suggested_name});
  if (chosen.empty()) return std::nullopt;
  return chosen.front();
}

}  // namespace vantorel::host
