// The standalone virtual-phone program, as scripts and the Windows tests under Wine use
// it: first line the device path, serves until its standard input closes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "RecordingSeat.h"
#include "PhoneLink.h"
#include "protocol/Exchange.h"

namespace {

using phonelink::Bytes;

class Program {
 public:
  explicit Program(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      std::vector<char*> argv{const_cast<char*>(VIRTUAL_PHONE_PROGRAM)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(VIRTUAL_PHONE_PROGRAM, argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = ::fdopen(out[0], "r");
  }
  ~Program() {
    CloseInput();
    if (pid_ > 0) Wait();
    if (stdout_) std::fclose(stdout_);
  }

  std::string FirstLine() {
    char line[256] = {};
    if (!stdout_ || !std::fgets(line, sizeof line, stdout_)) return {};
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  void CloseInput() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
  }
  // The exit status, once the program ended.
  int Wait() {
    int status = 0;
    ::waitpid(std::exchange(pid_, -1), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  FILE* stdout_ = nullptr;
};

TEST(VirtualPhoneProgram, ServesItsDeviceUntilStandardInputCloses) {
  Program program({"--on-after-probes", "1", "--model", "C55", "--block",
                   "30 01 02 03 04 05 06 07 08 09"});
  const std::string path = program.FirstLine();
  ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;

  RecordingSeat boxes;
  TCommPort port;
  port.SetFailureSink(boxes.PortSink());
  ASSERT_TRUE(port.Open(path));
  ASSERT_TRUE(port.SetLine(57600, 8, "2", "0"));
  ASSERT_TRUE(port.SetTimeouts(0, 0, 300, 0, 0));
  ASSERT_EQ(phonelink::WriteBytes(port, {protocol::kProbeByte}), 1);
  EXPECT_TRUE(phonelink::ReadBytes(port, 1).empty());  // the one unheard probe
  ASSERT_EQ(phonelink::WriteBytes(port, {protocol::kProbeByte}), 1);
  EXPECT_EQ(phonelink::ReadBytes(port, 1), Bytes{protocol::kBootRomAnswer});
  const Bytes boot(protocol::BootBlock.begin(), protocol::BootBlock.end());
  ASSERT_EQ(phonelink::WriteBytes(port, boot), static_cast<std::int32_t>(boot.size()));
  EXPECT_EQ(phonelink::ReadBytes(port, 1), Bytes{protocol::kBootAccepted});
  // The service mode comes up after the boot delay; ask until it answers.
  protocol::ReplyBuffer reply{};
  bool ready = false;
  for (int attempt = 0; attempt < 20 && !ready; ++attempt) {
    protocol::ExchangeFrame(port, protocol::PingFrame, reply, protocol::kPingReplyLength);
    ready = protocol::IsGoodPingAnswer(reply);
  }
  ASSERT_TRUE(ready);
  protocol::ExchangeFrame(port, protocol::PhoneInfoFrame, reply, protocol::kPhoneInfoReplyLength);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data()) + 4), "C55");
  protocol::ExchangeFrame(port, protocol::ReadBlockFrame, reply, protocol::kReadBlockReplyLength);
  EXPECT_EQ(Bytes(reply.begin() + 4, reply.begin() + 14),
            (Bytes{0x30, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_TRUE(boxes.boxes.empty());

  program.CloseInput();
  EXPECT_EQ(program.Wait(), 0);
}

TEST(VirtualPhoneProgram, RefusesAnUnknownOption) {
  Program program({"--no-such-option"});
  EXPECT_EQ(program.FirstLine(), "");
  EXPECT_EQ(program.Wait(), 2);
}

}  // namespace
