// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A notice as a modal Qt dialog: the one way the Linux program shows a box, from the
// window's seat and, before a window exists, from the application itself.
#include "session/Notice.h"

// Over the active window; returns once the user has answered the box.
void ShowQtBox(const session::Notice& notice);
// The same box, and returns at once: the window's input waits for the box, but the event
// loop beneath goes on (a start's probes).
void ShowQtBoxBeside(const session::Notice& notice);
