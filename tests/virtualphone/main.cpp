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

#include "VirtualPhone.h"

namespace {

// Turns the command line into a PhoneConfig, starts a VirtualPhone with it and prints the device
// path for the caller to open. The main thread then only waits on standard input, whose end is the
// signal to stop, while the phone serves its line. With a record file, a RecordWriter follows the
// phone from a thread of its own and copies each new entry of the phone's record to the file.
// Options and the record file are checked before the phone is made, so a wrong command line ends
// the program without a device path.
const char* const kUsage =
    "usage: virtual-phone [options]\n"
    "Prints the device path of a pseudo-terminal on the first line and plays a phone on it\n"
    "until killed or until standard input closes.\n"
    "  --model TEXT            model text in the info reply (default S45i)\n"
    "  --model-hex HEX         the twelve raw model bytes instead\n"
    "  --block HEX             the ten stored display block bytes (default 2a112233445566778899)\n"
    "  --on-after-probes N     switched off until N probes went unheard (default: on at once)\n"
    "  --on-after-ms MS        switched off for MS milliseconds\n"
    "  --boot-delay MS         from the boot answer to the service mode (default 20)\n"
    "  --reply-delay MS        before each reply\n"
    "  --byte-gap MS           between two reply bytes\n"
    "  --leading-zeros N       00 bytes ahead of the block reply\n"
    "  --bad-boot-answer HEX   answer to a boot block with a wrong check byte\n"
    "  --silent                answer nothing\n"
    "  --log                   one line per event on standard error\n"
    "  --record FILE           every chunk read and written and every stage, one line each:\n"
    "                          \"NS rx HEX\", \"NS tx HEX\", \"NS stage NAME\"; NS is the\n"
    "                          monotonic clock in nanoseconds, comparable across processes\n";

// Does not return, which the parsers rely on: they use their value straight after the check that
// calls this. The exit code for a wrong command line is 2.
[[noreturn]] void Usage(const std::string& problem) {
  std::cerr << "virtual-phone: " << problem << "\n" << kUsage;
  std::exit(2);
}

// Spaces and colons may stand anywhere, so "2A 0D", "2A:0D" and "2a0d" give the same two bytes. An
// odd number of digits gives no value, and an empty text gives an empty list, so a caller that
// needs a certain length has to check it.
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
    // strtol stops at the first character that is no hex digit, so for "5G" end points at G and
    // the text is refused.
    if (*end != '\0') return std::nullopt;
    bytes.push_back(static_cast<vphone::Byte>(value));
  }
  return bytes;
}

int ParseNumber(const std::string& option, const std::string& text) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Text after the number, as in "20ms", leaves end short of the terminator. An empty text would
  // pass that test and is caught by itself. The upper bound keeps the value within an int, and a
  // number too large for strtol comes back as the largest long, which is refused as well.
  if (text.empty() || *end != '\0' || value < 0 || value > 1000000000)
    Usage(option + " needs a number, not \"" + text + "\"");
  return static_cast<int>(value);
}

template <std::size_t N>
std::array<vphone::Byte, N> ParseFixedHex(const std::string& option, const std::string& text) {
  const auto bytes = ParseHex(text);
  // Too few bytes are refused as well as too many; nothing is padded or cut. One byte for
  // --bad-boot-answer passes as "A5" but not as "A5 00".
  if (!bytes || bytes->size() != N)
    Usage(option + " needs " + std::to_string(N) + " bytes in hex, not \"" + text + "\"");
  std::array<vphone::Byte, N> fixed{};
  std::copy(bytes->begin(), bytes->end(), fixed.begin());
  return fixed;
}

// Spaced gives "2A 0D" for people to read; the record file takes "2A0D", so that a chunk stays one
// field of its line.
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
  // The thread starts here and uses the members at once, which works because thread_ is declared
  // last and so is initialized after the others.
  RecordWriter(const vphone::VirtualPhone& phone, std::FILE* file)
      : phone_(phone), file_(file), thread_([this] { Run(); }) {}
  // The order matters: once the thread is joined, nothing else touches the counters or the file,
  // so a last snapshot can write what came after the thread's last look. Only then is the file
  // closed.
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
            // Compares with what is already written, so an entry that arrived between two waits
            // ends the next wait at once.
            return r.received.size() != received_ || r.sent.size() != sent_ ||
                   r.stages.size() != stages_;
          },
          std::chrono::milliseconds(200));
      // After a wait that merely timed out the counters equal the sizes, and no line is written.
      WriteNew(phone_.Snapshot());
    }
  }

  // Writes the entries beyond the three counters and moves the counters on, so a later snapshot
  // does not repeat them. The phone keeps three separate lists, which are merged by time here: a
  // read at 100, a write at 150 and a stage at 120 come out as rx, stage, tx. The sort is stable,
  // so entries with equal times keep the order rx, tx, stage. The order is made within one call,
  // not across the file.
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
    // Flushed after each batch, so that another process can follow the file while the phone runs.
    std::fflush(file_);
  }

  // A reference only, so the phone must outlive the writer.
  const vphone::VirtualPhone& phone_;
  // Passed in open and owned from then on; the destructor closes it.
  std::FILE* file_;
  // Atomic because the destructor sets it while the thread reads it.
  std::atomic<bool> stop_{false};
  std::size_t received_ = 0;
  std::size_t sent_ = 0;
  std::size_t stages_ = 0;
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  vphone::PhoneConfig config;
  config.switchedOn = true;
  config.rawLine = true;  // a program under Wine may leave the line as it finds it
  bool log = false;
  std::string recordPath;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Moves i on to the value, so the loop does not take the value for an option. Each call uses
    // up an argument, so a branch calls it once.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(option + " needs a value");
      return argv[++i];
    };
    using std::chrono::milliseconds;
    if (option == "--help" || option == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (option == "--model") {
      config.model = vphone::ModelBytes(value());
    } else if (option == "--model-hex") {
      config.model = ParseFixedHex<12>(option, value());
    } else if (option == "--block") {
      config.storedBlock = ParseFixedHex<protocol::kDisplayBlockSize>(option, value());
    } else if (option == "--on-after-probes") {
      // The phone must start switched off, or there would be nothing for the probes to switch on.
      // The option for milliseconds does the same.
      config.switchedOn = false;
      config.switchOnAfterProbes = ParseNumber(option, value());
    } else if (option == "--on-after-ms") {
      config.switchedOn = false;
      config.switchOnAfter = milliseconds(ParseNumber(option, value()));
    } else if (option == "--boot-delay") {
      config.bootDelay = milliseconds(ParseNumber(option, value()));
    } else if (option == "--reply-delay") {
      config.replyDelay = milliseconds(ParseNumber(option, value()));
    } else if (option == "--byte-gap") {
      config.byteGap = milliseconds(ParseNumber(option, value()));
    } else if (option == "--leading-zeros") {
      config.leadingZeros = ParseNumber(option, value());
    } else if (option == "--bad-boot-answer") {
      config.badBootAnswer = ParseFixedHex<1>(option, value())[0];
    } else if (option == "--silent") {
      config.silent = true;
    } else if (option == "--log") {
      log = true;
    } else if (option == "--record") {
      recordPath = value();
    } else {
      Usage("unknown option " + option);
    }
  }
  if (log) config.log = [](const std::string& line) { std::cerr << line << std::endl; };

  std::FILE* recordFile = nullptr;
  if (!recordPath.empty()) {
    // Opened for writing from the start, so an earlier record under this name is lost.
    recordFile = std::fopen(recordPath.c_str(), "w");
    if (!recordFile) Usage("cannot write " + recordPath);
  }

  vphone::VirtualPhone phone(config);
  std::optional<RecordWriter> recorder;
  if (recordFile) recorder.emplace(phone, recordFile);
  // endl flushes, so a caller that reads the path through a pipe gets it at once. The recorder is
  // already running by then.
  std::cout << phone.DevicePath() << std::endl;

  char buffer[256];
  // The bytes read are thrown away. End of input gives 0 and an error gives -1, and either one
  // ends the wait.
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  // Completes and closes the record while the phone still exists, as the writer takes its last
  // snapshot from it.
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
