// Start-up of the program: from exec to its window shown on the display, and
// the proportional memory (PSS) of the program and its WebKit processes a few
// seconds later, with an empty data folder and with 300 instances. The
// reference is this benchmark's own bare window: a GTK window with a WebKit
// view that shows itself once a one-line page has loaded, the least any
// program of this kind pays. Run under a display (bench/run.sh uses Xvfb).
//
//   (no arguments)   every measurement, printed
//   reference        the bare window (until killed)

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/download/measure.h"
#include "bench/startup/window_map_watch.h"
#include "tests/support/sample_instance.h"
#include "tests/support/temp_dir.h"
#include "tests/window/child_process.h"

using namespace vantorel_test;
namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;
constexpr auto kSettle = std::chrono::seconds(4);

int reference_window() {
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1120, 720);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer window) {
                     if (event == WEBKIT_LOAD_FINISHED) gtk_widget_show(GTK_WIDGET(window));
                   }),
                   window);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<html><body>reference</body></html>", "about:blank");
  gtk_main();
  return 0;
}

// One field of the process's memory totals ("Pss:", "Pss_Anon:"), in KiB.
long rollup_kib(pid_t pid, const std::string& field) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string name;
  long value = 0;
  while (rollup >> name) {
    if (name == field) {
      rollup >> value;
      return value;
    }
    rollup.ignore(1 << 12, '\n');
  }
  return 0;
}

// The process and every descendant, with their names.
void process_tree(pid_t pid, std::vector<pid_t>& out) {
  out.push_back(pid);
  for (const pid_t child : children_of(pid)) process_tree(child, out);
}

struct Round {
  double shown_seconds;
  long pss_kib;
  // Of it, memory backed by no file: the heaps, and the libraries' data
  // that was relocated at load time. The rest is mapped files, the code of
  // the libraries above all.
  long anonymous_kib;
  std::string processes;
};

Round measure(bench::WindowMapWatch& watch, const fs::path& program, const std::vector<std::string>& args,
              const fs::path& home) {
  Environment env;
  env.set("HOME", home.string()).set("XDG_DATA_HOME", (home / "xdg").string());
  watch.forget();
  const auto start = std::chrono::steady_clock::now();
  ChildProcess child(program, args, env, home / "stderr.log");
  if (!watch.wait_for_map(std::chrono::seconds(20)))
    throw std::runtime_error(program.string() + " showed no window; see " + (home / "stderr.log").string());
  Round round{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0, 0, ""};
  std::this_thread::sleep_for(kSettle);
  std::vector<pid_t> tree;
  process_tree(child.pid(), tree);
  for (const pid_t pid : tree) {
    const long pss = rollup_kib(pid, "Pss:");
    round.pss_kib += pss;
    round.anonymous_kib += rollup_kib(pid, "Pss_Anon:");
    round.processes += fmt::format("{}{} {:.0f} MB", round.processes.empty() ? "" : ", ", command_name(pid),
                                   pss * 1024 / 1e6);
  }
  child.terminate();
  return round;
}

struct Figures {
  double shown;      // median, s
  double pss;        // median, MB
  double anonymous;  // median, MB
  std::string spread;
  std::string processes;
};

Figures figures_of(const std::vector<Round>& rounds) {
  std::vector<double> shown, pss, anonymous;
  for (const Round& r : rounds) {
    shown.push_back(r.shown_seconds);
    pss.push_back(r.pss_kib * 1024 / 1e6);
    anonymous.push_back(r.anonymous_kib * 1024 / 1e6);
  }
  std::sort(shown.begin(), shown.end());
  std::sort(pss.begin(), pss.end());
  return {bench::median(shown), bench::median(pss), bench::median(anonymous),
          fmt::format("{:.0f}-{:.0f} ms, {:.0f}-{:.0f} MB", shown.front() * 1000, shown.back() * 1000,
                      pss.front(), pss.back()),
          rounds.back().processes};
}

bool print_case(const std::string& label, const Figures& f, const Figures& reference) {
  const bool shown_met = f.shown < 0.5;
  const bool pss_met = f.pss < 150;
  fmt::print("  {:<30} {:>6.0f} ms shown ({:.2f}x the bare window; target under 500 ms: {})\n", label,
             f.shown * 1000, f.shown / reference.shown, shown_met ? "met" : "NOT met");
  fmt::print("  {:<30} {:>6.0f} MB PSS   ({:.2f}x the bare window; target under 150 MB: {})\n", "", f.pss,
             f.pss / reference.pss, pss_met ? "met" : "NOT met");
  fmt::print(
      "  {:<30} {:>6.0f} MB of it anonymous, {:.0f} MB mapped files (the bare window: {:.0f} MB, {:.0f} "
      "MB)\n",
      "", f.anonymous, f.pss - f.anonymous, reference.anonymous, reference.pss - reference.anonymous);
  fmt::print("  {:<30} {} [{}]\n", "", f.spread, f.processes);
  return shown_met && pss_met;
}

int report() {
  bench::WindowMapWatch watch;
  const fs::path self = fs::read_symlink("/proc/self/exe");

  const auto reference_round = [&] {
    TempDir home;
    return measure(watch, self, {"reference"}, home.path());
  };
  const auto program_round = [&](int instances) {
    TempDir home;
    const fs::path data = home / "data";
    fs::create_directories(data);
    for (int i = 0; i < instances; ++i)
      save_sample_instance(data, fmt::format("instance-{:03}", i), fmt::format("World {}", i));
    return measure(watch, VANTOREL_BINARY, {"--data", data.string()}, home.path());
  };
  // One round of each case in turn, so a load that comes and goes during the
  // run falls on the bare window and the program alike.
  std::vector<Round> reference_rounds, empty_rounds, full_rounds;
  for (int i = 0; i < kRounds; ++i) {
    reference_rounds.push_back(reference_round());
    empty_rounds.push_back(program_round(0));
    full_rounds.push_back(program_round(300));
  }
  const Figures reference = figures_of(reference_rounds);
  const Figures empty = figures_of(empty_rounds);
  const Figures full = figures_of(full_rounds);

  double load[1] = {0};
  ::getloadavg(load, 1);
  fmt::print("\nStart-up: exec to the window mapped, PSS {} s later, median of {} rounds, load {:.1f}\n",
             kSettle.count(), kRounds, load[0]);
  fmt::print(
      "  {:<30} {:>6.0f} ms shown\n  {:<30} {:>6.0f} MB PSS ({:.0f} MB anonymous)\n  {:<30} {} "
      "[{}]\n",
      "bare GTK + WebKit window", reference.shown * 1000, "", reference.pss, reference.anonymous, "",
      reference.spread, reference.processes);
  bool met = print_case("empty data folder", empty, reference);
  met &= print_case("300 instances", full, reference);
  return bench::print_verdict(met);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 2 && std::string(argv[1]) == "reference") return reference_window();
    if (argc == 1) return report();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantorel_startup_bench: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: vantorel_startup_bench [reference]\n");
  return 2;
}
