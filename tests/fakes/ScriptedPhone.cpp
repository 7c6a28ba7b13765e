#include "ScriptedPhone.h"

#include <algorithm>

using protocol::Byte;

void Connect(FakeSerialDriver& driver, ScriptedPhone& phone) {
  driver.peer = [&phone](const FakeSerialDriver::Bytes& written) { return phone(written); };
}

ScriptedPhone::Bytes ScriptedPhone::operator()(const Bytes& written) {
  received.push_back(HexBytes(written));
  if (silent) return {};
  switch (stage_) {
    case Stage::Off:
      if (written == Bytes{0x55} && ++probes > probesBeforeOn) {
        stage_ = Stage::AwaitingBootBlock;
        return answerInSecondByte ? Bytes{0x00, 0xA0} : Bytes{0xA0};
      }
      return {};
    case Stage::AwaitingBootBlock: {
      stage_ = Stage::Booting;
      if (!answersBootBlock) return {};
      return {bootAnswer};
    }
    case Stage::Booting:
    case Stage::Service:
      return Answer(written);
  }
  return {};
}

ScriptedPhone::Bytes ScriptedPhone::Answer(const Bytes& frame) {
  if (frame.size() < 4) return {};
  if (frame == Bytes{0x02, 0x01, 0x03, 0x14}) {
    if (++pings <= pingsBeforeReady) return {};
    stage_ = Stage::Service;
    inServiceMode = true;
    return {0x02, 0x02, 0x00, 0x14, 0xAA};
  }
  if (stage_ != Stage::Service) return {};
  if (frame == Bytes{0x0E, 0x01, 0x0F, 0x07}) {
    Bytes reply{0x0E, 0x0C, 0x02, 0x07};
    for (std::size_t i = 0; i < 12; ++i) reply.push_back(i < model.size() ? Byte(model[i]) : 0);
    return reply;
  }
  if (frame == Bytes{0x0E, 0x01, 0x0F, 0x04}) {
    stage_ = Stage::Off;
    inServiceMode = false;
    return {};
  }
  if (frame[0] == 0x05 && frame.size() == 5) {
    liveContrast = frame[4];
    return {0x05, 0x02, 0x07, 0x10, 0x00};
  }
  if (frame[0] == 0x14 && frame[3] == 0x14) {  // read block
    Bytes reply(static_cast<std::size_t>(leadingZeros), 0x00);
    for (Byte b : {0x14, 0x0B, 0x1F, 0x14}) reply.push_back(b);
    reply.insert(reply.end(), block.begin(), block.end());
    reply.push_back(protocol::XorOf(block.data(), 10));
    if (blockReplyLength >= 0) reply.resize(std::min<std::size_t>(reply.size(), blockReplyLength));
    return reply;
  }
  if (frame[0] == 0x14 && frame[3] == 0x11) return {0x14, 0x02, 0x16, 0x11, 0x00};
  if (frame[0] == 0x14 && frame[3] == 0x12 && frame.size() == 19) {
    std::copy(frame.begin() + 8, frame.begin() + 18, block.begin());
    return {0x14, 0x02, 0x16, 0x12, 0x00};
  }
  return {};
}
