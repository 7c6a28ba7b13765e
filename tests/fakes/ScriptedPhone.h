// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A phone for the scripted driver: answers each write with the virtual phone's bytes, at
// once or as late as a test asks, in order, as a phone on the cable does.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FakeSerialDriver.h"
#include "PhoneReplies.h"
#include "Unpromised.h"
#include "protocol/Frames.h"

class ScriptedPhone {
 public:
  using Bytes = FakeSerialDriver::Bytes;

  int probesBeforeOn = 2;          // probes that go unanswered first
  bool answerInSecondByte = false;  // answer the probe with "00 A0"
  std::uint8_t bootAnswer = 0xA5;
  // The boot ROM's whole answer to the boot block in place of bootAnswer (noise or a late
  // A0 ahead of its A5).
  std::optional<Bytes> bootReply;
  bool answersBootBlock = true;
  int pingsBeforeReady = 1;        // pings that go unanswered after the boot
  std::string model = "S45";
  protocol::DisplayBlock block{0x2C, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  int leadingZeros = 2;
  int blockReplyLength = -1;       // cut the block reply to this many bytes (-1: whole)
  bool silent = false;             // answers nothing at all
  // How late the answer to each kind of frame comes, in milliseconds after the frame.
  std::map<vphone::FrameKind, long long> lateMs;
  // How late the boot ROM's A0 comes after the probe it answers.
  long long probeLateMs = 0;
  // Changes an answer on its way (cut, lengthened, garbled); the phone itself did its part.
  std::function<Bytes(vphone::FrameKind, Bytes)> distort;
  // Answers the block read with n = 0E: two more payload bytes before the check byte.
  bool longBlockAnswer = false;
  // Drops back into its boot ROM on this frame, greeting with A0 as at power-on; it hears
  // no service frame afterwards.
  std::optional<vphone::FrameKind> resetOn;
  // Answers the write-block frame with FF and keeps its block.
  bool refusesWrite = false;
  // Called once the phone has acted on a service frame, before its answer goes out.
  std::function<void(vphone::FrameKind)> onFrame;
  // Draws every reply byte the program may not judge anew for each service frame's
  // answer, from this seed (Unpromised.h), before distort.
  std::optional<std::uint64_t> varySeed;

  // What the phone got, as hex lines, one per write.
  std::vector<std::string> received;
  int probes = 0;
  int pings = 0;
  // A probe came after the A0: the boot ROM took its 55 for the boot block's count byte,
  // and runs whatever it then took; it answers nothing more.
  bool botched = false;
  int liveContrast = -1;
  bool inServiceMode = false;

  Bytes operator()(const Bytes& written);
  long long DelayFor(const Bytes& written) const;

 private:
  enum class Stage { Off, AwaitingBootBlock, Booting, Service } stage_ = Stage::Off;
  Bytes Answer(const Bytes& frame);
  std::optional<vphone::Unpromised> unpromised_;
};

// Hooks the phone to the driver (the driver keeps a reference to the phone).
void Connect(FakeSerialDriver& driver, ScriptedPhone& phone);
