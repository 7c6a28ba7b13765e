// virtual-phone: serves a phone on a pseudo-terminal until killed or until its standard
// input closes. The first line it prints is the device path to open.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <CLI/CLI.hpp>
#include <map>

#include "VirtualPhone.h"

namespace {

std::optional<vphone::Bytes> ParseHex(const std::string& text) {
  vphone::Bytes bytes;
  std::string digits;
  for (char c : text)
    if (c != ' ' && c != ':') digits.push_back(c);
  if (digits.size() % 2 != 0) return std::nullopt;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = digits.substr(i, 2);
    const long value = std::strtol(pair.c_str(), &end, 16);
    if (*end != '\0') return std::nullopt;
    bytes.push_back(static_cast<vphone::Byte>(value));
  }
  return bytes;
}

template <std::size_t N>
std::array<vphone::Byte, N> ParseFixedHex(const std::string& option, const std::string& text) {
  const auto bytes = ParseHex(text);
  if (!bytes || bytes->size() != N)
    throw CLI::ValidationError(option, "needs " + std::to_string(N) + " bytes in hex, not \"" +
                                           text + "\"");
  std::array<vphone::Byte, N> fixed{};
  std::copy(bytes->begin(), bytes->end(), fixed.begin());
  return fixed;
}

std::string Hex(const vphone::Bytes& bytes, bool spaced = true) {
  std::string text;
  char digits[4];
  for (auto b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    if (spaced && !text.empty()) text += ' ';
    text += digits;
  }
  return text;
}

// Appends what the phone read, wrote and became to a file as it happens, with the times
// the phone took, so that another process can measure the line against its own clock.
class RecordWriter {
 public:
  RecordWriter(const vphone::VirtualPhone& phone, std::FILE* file)
      : phone_(phone), file_(file), thread_([this] { Run(); }) {}
  ~RecordWriter() {
    stop_ = true;
    thread_.join();
    WriteNew(phone_.Snapshot());
    std::fclose(file_);
  }
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

 private:
  void Run() {
    while (!stop_) {
      // Wakes on every step of the phone that changed the record; looks at stop_ now and then.
      phone_.WaitUntil(
          [this](const vphone::PhoneRecord& r) {
            return r.received.size() != received_ || r.sent.size() != sent_ ||
                   r.stages.size() != stages_;
          },
          std::chrono::milliseconds(200));
      WriteNew(phone_.Snapshot());
    }
  }

  void WriteNew(const vphone::PhoneRecord& record) {
    std::vector<std::tuple<long long, std::string, std::string>> lines;
    const auto ns = [](vphone::Clock::time_point t) {
      return static_cast<long long>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
    };
    for (; received_ < record.received.size(); ++received_)
      lines.emplace_back(ns(record.received[received_].time), "rx",
                         Hex(record.received[received_].bytes, false));
    for (; sent_ < record.sent.size(); ++sent_)
      lines.emplace_back(ns(record.sent[sent_].time), "tx", Hex(record.sent[sent_].bytes, false));
    for (; stages_ < record.stages.size(); ++stages_)
      lines.emplace_back(ns(record.stages[stages_].first), "stage",
                         vphone::StageName(record.stages[stages_].second));
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    for (const auto& [time, kind, text] : lines)
      std::fprintf(file_, "%lld %s %s\n", time, kind.c_str(), text.c_str());
    std::fflush(file_);
  }

  const vphone::VirtualPhone& phone_;
  std::FILE* file_;
  std::atomic<bool> stop_{false};
  std::size_t received_ = 0;
  std::size_t sent_ = 0;
  std::size_t stages_ = 0;
  std::thread thread_;
};

}  // namespace

// The kinds of frame by the names the options take.
std::map<std::string, vphone::FrameKind> FrameKindsByName() {
  using vphone::FrameKind;
  std::map<std::string, FrameKind> kinds;
  for (FrameKind kind : {FrameKind::Ping, FrameKind::PhoneInfo, FrameKind::ReadBlock,
                         FrameKind::WritePrepare, FrameKind::WriteBlock, FrameKind::SetContrast,
                         FrameKind::ExitService})
    kinds[vphone::FrameKindName(kind)] = kind;
  return kinds;
}

vphone::FrameKind KindOf(const std::string& option, const std::string& name) {
  const auto kinds = FrameKindsByName();
  if (const auto it = kinds.find(name); it != kinds.end()) return it->second;
  std::string known;
  for (const auto& entry : kinds) known += (known.empty() ? "" : ", ") + entry.first;
  throw CLI::ValidationError(option, "no frame is called \"" + name + "\" (" + known + ")");
}

// "KIND=MS" for --late.
std::pair<vphone::FrameKind, std::chrono::milliseconds> ParseLate(const std::string& text) {
  const auto equals = text.find('=');
  if (equals == std::string::npos)
    throw CLI::ValidationError("--late", "takes KIND=MS, not \"" + text + "\"");
  const std::string digits = text.substr(equals + 1);
  char* end = nullptr;
  const long ms = std::strtol(digits.c_str(), &end, 10);
  if (digits.empty() || *end != '\0' || ms < 0 || ms > 1000000000)
    throw CLI::ValidationError("--late", "needs milliseconds after =, not \"" + digits + "\"");
  return {KindOf("--late", text.substr(0, equals)), std::chrono::milliseconds(ms)};
}

// "KIND" or "KIND:N" for --vanish-after.
vphone::PhoneConfig::VanishAfter ParseVanishAfter(const std::string& text) {
  const auto colon = text.find(':');
  vphone::PhoneConfig::VanishAfter after{KindOf("--vanish-after", text.substr(0, colon)), 1};
  if (colon != std::string::npos) {
    const std::string digits = text.substr(colon + 1);
    char* end = nullptr;
    const long nth = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0' || nth < 1 || nth > 1000000000)
      throw CLI::ValidationError("--vanish-after", "needs a count from 1 after :, not \"" +
                                                       digits + "\"");
    after.nth = static_cast<int>(nth);
  }
  return after;
}

int main(int argc, char** argv) {
  vphone::PhoneConfig config;
  config.switchedOn = true;
  config.rawLine = true;  // a program under Wine may leave the line as it finds it
  bool log = false;
  std::string recordPath;
  std::string model, modelHex, block, badBootAnswer;
  std::optional<int> onAfterProbes, onAfterMs;
  int bootDelay = 20, replyDelay = 0, byteGap = 0, leadingZeros = 0;
  std::vector<std::string> late;
  std::string vanishAfter;

  CLI::App app{
      "Prints the device path of a pseudo-terminal on the first line and plays a phone on it\n"
      "until killed or until standard input closes. Exit codes: 0 done, 2 a wrong option.",
      "virtual-phone"};
  const auto ms = CLI::Range(0, 1000000000);
  app.add_option("--model", model, "model text in the info reply (default S45i)");
  app.add_option("--model-hex", modelHex, "the twelve raw model bytes instead");
  app.add_option("--block", block,
                 "the ten stored display block bytes in hex (default 2a112233445566778899)");
  app.add_option("--on-after-probes", onAfterProbes,
                 "switched off until N probes went unheard (default: on at once)")
      ->check(ms);
  app.add_option("--on-after-ms", onAfterMs, "switched off for MS milliseconds")->check(ms);
  app.add_option("--boot-delay", bootDelay,
                 "milliseconds from the boot answer to the service mode (default 20)")
      ->check(ms);
  app.add_option("--reply-delay", replyDelay, "milliseconds before each reply")->check(ms);
  app.add_option("--byte-gap", byteGap, "milliseconds between two reply bytes")->check(ms);
  app.add_option("--leading-zeros", leadingZeros, "00 bytes ahead of the block reply")->check(ms);
  app.add_option("--bad-boot-answer", badBootAnswer,
                 "answer (one byte in hex) to a boot block with a wrong check byte");
  app.add_option("--late", late,
                 "KIND=MS: the answers to this kind of frame come MS milliseconds after it, in\n"
                 "place of --reply-delay; answers keep the order of their frames. Repeatable.\n"
                 "Kinds: ping, phone-info, read-block, write-prepare, write-block,\n"
                 "set-contrast, exit. Example: --late set-contrast=280")
      ->take_all();
  app.add_option("--vanish-after", vanishAfter,
                 "KIND[:N]: the device disappears once the phone has answered the Nth frame of\n"
                 "this kind (default the first), as a pulled cable, 100 ms after the answer went\n"
                 "out; example: write-block:2");
  app.add_flag("--silent", config.silent, "answer nothing");
  app.add_flag("--log", log, "one line per event on standard error");
  app.add_option("--record", recordPath,
                 "every chunk read and written and every stage, one line each:\n"
                 "\"NS rx HEX\", \"NS tx HEX\", \"NS stage NAME\"; NS is the monotonic clock in\n"
                 "nanoseconds, comparable across processes");
  try {
    app.parse(argc, argv);
    using std::chrono::milliseconds;
    if (!model.empty()) config.model = vphone::ModelBytes(model);
    if (!modelHex.empty()) config.model = ParseFixedHex<12>("--model-hex", modelHex);
    if (!block.empty())
      config.storedBlock = ParseFixedHex<protocol::kDisplayBlockSize>("--block", block);
    if (onAfterProbes) {
      config.switchedOn = false;
      config.switchOnAfterProbes = *onAfterProbes;
    }
    if (onAfterMs) {
      config.switchedOn = false;
      config.switchOnAfter = milliseconds(*onAfterMs);
    }
    config.bootDelay = milliseconds(bootDelay);
    config.replyDelay = milliseconds(replyDelay);
    config.byteGap = milliseconds(byteGap);
    config.leadingZeros = leadingZeros;
    if (!badBootAnswer.empty())
      config.badBootAnswer = ParseFixedHex<1>("--bad-boot-answer", badBootAnswer)[0];
    for (const auto& text : late) {
      const auto [kind, by] = ParseLate(text);
      config.lateBy.insert_or_assign(kind, by);
    }
    if (!vanishAfter.empty()) config.vanishAfterFrame = ParseVanishAfter(vanishAfter);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }
  if (log) config.log = [](const std::string& line) { std::cerr << line << std::endl; };

  std::FILE* recordFile = nullptr;
  if (!recordPath.empty()) {
    recordFile = std::fopen(recordPath.c_str(), "w");
    if (!recordFile) {
      std::cerr << "virtual-phone: cannot write " << recordPath << "\n";
      return 2;
    }
  }

  vphone::VirtualPhone phone(config);
  std::optional<RecordWriter> recorder;
  if (recordFile) recorder.emplace(phone, recordFile);
  std::cout << phone.DevicePath() << std::endl;

  char buffer[256];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  recorder.reset();

  if (log) {
    const auto record = phone.Snapshot();
    const vphone::Bytes block(record.storedBlock.begin(), record.storedBlock.end());
    std::cerr << "stored block: " << Hex(block) << "\n";
    std::cerr << "live contrast: "
              << (record.liveContrast ? std::to_string(*record.liveContrast) : "none") << "\n";
  }
  return 0;
}
