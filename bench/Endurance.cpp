// SPDX-License-Identifier: GPL-3.0-or-later
// phone-contrast-endurance: the real window, serial driver and waits for a long while
// against two virtual-phone processes. First many start/cancel cycles against a phone that
// stays switched off; then service mode on a second phone: idle for a while (its CPU use),
// then the slider moved every 50 ms and a save every minute. Prints resident memory and
// open descriptors along the way, and compares every frame the window wrote (from its
// wire trace) with what the phone got. scripts/endurance.sh runs it.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QComboBox>
#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "BoxTexts.h"
#include "PhoneLog.h"
#include "ProcessUsage.h"
#include "VirtualPhoneProcess.h"
#include "qt/Application.h"
#include "qt/Startup.h"
#include "qt/TForm1.h"
#include "serial/PortList.h"
#include "session/PhoneSession.h"
#include "trace/WindowTrace.h"

namespace {

using Clock = std::chrono::steady_clock;
using Frame = std::vector<std::uint8_t>;

struct Footprint {
  double rssMiB = 0;
  int descriptors = 0;
};

// Resident memory is the second field of statm, counted in pages: 25600 pages of 4096 bytes give
// 100 MiB. Descriptors are counted by listing the process's own fd directory, and listing it opens
// one more, which is taken off again.
Footprint Measure() {
  Footprint f;
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  f.rssMiB = static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
             (1024.0 * 1024.0);
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++f.descriptors;
  --f.descriptors;  // the iterator's own
  return f;
}

// Flushes after each line, so a run of an hour or more can be followed even when its output goes
// to a file or pipe.
void Print(const std::string& when, const Footprint& f) {
  std::printf("%-34s resident %7.2f MiB, %3d descriptors\n", when.c_str(), f.rssMiB, f.descriptors);
  std::fflush(stdout);
}

// Waits in an event loop instead of sleeping, so the window's timers, painting and serial traffic
// go on meanwhile. Calling it with a plain sleep in its place would stop the very work being
// measured.
void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// Takes two digits at a time: "050207" gives 05, 02, 07. An empty string gives an empty frame and
// an odd last digit is dropped. std::stoi throws if a pair does not start with a hex digit.
Frame FromHex(const std::string& hex) {
  Frame bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The service frames the window wrote, in order, from its trace.
std::vector<Frame> WrittenServiceFrames(const std::string& tracePath) {
  std::vector<Frame> frames;
  std::ifstream in(tracePath);
  std::string line;
  while (std::getline(in, line)) {
    // With exceptions turned off, a line that is not valid JSON, such as one cut short, comes back
    // as discarded and is skipped.
    const auto record = nlohmann::json::parse(line, nullptr, false);
    if (record.is_discarded() || record.value("event", "") != "write") continue;
    // The name can be absent or null; converting a null to a string would throw, so its type is
    // checked first.
    if (!record.contains("frame") || !record["frame"].is_string()) continue;
    const std::string name = record["frame"];
    // Probes and the boot block belong to the start, before service mode. Pings sent during the
    // start do stay in the list, and main skips leading frames the phone did not get.
    if (name == "probe" || name == "boot block") continue;
    frames.push_back(FromHex(record.value("bytes", "")));
  }
  return frames;
}

struct PhoneFrames {
  std::vector<Frame> frames;
  int strayBytes = 0;  // bytes that were no whole frame: interleaved or cut
};

// The frames the phone got from its service mode on: type, length, type XOR length, payload.
PhoneFrames ReceivedServiceFrames(const bench::PhoneLog& log) {
  // Without a service-mode stage in the record the result stays empty, and main then counts every
  // written frame as lost.
  PhoneFrames out;
  const auto from = bench::StageTime(log, "service-mode");
  if (!from) return out;
  std::vector<std::uint8_t> bytes;
  for (const auto& b : log.received)
    if (b.time >= *from) bytes.push_back(b.byte);
  std::size_t i = 0;
  while (i < bytes.size()) {
    // The length checks come first in each step, so no index passes the end. For 02 01 03 14 the
    // check byte fits, 02 XOR 01 being 03, and the length 01 makes a frame of 3 + 1 = 4 bytes.
    if (i + 3 <= bytes.size() && (bytes[i] ^ bytes[i + 1]) == bytes[i + 2] &&
        i + 3 + bytes[i + 1] <= bytes.size()) {
      const std::size_t end = i + 3 + bytes[i + 1];
      out.frames.emplace_back(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(end));
      i = end;
    } else {
      // Moves on by a single byte, so that the search falls into step again at the next whole
      // frame after a cut or interleaved one.
      ++out.strayBytes;
      ++i;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string phoneProgram;
  int cycles = 1000;
  int serviceSeconds = 3600;
  int idleSeconds = 30;
  int moveEveryMs = 50;
  int saveEverySeconds = 60;
  std::string workDir = ".";
  CLI::App cli{"The window against virtual phones for a long while: memory, descriptors, "
               "idle CPU, frames lost or interleaved.",
               "phone-contrast-endurance"};
  cli.add_option("--phone-program", phoneProgram, "the virtual-phone program")->required();
  cli.add_option("--cycles", cycles, "start/cancel cycles (default 1000)")->check(CLI::Range(1, 1000000));
  cli.add_option("--service-seconds", serviceSeconds,
                 "seconds of slider moves and saves in service mode (default 3600)")
      ->check(CLI::Range(1, 1000000));
  cli.add_option("--idle-seconds", idleSeconds, "seconds idle in service mode for the CPU figure (default 30)")
      ->check(CLI::Range(1, 100000));
  cli.add_option("--move-every-ms", moveEveryMs, "slider move period (default 50)")->check(CLI::Range(1, 100000));
  cli.add_option("--save-every-seconds", saveEverySeconds, "save period (default 60)")
      ->check(CLI::Range(1, 100000));
  cli.add_option("--work-dir", workDir, "where the trace and the phone's record go (default .)");
  CLI11_PARSE(cli, argc, argv);

  const std::string tracePath = workDir + "/endurance-trace.jsonl";
  const std::string recordPath = workDir + "/endurance-phone.jsonl";
  // Stays off for ever: every start waits for power-on until it is cancelled.
  testproc::VirtualPhoneProcess offPhone(phoneProgram, {"--on-after-probes", "1000000000"});
  // The ten bytes after --block are the stored block. Bytes 1 to 9 are repeated in kRestOfBlock
  // below, so change both together.
  testproc::VirtualPhoneProcess phone(phoneProgram, {"--on-after-probes", "2", "--boot-delay", "0",
                                                     "--block", "2a0d11130a0300ff7f1a", "--record",
                                                     recordPath});
  for (testproc::VirtualPhoneProcess* started : {&offPhone, &phone})
    if (started->Device().empty()) throw std::runtime_error("virtual-phone printed no device");

  // The application object sees just the program name; the options were already parsed above.
  int appArgc = 1;
  Application app(appArgc, argv);
  // Declared before the form because the seat keeps a reference to this list and the form a
  // pointer to the seat. A single text in it fails the run.
  std::vector<std::string> boxes;
  bench::BoxTexts boxTexts(boxes);
  QTemporaryDir settingsDir;
  const std::string offEntry = offPhone.Device() + ": switched-off phone";
  const std::string onEntry = phone.Device() + ": phone";
  // The port list is fixed to the two virtual phones, and the settings file lies in a temporary
  // directory, so neither real ports nor a user's settings affect the run. The lambda holds the
  // entries by reference, so they must outlive the host.
  const app::Host host{[&] { return std::vector<std::string>{offEntry, onEntry}; },
                       {settingsDir.filePath("phone-contrast.INI").toStdString()}};
  trace::WindowTrace trace(tracePath, "phone-contrast");

  int failures = 0;
  Footprint first, afterCycles, serviceFirst, serviceLast, last;
  double idleCpuPercent = 0;
  int saves = 0, moves = 0;
  {
    // This scope destroys the window before the phones are ended and the two logs are compared.
    TForm1 form({.trace = &trace.Driver(), .host = host});
    // Set before FormCreate, so that a notice raised during creation is also taken down.
    form.ShowNoticesIn(&boxTexts);
    form.FormCreate();
    // If the entry is not listed yet, toggling auto detect is tried once; select throws if it is
    // still absent.
    if (form.cmbCOMPort->findText(QString::fromStdString(onEntry)) < 0) form.chkAutoDetect->click();
    form.show();
    auto select = [&](const std::string& entry) {
      const int index = form.cmbCOMPort->findText(QString::fromStdString(entry));
      if (index < 0) throw std::runtime_error("not in the port list: " + entry);
      form.cmbCOMPort->setCurrentIndex(index);
    };
    // Lets the first paint and pending events finish, since the final descriptor count is compared
    // with this measurement.
    RunFor(200);
    first = Measure();
    Print("before the first cycle", first);

    // Start, wait a while as the phone stays off, cancel.
    select(offEntry);
    // The fixed seed repeats the same series of waits on each run with the same library, so a
    // failing cycle can be reproduced.
    std::mt19937 random(1);
    std::uniform_int_distribution<int> wait(50, 400);
    const auto cyclesStart = Clock::now();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
      // The cancel must be queued before the click, because the click does not return until the
      // start is over. The start's own event processing fires it 50 to 400 ms later.
      QTimer::singleShot(wait(random), Qt::PreciseTimer, &form, [&] { form.Session().Cancel(); });
      form.cmdStartBoot->click();  // returns when the start has ended
      // This phone stays off, so an active service mode here can only be wrong.
      if (form.Session().Reading().serviceModeActive) ++failures;
      if (cycle == 1) Print("after cycle 1", Measure());
      if (cycle % 100 == 0) Print("after cycle " + std::to_string(cycle), Measure());
    }
    afterCycles = Measure();
    Print("after the last cycle", afterCycles);
    std::printf("%d cycles in %.1f s\n", cycles,
                std::chrono::duration<double>(Clock::now() - cyclesStart).count());

    // Service mode on the phone that answers.
    select(onEntry);
    form.cmdStartBoot->click();
    if (!form.Session().Reading().serviceModeActive) {
      std::printf("FAILED: the start did not reach service mode\n");
      return 1;
    }
    // Leaves the traffic of the start out of the idle figure.
    RunFor(1000);
    const bench::ProcessUsage idleBefore = bench::CurrentUsage();
    const auto idleStart = Clock::now();
    RunFor(idleSeconds * 1000);
    const double idleWall = std::chrono::duration<double>(Clock::now() - idleStart).count();
    const bench::ProcessUsage idleAfter = bench::CurrentUsage();
    // CPU time over the measured wall time, not the requested one: 0.03 s over 30 s is 0.1 % of
    // one core.
    idleCpuPercent = 100.0 * (idleAfter.cpuSeconds - idleBefore.cpuSeconds) / idleWall;
    std::printf("idle in service mode: %.1f s, CPU %.3f %%, %ld wake-ups\n", idleWall, idleCpuPercent,
                idleAfter.voluntarySwitches - idleBefore.voluntarySwitches);
    serviceFirst = Measure();
    Print("service mode, before the moves", serviceFirst);

    // The slider sweeps up and down every moveEveryMs; a save every saveEverySeconds.
    QEventLoop running;
    QTimer mover, saver, sampler, stop;
    int direction = 1;
    QObject::connect(&mover, &QTimer::timeout, [&] {
      QSlider* slider = form.selContrast;
      // The direction is turned before the step, so the slider never asks for a position past an
      // end: at a maximum of 127 the next position is 126.
      if (slider->value() >= slider->maximum()) direction = -1;
      if (slider->value() <= slider->minimum()) direction = 1;
      slider->setSliderPosition(slider->value() + direction);
      ++moves;
    });
    QObject::connect(&saver, &QTimer::timeout, [&] {
      // Counted before the click, so a save whose block never reaches the phone still shows up as
      // a difference from writeBlocks.
      ++saves;
      form.cmdSave->click();
    });
    const auto serviceStart = Clock::now();
    QObject::connect(&sampler, &QTimer::timeout, [&] {
      const long s = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - serviceStart).count();
      Print("service mode, " + std::to_string(s) + " s", Measure());
    });
    QObject::connect(&stop, &QTimer::timeout, &running, &QEventLoop::quit);
    mover.start(moveEveryMs);
    saver.start(saveEverySeconds * 1000);
    sampler.start(60000);
    stop.setSingleShot(true);
    // The option's upper limit of 1000000 s gives 1000000000 ms, which still fits an int.
    stop.start(serviceSeconds * 1000);
    running.exec();
    // The sources stop first, so that the wait below drains what is under way while no new frames
    // are added.
    mover.stop();
    saver.stop();
    sampler.stop();
    RunFor(1000);  // the last move reaches the phone
    serviceLast = Measure();
    Print("service mode, after the moves", serviceLast);
    form.cmdExitServicemode->click();
    RunFor(500);
    last = Measure();
    Print("after leaving service mode", last);
    form.close();
  }
  // Ended before its record is opened, so nothing is being added while it is read.
  phone.End();
  offPhone.End();

  // What the window wrote against what the phone got.
  const auto written = WrittenServiceFrames(tracePath);
  std::ifstream recordFile(recordPath);
  const auto log = bench::ParsePhoneLog(recordFile);
  if (!log) {
    std::printf("FAILED: the phone's record does not read\n");
    return 1;
  }
  const PhoneFrames received = ReceivedServiceFrames(*log);
  // Pings sent while the phone still booted never reach its service mode: start at the
  // first written frame the phone got.
  std::size_t start = 0;
  while (start < written.size() && !received.frames.empty() && written[start] != received.frames.front())
    ++start;
  // Matches a common run from the front and stops at the first difference; it does not search for
  // a later match. If the 4th of 10 differing frames is dropped, 3 match, and the result is 7 lost
  // and 6 extra. The numbers show that something went wrong, not how many frames were hit.
  std::size_t matched = 0;
  while (start + matched < written.size() && matched < received.frames.size() &&
         written[start + matched] == received.frames[matched])
    ++matched;
  const long lost = static_cast<long>(written.size() - start) - static_cast<long>(matched);
  const long extra = static_cast<long>(received.frames.size()) - static_cast<long>(matched);
  // Each block written is the phone's block with only byte 0, the contrast, changed.
  const Frame kRestOfBlock{0x0D, 0x11, 0x13, 0x0A, 0x03, 0x00, 0xFF, 0x7F, 0x1A};
  long writeBlocks = 0, wrongBlocks = 0;
  for (const auto& f : received.frames) {
    // A block write is 19 bytes: 3 of header and 16 of payload, whose first byte is 12. The ten
    // block bytes stand at 8 to 17, so the comparison starts at 9 and leaves out the contrast at
    // 8, which the slider changes.
    if (f.size() != 19 || f[0] != 0x14 || f[3] != 0x12) continue;
    ++writeBlocks;
    if (Frame(f.begin() + 9, f.begin() + 18) != kRestOfBlock) ++wrongBlocks;
  }

  std::printf("slider moves %d, saves %d, frames written in service mode %zu (%zu before the phone "
              "was up), frames received %zu\n",
              moves, saves, written.size(), start, received.frames.size());
  std::printf("frames lost %ld, frames received but not written or out of order %ld, stray bytes %d, "
              "block writes at the phone %ld (%ld not the stored block with byte 0 changed)\n",
              lost, extra, received.strayBytes, writeBlocks, wrongBlocks);
  std::printf("message boxes %zu%s%s\n", boxes.size(), boxes.empty() ? "" : ", first: ",
              boxes.empty() ? "" : boxes.front().c_str());
  std::printf("resident memory: first %.2f MiB, last %.2f MiB; descriptors: first %d, last %d "
              "(in service mode: %d to %d, the port open)\n",
              first.rssMiB, last.rssMiB, first.descriptors, last.descriptors,
              serviceFirst.descriptors, serviceLast.descriptors);
  std::printf("idle CPU in service mode: %.3f %%\n", idleCpuPercent);
  // Resident memory and idle CPU are printed for the reader but do not decide the result.
  // Descriptors must return exactly to their first count, and each save must have produced one
  // block write.
  const bool ok = failures == 0 && last.descriptors == first.descriptors && lost == 0 && extra == 0 && received.strayBytes == 0 &&
                  writeBlocks == saves && wrongBlocks == 0 && boxes.empty();
  std::printf("%s\n", ok ? "PASS" : "FAILED");
  return ok ? 0 : 1;
}
