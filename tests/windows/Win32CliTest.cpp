// SPDX-License-Identifier: GPL-3.0-or-later
// phone-contrast-cli.exe against the virtual phone behind a COM port of the Wine prefix:
// the console program as a script on Windows runs it. Run by with-phone-host.sh.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "DirtyPort.h"
#include "PhoneControl.h"
#include "WineHost.h"

namespace {

struct Ended {
  DWORD code = ~DWORD{0};
  std::string out;
  std::string err;
};

// Under Wine the build tree's Unix path is reached through drive Z:.
std::string ProgramPath() {
  std::string path = CLI_PROGRAM;
  if (!path.empty() && path.front() == '/') {
    for (char& c : path)
      if (c == '/') c = '\\';
    path = "Z:" + path;
  }
  return path;
}

std::string ReadAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

std::wstring Wide(const std::string& utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                       static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      wide.data(), size);
  return wide;
}

// Runs the tool with its output and error on pipes of their own; kills it after the limit.
// The command line goes in as UTF-16, as a shell or script host on Windows passes it.
Ended RunCli(const std::vector<std::string>& args, DWORD limitMs = 60000) {
  Ended ended;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0) || !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    ADD_FAILURE() << "CreatePipe";
    return ended;
  }
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  std::string command = "\"" + ProgramPath() + "\"";
  for (const auto& a : args) command += " \"" + a + "\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  std::wstring wideCommand = Wide(command);
  const BOOL started = CreateProcessW(nullptr, wideCommand.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (!started) {
    ADD_FAILURE() << "cannot start " << command << ": error " << GetLastError();
    CloseHandle(outRead);
    CloseHandle(errRead);
    return ended;
  }
  std::thread errReader([&] { ended.err = ReadAll(errRead); });
  ended.out = ReadAll(outRead);
  if (WaitForSingleObject(process.hProcess, limitMs) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "phone-contrast-cli did not end in time";
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  errReader.join();
  GetExitCodeProcess(process.hProcess, &ended.code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(outRead);
  CloseHandle(errRead);
  return ended;
}

class CliOnCom : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!control.Connected())
      GTEST_SKIP() << "needs the virtual phone: run through tests/windows/with-phone-host.sh";
    com = windows_test::PhoneControl::ComName();
    ASSERT_FALSE(com.empty());
  }

  std::string Ask(const std::string& order) {
    const auto answer = control.Order(order);
    EXPECT_TRUE(answer) << order << ": " << control.LastError();
    return answer.value_or("");
  }

  windows_test::PhoneControl control;
  std::string com;
};

}  // namespace

TEST_F(CliOnCom, InfoReadsThePhoneAndLetsItGo) {
  ASSERT_TRUE(control.Order("phone on leading-zeros=2 model=S45i block=2A112233445566778899"));
  const Ended ended = RunCli({"info", "--port", com, "--json"});
  ASSERT_EQ(ended.code, 0u) << ended.err;
  const auto result = nlohmann::json::parse(ended.out);
  EXPECT_EQ(result["port"], com);
  EXPECT_EQ(result["model"], "S45i");
  EXPECT_EQ(result["range"]["max"], 63);
  EXPECT_EQ(result["stored"], 42);
  EXPECT_TRUE(result["shown"].is_null()) << "info sends no contrast";
  EXPECT_EQ(result["block"], "2A112233445566778899");
  EXPECT_NE(ended.err.find("Servicemode ready (S45i)"), std::string::npos) << ended.err;

  ASSERT_TRUE(control.Order("wait-stage normal"));
  // Readiness pings until the service mode answers, then identification and the block
  // read, and the exit frame last.
  const std::string frames = Ask("frames");
  const std::string tail = " 02010314 0E010F07 14081C148F1300000A0082 0E010F04";
  ASSERT_GE(frames.size(), tail.size()) << frames;
  EXPECT_EQ(frames.substr(frames.size() - tail.size()), tail) << frames;
  EXPECT_EQ(frames.find("05020710"), std::string::npos) << "info shows no contrast: " << frames;
}

// A phone that draws every reply byte it does not promise anew (acknowledgements of any
// type or all 00, the model answer's header, the block answer's filler and check byte),
// on a clean and an echoing line: the save reaches it, is read back and reported saved.
TEST_F(CliOnCom, SetSaveReachesAPhoneThatVariesWhatItDoesNotPromise) {
  for (const char* phone : {"phone on leading-zeros=2 model=S55 block=5A112233445566778899 vary=41",
                            "phone on leading-zeros=2 model=S55 block=5A112233445566778899 vary=42 echo"}) {
    SCOPED_TRACE(phone);
    ASSERT_TRUE(control.Order(phone));
    const Ended ended = RunCli({"set", "0x70", "--save", "--port", com, "--json"});
    ASSERT_EQ(ended.code, 0u) << ended.err;
    const auto result = nlohmann::json::parse(ended.out);
    EXPECT_EQ(result["model"], "S55");
    EXPECT_EQ(result["range"]["max"], 127);
    EXPECT_EQ(result["saved"], true);
    EXPECT_EQ(result["stored"], 0x70);
    EXPECT_EQ(result["block"], "70112233445566778899");
    EXPECT_NE(ended.err.find("saved: the phone stores contrast 0x70"), std::string::npos) << ended.err;

    ASSERT_TRUE(control.Order("wait-stage normal"));
    EXPECT_EQ(Ask("block"), "70112233445566778899");
    // The write request and the block (check 8E ^ 11 ^ ... ^ 99 ^ 70 = EF), read back, let go.
    const std::string frames = Ask("frames");
    EXPECT_NE(frames.find(" 0502071070 140713118F130A000087 141004128F13000070112233445566778899EF "
                          "14081C148F1300000A0082"),
              std::string::npos)
        << frames;
    const std::string tail = " 14081C148F1300000A0082 0E010F04";
    ASSERT_GE(frames.size(), tail.size()) << frames;
    EXPECT_EQ(frames.substr(frames.size() - tail.size()), tail) << frames;
  }
}

// A port text outside the ANSI code page reaches the tool as typed: the C runtime's argv
// would have turned each such letter into '?'. No phone is needed; no such port exists.
TEST(CliArguments, APortTextInAnyScriptArrivesWhole) {
  const struct {
    const char* name;
    const char* port;
  } cases[] = {
      {"Cyrillic, Latin and CJK letters", "\xD0\x9F\xD0\xBE\xD1\x80\xD1\x82-\xC3\xA4-\xE4\xB8\xAD"},
      {"a blank inside quotes", "Port \xC3\xA4 1"},
      {"a letter beyond the BMP (a surrogate pair)", "Port-\xF0\x9F\x93\xB1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ended ended = RunCli({"info", "--port", c.port});
    EXPECT_EQ(ended.code, 3u) << ended.err;
    EXPECT_NE(ended.err.find(std::string("cannot open the port ") + c.port + " ("), std::string::npos)
        << ended.err;
  }
}

// --trace into a folder named in letters outside the ANSI code page: the file is made
// there, under its own name. The ANSI fopen failed ("cannot write the trace file") or
// wrote into a folder of guessed letters.
TEST(CliArguments, ATracePathInAnyScriptIsWrittenThere) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring folder = std::wstring(temp) + L"pc-cli-J\u00FCrgen \u0416 \u4E2D-" +
                              std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::wstring file = folder + L"\\\u0442\u0440\u0430\u0441\u0441\u0430-\u8DDF\u8E2A.jsonl";
  DeleteFileW(file.c_str());

  const Ended ended = RunCli({"ports", "--trace", windows_test::Utf8(file)});
  EXPECT_EQ(ended.code, 0u) << ended.err;
  const HANDLE trace = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(trace, INVALID_HANDLE_VALUE) << "no trace file under its own name; " << ended.err;
  const std::string records = ReadAll(trace);
  CloseHandle(trace);
  EXPECT_NE(records.find("\"event\":\"start\""), std::string::npos) << records;
  EXPECT_NE(records.find("\"event\":\"ports\""), std::string::npos) << records;
  DeleteFileW(file.c_str());
  RemoveDirectoryW(folder.c_str());
}

// A trace is created new (CREATE_NEW): a file at its name stays as it was, and the run
// ends before it begins.
TEST(CliArguments, ATraceFileThatIsThereIsNeverReplaced) {
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  const std::string file = std::string(temp) + "pc-cli-taken-" + std::to_string(GetCurrentProcessId()) + ".jsonl";
  std::ofstream(file, std::ios::binary) << "someone's file";
  const Ended ended = RunCli({"ports", "--trace", file});
  EXPECT_EQ(ended.code, 2u) << ended.err;
  EXPECT_NE(ended.err.find("cannot create the trace file " + file), std::string::npos) << ended.err;
  {
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone's file");
  }
  DeleteFileA(file.c_str());
}

// The kept block's digest (BCrypt's SHA-256 here): an edited file is refused before a
// port is opened; one as kept passes the file's checks and goes on to the port.
TEST(CliArguments, ARestoreTakesOnlyAFileAsItWasKept) {
  char temp[MAX_PATH];
  ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
  const std::string file = std::string(temp) + "pc-cli-restore-" + std::to_string(GetCurrentProcessId()) + ".block";
  const std::string lines =
      "phone-contrast display block\r\nmodel: S45i\r\nmodel-hex: 53343569\r\nread: 2026-12-17 02:55:01 UTC\r\n"
      "port: /dev/ttyUSB0\r\n";
  const std::string digest = "sha256: fb04abc78bcb558acd27363e96042b025cf8eb8a1ea33009c804c7457259e27d\r\n";
  const struct {
    std::string text;
    unsigned code;
    const char* said;
  } cases[] = {
      {lines + "block: 2A 11 22 33 44 55 66 77 88 99\r\n" + digest, 3u, "COM99"},
      {lines + "block: FF 11 22 33 44 55 66 77 88 99\r\n" + digest, 2u,
       "line 7: the sha256 does not match the lines above it"},
  };
  for (const auto& c : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
    const Ended ended = RunCli({"restore", file, "--port", "COM99"});
    EXPECT_EQ(ended.code, c.code) << ended.err;
    EXPECT_NE(ended.err.find(c.said), std::string::npos) << ended.err;
  }
  DeleteFileA(file.c_str());
}

TEST_F(CliOnCom, WaitRunningOutIsExitCodeFour) {
  ASSERT_TRUE(control.Order("phone"));  // switched off
  const Ended ended = RunCli({"info", "--port", com, "--wait", "1"});
  EXPECT_EQ(ended.code, 4u) << ended.err;
  EXPECT_EQ(ended.out, "");
  EXPECT_NE(ended.err.find("phone-contrast-cli: the phone did not answer within 1 s"), std::string::npos)
      << ended.err;
  EXPECT_EQ(Ask("frames"), "") << "no boot, no frame";
}

// The port as a terminal program left it, and a phone whose block holds the XON and XOFF
// bytes: every byte of the block comes through, and the exit frame reaches the phone.
TEST_F(CliOnCom, APortLeftInXonXoffModeStillCarriesEveryByte) {
  ASSERT_TRUE(control.Order("phone on leading-zeros=2 model=C55 block=2A0D11130A0300FF7F1A"));
  ASSERT_TRUE(windows_test::LeaveDirty(com));
  const Ended ended = RunCli({"info", "--port", com, "--json"});
  ASSERT_EQ(ended.code, 0u) << ended.err;
  EXPECT_EQ(nlohmann::json::parse(ended.out)["block"], "2A0D11130A0300FF7F1A");
  ASSERT_TRUE(control.Order("wait-stage normal")) << "no exit frame";
  const std::string frames = Ask("frames");
  EXPECT_EQ(frames.substr(frames.size() - 9), " 0E010F04") << frames;
}
