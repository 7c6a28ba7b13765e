// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the trace file needs of the OS (TraceOsPosix.cpp, TraceOsWin32.cpp); SystemName()
// of TraceFile.h lives there too.
#include <cstdio>
#include <string>

namespace trace {

// Creates (or empties) the file at path, a UTF-8 text, for binary writing; null with the
// OS's reason when it cannot. On Windows the path reaches the wide call: the narrow one
// takes the ANSI code page and loses every letter outside it.
std::FILE* CreateTraceFile(const std::string& path, std::string& reason);

}  // namespace trace
