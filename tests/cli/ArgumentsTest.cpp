// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Version.h"
#include "cli/CommandEntry.h"
#include "cli/ContrastValue.h"
#include "cli/ExitCodes.h"
#include "cli/Options.h"
#include "cli/WaitTime.h"
#include "cli/commands/Set.h"

using namespace cli;

namespace {

// Puts the program name in front, since the parser takes argv[0] as the name and reads arguments
// from argv[1] on. The array ends without a null pointer, so the parser has to go by the count.
ParsedArguments Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "phone-contrast-cli");
  std::vector<const char*> argv;
  // The pointers are taken only after the insert, which may move the strings; they stay good until
  // args goes out of scope at the return.
  for (const auto& a : args) argv.push_back(a.c_str());
  return ParseArguments(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

// An empty optional stands for a refused text. The limit here is one byte, not a phone's range:
// 200 would pass as a number and is turned down later as out of range for every phone, while 300
// already fails here and gets the "not '300'" message.
TEST(ContrastValue, DecimalOrHexDigitsOnly) {
  const struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {
      {"0", 0},         {"42", 42},        {"042", 42},  // a leading zero is no octal
      {"127", 127},     {"255", 255},      {"0x2A", 42}, {"0X2a", 42}, {"0x0", 0},
      {"0x7F", 127},    {"0xff", 255},     {"256", {}},  {"0x100", {}},
      {"99999999999", {}},                 // no overflow into a small number
      {"", {}},         {"0x", {}},        {"-1", {}},   {"+5", {}},  {" 5", {}},
      {"5 ", {}},       {"4a", {}},        {"0x2G", {}}, {"2A", {}},  {"1e2", {}},
  };
  // The quotes make a leading or trailing blank visible in a failure message, as in " 5" or "5 ".
  for (const auto& c : cases) EXPECT_EQ(ParseContrastValue(c.text), c.value) << '"' << c.text << '"';
}

// A plain number or one with s counts seconds, one with m minutes, so 1.5m gives 1.5 * 60 = 90.
// The upper bound is a day and is included: 1440m is exactly 86400 and passes, 86401 does not.
// Zero is refused, and so is exponent notation even where the value would fit, as 1e1 would.
TEST(WaitTime, SecondsAsPeopleTypeThem) {
  const struct {
    const char* text;
    std::optional<double> seconds;
  } cases[] = {
      {"30", 30},      {"2.5", 2.5},   {"0.1", 0.1},   {".5", 0.5},     {"5.", 5},
      {"10s", 10},     {"2m", 120},    {"1.5m", 90},   {"86400", 86400}, {"1440m", 86400},
      {"0", {}},       {"0.0", {}},    {"0s", {}},     {"-3", {}},      {"+3", {}},
      {"abc", {}},     {"", {}},       {"s", {}},      {".", {}},       {"1.2.3", {}},
      {"nan", {}},     {"inf", {}},    {"1e10", {}},   {"1e1", {}},     {" 5", {}},
      {"5 s", {}},     {"10h", {}},    {"86401", {}},  {"99999999999", {}},
  };
  // The doubles are compared exactly, so the parser must round 0.1 just as the compiler rounds the
  // literal.
  for (const auto& c : cases) EXPECT_EQ(ParseWaitSeconds(c.text), c.seconds) << '"' << c.text << '"';
}

// Covers long and short options, and options after a positional value. A successful parse fills
// options, entry and command; parsed is assigned anew for each command line, so nothing carries
// over from the one before.
TEST(Arguments, EachSubcommandWithItsOptions) {
  auto parsed = Parse({"info", "--port", "/dev/ttyUSB0", "--wait", "2.5", "--json"});
  // ASSERT rather than EXPECT, because the lines below dereference options and would be undefined
  // on an empty one.
  ASSERT_TRUE(parsed.options);
  EXPECT_EQ(parsed.entry->name, "info");
  EXPECT_EQ(parsed.options->port, "/dev/ttyUSB0");
  EXPECT_EQ(parsed.options->waitSeconds, 2.5);
  EXPECT_TRUE(parsed.options->json);

  // The port is kept as typed, description included; the parser does not cut "COM3: Serial2" down
  // to its device.
  parsed = Parse({"set", "0x2A", "--save", "-p", "COM3: Serial2"});
  ASSERT_TRUE(parsed.options);
  EXPECT_EQ(parsed.entry->name, "set");
  // SetOptionsOf is tested before its result is dereferenced, as options is above.
  ASSERT_TRUE(SetOptionsOf(*parsed.command));
  EXPECT_EQ(SetOptionsOf(*parsed.command)->value, 42);
  EXPECT_TRUE(SetOptionsOf(*parsed.command)->save);
  EXPECT_EQ(parsed.options->port, "COM3: Serial2");
  EXPECT_FALSE(parsed.options->waitSeconds) << "no --wait: as long as it takes";
  EXPECT_FALSE(parsed.options->json);

  // Without the options, save is false and port stays an empty optional, which can be told apart
  // from a port given as text.
  parsed = Parse({"set", "17"});
  ASSERT_TRUE(parsed.options);
  ASSERT_TRUE(SetOptionsOf(*parsed.command));
  EXPECT_FALSE(SetOptionsOf(*parsed.command)->save);
  EXPECT_FALSE(parsed.options->port);

  parsed = Parse({"adjust", "-w", "2m"});
  ASSERT_TRUE(parsed.options);
  EXPECT_EQ(parsed.entry->name, "adjust");
  EXPECT_EQ(parsed.options->waitSeconds, 120.0);

  parsed = Parse({"ports", "--json"});
  ASSERT_TRUE(parsed.options);
  EXPECT_EQ(parsed.entry->name, "ports");
  EXPECT_TRUE(parsed.options->json);
}

// Each row pairs a command line with a part of the message it must produce, so the wording around
// that part can change freely. The rows cover parser errors, such as an unknown option, and checks
// on values and combinations, such as --each without --save.
TEST(Arguments, BadUsageIsOneLineAndTheUsageCode) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{}, "a command is needed; the commands are ports, info, set, adjust and restore"},
      {{"--bogus"}, "unknown option '--bogus'; the commands are"},
      {{"info", "--bogus"}, "unknown option '--bogus' for info; see phone-contrast-cli info --help"},
      {{"info", "--port"}, "--port needs a port such as /dev/ttyUSB0 or COM1 after it"},
      {{"set", "5", "--wait"}, "--wait needs a number of seconds such as 30 after it"},
      {{"ports", "--trace"}, "--trace needs a file name after it"},
      {{"frobnicate"}, "unknown command 'frobnicate'; the commands are ports, info, set, adjust and restore"},
      {{"--port", "COM1", "info"}, "--port"},  // options belong after their command
      {{"set"}, "set needs the VALUE to show, such as 42 or 0x2A"},
      {{"restore", "--accept-unsigned"}, "restore needs the FILE of a kept display block"},
      {{"restore", "a.block", "b.block"}, "'b.block' is more than restore takes"},
      {{"set", "abc"}, "VALUE must be a contrast"},
      {{"set", "0x"}, "not '0x'"},
      {{"set", "300"}, "not '300'"},
      {{"set", "200"}, "200 is out of range for every phone"},
      {{"set", "0x80", "--save"}, "128 is out of range for every phone"},
      {{"set", "5", "6"}, "'6' is more than set takes"},
      {{"info", "--wait", "0"}, "--wait takes a number of seconds above 0 and up to a day, such as 30"},
      {{"info", "--wait", "-3"}, "not '-3'"},
      {{"info", "--wait", "soon"}, "not 'soon'"},
      {{"set", "5", "--wait", "nan"}, "not 'nan'"},
      {{"adjust", "--wait", "1e10"}, "not '1e10'"},
      {{"info", "--port"}, "--port"},
      {{"ports", "--port", "COM1"}, "unknown option '--port' for ports"},  // ports opens no port
      {{"info", "--save"}, "unknown option '--save' for info"},
      {{"set", "5", "--each"}, "--each saves the value in phone after phone: give --save with it"},
      {{"info", "--each"}, "unknown option '--each' for info"},
  };
  for (const auto& c : cases) {
    std::string joined;
    // Names the failing row by its arguments; for the row with no arguments the trace is empty.
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const auto parsed = Parse(c.args);
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exitCode, kUsage);
    // Standard output stays empty because a script reads results there; the message travels in
    // problem instead.
    EXPECT_EQ(parsed.out, "");
    EXPECT_NE(parsed.problem.find(c.says), std::string::npos) << parsed.problem;
    EXPECT_EQ(parsed.problem.find('\n'), std::string::npos) << "one line: " << parsed.problem;
  }
}

// Help leaves options empty just as an error does, so a caller must go by exitCode and problem to
// tell the two apart.
TEST(Arguments, HelpOfEverySubcommandGoesToStandardOutputWithTheExitCodes) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"ports", "--help"}, {"info", "--help"},
        {"set", "--help"}, {"adjust", "-h"}}) {
    // The first argument names the row and also decides which exit codes are expected below; for
    // the top-level help it is "--help", which must list them all the same.
    SCOPED_TRACE(args.front());
    const auto parsed = Parse(args);
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exitCode, kSuccess);
    EXPECT_EQ(parsed.problem, "");
    EXPECT_NE(parsed.out.find("Exit codes"), std::string::npos) << parsed.out;
    // ports opens no port and sees no phone: only its own codes.
    EXPECT_EQ(parsed.out.find("130") != std::string::npos, args.front() != "ports") << parsed.out;
    // The blanks around the 3 match a row of the exit code table, so a 3 elsewhere in the help
    // does not count.
    EXPECT_EQ(parsed.out.find("  3  ") != std::string::npos, args.front() != "ports") << parsed.out;
    // No parser words in place of plain ones.
    for (const char* word : {"REQUIRED", "TEXT", "POSITIVE"})
      EXPECT_EQ(parsed.out.find(word), std::string::npos) << word << " in " << parsed.out;
  }
  // Looks for the options by name only, leaving their descriptions free to change.
  for (const char* command : {"ports", "info", "set", "adjust"})
    EXPECT_NE(Parse({command, "--help"}).out.find("--json"), std::string::npos) << command;
  EXPECT_NE(Parse({"set", "--help"}).out.find("--save"), std::string::npos);
  EXPECT_NE(Parse({"info", "--help"}).out.find("--wait"), std::string::npos);
  EXPECT_NE(Parse({"--help"}).out.find("adjust"), std::string::npos);
}

// The expected text is built from the project's own macros, so a new version number needs no
// change here. Version and licence each take a line, both ended by a newline.
TEST(Arguments, VersionIsTheProjectVersion) {
  const auto parsed = Parse({"--version"});
  EXPECT_FALSE(parsed.options);
  EXPECT_EQ(parsed.exitCode, kSuccess);
  EXPECT_EQ(parsed.out, std::string("phone-contrast-cli ") + PHONE_CONTRAST_VERSION + "\n" +
                            PHONE_CONTRAST_LICENCE + "\n");
}
