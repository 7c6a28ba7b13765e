// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "FakeSerialDriver.h"
#include "protocol/Frames.h"

using namespace protocol;

namespace {

std::string Hex(const auto& bytes) { return HexText(bytes, " "); }

// Byte 2 of every frame is type XOR n, and n counts the payload.
void ExpectWellFormed(const auto& frame, const char* name) {
  // The checks below index bytes 0 to 2. A failed ASSERT leaves only this helper; the calling test
  // goes on.
  ASSERT_GE(frame.size(), 3u) << name;
  EXPECT_EQ(frame[2], frame[0] ^ frame[1]) << name;
  // The three bytes on top of n are type, n and header check: 02 01 03 14 has n = 1 and four
  // bytes.
  EXPECT_EQ(frame.size(), frame[1] + 3u) << name;
  // Type 14 frames end in a payload check. The count leaves out three header bytes and the check
  // itself: for the ten bytes of WritePrepareFrame, 11 8F 13 0A 00 00 are XORed to 87.
  if (frame[0] == 0x14) {
    EXPECT_EQ(frame.back(), XorOf(frame.data() + 3, static_cast<int>(frame.size()) - 4)) << name;
  }
}

}  // namespace

TEST(Frames, BootBlockCheckByteIsTheXorOfItsCode) {
  EXPECT_EQ(BootBlock.size(), 106u);
  EXPECT_EQ(BootBlock[0], 0x68);
  // The first byte counts the code: 0x68 is 104, and with the count and the check byte that makes
  // 106.
  const int codeBytes = BootBlock[0];
  EXPECT_EQ(BootBlock.size(), codeBytes + 2u);
  EXPECT_EQ(XorOf(BootBlock.data() + 1, codeBytes), 0xFE);
  EXPECT_EQ(BootBlock.back(), 0xFE);
  // Watchdog off first, software reset last.
  EXPECT_EQ(Hex(std::array<Byte, 4>{BootBlock[1], BootBlock[2], BootBlock[3], BootBlock[4]}),
            "A5 5A A5 A5");
  // Code fills indexes 1 to 104, so these are its last four bytes; index 105 is the check.
  EXPECT_EQ(Hex(std::array<Byte, 4>{BootBlock[101], BootBlock[102], BootBlock[103], BootBlock[104]}),
            "B7 48 B7 B7");
}

TEST(Frames, CatalogueBytes) {
  EXPECT_EQ(Hex(PingFrame), "02 01 03 14");
  EXPECT_EQ(Hex(PhoneInfoFrame), "0E 01 0F 07");
  EXPECT_EQ(Hex(ReadBlockFrame), "14 08 1C 14 8F 13 00 00 0A 00 82");
  EXPECT_EQ(Hex(WritePrepareFrame), "14 07 13 11 8F 13 0A 00 00 87");
  EXPECT_EQ(Hex(ExitServiceFrame), "0E 01 0F 04");
  ExpectWellFormed(PingFrame, "ping");
  ExpectWellFormed(PhoneInfoFrame, "phone info");
  ExpectWellFormed(ReadBlockFrame, "read block");
  ExpectWellFormed(WritePrepareFrame, "write prepare");
  ExpectWellFormed(ExitServiceFrame, "exit");
}

TEST(Frames, WriteBlockFrame) {
  const struct {
    // Bytes not given are zero. The fixed payload 12 8F 13 00 00 XORs to 8E, so a zero block ends
    // in 8E and a lone 40 gives CE. Ten FF bytes cancel out in pairs and give 8E again.
    DisplayBlock block;
    const char* frame;
  } cases[] = {
      {{}, "14 10 04 12 8F 13 00 00 00 00 00 00 00 00 00 00 00 00 8E"},
      {{0x40}, "14 10 04 12 8F 13 00 00 40 00 00 00 00 00 00 00 00 00 CE"},
      {{0x2A, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       "14 10 04 12 8F 13 00 00 2A 01 02 03 04 05 06 07 08 09 A5"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       "14 10 04 12 8F 13 00 00 FF FF FF FF FF FF FF FF FF FF 8E"},
  };
  for (const auto& c : cases) {
    const auto frame = BuildWriteBlockFrame(c.block);
    EXPECT_EQ(Hex(frame), c.frame);
    ExpectWellFormed(frame, c.frame);
  }
}

// A value above one byte is cut, not refused: 0x12A goes out as 2A.
TEST(Frames, SetContrastFrameCarriesTheLowByte) {
  const struct {
    int value;
    const char* frame;
  } cases[] = {{127, "05 02 07 10 7F"}, {0, "05 02 07 10 00"}, {63, "05 02 07 10 3F"},
               {0x12A, "05 02 07 10 2A"}};
  for (const auto& c : cases) {
    const auto frame = BuildSetContrastFrame(c.value);
    EXPECT_EQ(Hex(frame), c.frame);
    ExpectWellFormed(frame, c.frame);
  }
}
