// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frames as hex lines, written out literally, for expectations on what the phone
// received: a test never takes what it expects from the constants it tests.
#include "BootBlockLiteral.h"

inline const char* kProbe = "55";
inline const char* kPing = "02 01 03 14";
inline const char* kPhoneInfo = "0E 01 0F 07";
inline const char* kReadBlock = "14 08 1C 14 8F 13 00 00 0A 00 82";
inline const char* kWritePrepare = "14 07 13 11 8F 13 0A 00 00 87";
inline const char* kExit = "0E 01 0F 04";
