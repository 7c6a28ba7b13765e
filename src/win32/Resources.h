// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Resource ids shared by resources.rc and the code.
#define PC_APP_ICON 1

#ifndef RC_INVOKED
namespace win32ui {
inline constexpr int kAppIcon = PC_APP_ICON;
}
#endif
