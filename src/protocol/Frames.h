// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every byte the program puts on the wire to the phone, and the replies it relies on.
#include <array>
#include <cstdint>

namespace protocol {

using Byte = std::uint8_t;

// Power-on handshake with the phone's boot ROM (single bytes, not framed).
inline constexpr Byte kProbeByte = 0x55;      // sent again and again while the phone powers on
inline constexpr Byte kBootRomAnswer = 0xA0;  // the boot ROM heard the probe: send the boot block
inline constexpr Byte kBootAccepted = 0xA5;   // the boot ROM took the boot block

// Count byte, 104 bytes of C166 code (watchdog off ... software reset), XOR check byte.
extern const std::array<Byte, 106> BootBlock;

// Service frames: type, n, type XOR n, n payload bytes.
// Is the service mode up? Good answer: kGoodPingAnswer.
inline constexpr std::array<Byte, 4> PingFrame{0x02, 0x01, 0x03, 0x14};
// Which phone is this? 16-byte reply, model text in bytes 4..15.
inline constexpr std::array<Byte, 4> PhoneInfoFrame{0x0E, 0x01, 0x0F, 0x07};
// Read 10 bytes from start 0 of block 138F, the stored display settings.
inline constexpr std::array<Byte, 11> ReadBlockFrame{0x14, 0x08, 0x1C, 0x14, 0x8F, 0x13,
                                                     0x00, 0x00, 0x0A, 0x00, 0x82};
// Get block 138F (10 bytes long) ready to be written.
inline constexpr std::array<Byte, 10> WritePrepareFrame{0x14, 0x07, 0x13, 0x11, 0x8F,
                                                        0x13, 0x0A, 0x00, 0x00, 0x87};
// Leave the service mode; the phone does not answer it.
inline constexpr std::array<Byte, 4> ExitServiceFrame{0x0E, 0x01, 0x0F, 0x04};

inline constexpr std::array<Byte, 5> kGoodPingAnswer{0x02, 0x02, 0x00, 0x14, 0xAA};

inline constexpr int kPingReplyLength = 5;
inline constexpr int kPhoneInfoReplyLength = 16;
inline constexpr int kReadBlockReplyLength = 30;
inline constexpr int kWriteReplyLength = 5;
inline constexpr int kContrastReplyLength = 5;

inline constexpr int kDisplayBlockSize = 10;
using DisplayBlock = std::array<Byte, kDisplayBlockSize>;

// Every operation reads its reply into a buffer of its own of this size.
inline constexpr int kReplyBufferSize = 500;
using ReplyBuffer = std::array<Byte, kReplyBufferSize>;

// Write the 10 bytes of block 138F from start 0: 14 10 04 12 8F 13 00 00 d0..d9 check.
std::array<Byte, 19> BuildWriteBlockFrame(const DisplayBlock& block);

// Show this contrast now (not stored): 05 02 07 10 and the low 8 bits of the value.
std::array<Byte, 5> BuildSetContrastFrame(int value);

// XOR of the bytes; the check byte of a boot block and of type-14 frames.
Byte XorOf(const Byte* bytes, int count, Byte start = 0);

}  // namespace protocol
