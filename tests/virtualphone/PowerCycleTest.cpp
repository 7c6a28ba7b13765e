// SPDX-License-Identifier: GPL-3.0-or-later
// virtual-phone as a phone on a desk: phone-contrast-cli run against it again and again,
// as a person runs one command after another, finds it switched on again each time.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "VirtualPhoneProcess.h"

namespace {

using clitest::CliProcess;
using clitest::Ended;
using clitest::RunTool;
using testproc::VirtualPhoneProcess;

std::vector<std::string> With(std::vector<std::string> args, const std::string& device) {
  args.insert(args.end(), {"--port", device, "--quiet"});
  return args;
}

// How often the text comes in what the phone said.
int Count(const std::string& said, const std::string& text) {
  int n = 0;
  for (auto at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) ++n;
  return n;
}

// The commands the quick start runs one after the other, each once the last has ended,
// against one phone with its defaults: each finds it switched on again by itself.
TEST(PowerCycle, CommandAfterCommandFindsThePhoneOnAgain) {
  VirtualPhoneProcess phone({});
  const std::string device = phone.Device();
  ASSERT_FALSE(device.empty()) << phone.Errors();

  const Ended info = RunTool(With({"info"}, device));
  EXPECT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("contrast  42 (0x2A)\n"), std::string::npos) << info.out;
  const Ended set = RunTool(With({"set", "0x30", "--save"}, device));
  EXPECT_EQ(set.code, 0) << set.err << phone.Errors();
  EXPECT_NE(set.out.find("contrast 48 (0x30), saved (read back from the phone)"), std::string::npos) << set.out;
  const Ended again = RunTool(With({"info"}, device));
  EXPECT_EQ(again.code, 0) << again.err << phone.Errors();
  EXPECT_NE(again.out.find("contrast  48 (0x30)\n"), std::string::npos) << again.out;

  ASSERT_TRUE(phone.WaitForError("virtual-phone: off, on again in 2 s")) << phone.Errors();
  EXPECT_EQ(phone.End(), 0);
  const std::string said = phone.Errors();
  EXPECT_EQ(said.rfind("virtual-phone: powered on, waiting for the probe\n", 0), 0u) << said;
  EXPECT_EQ(Count(said, "virtual-phone: in service mode\n"), 3) << said;
  EXPECT_EQ(Count(said, "virtual-phone: let go (exit frame)\n"), 3) << said;
  // Once more, were the machine slow enough for the last wait to run out before the end.
  EXPECT_GE(Count(said, "virtual-phone: powered on, waiting for the probe\n"), 3) << said;
}

// Off, it hears the program's probes not at all; the power key switches it on at once.
TEST(PowerCycle, SigusrOneSwitchesAnOffPhoneOnAtOnce) {
  VirtualPhoneProcess phone({"--power-on-after", "1000000000"});
  const std::string device = phone.Device();
  ASSERT_FALSE(device.empty()) << phone.Errors();
  ASSERT_EQ(RunTool(With({"info"}, device)).code, 0);
  ASSERT_TRUE(phone.WaitForError("virtual-phone: off, on again in 1000000 s")) << phone.Errors();

  CliProcess waiting(With({"info", "--wait", "120"}, device));
  phone.Signal(SIGUSR1);
  const Ended second = waiting.Wait();
  EXPECT_EQ(second.code, 0) << second.err << phone.Errors();
  EXPECT_EQ(Count(phone.Errors(), "virtual-phone: powered on, waiting for the probe\n"), 2);
  EXPECT_EQ(phone.End(), 0);
}

TEST(PowerCycle, AfterItsSessionsThePhoneStaysOff) {
  VirtualPhoneProcess phone({"--sessions", "1", "--power-on-after", "0"});
  const std::string device = phone.Device();
  ASSERT_FALSE(device.empty()) << phone.Errors();
  ASSERT_EQ(RunTool(With({"info"}, device)).code, 0);
  ASSERT_TRUE(phone.WaitForError("virtual-phone: off for good after 1 session\n")) << phone.Errors();
  phone.Signal(SIGUSR1);  // the power key no longer switches it on
  const Ended second = RunTool(With({"info", "--wait", "1"}, device));
  EXPECT_EQ(second.code, 4) << second.err;
  EXPECT_EQ(phone.End(), 0);
  EXPECT_EQ(Count(phone.Errors(), "virtual-phone: powered on"), 1) << phone.Errors();
}

}  // namespace
