// SPDX-License-Identifier: GPL-3.0-or-later
// wine-phone-host --link PATH
//
// Plays a virtual phone for a Windows test running under Wine. PATH is a COM port of the
// Wine prefix (e.g. $WINEPREFIX/dosdevices/com7); each new phone's pseudo-terminal is
// linked there. Prints the loopback TCP port it listens on as its first line, then takes
// one order per line from the test and answers one line, "ok ..." or "error ...". Runs
// until its standard input closes.
//
// Orders:
//   phone [on] [silent] [byte-gap=MS] [reply-delay=MS] [leading-zeros=N] [block=HEX]
//         [model=TEXT] [boot-answer=HEX] [unanswered=KIND] [vary=SEED] [echo]
//                                     a new phone (the old one goes); answers its path.
//                                     unanswered: frames of that kind (ping, phone-info,
//                                     read-block, ...) get no answer; vary: every reply
//                                     byte it does not promise drawn from SEED; echo:
//                                     every byte sent comes back first
//   switch-on                         the phone's power key: its boot ROM answers the probe
//   line                              baud, data bits, parity and stop-bit codes of the pty
//   received                          every byte the phone got, in hex
//   frames                            every service frame it got, in hex, one word each
//   stage | block | contrast          its stage, stored block, live contrast
//   send HEX [AFTER_MS [GAP_MS]]      bytes on the line, unasked
//   wait-waiting N                    until N bytes wait at the device, unread
//   wait-received N                   until the phone got N bytes in all
//   wait-stage NAME                   until the phone reaches the stage
//   wait-probes N                     until it has heard N probes
//   wait-frames N                     until it has got N service frames
//   probes                            how many probes it has heard
//   probe-times                       when each probe came, microseconds after the first
// Every wait gives up after 20 s: a program under Wine on a loaded machine can be slow,
// and a wait that ends early is a false failure.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "VirtualPhone.h"

namespace {

using vphone::Bytes;

std::string Hex(const Bytes& bytes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string text;
  for (auto b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

Bytes FromHex(const std::string& text) {
  if (text.size() % 2 != 0) throw std::runtime_error("odd hex " + text);
  Bytes bytes;
  for (std::size_t i = 0; i < text.size(); i += 2)
    bytes.push_back(static_cast<vphone::Byte>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

constexpr std::chrono::milliseconds kWaitLimit{20000};

// Each chunk of probe bytes alone, as its time after the first such chunk.
std::string ProbeTimes(const vphone::PhoneRecord& record) {
  std::string text;
  std::optional<vphone::Clock::time_point> first;
  for (const auto& chunk : record.received) {
    if (chunk.bytes.empty() ||
        std::any_of(chunk.bytes.begin(), chunk.bytes.end(),
                    [](vphone::Byte b) { return b != protocol::kProbeByte; }))
      continue;
    if (!first) first = chunk.time;
    const auto after = std::chrono::duration_cast<std::chrono::microseconds>(chunk.time - *first);
    text += " " + std::to_string(after.count());
  }
  return text;
}

class Host {
 public:
  explicit Host(std::string link) : link_(std::move(link)) {}

  std::string Handle(const std::string& line) {
    std::istringstream in(line);
    std::string order;
    in >> order;
    std::vector<std::string> args;
    for (std::string word; in >> word;) args.push_back(word);
    if (order == "phone") return NewPhone(args);
    if (!phone_) return "error no phone";
    const vphone::PhoneRecord record = phone_->Snapshot();
    if (order == "line") {
      const auto state = phone_->DeviceLine();
      if (!state) return "error no line";
      return "ok " + std::to_string(state->baudRate) + " " + std::to_string(state->byteSize) +
             " " + std::to_string(static_cast<int>(state->parity)) + " " +
             std::to_string(static_cast<int>(state->stopBits));
    }
    if (order == "received") return "ok " + Hex(record.AllReceived());
    if (order == "frames") {
      std::string text = "ok";
      for (const auto& frame : record.frames) text += " " + Hex(frame.bytes);
      return text;
    }
    if (order == "stage") return std::string("ok ") + vphone::StageName(record.stage);
    if (order == "block") return "ok " + Hex(Bytes(record.storedBlock.begin(), record.storedBlock.end()));
    if (order == "contrast")
      return "ok " + (record.liveContrast ? std::to_string(*record.liveContrast) : "none");
    if (order == "send" && !args.empty()) {
      const auto after = std::chrono::milliseconds(args.size() > 1 ? std::stoi(args[1]) : 0);
      const auto gap = std::chrono::milliseconds(args.size() > 2 ? std::stoi(args[2]) : 0);
      phone_->Send(FromHex(args[0]), after, gap);
      return "ok";
    }
    if (order == "wait-waiting" && args.size() == 1)
      return phone_->WaitUntilWaitingAtDevice(std::stoul(args[0]), kWaitLimit) ? "ok"
                                                                                : "error timeout";
    if (order == "wait-received" && args.size() == 1) {
      const std::size_t count = std::stoul(args[0]);
      const bool got = phone_->WaitUntil(
          [&](const vphone::PhoneRecord& r) { return r.AllReceived().size() >= count; },
          kWaitLimit);
      return got ? "ok" : "error timeout";
    }
    if (order == "wait-stage" && args.size() == 1) {
      const bool reached = phone_->WaitUntil(
          [&](const vphone::PhoneRecord& r) { return args[0] == vphone::StageName(r.stage); },
          kWaitLimit);
      return reached ? "ok" : "error timeout";
    }
    if (order == "wait-probes" && args.size() == 1) {
      const int count = std::stoi(args[0]);
      const bool heard = phone_->WaitUntil(
          [&](const vphone::PhoneRecord& r) { return r.probes >= count; }, kWaitLimit);
      return heard ? "ok" : "error timeout";
    }
    if (order == "wait-frames" && args.size() == 1) {
      const auto count = std::stoul(args[0]);
      const bool got = phone_->WaitUntil(
          [&](const vphone::PhoneRecord& r) { return r.frames.size() >= count; }, kWaitLimit);
      return got ? "ok" : "error timeout";
    }
    if (order == "switch-on") {
      phone_->SwitchOn();
      return "ok";
    }
    if (order == "probes") return "ok " + std::to_string(record.probes);
    if (order == "probe-times") return "ok" + ProbeTimes(record);
    return "error unknown order: " + line;
  }

  void Unlink() const { ::unlink(link_.c_str()); }

 private:
  std::string NewPhone(const std::vector<std::string>& args) {
    vphone::PhoneConfig config;
    config.rawLine = true;  // Wine leaves the line discipline as it finds it
    // Wine opens and closes the COM port as the test goes; the pty must not hang up
    // between, and "wait-waiting" asks the phone's own descriptor.
    config.holdDevice = true;
    for (const std::string& arg : args) {
      const auto equals = arg.find('=');
      const std::string key = arg.substr(0, equals);
      const std::string value = equals == std::string::npos ? "" : arg.substr(equals + 1);
      if (key == "on") config.switchedOn = true;
      else if (key == "silent") config.silent = true;
      else if (key == "byte-gap") config.byteGap = std::chrono::milliseconds(std::stoi(value));
      else if (key == "reply-delay") config.replyDelay = std::chrono::milliseconds(std::stoi(value));
      else if (key == "leading-zeros") config.leadingZeros = std::stoi(value);
      else if (key == "model") config.model = vphone::ModelBytes(value);
      else if (key == "vary") config.varySeed = std::stoull(value);
      else if (key == "echo") config.echo = true;
      else if (key == "unanswered") {
        // The phone hears frames of this kind and never answers them.
        bool known = false;
        for (const auto kind : {vphone::FrameKind::Ping, vphone::FrameKind::PhoneInfo,
                                vphone::FrameKind::ReadBlock, vphone::FrameKind::WritePrepare,
                                vphone::FrameKind::WriteBlock, vphone::FrameKind::SetContrast}) {
          if (value != vphone::FrameKindName(kind)) continue;
          config.replyOverride[kind] = {};
          known = true;
        }
        if (!known) return "error unanswered needs a frame kind, such as phone-info";
      }
      else if (key == "boot-answer") {
        const Bytes answer = FromHex(value);
        if (answer.size() != 1) return "error boot-answer needs one byte";
        config.bootAnswer = answer[0];
      }
      else if (key == "block") {
        const Bytes block = FromHex(value);
        if (block.size() != config.storedBlock.size()) return "error block needs 10 bytes";
        std::copy(block.begin(), block.end(), config.storedBlock.begin());
      } else return "error unknown phone option " + arg;
    }
    // The old phone stays until the end: closing its pty would hang up wineserver, which
    // holds the pty it opened last as its controlling terminal.
    if (phone_) retired_.push_back(std::move(phone_));
    phone_ = std::make_unique<vphone::VirtualPhone>(config);
    // Replace the link in one step, so Wine never finds the port missing.
    const std::string fresh = link_ + ".new";
    ::unlink(fresh.c_str());
    if (::symlink(phone_->DevicePath().c_str(), fresh.c_str()) != 0 ||
        ::rename(fresh.c_str(), link_.c_str()) != 0)
      return "error cannot link " + link_;
    return "ok " + phone_->DevicePath();
  }

  std::string link_;
  std::unique_ptr<vphone::VirtualPhone> phone_;
  std::vector<std::unique_ptr<vphone::VirtualPhone>> retired_;
};

bool ReadLine(int fd, std::string& pending, std::string& line) {
  for (;;) {
    const auto end = pending.find('\n');
    if (end != std::string::npos) {
      line = pending.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending.erase(0, end + 1);
      return true;
    }
    char chunk[512];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    pending.append(chunk, static_cast<std::size_t>(n));
  }
}

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "--link") {
    std::fprintf(stderr, "usage: wine-phone-host --link PATH\n");
    return 2;
  }
  static Host host(argv[2]);
  host.Unlink();  // a link left by an earlier run points at a pty that is gone

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 4) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("wine-phone-host: socket");
    return 1;
  }
  std::printf("%u\n", static_cast<unsigned>(ntohs(address.sin_port)));
  std::fflush(stdout);

  // The launcher closes our standard input when its test has ended.
  std::thread([] {
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    host.Unlink();
    std::_Exit(0);
  }).detach();

  for (;;) {
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::string pending, line;
    while (ReadLine(client, pending, line)) {
      std::string answer;
      try {
        answer = host.Handle(line);
      } catch (const std::exception& error) {
        answer = std::string("error ") + error.what();
      }
      WriteAll(client, answer + "\n");
    }
    ::close(client);
  }
}
