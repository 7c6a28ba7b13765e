// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedPhone.h"

#include <algorithm>

using protocol::Byte;

void Connect(FakeSerialDriver& driver, ScriptedPhone& phone) {
  driver.peer = [&phone](const FakeSerialDriver::Bytes& written) { return phone(written); };
  driver.replyDelayMs = [&phone](const FakeSerialDriver::Bytes& written) {
    return phone.DelayFor(written);
  };
}

long long ScriptedPhone::DelayFor(const Bytes& written) const {
  if (written == Bytes{0x55}) return probeLateMs;
  const auto late = lateMs.find(vphone::ClassifyFrame(written));
  return late == lateMs.end() ? 0 : late->second;
}

ScriptedPhone::Bytes ScriptedPhone::operator()(const Bytes& written) {
  received.push_back(HexText(written, " "));
  if (silent || botched) return {};
  switch (stage_) {
    case Stage::Off:
      if (written == Bytes{0x55} && ++probes > probesBeforeOn) {
        stage_ = Stage::AwaitingBootBlock;
        return answerInSecondByte ? Bytes{0x00, 0xA0} : Bytes{0xA0};
      }
      return {};
    case Stage::AwaitingBootBlock: {
      if (written == Bytes{0x55}) {
        botched = true;
        return {};
      }
      stage_ = Stage::Booting;
      if (!answersBootBlock) return {};
      if (bootReply) return *bootReply;
      return {bootAnswer};
    }
    case Stage::Booting:
    case Stage::Service: {
      const vphone::FrameKind kind = vphone::ClassifyFrame(written);
      if (stage_ == Stage::Service && resetOn == kind) {
        stage_ = Stage::Off;
        inServiceMode = false;
        probes = probesBeforeOn;  // it is on: the next probe is answered
        return {0xA0};
      }
      Bytes answer = Answer(written);
      if (onFrame) onFrame(kind);
      if (varySeed) {
        if (!unpromised_) unpromised_.emplace(*varySeed);
        answer = unpromised_->Vary(kind, answer);
      }
      if (distort) answer = distort(vphone::ClassifyFrame(written), std::move(answer));
      return answer;
    }
  }
  return {};
}

ScriptedPhone::Bytes ScriptedPhone::Answer(const Bytes& frame) {
  if (frame.size() < 4) return {};
  if (frame == Bytes{0x02, 0x01, 0x03, 0x14}) {
    // With pingsBeforeReady at 1, the first ping goes unanswered and the second enters Service.
    if (++pings <= pingsBeforeReady) return {};
    stage_ = Stage::Service;
    inServiceMode = true;
    return {0x02, 0x02, 0x00, 0x14, 0xAA};
  }
  // Until a ping has been answered, other frames are ignored.
  if (stage_ != Stage::Service) return {};
  switch (vphone::ClassifyFrame(frame)) {
    case vphone::FrameKind::PhoneInfo:
      return vphone::PhoneInfoReply(vphone::ModelBytes(model));
    case vphone::FrameKind::ExitService:
      stage_ = Stage::Off;
      inServiceMode = false;
      return {};
    case vphone::FrameKind::SetContrast:
      liveContrast = frame[4];
      return vphone::Acknowledgement(0x05, 0x10);
    case vphone::FrameKind::ReadBlock: {
      Bytes reply = vphone::ReadBlockReply(block, leadingZeros);
      if (longBlockAnswer) {
        // 14 0E 1A 14, the ten bytes, two more, the check of the payload.
        const Byte check = reply.back();
        reply.pop_back();
        // With leadingZeros at 2 the header starts at index 2, so the length is reply[3] and its
        // check, 14 XOR 0E = 1A, is reply[4].
        reply[leadingZeros + 1] = 0x0E;
        reply[leadingZeros + 2] = 0x1A;
        reply.push_back(0x5A);
        reply.push_back(0x5A);
        reply.push_back(check);  // 5A XOR 5A changes nothing
      }
      // Only shortens: a length beyond the reply leaves it whole, and 0 empties it.
      if (blockReplyLength >= 0)
        reply.resize(std::min<std::size_t>(reply.size(), static_cast<std::size_t>(blockReplyLength)));
      return reply;
    }
    case vphone::FrameKind::WritePrepare:
      return vphone::Acknowledgement(0x14, 0x11);
    case vphone::FrameKind::WriteBlock:
      if (refusesWrite) return {0x14, 0x02, 0x16, 0x12, 0xFF};
      // The ten payload bytes stand at 8 to 17 of the frame; the next block read returns them.
      std::copy(frame.begin() + 8, frame.begin() + 18, block.begin());
      return vphone::Acknowledgement(0x14, 0x12);
    case vphone::FrameKind::Ping:
    case vphone::FrameKind::Unknown:
      break;
  }
  return {};
}
