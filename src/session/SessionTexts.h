// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session's own texts that more than one of its steps shows.
namespace session {

// Behind the status line's ready text while no block is proven: a save would be refused.
inline constexpr const char* kNotReadSuffix = ", display settings not read: press reset";
// Silence in service mode: the phone lost power, restarted into its boot ROM or the cable
// went, and a frame could now do harm.
inline constexpr const char* kPhoneStopped =
    "the phone stopped answering: it may have restarted or lost power, so nothing more was "
    "sent to it. Switch the phone off, check the cable, then start again";
// A close or cancel after the boot ROM took the block, before its service mode answered.
inline constexpr const char* kMayComeUp =
    "the phone did not answer in time to be let go: it may still come up in service mode. "
    "Switch the phone off";

}  // namespace session
