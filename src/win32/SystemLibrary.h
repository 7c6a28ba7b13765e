// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Libraries loaded at run time come from the system folder only. The program is often
// started from an unpacked archive in Downloads, beside whatever else was downloaded
// there: a DLL of a system name in that folder must never be loaded in its place.
#include <windows.h>

namespace win32ui {

// Makes the system folder the only place LoadLibrary searches for the rest of the
// process, where Windows offers that (8 and later, 7 with its security update).
void RestrictLibrarySearch();

// The named system library (e.g. L"winmm.dll") from the system folder, or null.
HMODULE LoadSystemLibrary(const wchar_t* name);

}  // namespace win32ui
