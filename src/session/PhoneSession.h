// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One phone on one serial port: the port, the phone's display block as last read, the
// stage of a start and of service mode, the gate that keeps exchanges one at a time, and
// every operation from the power-on probe to the exit frame. It talks to its host only
// through a Seat, so the Qt window, the Win32 window and the command line share every
// byte, pause and rule. Where it stands is one Stage (SessionStage.h) with what the phone
// may still be sent and the end asked for. SessionStart.cpp holds the start,
// SessionService.cpp service mode and its clicks, SessionClose.cpp the ends, and
// DisplaySettings.cpp the block and the save.
#include <array>
#include <chrono>
#include <functional>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Exchange.h"
#include "protocol/ExchangeGate.h"
#include "protocol/Frames.h"
#include "protocol/ModelProfile.h"
#include "protocol/ServiceLink.h"
#include "serial/TCommPort.h"
#include "session/BlockKeeper.h"
#include "session/RestoreCheck.h"
#include "session/SaveOutcome.h"
#include "session/SessionStage.h"
#include "session/Seat.h"
#include "session/WindowState.h"

namespace session {

// How the last start ended.
enum class StartOutcome {
  None,          // no start yet
  Running,
  Ready,         // service mode reached, the phone identified and its block read
  OpenFailed,    // the port could not be opened
  Cancelled,     // "cancel" (or a time limit of the host) while waiting for the phone
  BootRefused,   // the boot ROM did not take the boot block (no A5)
  PortFailed,    // the port failed (write or read error, device gone)
  PhoneStopped,  // the phone's service mode answered, then two exchanges brought nothing
  Closed,        // the host closed the session during the start
};

// A failure of the port the user was told of, with where it happened.
struct SessionFailure {
  serial::PortFailure port;  // its kind, the system's code, the port call and the message
  Stage stage = Stage::Idle;  // where the session stood when it came
  std::string portText;       // the port it came on, as the start was given it
  bool operator==(const SessionFailure&) const = default;
};

// What the session has read from the phone and where it stands: one value for a host that
// reports it (the command line) and for tests.
struct PhoneReading {
  // Of the last identification that got an answer, with every control character escaped:
  // safe for any terminal, window or file.
  std::string model;
  std::string rawModel;     // the same as the phone sent it: for comparing, never for showing
  bool modelKnown = false;  // a well-formed model answer came (it may hold an empty text)
  // The display block, once read and proven; none again after a save whose read-back
  // failed, until a read shows what the phone stores.
  std::optional<protocol::DisplayBlock> block;
  std::optional<SaveOutcome> lastSave;          // of the last save since the start
  std::optional<int> contrastSent;  // the last value sent (a failed one too: not tried again)
  // The first port failure the user was told of since the last start: the cause. A port
  // that fails once fails every call after it, and those add nothing.
  std::optional<SessionFailure> failure;
  // The latest port failure since the last start, told or only logged (a second failure of
  // a step, one while closing): what the port did last.
  std::optional<SessionFailure> lastFailure;
  // The text of the first box the session showed since the last start, of any kind: what a
  // host that shows no boxes reports when nothing more telling is known.
  std::optional<std::string> firstNotice;
  StartOutcome start = StartOutcome::None;
  Stage stage = Stage::Idle;
  PhoneHold phone = PhoneHold::Untouched;
  bool serviceModeActive = false;
  // The boot ROM took the boot block (A5) since the last start, and the exit frame has not
  // gone out yet: whatever ends the session must let the phone go.
  bool exitOwed = false;
  // The phone let two exchanges in a row pass without a byte in service mode: it went or
  // restarted, got no further frame, and the session ended.
  bool phoneStopped = false;
  // The boot ROM took the block, but its service mode did not answer in time to hear the
  // exit frame: the phone may still come up in service mode.
  bool mayComeUp = false;
  bool cancelRequested = false;
  bool closeRequested = false;  // Close or EndNow came
  bool closed = false;          // and has been carried out: nothing more reaches the phone
  bool busy = false;            // a start runs, or an exchange holds the port
  bool startReachable = false;  // "start service mode" can be clicked now
};

class PhoneSession {
 public:
  // Uses this platform's serial driver.
  explicit PhoneSession(Seat& seat);
  // Uses the given driver (tests); it must outlive the session.
  PhoneSession(Seat& seat, serial::SerialDriver& driver);
  PhoneSession(const PhoneSession&) = delete;
  PhoneSession& operator=(const PhoneSession&) = delete;
  // A host that is torn down without closing still lets the phone go: the exit frame is
  // sent if the phone is in service mode, quietly.
  ~PhoneSession();

  // --- What the person at the phone asks for ---
  // Answers the phone's power-on on this port and takes it into service mode: probe,
  // boot block, readiness, model, display block. Refused while it cannot be reached
  // (Reading().startReachable); returns when the start has ended, however it ended.
  void Start(const std::string& portText);
  // Gives up waiting for the phone: acts at once, also inside a wait of the start.
  void Cancel();
  // Let the phone go, read its stored contrast again, store the slider's value: each is
  // carried out as soon as the exchange under way has read its reply, and dropped when
  // its button has been hidden meanwhile.
  void ExitServiceMode();
  void Reset();
  void Save();
  // The contrast the phone should show; it goes out at the next ContrastTick.
  void SetContrast(int value);
  // Hosts call this every kContrastPeriod while State().timerOn: the slider's value of
  // that moment goes to the phone, unless an exchange is under way.
  void ContrastTick();
  static constexpr std::chrono::milliseconds kContrastPeriod{120};
  // The host is closing (its window, a signal). A start ends at its next step, service
  // mode is left (exit frame) if it was reached, and no frame follows. done runs once all
  // that has happened: at once when nothing runs, else when the start or exchange under
  // way has unwound. Afterwards nothing queued runs and nothing is sent.
  void Close(std::function<void()> done = {});
  // The host ends now and cannot wait for a start or an exchange to unwind (the system is
  // logging off): the phone is let go if its service mode answered, the port is closed,
  // and nothing is sent afterwards. Call Close first.
  void EndNow();
  // The system says the port went (the browser's disconnect, a hang-up) outside any call
  // of the session. A start or service mode ends as on a failed port: the failure is told
  // once, nothing more is written (the exit frame neither), and the window goes back to
  // its start state. An exchange under way finishes first.
  void PortLost(const serial::PortFailure& failure);

  // --- What the host acts on ---
  // A save as "save" runs it, for a host that must know how it ended (the command line).
  SaveOutcome SaveDisplaySettings();
  // Writes a kept block back whole, as a save does (prepare, block, read-back). Only in
  // service mode, with the block proven since the start, and only a block CheckRestore
  // lets through: else it says why, as a message, and writes nothing (NotRestorable).
  SaveOutcome RestoreDisplaySettings(const KeptDisplayBlock& kept);
  // Where proven blocks are kept before a save (none: not kept, saves need no copy).
  // It must outlive the session.
  void KeepBlocksWith(BlockKeeper* keeper) { keeper_ = keeper; }

  // --- State ---
  const WindowState& State() const { return state_; }
  PhoneReading Reading() const;

 private:
  // The operations behind the events.
  void LeaveServiceMode();
  void SendContrast(int value);
  bool StartBootReachable() const;
  // A start runs, or an exchange holds the port.
  bool Busy() const { return startRunning_ || gate_.Busy(); }
  // Moves the stage by the table (SessionStage.cpp).
  void Go(StageEvent event) { stage_ = Next(stage_, event); }
  bool CloseAsked() const { return ending_ == Ending::Close; }
  bool EndAsked() const { return ending_ != Ending::None; }

  // Steps of a start. Each that can end it returns how it ended; the waits return nothing
  // while the start goes on.
  StartOutcome StartServiceMode(const serial::PortResult& line);
  StartOutcome EnterServiceMode();
  std::optional<StartOutcome> WaitForPowerOn();
  std::optional<StartOutcome> WaitForServiceMode();
  std::optional<StartOutcome> BootFailedOrEnded(bool portFailed);
  StartOutcome EndBoot();
  StartOutcome EndStartSilent();
  void LetGoOfBootingPhone();
  void PhoneStoppedAnswering();
  void EndSilentServiceMode();
  // Service mode ends without the exit frame (the phone cannot hear it, or must not):
  // the port closed, the slider at rest, the start state.
  void EndUnheard();
  // Back to the start state: the port closed, the window's buttons of the start and of
  // service mode hidden, the slider at rest.
  void ShowStartState();
  // A notice of the session's own: a box, or a log line while closing.
  void Tell(const std::string& text);
  void Say(const std::string& text);
  StartOutcome AbandonStart();
  StartOutcome EndStartInServiceMode();
  void FinishStart(StartOutcome outcome);
  void ExitOnClick();
  void ResetOnClick();
  void SaveOnClick();

  // What a ping, an identification, a block read found, and how the port failed in it.
  struct Ping {
    bool ready;
    std::optional<serial::PortFailure> portFailure;
  };
  struct Identified {
    std::string model;  // empty when no answer came
    bool known;         // a well-formed answer came
    std::optional<serial::PortFailure> portFailure;
  };
  struct BlockRead {
    std::optional<protocol::DisplayBlock> proven;
    std::optional<serial::PortFailure> portFailure;
  };
  Ping Poll();
  Identified Identify();
  void TakeProfile(const protocol::DisplayProfile& profile);
  // Reads the block until it is proven: at once by its check byte, else by two reads that
  // agree; three reads at most, and none after one that brought nothing at all.
  // A save's read-back is finished even when a close came meanwhile (finishing).
  BlockRead ReadProvenBlock(bool finishing = false, const protocol::ReadTimeouts& timeouts = {});
  // Reads the block into SettingsBuffer and onto the slider when proven.
  BlockRead ReadBlock();
  void KeepCopy(const protocol::DisplayBlock& block);
  SaveOutcome WriteBlock(protocol::DisplayBlock block);
  SaveOutcome WriteAndReadBack(const protocol::DisplayBlock& block);

  // Every frame of service mode goes out here, one at a time, under the exchange's rules
  // (protocol::ServiceLink); kind says what may be judged of its reply.
  protocol::Exchanged Exchange(std::span<const protocol::Byte> frame,
                               protocol::ReplyBuffer& reply, int replyLength,
                               protocol::Answer kind, const protocol::ReadTimeouts& timeouts = {});
  bool MayWrite() const { return stage_ != Stage::Closed && MayReach(phone_); }
  // quiet: part of the exchange that just failed, so a dead port shows no second box.
  void SendExitFrame(bool quiet = false);
  void Pause(std::chrono::milliseconds duration);
  void Deferred(void (PhoneSession::*handler)());
  void FinishCloseIfUnwound();
  // Shows a failure the port returned, one per failed step; quiet: a second failure of a
  // step whose first was shown, only logged.
  void TellPortFailure(const std::optional<serial::PortFailure>& failure, bool quiet = false);

  // State changes, rendered at once.
  void SetStatus(const std::string& text);
  // The ready text, and behind it whether the block is read (what a save needs).
  void ShowReady(bool blockRead);
  void SetSliderMaximum(int maximum);
  void SetSliderPosition(int position);
  void Show(bool WindowState::*what, bool shown);
  void Render();

  Seat& seat_;
  TCommPort port_;
  protocol::ServiceLink link_{port_};
  protocol::ExchangeGate gate_;
  WindowState state_;
  protocol::DisplayBlock settingsBuffer_{};
  bool settingsBufferValid_ = false;
  bool storedKnown_ = false;  // no save since the last read left the phone's block unknown
  // Where the session stands: the stage, what the phone may still get, the end asked for.
  Stage stage_ = Stage::Idle;
  PhoneHold phone_ = PhoneHold::Untouched;
  Ending ending_ = Ending::None;
  // Start is on the stack: also a start that ends (closed or not) is busy until it returns.
  bool startRunning_ = false;
  // The status line says that the block is not read: a proven read takes that back, a
  // save's own result stays.
  bool notReadShown_ = false;
  int lastContrastSent_ = -1;  // none yet, also when the port never opened
  protocol::DisplayProfile profile_ = protocol::kLargeRange;
  std::string model_;
  bool modelKnown_ = false;
  std::string portText_;         // of this start
  std::string readyStatus_;      // "Servicemode ready (MODEL)" of this start
  std::optional<SaveOutcome> lastSave_;
  std::optional<SessionFailure> failure_;  // the first port failure told since the start
  std::optional<SessionFailure> lastFailure_;  // and the latest, told or logged
  std::optional<std::string> firstNotice_;
  BlockKeeper* keeper_ = nullptr;
  std::string keepFailure_;  // why the copy of the block in SettingsBuffer could not be kept
  StartOutcome outcome_ = StartOutcome::None;
  bool detached_ = false;  // the host is gone: no rendering, no boxes
  std::vector<std::function<void()>> closeDone_;
};

}  // namespace session
