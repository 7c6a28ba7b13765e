// SPDX-License-Identifier: GPL-3.0-or-later
// virtual-phone: serves a phone on a pseudo-terminal until killed or until its standard
// input closes. The first line it prints is the device path to open.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "PhoneTrace.h"
#include "ReplayScript.h"
#include "Version.h"
#include "VirtualPhone.h"
#include "WaitForEnd.h"
#include "trace/TraceFile.h"

namespace {

// Hex as people type it: pairs of digits, either case, and spaces or colons anywhere
// between them ("2a112233...", "2A 11 22 ...", "2a:11:22:...").
std::optional<vphone::Bytes> ParseHex(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c != ' ' && c != ':') digits.push_back(c);
  return trace::BytesFromHex(digits);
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

// Exit codes, as --help gives them.
constexpr int kDone = 0;
constexpr int kWrongOption = 2;
constexpr int kBadTrace = 3;
constexpr int kLeftTheTrace = 4;

// The script of --replay TRACE; throws std::runtime_error saying why there is none.
vphone::ReplayScript ReadReplay(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the trace " + path + " (" + std::strerror(errno) + ")");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto parsed = vphone::ReplayScriptFrom(lines);
  if (!parsed.script) throw std::runtime_error("cannot replay " + path + ": " + parsed.error);
  return std::move(*parsed.script);
}

int main(int argc, char** argv) {
  vphone::PhoneConfig config;
  config.switchedOn = true;
  config.rawLine = true;  // a program under Wine may leave the line as it finds it
  bool log = false;
  std::string recordPath, replayPath;
  std::string model, modelHex, block, badBootAnswer;
  std::optional<int> onAfterProbes, onAfterMs;
  int bootDelay = 20, replyDelay = 0, byteGap = 0, leadingZeros = 0;
  std::vector<std::string> late;
  std::string vanishAfter;

  CLI::App app{
      "Prints the device path of a pseudo-terminal on the first line and plays a phone on it\n"
      "until killed (SIGINT, SIGTERM) or its standard input ends: a pipe, or its own terminal\n"
      "with Ctrl-D. It reads no terminal from the background, nor /dev/null.\n"
      "Exit codes: 0 done, 2 a wrong option or a record file that cannot be written,\n"
      "3 a --replay trace that cannot be read or is no trace, 4 the program sent what the\n"
      "--replay trace does not have (said on standard error when it happens).",
      "virtual-phone"};
  app.set_version_flag("--version", std::string("virtual-phone ") + PHONE_CONTRAST_VERSION + "\n" +
                                        PHONE_CONTRAST_LICENCE);
  const auto ms = CLI::Range(0, 1000000000);
  std::vector<CLI::Option*> rules;  // how the phone answers: not with --replay
  rules.push_back(app.add_option("--model", model, "model text in the info reply (default S45i)"));
  rules.push_back(app.add_option("--model-hex", modelHex, "the twelve raw model bytes instead"));
  rules.push_back(app.add_option("--block", block,
                 "the ten stored display block bytes in hex (default 2a112233445566778899)"));
  rules.push_back(app.add_option("--on-after-probes", onAfterProbes,
                 "switched off until N probes went unheard (default: on at once)")
      ->check(ms));
  rules.push_back(app.add_option("--on-after-ms", onAfterMs, "switched off for MS milliseconds")->check(ms));
  rules.push_back(app.add_option("--boot-delay", bootDelay,
                 "milliseconds from the boot answer to the service mode (default 20)")
      ->check(ms));
  rules.push_back(app.add_option("--reply-delay", replyDelay, "milliseconds before each reply")->check(ms));
  rules.push_back(app.add_option("--byte-gap", byteGap, "milliseconds between two reply bytes")->check(ms));
  rules.push_back(app.add_option("--leading-zeros", leadingZeros, "00 bytes ahead of the block reply")->check(ms));
  rules.push_back(app.add_option("--bad-boot-answer", badBootAnswer,
                 "answer (one byte in hex) to a boot block with a wrong check byte"));
  rules.push_back(app.add_option("--late", late,
                 "KIND=MS: the answers to this kind of frame come MS milliseconds after it, in\n"
                 "place of --reply-delay; answers keep the order of their frames. Repeatable.\n"
                 "Kinds: ping, phone-info, read-block, write-prepare, write-block,\n"
                 "set-contrast, exit. Example: --late set-contrast=280")
      ->take_all());
  rules.push_back(app.add_option("--vanish-after", vanishAfter,
                 "KIND[:N]: the device disappears once the phone has answered the Nth frame of\n"
                 "this kind (default the first), as a pulled cable, 100 ms after the answer went\n"
                 "out; example: write-block:2"));
  rules.push_back(app.add_flag("--silent", config.silent, "answer nothing"));
  app.add_option(
      "--replay", replayPath,
      "answer as the phone of this trace did, a trace of phone-contrast-cli or\n"
      "phone-contrast --trace, or of virtual-phone --record: the probes it let go unheard,\n"
      "then for each thing the program sends the bytes that came back, as late as they\n"
      "came, silence where it was silent, and the device gone where the trace ends in a\n"
      "failed read or write. Takes none of the options above.")
      ->type_name("TRACE");
  app.add_flag("--log", log, "one line per event on standard error");
  app.add_option("--record", recordPath,
                 "what the phone read and wrote and every stage it entered, as a wire\n"
                 "trace (docs/trace.md): JSON Lines, each record with \"ns\", the monotonic\n"
                 "clock in nanoseconds, comparable across processes")
      ->type_name("FILE");
  try {
    app.parse(argc, argv);
    if (!replayPath.empty())
      for (const auto* rule : rules)
        if (rule->count() > 0)
          throw CLI::ValidationError("--replay", "takes no " + rule->get_name() +
                                                     ": the trace says how the phone answers");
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
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kWrongOption;
  }
  if (log) config.log = [](const std::string& line) { std::cerr << line << std::endl; };
  if (!replayPath.empty()) {
    try {
      config.replay = ReadReplay(replayPath);
    } catch (const std::runtime_error& e) {
      std::cerr << "virtual-phone: " << e.what() << "\n";
      return kBadTrace;
    }
    config.replayLeft = [](const std::string& what) {
      std::cerr << "virtual-phone: " << what << "; answering nothing more" << std::endl;
    };
  }

  vphone::VirtualPhone phone(config);
  std::optional<vphone::PhoneTrace> recorder;
  if (!recordPath.empty()) {
    try {
      recorder.emplace(phone, recordPath, PHONE_CONTRAST_VERSION);
    } catch (const std::runtime_error& e) {
      std::cerr << "virtual-phone: " << e.what() << "\n";
      return kWrongOption;
    }
  }
  std::cout << phone.DevicePath() << std::endl;

  const int endingSignal = vphone::WaitForEnd();
  recorder.reset();

  const auto record = phone.Snapshot();
  if (log) {
    const vphone::Bytes block(record.storedBlock.begin(), record.storedBlock.end());
    std::cerr << "stored block: " << Hex(block) << "\n";
    std::cerr << "live contrast: "
              << (record.liveContrast ? std::to_string(*record.liveContrast) : "none") << "\n";
  }
  if (!record.replayLeft) vphone::EndAsSignalled(endingSignal);
  return record.replayLeft ? kLeftTheTrace : kDone;
}
