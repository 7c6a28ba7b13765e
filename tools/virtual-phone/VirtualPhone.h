// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A phone on a pseudo-terminal, for tests and benchmarks of the real serial driver. The
// program under test opens DevicePath(); a background thread plays the phone on the other
// side: boot ROM (probe, boot block), then the service mode's command frames. It records
// what it got, and tests wait on that record instead of sleeping.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "PhoneReplies.h"
#include "ReplayScript.h"
#include "Unpromised.h"
#include "protocol/Frames.h"
#include "serial/SerialDriver.h"

namespace vphone {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a test waits for the phone to have seen something before it gives up. Long,
// so that a loaded machine passes; a wait that succeeds ends as soon as the record shows it.
inline constexpr milliseconds kWaitLimit{10000};
// How long a check that nothing (more) came lets the line run first, so that what the
// program already wrote has reached the record. A stalled machine may hide a stray byte
// from the check; it never fails a program that sent none.
inline constexpr milliseconds kQuietTime{400};

enum class Stage {
  Off,              // switched off: hears nothing
  WaitingForProbe,  // boot ROM, waiting for the probe byte
  TakingBootBlock,  // boot ROM answered the probe, takes count, code, check byte
  Booting,          // boot block taken; the service mode comes up after the boot delay
  ServiceMode,      // answers command frames
  Normal,           // left the service mode; hears nothing
  Vanished,         // the device is gone
};

const char* StageName(Stage stage);

// The nth frame of a kind, counted from 1 over the phone's whole life (resets and boots
// do not start the count again); nth 0: every frame of the kind.
struct FrameAt {
  FrameKind kind;
  int nth = 1;
  bool Matches(FrameKind frame, int count) const {
    return kind == frame && (nth == 0 || nth == count);
  }
};

// The boot ROM's two answers: A0 to the probe, A5 (or the bad answer) to a boot block.
enum class BootRomAnswer { Probe, BootBlock };
// What the phone answers: a boot ROM byte or a kind of service frame.
using AnswerKind = std::variant<BootRomAnswer, FrameKind>;

// Bytes on the line unasked, just ahead of the nth answer of a kind (0: every one), paced
// as the answer is; they go out where the answer would even when there is none.
struct Noise {
  AnswerKind before;
  int nth = 1;
  Bytes bytes;
};

// One byte of an answer changed on the line: its position counted from 0 at the answer's
// first byte (a leading 00 counts), or from the end when negative (-1: the last, the
// check byte); XORed with a mask, or replaced. An answer too short to have it goes as it is.
struct Corruption {
  FrameAt at;
  int position = 0;
  Byte xorMask = 0;
  std::optional<Byte> replaceWith;
};

struct PhoneConfig {
  // When the phone is switched on; with none of these, only SwitchOn() does it.
  bool switchedOn = false;
  std::optional<int> switchOnAfterProbes;  // this many probes go unheard, the next is answered
  std::optional<milliseconds> switchOnAfter;  // counted from the phone's construction

  Byte probeAnswer = protocol::kBootRomAnswer;
  Byte bootAnswer = protocol::kBootAccepted;   // to a boot block whose check byte is right
  std::optional<Byte> badBootAnswer;           // to one whose check byte is wrong; none: silence
  milliseconds bootDelay{20};                  // from the boot answer to the service mode

  std::array<Byte, 12> model = ModelBytes("S45i");
  protocol::DisplayBlock storedBlock{0x2A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};
  int leadingZeros = 0;  // 00 bytes ahead of the block reply
  // Bytes between the block and the check byte of the block reply: n grows by their
  // count and the check byte covers them, as a phone with a longer block answer has it.
  Bytes blockExtra;

  milliseconds replyDelay{0};  // from the end of a frame to the first reply byte
  // How late the answer to a kind of service frame comes, counted from the end of the
  // frame, in place of replyDelay. Answers still go out in the order of their frames: one
  // that would overtake an earlier, later answer waits behind it.
  std::map<FrameKind, milliseconds> lateBy;
  milliseconds byteGap{0};     // between two reply bytes; 0: the reply goes in one write
  // The gap between the reply bytes of a kind of frame, in place of byteGap.
  std::map<FrameKind, milliseconds> byteGapOf;
  bool silent = false;         // hears and records everything, answers nothing
  bool deaf = false;           // reads nothing from the line, so the program's writes back up
  // Replaces the answer to a kind of frame (empty: no answer). Effects still happen.
  std::map<FrameKind, Bytes> replyOverride;
  std::vector<Noise> noise;
  std::vector<Corruption> corruptions;  // applied in this order, after replyOverride
  // Write-prepare and write-block frames the phone refuses: it answers with FF where
  // the acknowledgement has 00, and a refused write-block leaves the stored block as it was.
  std::vector<FrameAt> refuse;
  // On this frame the phone drops back into its boot ROM, as at power-on: it does not
  // carry the frame out, forgets the answers it had not sent yet, greets with the boot
  // ROM's answer (probeAnswer) in place of the frame's answer, and waits for the probe.
  // The greeting comes as late and as paced as the frame's answer would, behind the
  // frame's noise; replyOverride and corruptions leave it alone.
  std::optional<FrameAt> resetOn;
  // Once it has answered this frame the phone restarts as after a brown-out: its boot ROM
  // greets right behind the answer and from then on answers no service frame.
  std::optional<FrameAt> resetAfter;
  // The boot ROM's greeting at a reset (resetOn, resetAfter); none: probeAnswer.
  std::optional<Bytes> resetGreeting;
  // Draws every reply byte the program may not judge anew for each reply, from this seed
  // (Unpromised.h); before replyOverride and corruptions.
  std::optional<std::uint64_t> varySeed;
  // Every byte the program sends comes back at once, ahead of any answer, as on a cable
  // whose send and receive wires are joined; whatever the phone's stage.
  bool echo = false;

  // The device vanishes by itself when the phone reaches this stage or gets this frame
  // (before answering it).
  std::optional<Stage> vanishAtStage;
  std::optional<FrameKind> vanishOnFrame;
  // The device vanishes once the phone carried out this frame (a write-block is stored),
  // before its answer goes out: a cable pulled while the answer was on its way.
  std::optional<FrameAt> vanishBeforeAnswer;
  // The device vanishes once it has answered the nth frame of this kind (counted from 1),
  // 100 ms after the answer is out, so that the program has read it; after a frame
  // without an answer, at once.
  using VanishAfter = FrameAt;
  std::optional<VanishAfter> vanishAfterFrame;

  // Makes the line raw at the start, for programs that leave the pty as they find it.
  bool rawLine = false;
  // Keeps a descriptor of the device open for the phone's whole life, so the pty never
  // hangs up (the phone host under Wine needs that). Without it the device is open only
  // in the program, as a real port is: a driver that refuses a port someone else holds
  // must take this one.
  bool holdDevice = false;
  // Plays the phone of a recorded trace instead of the rules above: each step's answer to
  // the bytes the step expects, as late as the trace had it. Bytes the script does not
  // have at that point end the play: the phone answers nothing more.
  std::optional<ReplayScript> replay;
  // Called on the phone's thread when that happens, with what the program sent.
  std::function<void(const std::string&)> replayLeft;
  // Called on the phone's thread for each event worth a log line.
  std::function<void(const std::string&)> log;
  // Called on the phone's thread each time the phone enters a stage, also at its
  // construction; it must not call the phone back.
  std::function<void(Stage)> stageEntered;
};

struct TimedBytes {
  Clock::time_point time;
  Bytes bytes;
};

struct ReceivedFrame {
  Clock::time_point time;
  FrameKind kind;
  Bytes bytes;
};

// Everything the phone saw and did, in order.
struct PhoneRecord {
  Stage stage = Stage::Off;
  std::vector<std::pair<Clock::time_point, Stage>> stages;
  std::vector<TimedBytes> received;  // as read from the line
  std::vector<TimedBytes> sent;      // as written to the line
  int probes = 0;                    // probe bytes heard while off or in the boot ROM
  std::vector<Bytes> bootBlocks;     // every whole boot block taken, good or not
  std::vector<ReceivedFrame> frames; // service frames
  protocol::DisplayBlock storedBlock{};
  std::optional<int> liveContrast;
  std::size_t replayStepsDone = 0;
  std::optional<std::string> replayLeft;  // what the program sent that the trace has not

  // All received bytes in one run.
  Bytes AllReceived() const;
  Bytes AllSent() const;
  std::vector<Bytes> FramesOf(FrameKind kind) const;
  // When the phone first reached the stage, if it did.
  std::optional<Clock::time_point> Reached(Stage stage) const;
};

class VirtualPhone {
 public:
  explicit VirtualPhone(PhoneConfig config = {});
  ~VirtualPhone();
  VirtualPhone(const VirtualPhone&) = delete;
  VirtualPhone& operator=(const VirtualPhone&) = delete;

  // The path the program opens, e.g. /dev/pts/3.
  const std::string& DevicePath() const { return path_; }

  void SwitchOn();
  // Back to Off, as if the battery came out; the stored block stays.
  void SwitchOff();
  // The device disappears now; returns once it is gone.
  void Vanish();
  // Puts bytes on the line unasked: the first after the given time, the others the gap
  // apart (no gap: in one write), behind anything the phone is still sending.
  void Send(Bytes bytes, milliseconds after = milliseconds(0), milliseconds gap = milliseconds(0));
  // Changes the configuration while the phone runs.
  void Reconfigure(const std::function<void(PhoneConfig&)>& change);

  PhoneRecord Snapshot() const;
  // Waits until the condition holds on the record (checked after every step of the
  // phone); false when the time-out passed first.
  bool WaitUntil(const std::function<bool(const PhoneRecord&)>& condition,
                 milliseconds timeout = kWaitLimit) const;

  // The line settings the program gave the device, read from the pty.
  std::optional<serial::LineState> DeviceLine() const;
  // Bytes the phone sent that wait at the device, not yet read by the program. Asked of
  // the phone's own descriptor (holdDevice), else of the program's when it runs in this
  // process; 0 when there is neither.
  std::size_t BytesWaitingAtDevice() const;
  // Waits until at least count bytes wait at the device.
  bool WaitUntilWaitingAtDevice(std::size_t count, milliseconds timeout = kWaitLimit) const;

 private:
  struct Pending {
    Clock::time_point due;
    Byte byte;
  };

  void Run();
  void Wake();
  // Commands that touch the pty run on the phone's thread; this returns once it ran.
  void RunOnPhoneThread(std::function<void(Clock::time_point)> command);
  int PollTimeoutLocked(Clock::time_point now) const;
  void HandleInputLocked(const Byte* bytes, std::size_t count, Clock::time_point now);
  void HandleByteLocked(Byte byte, Clock::time_point now);
  void ReplayByteLocked(Byte byte, Clock::time_point now);
  void HandleBootBlockLocked(Clock::time_point now);
  void HandleFrameLocked(Bytes frame, Clock::time_point now);
  // Queues the reply; returns when its last byte is due.
  Clock::time_point AnswerLocked(const Bytes& reply, Clock::time_point now,
                                 std::optional<milliseconds> delay = std::nullopt,
                                 std::optional<milliseconds> gap = std::nullopt);
  // The noise configured ahead of the nth answer of this kind.
  Bytes NoiseBeforeLocked(AnswerKind kind, int nth) const;
  void FlushDueLocked(Clock::time_point now);
  void TimersLocked(Clock::time_point now);
  void EnterLocked(Stage stage, Clock::time_point now);
  void VanishLocked(Clock::time_point now);
  // Into the boot ROM, as at power-on, greeting behind what is already on its way.
  void ResetLocked(FrameKind kind, int nth, Clock::time_point now, std::optional<milliseconds> delay,
                   std::optional<milliseconds> gap);
  void EchoLocked(const Byte* bytes, std::size_t count, Clock::time_point now);
  void LogLocked(const std::string& line) const;

  PhoneConfig config_;
  std::string path_;
  int master_ = -1;
  int ownSlave_ = -1;  // holdDevice: keeps the pty from hanging up while the program is away
  std::uint64_t device_ = 0;  // the device number of the slave side
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  Clock::time_point started_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stop_ = false;
  std::deque<std::function<void(Clock::time_point)>> commands_;
  std::uint64_t commandsQueued_ = 0;
  std::uint64_t commandsDone_ = 0;
  PhoneRecord record_;
  int probesWhileOff_ = 0;
  Bytes bootBytes_;
  Bytes frameBytes_;
  std::optional<Clock::time_point> switchOnAt_;
  std::optional<Clock::time_point> serviceAt_;
  std::map<FrameKind, int> framesOfKind_;
  int probesAnswered_ = 0;
  std::optional<Clock::time_point> vanishAt_;  // vanishAfterFrame: when the answer is out
  std::deque<Pending> output_;
  std::size_t replayMatched_ = 0;  // bytes of the current replay step that came
  std::optional<Unpromised> unpromised_;  // varySeed: the bytes drawn so far
  std::thread thread_;
};

}  // namespace vphone
