// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the phone session stands, as three small values instead of a set of flags that
// must agree: the stage of the start and of service mode, what the phone may still be
// sent, and whether the host asked for an end. Moves between stages are one pure
// function (Next), so every rule of "what may follow what" is in one table.
namespace session {

enum class Stage {
  Idle,               // no start runs and the phone is not in service mode
  Opening,            // the port is being opened
  Probing,            // the power-on probe: nothing but 55 has gone out
  Booting,            // the boot block has gone out; the boot ROM's A5 is awaited
  WaitingForService,  // the boot ROM took the block; the service mode's ping answer is awaited
  Identifying,        // the good ping answer came: the phone is in service mode
  ReadingBlock,       // the model is known; the start reads the display block
  InService,          // the start is done: the slider goes to the phone
  Saving,             // a save is under way: it is finished before anything else
  Leaving,            // "exit servicemode" or a close: the exit frame goes out
  BootRefused,        // the boot ROM did not take the block; "cancel" waits for the user
  Closed,             // the host closed the session: nothing more reaches the phone
};

enum class StageEvent {
  Start,            // "start service mode" was clicked
  OpenFailed,
  Opened,           // the probe begins
  PoweredOn,        // A0 came: the boot block goes out
  BootTaken,        // A5 came
  BootRefused,      // no A5
  ServiceAnswered,  // the good ping answer
  Identified,       // the model was asked for: the block is read next
  BlockRead,        // the start is done
  SaveBegins,
  SaveEnded,
  Leave,            // service mode is left: the exit frame is next
  Ended,            // the start or service mode is over: back to the start state
  Closed,           // the host's close has been carried out
};

// What the phone may still be sent since the last start.
enum class PhoneHold {
  Untouched,  // the boot ROM has not taken the block: nothing is owed
  BootTaken,  // it has; its service mode has not answered yet, so it cannot hear the exit frame
  Listening,  // its service mode answered: whatever ends the session sends the exit frame
  LetGo,      // the exit frame went out: nothing more until the next start
  MayComeUp,  // let go unheard: its service mode never answered, it may still come up
  Silent,     // it let two exchanges pass without a byte: nothing more, the exit frame neither
  Cut,        // the system said the port went: nothing can reach the phone
};

// An end the user or the host asked for; a close is never undone.
enum class Ending { None, Cancel, Close };

// The stage an event leads to. An event a stage does not expect leaves it as it is, and
// nothing leaves Closed.
Stage Next(Stage stage, StageEvent event);

// The start runs in it: from the port's open to the first block read.
bool Starting(Stage stage);
// The phone is in service mode with the start done: the slider, "reset" and "save" act.
bool Serving(Stage stage);
// The phone may still be sent frames.
bool MayReach(PhoneHold hold);
// The exit frame is still owed to the phone.
bool ExitOwed(PhoneHold hold);

const char* StageName(Stage stage);

}  // namespace session
