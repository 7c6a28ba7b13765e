// SPDX-License-Identifier: GPL-3.0-or-later
// The window with a virtual phone behind COM7 (tests/windows/with-phone-host.sh): whole
// sessions driven by the window's controls, checked byte for byte at the phone, and the
// ways out: cancel, a refused boot, a port that does not open, closing the window and
// the end of the Windows session while the phone is in service mode.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "PhoneControl.h"
#include "ProgramUnderTest.h"
#include "SerialComm.h"
#include "WineHost.h"
#include "protocol/Frames.h"

namespace {

using namespace window_test;
using namespace win32ui;
using windows_test::Bytes;
using windows_test::Hex;

template <std::size_t N>
std::string HexOf(const std::array<protocol::Byte, N>& bytes) {
  return Hex(Bytes(bytes.begin(), bytes.end()));
}

std::string Settings(const std::string& port) {
  return "[Application]\r\nTop=40\r\nLeft=40\r\n[COMPort]\r\nAutodetect=0\r\n[COM Port]\r\nCOMPortNumber=" +
         port + "\r\n";
}

// The stored display block of the test phone; a save changes its first byte only.
const protocol::DisplayBlock kStored{0x30, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};

DWORD_PTR QueryEndSession(HWND window) {
  DWORD_PTR agreed = 0;
  SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_BLOCK,
                      static_cast<UINT>(kPatience.count()), &agreed);
  return agreed;
}

void EndSession(HWND window) {
  SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK,
                      static_cast<UINT>(kPatience.count()), nullptr);
}

class WindowWithPhone : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!phone.Connected())
      GTEST_SKIP() << "needs the virtual phone: run through tests/windows/with-phone-host.sh";
    com = windows_test::PhoneControl::ComName();
  }

  void NewPhone(const std::string& options) {
    ASSERT_TRUE(phone.Order("phone " + options)) << phone.LastError();
  }
  std::string Ask(const std::string& order) {
    const auto answer = phone.Order(order);
    EXPECT_TRUE(answer) << order << ": " << phone.LastError();
    return answer.value_or("");
  }
  // Waits until the phone's answer to the order is the one expected.
  bool PhoneSays(const std::string& order, const std::string& expected) {
    return WaitUntil([&] { return phone.Order(order).value_or("") == expected; });
  }

  // Starts the window on the phone's port, with the phone switched off.
  void StartWindow(ProgramUnderTest& program) {
    ASSERT_TRUE(program.Start());
    ASSERT_EQ(program.ControlText(kCmbCOMPort), com);
  }

  // Presses "start service mode", waits for the probes, switches the phone on and waits
  // for service mode in the window.
  void EnterServiceMode(ProgramUnderTest& program, const std::string& model) {
    program.Click(kCmdStartBoot);
    ASSERT_TRUE(phone.Order("wait-probes 3")) << "no power-on probes";
    EXPECT_EQ(program.ControlText(kLblStatus), "waiting for power on...");
    EXPECT_EQ(program.LargeButton(), "cancel");
    ASSERT_TRUE(phone.Order("switch-on"));
    ASSERT_TRUE(WaitUntil([&] { return program.Visible(kCmdSave); }))
        << "status: " << program.ControlText(kLblStatus);
    EXPECT_EQ(program.ControlText(kLblStatus), "Servicemode ready (" + model + ")");
  }

  // Starts the window and a start: into service mode, the first contrast sent (the phone
  // named model), or probing a phone that stays off.
  void StartInto(ProgramUnderTest& program, bool serviceMode, const std::string& model) {
    StartWindow(program);
    if (serviceMode) {
      EnterServiceMode(program, model);
      ASSERT_TRUE(PhoneSays("contrast", "48"));
    } else {
      program.Click(kCmdStartBoot);
      ASSERT_TRUE(phone.Order("wait-probes 3"));
    }
  }

  windows_test::PhoneControl phone;
  std::string com;
};

TEST_F(WindowWithPhone, SmallRangeSessionCrossesByteForByte) {
  NewPhone("model=S45 block=" + Hex(Bytes(kStored.begin(), kStored.end())));
  ProgramUnderTest program(Settings(com));
  StartWindow(program);
  EnterServiceMode(program, "S45");

  // The model's profile and the stored contrast on the slider.
  EXPECT_EQ(program.SliderMaximum(), 63);
  EXPECT_EQ(program.SliderPosition(), 0x30);
  EXPECT_TRUE(program.Enabled(kSelContrast));
  EXPECT_EQ(program.ControlText(kLblBlackBlue), "white");
  EXPECT_EQ(program.ControlText(kLblWhite), "black");
  EXPECT_EQ(program.ControlText(kLblContrast), "contrast: 0x30");
  EXPECT_EQ(program.LargeButton(), "exit servicemode");
  EXPECT_TRUE(program.Visible(kCmdReset));
  EXPECT_FALSE(program.Visible(kCmdStop));
  EXPECT_EQ(program.Focus(), program.Control(kCmdExitServicemode))
      << "the keys go to the button that covers the one clicked";

  // The first tick sends the stored contrast, each move its new value.
  EXPECT_TRUE(PhoneSays("contrast", "48"));
  program.MoveSlider(20);
  EXPECT_EQ(program.ControlText(kLblContrast), "contrast: 0x14");
  EXPECT_TRUE(PhoneSays("contrast", "20"));
  program.MoveSlider(100);  // beyond the small range: the slider stops at its end
  EXPECT_EQ(program.SliderPosition(), 63);
  EXPECT_TRUE(PhoneSays("contrast", "63"));

  program.Click(kCmdSave);
  protocol::DisplayBlock saved = kStored;
  saved[0] = 63;
  EXPECT_TRUE(PhoneSays("block", Hex(Bytes(saved.begin(), saved.end()))));
  // The save is read back; the status line tells how it ended.
  ASSERT_TRUE(WaitUntil([&] {
    return program.ControlText(kLblStatus) == "saved: the phone stores contrast 0x3F";
  }));

  program.Click(kCmdExitServicemode);
  ASSERT_TRUE(phone.Order("wait-stage normal"));
  ASSERT_TRUE(WaitUntil([&] { return program.LargeButton() == "start service mode"; }));
  EXPECT_EQ(program.ControlText(kLblStatus), "");
  EXPECT_FALSE(program.Enabled(kSelContrast));
  EXPECT_EQ(program.SliderPosition(), 0);
  EXPECT_EQ(program.ControlText(kLblContrast), "contrast: 0x00");
  EXPECT_FALSE(program.Visible(kCmdReset));
  EXPECT_FALSE(program.Visible(kCmdSave));
  EXPECT_EQ(program.Focus(), program.Control(kCmdStartBoot));

  // Pings until the service mode answers, one more before the model, then each frame once.
  std::vector<std::string> frames;
  const std::string all = Ask("frames");
  for (std::size_t at = 0; at < all.size();) {
    const auto end = all.find(' ', at);
    frames.push_back(all.substr(at, end - at));
    at = end == std::string::npos ? all.size() : end + 1;
  }
  std::size_t pings = 0;
  while (pings < frames.size() && frames[pings] == HexOf(protocol::PingFrame)) ++pings;
  EXPECT_GE(pings, 2u);
  const std::vector<std::string> rest(frames.begin() + static_cast<std::ptrdiff_t>(pings), frames.end());
  const std::vector<std::string> expected = {
      HexOf(protocol::PhoneInfoFrame),
      HexOf(protocol::ReadBlockFrame),
      HexOf(protocol::BuildSetContrastFrame(48)),
      HexOf(protocol::BuildSetContrastFrame(20)),
      HexOf(protocol::BuildSetContrastFrame(63)),
      HexOf(protocol::WritePrepareFrame),
      HexOf(protocol::BuildWriteBlockFrame(saved)),
      HexOf(protocol::ReadBlockFrame),
      HexOf(protocol::ExitServiceFrame),
  };
  EXPECT_EQ(rest, expected);

  // On the wire: probes, the boot block, the frames, nothing else.
  const std::string received = Ask("received");
  std::size_t probes = 0;
  while (received.compare(probes * 2, 2, "55") == 0) ++probes;
  EXPECT_GE(probes, 3u);
  std::string frameBytes;
  for (const auto& frame : frames) frameBytes += frame;
  EXPECT_EQ(received.substr(probes * 2), HexOf(protocol::BootBlock) + frameBytes);
  EXPECT_FALSE(program.WaitForBox(milliseconds(0)));
}

// A phone that draws every reply byte it does not promise anew (acknowledgements of any
// type or all 00, the model answer's header, the block answer's filler and check byte), on
// an echoing line too: the window takes the model and the block, the save is read back and
// reported saved, reset reads it again, exit lets the phone go.
TEST_F(WindowWithPhone, SessionWithAPhoneThatVariesWhatItDoesNotPromise) {
  for (const char* line : {"vary=61", "vary=62 echo"}) {
    SCOPED_TRACE(line);
    NewPhone(std::string("model=S55 block=") + Hex(Bytes(kStored.begin(), kStored.end())) + " " + line);
    ProgramUnderTest program(Settings(com));
    StartWindow(program);
    EnterServiceMode(program, "S55");
    EXPECT_EQ(program.SliderMaximum(), 127);
    EXPECT_EQ(program.SliderPosition(), 0x30);
    ASSERT_TRUE(PhoneSays("contrast", "48"));
    program.MoveSlider(0x70);
    ASSERT_TRUE(PhoneSays("contrast", "112"));
    program.Click(kCmdSave);
    ASSERT_TRUE(WaitUntil([&] {
      return program.ControlText(kLblStatus) == "saved: the phone stores contrast 0x70";
    })) << program.ControlText(kLblStatus);
    protocol::DisplayBlock saved = kStored;
    saved[0] = 0x70;
    EXPECT_EQ(Ask("block"), Hex(Bytes(saved.begin(), saved.end())));
    const std::string frames = Ask("frames");
    EXPECT_NE(frames.find(HexOf(protocol::WritePrepareFrame) + " " + HexOf(protocol::BuildWriteBlockFrame(saved)) +
                          " " + HexOf(protocol::ReadBlockFrame)),
              std::string::npos)
        << frames;

    program.MoveSlider(0x20);
    ASSERT_TRUE(PhoneSays("contrast", "32"));
    program.Click(kCmdReset);
    ASSERT_TRUE(WaitUntil([&] { return program.SliderPosition() == 0x70; }));

    program.Click(kCmdExitServicemode);
    ASSERT_TRUE(phone.Order("wait-stage normal"));
    ASSERT_TRUE(WaitUntil([&] { return program.LargeButton() == "start service mode"; }));
    EXPECT_EQ(program.ControlText(kLblStatus), "");
    EXPECT_FALSE(program.WaitForBox(milliseconds(0)));
  }
}

TEST_F(WindowWithPhone, CancelWhileProbingClosesThePortAndAStartCanFollow) {
  NewPhone("");
  ProgramUnderTest program(Settings(com));
  StartWindow(program);
  EXPECT_TRUE(program.Enabled(kCmdStartBoot));
  program.Click(kCmdStartBoot);
  ASSERT_TRUE(phone.Order("wait-probes 3"));
  ASSERT_EQ(program.LargeButton(), "cancel");
  EXPECT_EQ(program.Focus(), program.Control(kCmdStop));
  EXPECT_FALSE(program.Enabled(kCmdStartBoot)) << "a start cannot start beneath its cover";
  program.Click(kCmdStop);
  ASSERT_TRUE(WaitUntil([&] { return program.LargeButton() == "start service mode"; }));
  EXPECT_EQ(program.ControlText(kLblStatus), "");
  EXPECT_FALSE(program.Visible(kCmdStop));

  // The start unwinds at its next probe; then the button is enabled and focused again,
  // and a new start probes again.
  ASSERT_TRUE(WaitUntil([&] { return program.Enabled(kCmdStartBoot); }))
      << "the start button is reachable again once the start has ended";
  EXPECT_TRUE(WaitUntil([&] { return program.Focus() == program.Control(kCmdStartBoot); }));
  const int before = std::stoi(Ask("probes"));
  program.Click(kCmdStartBoot);
  EXPECT_TRUE(phone.Order("wait-probes " + std::to_string(before + 3)));
  EXPECT_EQ(program.ControlText(kLblStatus), "waiting for power on...");
  const std::string received = Ask("received");
  EXPECT_EQ(received.find_first_not_of('5'), std::string::npos) << "probes only: " << received;
}

TEST_F(WindowWithPhone, RefusedBootIsToldAndCancelReturns) {
  NewPhone("on boot-answer=00");
  ProgramUnderTest program(Settings(com));
  StartWindow(program);
  program.Click(kCmdStartBoot);
  const auto box = program.WaitForBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, "error starting servicemode");
  EXPECT_EQ(box->buttons, std::vector<std::string>{"OK"});
  EXPECT_FALSE(box->hasIcon);
  program.Dismiss(*box);
  EXPECT_EQ(program.ControlText(kLblStatus), "phone powered on, loading boot...");
  EXPECT_EQ(program.LargeButton(), "cancel") << "cancel stays to return by";
  program.Click(kCmdStop);
  ASSERT_TRUE(WaitUntil([&] { return program.LargeButton() == "start service mode"; }));
  EXPECT_EQ(program.ControlText(kLblStatus), "");
  EXPECT_EQ(Ask("received"), "55" + HexOf(protocol::BootBlock));
  EXPECT_EQ(Ask("frames"), "");
}

TEST_F(WindowWithPhone, APortThatDoesNotOpenIsAComPortError) {
  ProgramUnderTest program(Settings("COM99"));
  ASSERT_TRUE(program.Start());
  program.Click(kCmdStartBoot);
  const auto box = program.WaitForBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, "COM Port Error");
  EXPECT_EQ(box->text.rfind("Error opening the port: COM99", 0), 0u) << box->text;
  EXPECT_TRUE(box->hasIcon) << "an error box";
  EXPECT_EQ(box->buttons, std::vector<std::string>{"OK"});
  program.Dismiss(*box);
  EXPECT_EQ(program.LargeButton(), "start service mode");
  EXPECT_EQ(program.ControlText(kLblStatus), "");
}

// The end of the Windows session, in service mode or while a start waits for the phone
// (the wait lies beneath the message): the query only agrees, since another program may
// still cancel the shutdown; at the end the program lets the phone go and stores the
// settings, without a box, and ends.
TEST_F(WindowWithPhone, TheEndOfTheWindowsSessionLetsThePhoneGo) {
  const struct {
    const char* name;
    bool serviceMode;
    const char* stageBefore;
    const char* stageAfter;
  } cases[] = {
      {"in service mode", true, "service-mode", "normal"},
      {"while probing", false, "off", "off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewPhone("model=S45 block=" + Hex(Bytes(kStored.begin(), kStored.end())));
    ProgramUnderTest program(Settings(com));
    ASSERT_NO_FATAL_FAILURE(StartInto(program, c.serviceMode, "S45"));
    HWND window = program.Window();
    const std::string framesBefore = Ask("frames");
    EXPECT_EQ(QueryEndSession(window), static_cast<DWORD_PTR>(TRUE));
    EXPECT_FALSE(program.WaitForExit(milliseconds(500)));
    EXPECT_EQ(Ask("stage"), c.stageBefore);
    EXPECT_EQ(Ask("frames"), framesBefore) << "no frame at the query";
    EXPECT_FALSE(program.WaitForBox(milliseconds(0)));
    if (!c.serviceMode) {
      const int before = std::stoi(Ask("probes"));
      EXPECT_TRUE(phone.Order("wait-probes " + std::to_string(before + 3))) << "still probing";
    }

    EndSession(window);
    ASSERT_TRUE(program.WaitForExit());
    EXPECT_EQ(Ask("stage"), c.stageAfter);
    const std::string frames = Ask("frames");
    if (c.serviceMode)
      EXPECT_EQ(frames.substr(frames.size() - 8), HexOf(protocol::ExitServiceFrame));
    else
      EXPECT_EQ(frames, "");
    EXPECT_EQ(program.Settings(), Settings(com));
  }
}

// The session ends after the phone's good ping answer, while the start still identifies
// it (the phone leaves the model request unanswered): the phone is in service mode, so
// the exit frame goes out, once, and nothing follows it on the wire.
TEST_F(WindowWithPhone, TheEndOfTheWindowsSessionWhileIdentifyingLetsThePhoneGoOnce) {
  NewPhone("unanswered=phone-info model=S45");
  ProgramUnderTest program(Settings(com));
  StartWindow(program);
  program.Click(kCmdStartBoot);
  ASSERT_TRUE(phone.Order("wait-probes 3"));
  ASSERT_TRUE(phone.Order("switch-on"));
  // The good ping, the ping before the model, the model request.
  ASSERT_TRUE(WaitUntil([&] {
    const std::string frames = Ask("frames");
    return frames.size() >= 8 && frames.compare(frames.size() - 8, 8, "0E010F07") == 0;
  }));
  EXPECT_EQ(Ask("stage"), "service-mode");
  // Sent while the start waits for the model's answer; the window takes it at the start's
  // next wait, with the start still running. (The query before it changes nothing, as
  // above; it is left out so that the end comes at that very wait.)
  EndSession(program.Window());
  DWORD code = 99;
  ASSERT_TRUE(program.WaitForExit(kPatience, &code)) << "the program did not end";
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(program.WaitForBox(milliseconds(0)));
  ASSERT_TRUE(phone.Order("wait-stage normal")) << "the phone was not let go";

  // A byte of the test's own after the program has ended: once the phone has it, every
  // byte the program wrote has arrived before it.
  const std::wstring port = L"\\\\.\\" + std::wstring(com.begin(), com.end());
  HANDLE line = CreateFileW(port.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(line, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  const BYTE marker = 0xAA;
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(line, &marker, 1, &written, nullptr) && written == 1);
  CloseHandle(line);
  std::string received;
  ASSERT_TRUE(WaitUntil([&] {
    received = Ask("received");
    return received.size() >= 2 && received.compare(received.size() - 2, 2, "AA") == 0;
  })) << received;

  // After the pings, the model request, and the block request if the start got to it
  // before the message was taken; then the exit frame, once, and nothing else.
  std::string frames = Ask("frames");
  std::size_t pings = 0;
  while (frames.rfind("02010314 ", 0) == 0) {
    frames.erase(0, 9);
    ++pings;
  }
  EXPECT_GE(pings, 2u);
  EXPECT_TRUE(frames == "0E010F07 0E010F04" || frames == "0E010F07 14081C148F1300000A0082 0E010F04")
      << frames;
  EXPECT_EQ(received.substr(received.size() - 10), "0E010F04AA") << received;
  EXPECT_EQ(program.Settings(), Settings(com));
}

// The close box, and a WM_QUIT reaching the session's wait (from another program, or
// Windows), end the program alike: the phone is let go (the exit frame as the last frame
// in service mode, no frame to a phone that never answered), the probe loop never runs
// on, and the settings are stored.
TEST_F(WindowWithPhone, ClosingOrQuittingLetsThePhoneGoThenStoresTheSettings) {
  enum class Way { CloseBox, Quit };
  const struct {
    const char* name;
    Way way;
    bool serviceMode;
  } cases[] = {
      {"close box in service mode", Way::CloseBox, true},
      {"close box while probing", Way::CloseBox, false},
      {"quit in service mode", Way::Quit, true},
      {"quit while probing", Way::Quit, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewPhone("model=C55 block=" + Hex(Bytes(kStored.begin(), kStored.end())));
    ProgramUnderTest program(Settings(com));
    ASSERT_NO_FATAL_FAILURE(StartInto(program, c.serviceMode, "C55"));
    if (c.way == Way::CloseBox)
      program.Close();
    else
      ASSERT_TRUE(PostThreadMessageW(program.ThreadId(), WM_QUIT, 0, 0));
    DWORD code = 99;
    ASSERT_TRUE(program.WaitForExit(kPatience, &code)) << "the program did not end";
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Ask("stage"), c.serviceMode ? "normal" : "off");
    const std::string frames = Ask("frames");
    if (c.serviceMode)
      EXPECT_EQ(frames.substr(frames.size() - 8), HexOf(protocol::ExitServiceFrame)) << "the last frame";
    else
      EXPECT_EQ(frames, "");
    EXPECT_EQ(program.Settings(), Settings(com));
  }
}

// Ticking "auto detect" while the start probes: nothing is detected, and the box that
// says so leaves the probes going. Traced, it is in the trace as any other box.
TEST_F(WindowWithPhone, NothingDetectedWhileProbingLeavesTheProbesGoing) {
  if (!windows_test::RunningUnderWine()) GTEST_SKIP() << "rewrites the machine's port list";
  const windows_test::SerialComm ports({});
  NewPhone("");
  ProgramUnderTest program(Settings(com));
  ASSERT_TRUE(program.Start(L"--trace trace.jsonl"));
  ASSERT_EQ(program.ControlText(kCmbCOMPort), com);
  program.Click(kCmdStartBoot);
  ASSERT_TRUE(phone.Order("wait-probes 3"));
  program.Click(kChkAutoDetect);
  const auto box = program.WaitForBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, "Autodetection of the COM ports was NOT sucessfull and turned off");
  const int before = std::stoi(Ask("probes"));
  EXPECT_TRUE(phone.Order("wait-probes " + std::to_string(before + 5)))
      << "the probes stopped while the box was up";
  program.Dismiss(*box);
  EXPECT_EQ(program.LargeButton(), "cancel");
  program.Click(kCmdStop);
  ASSERT_TRUE(WaitUntil([&] { return program.Enabled(kCmdStartBoot); }));
  EXPECT_EQ(Ask("frames"), "");
  const auto records = TraceRecords(program.FileInFolder(L"trace.jsonl").value_or(""), "box");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].find(R"("text":"Autodetection of the COM ports was NOT sucessfull and turned off")"),
            std::string::npos)
      << records[0];
}

}  // namespace
