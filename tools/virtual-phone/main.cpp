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
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "PhoneTrace.h"
#include "PowerCycle.h"
#include "ReplayScript.h"
#include "Version.h"
#include "VirtualPhone.h"
#include "WaitForEnd.h"
#include "common/Hex.h"
#include "trace/TraceFile.h"

namespace {

// Hex as people type it: pairs of digits, either case, and spaces or colons anywhere
// between them ("2a112233...", "2A 11 22 ...", "2a:11:22:...").
std::optional<vphone::Bytes> ParseHex(const std::string& text) { return BytesFromHex(text, " :"); }

// Takes exactly N bytes, however they are spaced, and throws CLI::ValidationError for more, fewer
// or text that is no hex. The error is one of CLI11's parse errors, so calls belong inside main's
// try block, where it becomes the one-line message and exit code 2.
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

// Upper-case digits in the order of the bytes: 2A and 11 give "2A 11", or "2A11" when spaced is
// false. No bytes give an empty text.
std::string Hex(const vphone::Bytes& bytes, bool spaced = true) {
  std::string text;
  // Two digits and the terminating NUL that snprintf adds need three of these.
  char digits[4];
  for (auto b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    // Asking whether the text is still empty keeps the space between bytes, so none leads or
    // trails.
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
  // An option can name only the kinds listed here, so a new kind has to be added before --late,
  // --corrupt and the others accept it. FrameKindName supplies the spelling, which is therefore
  // not repeated in this table.
  for (FrameKind kind : {FrameKind::Ping, FrameKind::PhoneInfo, FrameKind::ReadBlock,
                         FrameKind::WritePrepare, FrameKind::WriteBlock, FrameKind::SetContrast,
                         FrameKind::ExitService})
    kinds[vphone::FrameKindName(kind)] = kind;
  return kinds;
}

// The match is exact and case-sensitive. An unknown or empty name throws, and the message lists
// the names that would do, in alphabetical order because the map is sorted by them.
vphone::FrameKind KindOf(const std::string& option, const std::string& name) {
  const auto kinds = FrameKindsByName();
  if (const auto it = kinds.find(name); it != kinds.end()) return it->second;
  std::string known;
  for (const auto& entry : kinds) known += (known.empty() ? "" : ", ") + entry.first;
  throw CLI::ValidationError(option, "no frame is called \"" + name + "\" (" + known + ")");
}

// "KIND=VALUE", split at the first =.
std::pair<std::string, std::string> SplitAtEquals(const std::string& option,
                                                  const std::string& text, const char* form) {
  // Only the first = separates, so what follows may hold another: "read-block=9=2A" gives
  // "read-block" and "9=2A", which ParseCorruption relies on. "phone-info=" gives an empty second
  // part, and it is left to the caller whether that is acceptable.
  const auto equals = text.find('=');
  if (equals == std::string::npos)
    throw CLI::ValidationError(option, std::string("takes ") + form + ", not \"" + text + "\"");
  return {text.substr(0, equals), text.substr(equals + 1)};
}

std::chrono::milliseconds ParseMs(const std::string& option, const std::string& digits) {
  char* end = nullptr;
  // strtol stops at the first character it cannot use and leaves end there, so "20ms" is caught by
  // *end not being the terminator. An empty text would pass that test and read as 0, hence its own
  // check. A number too large for long comes back as the largest long, which the upper bound turns
  // away.
  const long ms = std::strtol(digits.c_str(), &end, 10);
  if (digits.empty() || *end != '\0' || ms < 0 || ms > 1000000000)
    throw CLI::ValidationError(option, "needs milliseconds after =, not \"" + digits + "\"");
  return std::chrono::milliseconds(ms);
}

// "KIND=MS" for --late and --paced.
std::pair<vphone::FrameKind, std::chrono::milliseconds> ParseKindMs(const std::string& option,
                                                                     const std::string& text) {
  // "set-contrast=280" becomes SetContrast and 280 ms. The kind is looked up first, so a text
  // wrong in both halves is reported for its kind.
  const auto [kind, digits] = SplitAtEquals(option, text, "KIND=MS");
  return {KindOf(option, kind), ParseMs(option, digits)};
}

// "N" after KIND: for the options that may strike at every frame of a kind also "all" (0).
int ParseNth(const std::string& option, const std::string& digits, bool allowAll) {
  // 0 stands for every frame and can come only from the word "all": a typed 0 fails the check for
  // at least 1 below, so it can't turn into "every" by accident.
  if (allowAll && digits == "all") return 0;
  char* end = nullptr;
  const long nth = std::strtol(digits.c_str(), &end, 10);
  if (digits.empty() || *end != '\0' || nth < 1 || nth > 1000000000)
    throw CLI::ValidationError(option, std::string("needs a count from 1") +
                                           (allowAll ? " or all" : "") + " after :, not \"" +
                                           digits + "\"");
  // The upper bound of 1000000000 checked above makes this narrowing from long to int lossless.
  return static_cast<int>(nth);
}

// "KIND" or "KIND:N" (and "KIND:all" where allowed): the first frame of the kind by default.
vphone::FrameAt ParseFrameAt(const std::string& option, const std::string& text, bool allowAll) {
  // Without a colon, find gives npos and substr takes the whole text, so "ping" is the first ping.
  // "write-block:2" is the second write-block, and "ping:" is refused because ParseNth gets no
  // digits.
  const auto colon = text.find(':');
  vphone::FrameAt at{KindOf(option, text.substr(0, colon)), 1};
  if (colon != std::string::npos) at.nth = ParseNth(option, text.substr(colon + 1), allowAll);
  return at;
}

// "KIND[:N]" for --vanish-after.
vphone::PhoneConfig::VanishAfter ParseVanishAfter(const std::string& text) {
  // "all" is refused here.
  return ParseFrameAt("--vanish-after", text, false);
}

// Bytes in hex; none only where allowed.
vphone::Bytes ParseHexValue(const std::string& option, const std::string& text, bool allowEmpty) {
  // Text that is no hex and text that holds no bytes are separate cases: the first is always an
  // error, the second only when allowEmpty is false. --answer is the option that allows it, since
  // there nothing after = means silence.
  const auto bytes = ParseHex(text);
  if (!bytes || (bytes->empty() && !allowEmpty))
    throw CLI::ValidationError(option, "needs bytes in hex, not \"" + text + "\"");
  return *bytes;
}

// "WHERE=HEX" for --noise-before: WHERE is probe, boot-block or a frame kind, each with
// an optional :N or :all.
vphone::Noise ParseNoise(const std::string& text) {
  const std::string option = "--noise-before";
  // For "read-block:2=FF", where is "read-block:2" and hex is "FF". The colon is looked for in
  // where alone, so colons between the hex bytes, as in "ping=FF:00", are not taken for a count.
  const auto [where, hex] = SplitAtEquals(option, text, "WHERE=HEX");
  vphone::Noise noise;
  noise.bytes = ParseHexValue(option, hex, false);
  const auto colon = where.find(':');
  const std::string name = where.substr(0, colon);
  // Without a colon, nth keeps the value that Noise starts with.
  if (colon != std::string::npos) noise.nth = ParseNth(option, where.substr(colon + 1), true);
  // The two boot ROM answers are no frame kinds, so their names have to be tested before KindOf,
  // which would throw on them.
  if (name == "probe")
    noise.before = vphone::BootRomAnswer::Probe;
  else if (name == "boot-block")
    noise.before = vphone::BootRomAnswer::BootBlock;
  else
    noise.before = KindOf(option, name);
  return noise;
}

// "KIND[:N]=POS^MASK" or "KIND[:N]=POS=BYTE" for --corrupt.
vphone::Corruption ParseCorruption(const std::string& text) {
  const std::string option = "--corrupt";
  const char* form = "KIND[:N]=POS^MASK or KIND[:N]=POS=BYTE";
  // "read-block=9^01" splits into "read-block" and "9^01". With the = form, "ping:2=-1=00" splits
  // into "ping:2" and "-1=00", the second = staying in change for the search below.
  const auto [where, change] = SplitAtEquals(option, text, form);
  vphone::Corruption corruption;
  corruption.at = ParseFrameAt(option, where, true);
  // Whichever of the two marks comes first ends the position and decides the operation: in "9^01"
  // it is at index 1, so the digits are "9" and the byte is 01.
  const auto mark = change.find_first_of("^=");
  if (mark == std::string::npos)
    throw CLI::ValidationError(option, std::string("takes ") + form + ", not \"" + text + "\"");
  const std::string digits = change.substr(0, mark);
  char* end = nullptr;
  // The sign is kept, as negative positions count from the end. Only the range is checked here;
  // the length of the answer is not known at this point.
  const long position = std::strtol(digits.c_str(), &end, 10);
  if (digits.empty() || *end != '\0' || position < -1000 || position > 1000)
    throw CLI::ValidationError(option, "needs a byte position from -1000 to 1000, not \"" +
                                           digits + "\"");
  corruption.position = static_cast<int>(position);
  // ParseHex also takes spaces and colons, so it is the count of decoded bytes that is checked,
  // not the length of the text.
  const auto value = ParseHex(change.substr(mark + 1));
  if (!value || value->size() != 1)
    throw CLI::ValidationError(option, "needs one byte in hex after " + change.substr(mark, 1) +
                                           ", not \"" + change.substr(mark + 1) + "\"");
  // One of the two fields is set and the other keeps its initial value, so a corruption is either
  // a mask or a replacement.
  if (change[mark] == '^')
    corruption.xorMask = value->front();
  else
    corruption.replaceWith = value->front();
  return corruption;
}

// "KIND[:N]" for --refuse: only the two writes have a refusal.
vphone::FrameAt ParseRefusal(const std::string& text) {
  // ParseFrameAt accepts any known kind, so the narrowing to the two writes has to follow it.
  const auto at = ParseFrameAt("--refuse", text, true);
  if (at.kind != vphone::FrameKind::WritePrepare && at.kind != vphone::FrameKind::WriteBlock)
    throw CLI::ValidationError("--refuse", "refuses write-prepare or write-block, not \"" +
                                               text + "\"");
  return at;
}

// Exit codes, as --help gives them.
constexpr int kDone = 0;
// Also returned when the --record file cannot be opened for the recorder, which is found out only
// after the options have been accepted.
constexpr int kWrongOption = 2;
constexpr int kBadTrace = 3;
// Takes precedence over the ending signal: a replay that was left and is then stopped with Ctrl-C
// still exits with 4.
constexpr int kLeftTheTrace = 4;

// The script of --replay TRACE; throws std::runtime_error saying why there is none.
vphone::ReplayScript ReadReplay(const std::string& path) {
  std::ifstream in(path);
  // errno is read straight after the failed open, before another call can change it.
  if (!in) throw std::runtime_error("cannot read the trace " + path + " (" + std::strerror(errno) + ")");
  std::vector<std::string> lines;
  // getline strips the newline and also delivers a last line that has none, so a trace cut off
  // without a final newline keeps that line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto parsed = vphone::ReplayScriptFrom(lines);
  if (!parsed.script) throw std::runtime_error("cannot replay " + path + ": " + parsed.error);
  // A warning does not stop the replay; it is only said on standard error, which leaves standard
  // output to the device path.
  if (!parsed.warning.empty()) std::cerr << "virtual-phone: " << path << ": " << parsed.warning << '\n';
  // The script is part of parsed and not a local variable of its own, so a plain return would not
  // move it.
  return std::move(*parsed.script);
}

// Works in three steps: the options are parsed into locals and turned into a PhoneConfig, the
// phone and its helpers are built from that, and then WaitForEnd blocks until the end. The order
// after the wait matters, because ending by a signal does not come back to run destructors.
int main(int argc, char** argv) {
  vphone::PhoneConfig config;
  // On from the start unless --on-after-probes or --on-after-ms below turns this off again.
  config.switchedOn = true;
  config.rawLine = true;  // a program under Wine may leave the line as it finds it
  bool log = false;
  std::string recordPath, replayPath;
  std::string model, modelHex, block, badBootAnswer;
  // Optional, because 0 is a valid value for both and has to differ from the option not being
  // given.
  std::optional<int> onAfterProbes, onAfterMs;
  int bootDelay = 20, replyDelay = 0, byteGap = 0, leadingZeros = 0;
  std::vector<std::string> late, paced, noise, corrupt, refuse, answers;
  std::string vanishAfter, vanishBeforeAnswer, resetOn, blockExtra;
  int powerOnAfter = 2000;
  std::optional<int> sessions;
  std::string resetAfter, resetGreeting;
  bool vary = false;
  std::optional<std::uint64_t> seed;

  CLI::App app{
      "Prints the device path of a pseudo-terminal on the first line and plays a phone on it\n"
      "until killed (SIGINT, SIGTERM) or its standard input ends: a pipe, or its own terminal\n"
      "with Ctrl-D. It reads no terminal from the background, nor /dev/null.\n"
      "Exit codes: 0 done, 2 a wrong option or a record file that cannot be written,\n"
      "3 a --replay trace that cannot be read or is no trace, 4 the program sent what the\n"
      "--replay trace does not have (said on standard error when it happens).\n"
      "After the exit frame the phone is switched off and hears no probe, then switches\n"
      "itself on again after --power-on-after; Enter at its terminal or SIGUSR1 (kill -USR1)\n"
      "switches it on at once, or off and on again while it is on. Each change of its state\n"
      "is one line on standard error.",
      "virtual-phone"};
  app.set_version_flag("--version", std::string("virtual-phone ") + PHONE_CONTRAST_VERSION + "\n" +
                                        PHONE_CONTRAST_LICENCE);
  // Shared by the plain counts as well as the times. The upper bound fits an int, which is what
  // these options are stored in.
  const auto ms = CLI::Range(0, 1000000000);
  // An option pushed here is refused together with --replay by the loop after the parse. A new
  // option that changes how the phone answers has to be pushed too, or it would be accepted beside
  // a trace without complaint; --log and --record stay out because they only observe.
  std::vector<CLI::Option*> rules;  // how the phone answers: not with --replay
  rules.push_back(app.add_option("--model", model, "model text in the info reply (default S45i)"));
  rules.push_back(app.add_option("--model-hex", modelHex, "the twelve raw model bytes instead"));
  rules.push_back(app.add_option("--block", block,
                 "the ten stored display block bytes in hex (default 2a112233445566778899)"));
  rules.push_back(app.add_option("--on-after-probes", onAfterProbes,
                 "switched off until N probes went unheard (default: on at once), each time")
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
  // The texts are only collected here. CLI11 knows nothing of the KIND=MS form, so they are taken
  // apart and checked after the parse.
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
  rules.push_back(app.add_option("--vanish-before-answer", vanishBeforeAnswer,
                 "KIND[:N]: the device disappears once the phone has carried out the Nth frame\n"
                 "of this kind (a write-block is stored), before its answer goes out"));
  rules.push_back(app.add_option("--paced", paced,
                 "KIND=MS: the answers to this kind of frame come a byte every MS milliseconds,\n"
                 "in place of --byte-gap. Repeatable. Example: --paced ping=150")
      ->take_all());
  rules.push_back(app.add_option("--noise-before", noise,
                 "WHERE=HEX: these bytes go on the line unasked just ahead of an answer. WHERE\n"
                 "is probe (its A0), boot-block (its A5) or a KIND, each with :N for the Nth\n"
                 "(default the first) or :all. Repeatable. Example: --noise-before read-block:2=FF")
      ->take_all());
  rules.push_back(app.add_option("--corrupt", corrupt,
                 "KIND[:N]=POS^MASK or KIND[:N]=POS=BYTE: one byte of the answer to the Nth\n"
                 "frame of this kind (:all every one) XORed with MASK or replaced; POS counts\n"
                 "from 0, or from the end when negative (-1 the check byte). Repeatable.\n"
                 "Example: --corrupt read-block=9^01 changes a block byte, not its check")
      ->take_all());
  rules.push_back(app.add_option("--refuse", refuse,
                 "KIND[:N]: the phone refuses the Nth (:all every) write-prepare or write-block\n"
                 "frame: FF in its answer's last byte, and a refused block is not stored.\n"
                 "Repeatable")
      ->take_all());
  rules.push_back(app.add_option("--reset-on", resetOn,
                 "KIND[:N]: on the Nth (:all every) frame of this kind the phone drops back into\n"
                 "its boot ROM, answers A0 (--reset-greeting) in place of the frame's answer and\n"
                 "answers no service frame until it is booted again"));
  rules.push_back(app.add_option("--reset-after", resetAfter,
                 "KIND[:N]: once it has answered the Nth (:all every) frame of this kind in\n"
                 "service mode the phone restarts, as after a brown-out: its boot ROM greets\n"
                 "right behind the answer (A0, see --reset-greeting) and answers no service\n"
                 "frame until it is booted again (a 55 on the line is a probe to it)"));
  rules.push_back(app.add_option("--reset-greeting", resetGreeting,
                 "HEX or none: what the boot ROM says when --reset-on or --reset-after strikes,\n"
                 "in place of A0; none: it says nothing. Example: --reset-greeting none"));
  rules.push_back(app.add_flag("--vary", vary,
                 "draw anew for each reply every byte the program may not judge: the five bytes\n"
                 "of the contrast, write-prepare and write-block answers (any type, now and then\n"
                 "five 00), bytes 0..3 of the model answer, the block answer's first four bytes\n"
                 "and all after the block, and the runs of 00 ahead of the ping and block\n"
                 "answers. The model text, the ten block bytes and the ping answer stay, and\n"
                 "writes are carried out. The seed goes to standard error at the start"));
  // needs looks --vary up by name among the options already added, so --vary has to be registered
  // before this. Giving --seed alone is then a parse error.
  rules.push_back(app.add_option("--seed", seed,
                 "N: the seed of --vary, to play a run again (default: a new one each run)")
      ->needs("--vary"));
  // Bound directly to the config, as --silent is, since a flag needs no conversion after the
  // parse.
  rules.push_back(app.add_flag("--echo", config.echo,
                 "every byte the program sends comes back at once, ahead of any answer, as on a\n"
                 "cable whose send and receive wires are joined"));
  rules.push_back(app.add_option("--answer", answers,
                 "KIND=HEX: these bytes answer every frame of this kind in place of its answer;\n"
                 "nothing after = is silence. Repeatable. Example: --answer phone-info=")
      ->take_all());
  rules.push_back(app.add_option("--block-extra", blockExtra,
                 "bytes in hex between the block and the check byte of the block reply; its\n"
                 "length byte and check byte count them"));
  rules.push_back(app.add_flag("--silent", config.silent, "answer nothing"));
  // This and --sessions do not go into the PhoneConfig; they are handed to the PowerCycle further
  // down.
  rules.push_back(app.add_option("--power-on-after", powerOnAfter,
                 "milliseconds from the exit frame, when the phone is switched off, until it\n"
                 "switches itself on again (default 2000)")
      ->check(ms));
  rules.push_back(app.add_option("--sessions", sessions,
                 "after the Nth exit frame the phone stays off (default: on again for ever)")
      ->check(CLI::Range(1, 1000000000)));
  // Not pushed to rules, as the loop over them would otherwise refuse --replay itself.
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
    // count tells whether the option was given, not whether it changes anything: --boot-delay 20
    // beside --replay is refused although 20 is the default. Doing this by hand after the parse
    // lets the message say why.
    if (!replayPath.empty())
      for (const auto* rule : rules)
        if (rule->count() > 0)
          throw CLI::ValidationError("--replay", "takes no " + rule->get_name() +
                                                     ": the trace says how the phone answers");
    using std::chrono::milliseconds;
    if (!model.empty()) config.model = vphone::ModelBytes(model);
    // Comes after --model, so the raw bytes win when both are given.
    if (!modelHex.empty()) config.model = ParseFixedHex<12>("--model-hex", modelHex);
    if (!block.empty())
      config.storedBlock = ParseFixedHex<protocol::kDisplayBlockSize>("--block", block);
    // Both switch-on conditions may be given; each starts the phone switched off and sets its own
    // field.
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
    // The fixed size of one makes the [0] valid, as any other length has already thrown.
    if (!badBootAnswer.empty())
      config.badBootAnswer = ParseFixedHex<1>("--bad-boot-answer", badBootAnswer)[0];
    for (const auto& text : late) {
      const auto [kind, by] = ParseKindMs("--late", text);
      // A kind given twice keeps the last value: --late ping=100 --late ping=300 delays pings by
      // 300 ms. --paced and --answer do the same, while --noise-before, --corrupt and --refuse add
      // up.
      config.lateBy.insert_or_assign(kind, by);
    }
    // For the options kept as a single text, an empty value counts as not given.
    if (!vanishAfter.empty()) config.vanishAfterFrame = ParseVanishAfter(vanishAfter);
    if (!vanishBeforeAnswer.empty())
      config.vanishBeforeAnswer = ParseFrameAt("--vanish-before-answer", vanishBeforeAnswer, false);
    for (const auto& text : paced) {
      const auto [kind, gap] = ParseKindMs("--paced", text);
      config.byteGapOf.insert_or_assign(kind, gap);
    }
    for (const auto& text : noise) config.noise.push_back(ParseNoise(text));
    for (const auto& text : corrupt) config.corruptions.push_back(ParseCorruption(text));
    for (const auto& text : refuse) config.refuse.push_back(ParseRefusal(text));
    if (!resetOn.empty()) config.resetOn = ParseFrameAt("--reset-on", resetOn, true);
    if (!resetAfter.empty()) config.resetAfter = ParseFrameAt("--reset-after", resetAfter, true);
    // Asks whether the option was given instead of testing for an empty text, so an empty value
    // reaches ParseHexValue and is refused. Silence has to be asked for with the word none, which
    // becomes an empty greeting.
    if (app.count("--reset-greeting") > 0)
      config.resetGreeting = resetGreeting == "none" ? vphone::Bytes{}
                                                     : ParseHexValue("--reset-greeting", resetGreeting, false);
    // The seed is set only with --vary, so its presence in the config is what says that answers
    // vary. A given seed is used as it is, which is what makes a run repeatable.
    if (vary) config.varySeed = seed.value_or(vphone::Unpromised::FreshSeed());
    for (const auto& text : answers) {
      const auto [kind, hex] = SplitAtEquals("--answer", text, "KIND=HEX");
      config.replyOverride.insert_or_assign(KindOf("--answer", kind),
                                            ParseHexValue("--answer", hex, true));
    }
    if (!blockExtra.empty()) {
      // With ten block bytes and two for the command and the check, 255 - 2 - 10 leaves the 243
      // that the message names; it is written out there and has to follow if the block size
      // changes.
      config.blockExtra = ParseHexValue("--block-extra", blockExtra, false);
      // The reply's length byte counts them with the command, the block and the check.
      if (config.blockExtra.size() > 255 - 2 - protocol::kDisplayBlockSize)
        throw CLI::ValidationError("--block-extra", "takes at most 243 bytes");
    }
  } catch (const CLI::CallForHelp& e) {
    // Help and version requests are exceptions derived from ParseError, so they must be caught
    // ahead of it. exit prints their text and returns 0.
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // One line that names the program and the word it did not take.
    const auto extra = app.remaining();
    // The leftover words are preferred to the exception's own text because they name what was
    // mistyped. The checks made after the parse leave no such words, so for them the text of the
    // ValidationError is shown.
    std::cerr << "virtual-phone: "
              << (extra.empty() ? std::string(e.what())
                                : "unknown option or argument: " + extra.front() +
                                      "; 'virtual-phone --help' lists the options")
              << "\n";
    return kWrongOption;
  }
  if (log) config.log = [](const std::string& line) { std::cerr << line << std::endl; };
  if (!replayPath.empty()) {
    try {
      // From here on, config.replay being set is what marks a replay: no stage queue, no power
      // cycle and no power key.
      config.replay = ReadReplay(replayPath);
    } catch (const std::runtime_error& e) {
      std::cerr << "virtual-phone: " << e.what() << "\n";
      return kBadTrace;
    }
    // Only reports the departure when it happens. The exit code is decided at the end, from the
    // snapshot.
    config.replayLeft = [](const std::string& what) {
      std::cerr << "virtual-phone: " << what << "; answering nothing more" << std::endl;
    };
  }

  // A replayed phone plays its trace once; any other is switched on again after each session.
  const auto stages = std::make_shared<vphone::StageQueue>();
  // The queue is held by shared_ptr because the phone's callback and the PowerCycle both use it,
  // and the lambda's copy keeps it alive for as long as the callback exists. It has to be set
  // before the phone is built from the config.
  if (!config.replay) config.stageEntered = [stages](vphone::Stage stage) { stages->Entered(stage); };
  if (config.varySeed)
    std::cerr << "virtual-phone: varying what the phone does not promise, --seed " << *config.varySeed
              << " plays this run again" << std::endl;
  vphone::VirtualPhone phone(config);
  std::optional<vphone::PowerCycle> powerCycle;
  // Built after the phone it switches, and left empty for a replay. sessions without a value means
  // that the phone comes on again after every exit frame.
  if (!config.replay)
    powerCycle.emplace(phone, stages,
                       vphone::PowerCycleOptions{std::chrono::milliseconds(powerOnAfter), sessions,
                                                 [](const std::string& line) {
                                                   std::cerr << "virtual-phone: " << line << std::endl;
                                                 }});
  std::optional<vphone::PhoneTrace> recorder;
  if (!recordPath.empty()) {
    try {
      // Attached before the device path is printed, so a program that waits for that line cannot
      // open the device ahead of the recorder.
      recorder.emplace(phone, recordPath, PHONE_CONTRAST_VERSION);
    } catch (const std::runtime_error& e) {
      std::cerr << "virtual-phone: " << e.what() << "\n";
      return kWrongOption;
    }
  }
  // endl flushes, which matters when standard output is a pipe: the program waiting for the path
  // would otherwise see nothing while this one blocks in WaitForEnd.
  std::cout << phone.DevicePath() << std::endl;

  // The key runs on this thread, from the loop in WaitForEnd and not inside the signal handler, so
  // it may do more than a handler could. Without a power cycle the function is empty; SIGUSR1 then
  // keeps the action it had, and a line typed at the terminal is read and dropped.
  const int endingSignal = vphone::WaitForEnd(
      powerCycle ? std::function<void()>([&] { powerCycle->PowerKey(); }) : std::function<void()>());
  // Both helpers work on the phone, so they go while it still exists. They are destroyed by hand
  // because EndAsSignalled below may end the process without running any destructor, and the
  // recorder would then never be closed.
  powerCycle.reset();
  recorder.reset();

  // Taken once the helpers are gone, and used for both the log lines and the exit code.
  const auto record = phone.Snapshot();
  if (log) {
    // Hex takes the byte vector, so the stored block is copied into one.
    const vphone::Bytes block(record.storedBlock.begin(), record.storedBlock.end());
    std::cerr << "stored block: " << Hex(block) << "\n";
    std::cerr << "live contrast: "
              << (record.liveContrast ? std::to_string(*record.liveContrast) : "none") << "\n";
  }
  // Comes last because for SIGINT or SIGTERM it does not return: the process dies by that signal,
  // and the shell sees that. It returns when the wait ended with 0, and main then exits with 0. A
  // replay that was left skips it, since only a normal exit can carry the code 4.
  if (!record.replayLeft) vphone::EndAsSignalled(endingSignal);
  return record.replayLeft ? kLeftTheTrace : kDone;
}
