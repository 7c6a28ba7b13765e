// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tool's exit codes. A script tells the failures apart by them; --help and the README
// list them.

namespace cli {

enum ExitCode : int {
  kSuccess = 0,
  kFailure = 1,       // anything not listed below (an unexpected internal error)
  kUsage = 2,         // bad arguments, no port or several to choose from, a value out of range
  kPortError = 3,     // the port cannot be opened, or it failed (the device vanished)
  kNoAnswer = 4,      // --wait ran out before the phone was in service mode
  kBootRefused = 5,   // the boot ROM did not take the boot block ("error starting servicemode")
  kBlockNotRead = 6,  // the display block did not come back whole: nothing to show or save
  // An interrupt came while "set --save" wrote the block, and the write went through: the
  // phone stores the value. A script must not take this run for one that saved nothing.
  kSavedThenInterrupted = 7,
  // set --save or restore: the block read back from the phone is not what was written (or
  // nothing was written): the phone keeps what it had, or holds what the error line says.
  kNotSaved = 8,
  // The block went out whole, but the line failed before it could be read back: the phone
  // may hold either block. Read it with "info" before anything else.
  kSaveUnconfirmed = 9,
  // The phone answered in service mode, then let two exchanges in a row pass without a
  // byte: it lost power, restarted or the cable went. Nothing more was sent to it.
  kPhoneStopped = 10,
  // set --each: the bench ended, and not every phone it took was saved (read back).
  kNotEverySaved = 11,
  // The command did what it was asked, but its --trace file could not be written whole
  // (a full disk): the trace ends early, without its end record.
  kTraceIncomplete = 12,
};

// Ended by a signal (or its console counterpart): 128 + its number, as a shell reports a
// program that a signal killed. 130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP.
constexpr int InterruptedExitCode(int signalNumber) { return 128 + signalNumber; }

// The table above for --help.
inline constexpr const char* kExitCodeHelp =
    "Exit codes:\n"
    "  0    success\n"
    "  1    unexpected failure\n"
    "  2    bad usage: arguments, no port or several ports to choose from, value out of range\n"
    "  3    port error: cannot open the port, or it failed (device unplugged)\n"
    "  4    the phone did not answer within --wait\n"
    "  5    boot refused: the phone did not take the boot block (error starting servicemode)\n"
    "  6    display settings not read whole: nothing shown, nothing written\n"
    "  7    interrupted while saving, after the value was written: the phone stores it\n"
    "  8    not saved: the phone did not take the block, or holds something else (read back)\n"
    "  9    save unconfirmed: the block went out, but it could not be read back\n"
    "  10   the phone stopped answering in service mode (restarted, lost power, cable)\n"
    "  11   set --each: not every phone was saved (0: every one was)\n"
    "  12   done, but the --trace file could not be written whole (a full disk)\n"
    "  130  interrupted by Ctrl-C (SIGINT); 143 SIGTERM, 129 SIGHUP: the phone was let go\n";

// ports opens no port: only these can end it.
inline constexpr const char* kPortsExitCodeHelp =
    "Exit codes:\n"
    "  0    success, also when no port was found (standard error says so)\n"
    "  1    unexpected failure\n"
    "  2    bad usage: arguments, a --trace file that cannot be created\n"
    "  10   done, but the --trace file could not be written whole (a full disk)\n";

}  // namespace cli
