// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How virtual-phone waits while it plays the phone: until it is told to end or killed,
// without ever reading a terminal that is not its own to read.

#include <functional>

namespace vphone {

// Returns 0 once told to end: standard input, a pipe or a socket, reached its end, or
// the terminal it owns in the foreground gave end-of-file (Ctrl-D). Returns SIGINT or
// SIGTERM when one of them came. A terminal is read only while this process is in its
// foreground (never "Stopped (tty input)" when started with &); /dev/null, a file or a
// closed standard input are not read at all, so only a signal ends the wait. With
// powerKey, a line typed at that terminal (Enter) and SIGUSR1 call it, and the wait goes on.
int WaitForEnd(const std::function<void()>& powerKey = {});

// Ends the process as the signal's default action would have, so that whoever started
// it sees it killed by that signal; for 0 it returns.
void EndAsSignalled(int signal);

}  // namespace vphone
