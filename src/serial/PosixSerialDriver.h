// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The termios side of the POSIX serial driver, open to its unit tests. Only the driver and
// those tests include this header.
#include <termios.h>

#include "serial/SerialDriver.h"

namespace serial::posix {

// Sets the baud rate, data bits, parity and stop bits in t and leaves every other flag as
// it is. False, with t unchanged, for what termios cannot say: a rate with no B constant,
// data bits outside 5..8, mark or space parity without CMSPAR, 1.5 stop bits.
bool ApplyLineState(termios& t, const LineState& state);

// The line that t describes; baud rate 0 for a speed this driver has no number for.
LineState LineStateOf(const termios& t);

// A COM port has no line discipline: no echo, no canonical mode, no CR/LF or XON/XOFF
// handling, all eight bits, the receiver on and modem lines ignored. Baud rate, data
// bits, parity, stop bits and hardware flow control stay as they are.
void MakeRaw(termios& t);

}  // namespace serial::posix
