// SPDX-License-Identifier: GPL-3.0-or-later
// phone-contrast-startup-bench: the Qt window's start-up against a bare Qt window with the
// same controls, each in a process of its own: the wall time from starting the process to
// the window's first paint, and the CPU time the process used until then. Both windows run
// from this one program (the child modes below), so both load the same libraries; the
// window goes through the program's own start (RunApplication: its settings, port list,
// session and core). Run by scripts/benchmark.sh on Qt's offscreen platform.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "BareQtWindow.h"
#include "ChildProcess.h"
#include "qt/Startup.h"

namespace {

double Seconds(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The first paint of the window (a box shown before it is not the window): once that
// whole pass has been painted (a zero-time timer runs after it), the moment and the CPU
// time so far go to standard output and the process ends at once; its close is no part
// of the start.
class FirstPaint : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint && receiver->objectName() == "Form1") {
      seen_ = true;
      QTimer::singleShot(0, [] {
        std::printf("painted %.9f %.9f\n", Seconds(CLOCK_MONOTONIC), Seconds(CLOCK_PROCESS_CPUTIME_ID));
        std::fflush(stdout);
        std::_Exit(0);
      });
    }
    return false;
  }

 private:
  bool seen_ = false;
};

// Watches every application object made in this process, the program's own included. A
// window that never paints (a box up before it, which nobody answers here) ends the
// process without its line.
void WatchFirstPaint() {
  QCoreApplication::instance()->installEventFilter(new FirstPaint(qApp));
  QTimer::singleShot(20000, [] { std::_Exit(3); });
}

int RunBare(int argc, char** argv) {
  QApplication app(argc, argv);
  std::unique_ptr<QWidget> window(bench::MakeBareQtWindow());
  window->show();
  return QApplication::exec();
}

struct Start {
  double wallMs = 0;
  double cpuMs = 0;
};

// Starts this program in the given child mode and reads its line.
Start Launch(const std::string& mode) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  const double begin = Seconds(CLOCK_MONOTONIC);
  testproc::ChildProcess child("/proc/self/exe", {"--child", mode}, STDIN_FILENO, out[1], STDERR_FILENO);
  ::close(out[1]);
  if (!child.Started()) {
    std::fprintf(stderr, "cannot start the %s window\n", mode.c_str());
    std::exit(1);
  }
  std::string line;
  char chunk[256];
  for (ssize_t got; (got = ::read(out[0], chunk, sizeof chunk)) > 0;) line.append(chunk, static_cast<std::size_t>(got));
  ::close(out[0]);
  child.Wait();
  double painted = 0, cpu = 0;
  if (std::sscanf(line.c_str(), "painted %lf %lf", &painted, &cpu) != 2) {
    std::fprintf(stderr, "the %s window ended without a first paint: %s\n", mode.c_str(), line.c_str());
    std::exit(1);
  }
  return {1000.0 * (painted - begin), 1000.0 * cpu};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Print(const char* what, const std::vector<double>& program, const std::vector<double>& bare) {
  const double p = Median(program), b = Median(bare);
  std::printf("%s, %zu starts each (ms): phone-contrast median %.1f (min %.1f, max %.1f); "
              "bare window median %.1f (min %.1f, max %.1f); ratio %.2f\n",
              what, program.size(), p, *std::min_element(program.begin(), program.end()),
              *std::max_element(program.begin(), program.end()), b,
              *std::min_element(bare.begin(), bare.end()), *std::max_element(bare.begin(), bare.end()),
              b > 0 ? p / b : 0);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  std::string child, figures;
  CLI::App cli{"The Qt window's start to first paint against a bare Qt window.",
               "phone-contrast-startup-bench"};
  cli.add_option("--runs", runs, "starts of each window (default 15)")->check(CLI::Range(1, 100000));
  cli.add_option("--figures", figures, "also write the figures there, one \"name value\" a line");
  cli.add_option("--child", child, "internal: run one window and report its first paint")
      ->check(CLI::IsMember({"program", "bare"}));
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e) == 0 ? 0 : 2;
  }
  if (child == "bare" || child == "program") {
    qAddPreRoutine(&WatchFirstPaint);
    char* programArgs[] = {argv[0], nullptr};
    int programCount = 1;
    return child == "bare" ? RunBare(programCount, programArgs) : RunApplication(programCount, programArgs);
  }

  std::vector<double> programWall, bareWall, programCpu, bareCpu;
  // One pair first to warm the file cache; then in turns, each first half the time.
  for (int run = -1; run < runs; ++run) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool programNow = (turn == 0) == (run % 2 == 0);
      const Start start = Launch(programNow ? "program" : "bare");
      if (run < 0) continue;
      (programNow ? programWall : bareWall).push_back(start.wallMs);
      (programNow ? programCpu : bareCpu).push_back(start.cpuMs);
    }
  }
  Print("start to first paint, wall time", programWall, bareWall);
  Print("start to first paint, CPU time", programCpu, bareCpu);
  if (!figures.empty()) {
    std::FILE* file = std::fopen(figures.c_str(), "w");
    if (!file) {
      std::fprintf(stderr, "cannot write %s\n", figures.c_str());
      return 1;
    }
    std::fprintf(file, "startup_wall_ms %.3f\nstartup_bare_wall_ms %.3f\nstartup_wall_ratio %.4f\n",
                 Median(programWall), Median(bareWall), Median(programWall) / Median(bareWall));
    std::fprintf(file, "startup_cpu_ms %.3f\nstartup_bare_cpu_ms %.3f\nstartup_cpu_ratio %.4f\n",
                 Median(programCpu), Median(bareCpu), Median(programCpu) / Median(bareCpu));
    std::fclose(file);
  }
  return 0;
}
