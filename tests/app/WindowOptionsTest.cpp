// SPDX-License-Identifier: GPL-3.0-or-later
// The window's options as both windows read them: every column of each case is checked,
// so an option that takes its neighbour as its value, or loses its value, shows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Version.h"
#include "app/WindowOptions.h"

namespace {

using app::WindowOptions;

WindowOptions Read(const std::vector<const char*>& args) {
  std::vector<const char*> argv{"phone-contrast"};
  argv.insert(argv.end(), args.begin(), args.end());
  return app::ReadWindowOptions(static_cast<int>(argv.size()), argv.data());
}

std::string Joined(const std::vector<const char*>& args) {
  std::string line;
  for (const char* arg : args) line += std::string(" ") + arg;
  return line;
}

const std::string kNoPort = "--port needs a value: --port DEVICE";
const std::string kNoTrace = "--trace needs a value: --trace FILE";

std::string Unknown(const std::string& option) {
  return "unknown option: " + option + " (the window takes --port DEVICE, --trace FILE, --help and --version)";
}

TEST(WindowOptions, ValuesFlagsAndWhatIsLeftToTheToolkit) {
  const auto none = std::nullopt;
  const struct {
    std::vector<const char*> args;
    WindowOptions expected;  // port, trace, help, version, error, unknown
  } cases[] = {
      {{}, {}},
      {{"--port", "/dev/pts/5"}, {"/dev/pts/5", none, false, false, none, none}},
      {{"--port=/dev/rfcomm0"}, {"/dev/rfcomm0", none, false, false, none, none}},
      {{"--trace", "t.jsonl"}, {none, "t.jsonl", false, false, none, none}},
      {{"--trace=t.jsonl"}, {none, "t.jsonl", false, false, none, none}},
      {{"--trace", "t.jsonl", "--port", "COM3"}, {"COM3", "t.jsonl", false, false, none, none}},
      {{"--port", "/dev/pts/5", "--trace=t.jsonl"}, {"/dev/pts/5", "t.jsonl", false, false, none, none}},
      // A value that starts with "-" goes after "=".
      {{"--trace=-odd name"}, {none, "-odd name", false, false, none, none}},
      {{"--port=COM1", "--port", "COM2"}, {"COM1", none, false, false, none, none}},
      // A value option without its value is a mistake, never the next option taken as one.
      {{"--port"}, {none, none, false, false, kNoPort, none}},
      {{"--port="}, {none, none, false, false, kNoPort, none}},
      {{"--trace="}, {none, none, false, false, kNoTrace, none}},
      {{"--trace", "--port", "COM1"}, {"COM1", none, false, false, kNoTrace, none}},
      {{"--trace", "--port"}, {none, none, false, false, kNoTrace, none}},
      {{"--port", "-platform", "offscreen"}, {none, none, false, false, kNoPort, Unknown("-platform")}},
      {{"--trace", "--help"}, {none, none, true, false, kNoTrace, none}},
      {{"--port", "--version"}, {none, none, false, true, kNoPort, none}},
      // Look-alikes are no options of the window's: noted, so that the window refuses
      // what its toolkit did not take either.
      {{"--ports", "/dev/pts/5"}, {none, none, false, false, none, Unknown("--ports")}},
      {{"--prot", "/dev/pts/3", "--port", "COM2"}, {"COM2", none, false, false, none, Unknown("--prot")}},
      {{"--tracefile=t.jsonl"}, {none, none, false, false, none, Unknown("--tracefile=t.jsonl")}},
      {{"/dev/pts/3"}, {none, none, false, false, none,
                        "unexpected argument: /dev/pts/3 (the window takes --port DEVICE, "
                        "--trace FILE, --help and --version)"}},
      // The toolkit's own are noted as well: the Qt window reads again what Qt left.
      {{"-platform", "offscreen", "-style", "fusion"}, {none, none, false, false, none, Unknown("-platform")}},
      {{"--help"}, {none, none, true, false, none, none}},
      {{"-h"}, {none, none, true, false, none, none}},
      {{"--version"}, {none, none, false, true, none, none}},
      {{"--port", "/dev/pts/5", "--version"}, {"/dev/pts/5", none, false, true, none, none}},
      // The first of help and version answers.
      {{"--version", "--help"}, {none, none, false, true, none, none}},
      {{"-h", "--version"}, {none, none, true, false, none, none}},
  };
  for (const auto& c : cases) {
    const WindowOptions got = Read(c.args);
    SCOPED_TRACE("phone-contrast" + Joined(c.args));
    EXPECT_EQ(got.port, c.expected.port);
    EXPECT_EQ(got.trace, c.expected.trace);
    EXPECT_EQ(got.help, c.expected.help);
    EXPECT_EQ(got.version, c.expected.version);
    EXPECT_EQ(got.error, c.expected.error);
    EXPECT_EQ(got.unknown, c.expected.unknown);
  }
}

// --help and --version answer before any window, so they work without a display.
TEST(WindowOptions, HelpAndVersionTexts) {
  const std::string version =
      std::string("phone-contrast ") + PHONE_CONTRAST_VERSION + "\n" +
      "Licence GPL-3.0-or-later <https://www.gnu.org/licenses/gpl-3.0.html>: free software, no warranty.\n";
  const struct {
    std::vector<const char*> args;
    const char* note;
    std::optional<std::string> starts;  // what the text begins with; none: no text
    std::optional<std::string> ends;
  } cases[] = {
      {{}, "", std::nullopt, std::nullopt},
      {{"--port", "/dev/pts/5"}, "", std::nullopt, std::nullopt},
      {{"--version"}, "", version, version},
      {{"--help"}, "", "Usage: phone-contrast [--port DEVICE] [--trace FILE]\n",
       "                   message box to FILE as JSON Lines\n"},
      {{"-h"}, "The toolkit's own.\n", "Usage: phone-contrast ",
       "message box to FILE as JSON Lines\n\nThe toolkit's own.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("phone-contrast" + Joined(c.args));
    const auto text = app::HelpOrVersionText(Read(c.args), c.note);
    ASSERT_EQ(text.has_value(), c.starts.has_value());
    if (!text) continue;
    EXPECT_TRUE(text->starts_with(*c.starts)) << *text;
    EXPECT_TRUE(text->ends_with(*c.ends)) << *text;
  }
}

}  // namespace
