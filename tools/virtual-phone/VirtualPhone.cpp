// SPDX-License-Identifier: GPL-3.0-or-later
#include "VirtualPhone.h"

#include "common/Hex.h"
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace vphone {
namespace {

// Plays the phone on the master side of a pseudo-terminal. One thread loops in Run: it runs queued
// commands, fires timers, writes the output that is due, then sleeps in poll() until input, a
// wake-up or the next due time. Input goes byte by byte to a replay script or to a state machine
// over the stages, and answers join output_ as bytes with due times. Methods ending in Locked
// count on mutex_ being held, or on the thread not having started yet. Public calls either queue a
// command for that thread or work under the mutex, and changed_ wakes the waiters.
[[noreturn]] void Throw(const std::string& what) {
  throw std::runtime_error("virtual phone: " + what + ": " + std::strerror(errno));
}

// A descriptor of this process open on the character device, or -1.
int DescriptorInThisProcess(std::uint64_t device) {
  // Walks this process's open descriptors and compares device numbers. The result is borrowed from
  // whoever opened it, so a caller must not close it.
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return -1;
  int found = -1;
  while (const dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    struct stat st {};
    // Skips "." and "..", which are not numbers, and the descriptor that the directory scan itself
    // uses.
    if (*end != '\0' || end == entry->d_name || fd == ::dirfd(dir) ||
        ::fstat(static_cast<int>(fd), &st) != 0)
      continue;
    if (S_ISCHR(st.st_mode) && st.st_rdev == device) {
      found = static_cast<int>(fd);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Counted from the moment the answer's last byte is due, not from when the program reads it.
constexpr milliseconds kVanishGrace{100};

int MsUntil(Clock::time_point now, Clock::time_point then) {
  if (then <= now) return 0;
  const auto ms = std::chrono::ceil<milliseconds>(then - now).count();
  return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

// An independent reading of the termios flags, so a test does not check the driver's
// mapping with the driver's own mapping.
std::uint32_t BaudOf(speed_t speed) {
  static const std::pair<speed_t, std::uint32_t> kRates[] = {
      {B0, 0},         {B50, 50},       {B75, 75},         {B110, 110},
      {B134, 134},     {B150, 150},     {B200, 200},       {B300, 300},
      {B600, 600},     {B1200, 1200},   {B1800, 1800},     {B2400, 2400},
      {B4800, 4800},   {B9600, 9600},   {B19200, 19200},   {B38400, 38400},
      {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
      {B921600, 921600}};
  for (const auto& [s, baud] : kRates)
    if (s == speed) return baud;
  // A speed outside the table stays distinct from B0, which reads as 0.
  return 0xFFFFFFFFu;
}

serial::LineState LineOf(const termios& t) {
  serial::LineState line;
  line.baudRate = BaudOf(cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
    case CS5: line.byteSize = 5; break;
    case CS6: line.byteSize = 6; break;
    case CS7: line.byteSize = 7; break;
    default: line.byteSize = 8; break;
  }
  // PARODD means odd or even by itself, but mark or space once CMSPAR is set; without PARENB
  // neither flag counts.
  const bool odd = t.c_cflag & PARODD;
  if (!(t.c_cflag & PARENB))
    line.parity = serial::Parity::None;
  else if (t.c_cflag & CMSPAR)
    line.parity = odd ? serial::Parity::Mark : serial::Parity::Space;
  else
    line.parity = odd ? serial::Parity::Odd : serial::Parity::Even;
  line.stopBits = (t.c_cflag & CSTOPB) ? serial::StopBits::Two : serial::StopBits::One;
  return line;
}

}  // namespace

const char* StageName(Stage stage) {
  switch (stage) {
    case Stage::Off: return "off";
    case Stage::WaitingForProbe: return "waiting-for-probe";
    case Stage::TakingBootBlock: return "taking-boot-block";
    case Stage::Booting: return "booting";
    case Stage::ServiceMode: return "service-mode";
    case Stage::Normal: return "normal";
    case Stage::Vanished: return "vanished";
  }
  return "?";
}

// Chunks follow the sizes that read() happened to return, so tests compare the joined bytes rather
// than the chunks.
Bytes PhoneRecord::AllReceived() const {
  Bytes all;
  for (const auto& chunk : received) all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
  return all;
}

Bytes PhoneRecord::AllSent() const {
  Bytes all;
  for (const auto& chunk : sent) all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
  return all;
}

std::vector<Bytes> PhoneRecord::FramesOf(FrameKind kind) const {
  std::vector<Bytes> found;
  for (const auto& frame : frames)
    if (frame.kind == kind) found.push_back(frame.bytes);
  return found;
}

// Stages are appended in time order, so a stage entered several times gives its first entry.
std::optional<Clock::time_point> PhoneRecord::Reached(Stage wanted) const {
  for (const auto& [time, stage] : stages)
    if (stage == wanted) return time;
  return std::nullopt;
}

VirtualPhone::VirtualPhone(PhoneConfig config) : config_(std::move(config)) {
  // O_NOCTTY keeps the pty from becoming the controlling terminal. O_CLOEXEC keeps an exec'd child
  // from holding the master, which would leave the device alive after the phone vanished.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) Throw("posix_openpt");
  char name[128];
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
      ::ptsname_r(master_, name, sizeof name) != 0)
    Throw("pty setup");
  path_ = name;
  // The phone's thread writes with the mutex held; a blocking write to a full pty would stall it
  // and every caller waiting for the lock.
  if (::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) Throw("fcntl");
  // Opened whatever holdDevice says, because the device number and the raw settings are taken
  // through it; without holdDevice it is closed again below.
  ownSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (ownSlave_ < 0) Throw("open " + path_);
  struct stat st {};
  if (::fstat(ownSlave_, &st) != 0) Throw("fstat " + path_);
  device_ = st.st_rdev;
  // A new pty starts with a cooked line discipline, which would echo the phone's bytes back to it
  // and hold them from the program until a newline.
  if (config_.rawLine) {
    termios t{};
    if (::tcgetattr(ownSlave_, &t) != 0) Throw("tcgetattr");
    ::cfmakeraw(&t);
    if (::tcsetattr(ownSlave_, TCSANOW, &t) != 0) Throw("tcsetattr");
  }
  // The line settings stay with the pty while the master is open.
  if (!config_.holdDevice) {
    ::close(ownSlave_);
    ownSlave_ = -1;
  }
  // Wake() writes here to break the thread out of poll(). Both ends are non-blocking, so a full
  // pipe does not stop a caller and draining ends once the pipe is empty.
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) Throw("pipe2");
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];

  started_ = Clock::now();
  record_.storedBlock = config_.storedBlock;
  // The first Off is put straight into the record, so it causes no stageEntered call and does not
  // trigger vanishAtStage.
  record_.stages.emplace_back(started_, Stage::Off);
  if (config_.switchOnAfter) switchOnAt_ = started_ + *config_.switchOnAfter;
  // An unset switchOnAfterProbes does not equal 0; a 0 means that no probe goes unheard, so the
  // phone is on from the start.
  if (config_.switchedOn || config_.switchOnAfterProbes == 0)
    EnterLocked(Stage::WaitingForProbe, started_);
  // The vanish time is otherwise set when the last step completes, which a script without steps
  // never reaches.
  if (config_.replay && config_.replay->steps.empty() && config_.replay->vanishAfterLast)
    vanishAt_ = started_ + *config_.replay->vanishAfterLast;
  // Started last: everything above is set without the lock, as no other thread exists yet to see
  // it.
  thread_ = std::thread([this] { Run(); });
}

VirtualPhone::~VirtualPhone() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  Wake();
  // Joined before the descriptors are closed, because the thread may still be polling them.
  thread_.join();
  for (int fd : {master_, ownSlave_, wakeRead_, wakeWrite_})
    if (fd >= 0) ::close(fd);
}

// The result of the write does not matter: when the pipe is full, a wake-up is already waiting in
// it.
void VirtualPhone::Wake() {
  const char byte = 1;
  [[maybe_unused]] auto ignored = ::write(wakeWrite_, &byte, 1);
}

// Commands run in the order queued, so a finished count that has reached this ticket proves that
// this command ran: the fifth command waits for commandsDone_ to be 5 or more. Calling this from
// the phone's own thread, for instance out of a callback, would deadlock, since that thread holds
// the mutex and is the one that runs commands.
void VirtualPhone::RunOnPhoneThread(std::function<void(Clock::time_point)> command) {
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = ++commandsQueued_;
  commands_.push_back(std::move(command));
  lock.unlock();
  Wake();
  lock.lock();
  changed_.wait(lock, [&] { return commandsDone_ >= ticket || stop_; });
}

void VirtualPhone::SwitchOn() {
  RunOnPhoneThread([this](Clock::time_point now) {
    if (record_.stage == Stage::Off) EnterLocked(Stage::WaitingForProbe, now);
  });
}

void VirtualPhone::SwitchOff() {
  RunOnPhoneThread([this](Clock::time_point now) {
    if (record_.stage == Stage::Vanished) return;
    // The count of unheard probes starts again for the next power-on. The counts of frames by kind
    // carry on, and a switch-on still pending from switchOnAfter will still fire.
    probesWhileOff_ = 0;
    bootBytes_.clear();
    frameBytes_.clear();
    serviceAt_.reset();
    output_.clear();
    EnterLocked(Stage::Off, now);
  });
}

void VirtualPhone::Vanish() {
  RunOnPhoneThread([this](Clock::time_point now) {
    if (record_.stage != Stage::Vanished) VanishLocked(now);
  });
}

// With after 10 ms and gap 5 ms, three bytes are due at 10, 15 and 20 ms. They join the end of the
// queue, so they wait behind earlier entries even when their own time has come. The silent setting
// does not hold them back.
void VirtualPhone::Send(Bytes bytes, milliseconds after, milliseconds gap) {
  RunOnPhoneThread([this, bytes = std::move(bytes), after, gap](Clock::time_point now) {
    if (record_.stage == Stage::Vanished) return;
    auto due = now + after;
    for (Byte b : bytes) {
      output_.push_back({due, b});
      due += gap;
    }
  });
}

// The change runs on the caller's thread with the mutex held, so it must not call the phone's
// other methods.
void VirtualPhone::Reconfigure(const std::function<void(PhoneConfig&)>& change) {
  {
    std::lock_guard lock(mutex_);
    change(config_);
  }
  Wake();  // what the phone listens for may have changed
}

PhoneRecord VirtualPhone::Snapshot() const {
  std::lock_guard lock(mutex_);
  return record_;
}

// The condition runs with the mutex held, so it must look at the record it is given and not call
// Snapshot() or other methods of the phone.
bool VirtualPhone::WaitUntil(const std::function<bool(const PhoneRecord&)>& condition,
                             milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return condition(record_); });
}

std::optional<serial::LineState> VirtualPhone::DeviceLine() const {
  std::lock_guard lock(mutex_);
  termios t{};
  // On Linux the master reports the settings of the slave side, the program's side.
  if (master_ < 0 || ::tcgetattr(master_, &t) != 0) return std::nullopt;
  return LineOf(t);
}

// FIONREAD counts the input queue of the slave side, hence the need for a descriptor of that side.
// It is used under the lock and left open.
std::size_t VirtualPhone::BytesWaitingAtDevice() const {
  std::lock_guard lock(mutex_);
  const int fd = ownSlave_ >= 0 ? ownSlave_ : DescriptorInThisProcess(device_);
  int waiting = 0;
  if (fd < 0 || ::ioctl(fd, FIONREAD, &waiting) != 0) return 0;
  return static_cast<std::size_t>(waiting);
}

bool VirtualPhone::WaitUntilWaitingAtDevice(std::size_t count, milliseconds timeout) const {
  // The kernel hands pty bytes over on a work queue and tells no one when: look often.
  const auto deadline = Clock::now() + timeout;
  // Each look takes and releases the lock, so the phone's thread can go on writing between two
  // looks.
  while (BytesWaitingAtDevice() < count) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

// Holds the mutex except while it sleeps, so callers see the state between whole steps.
void VirtualPhone::Run() {
  std::unique_lock lock(mutex_);
  Byte buffer[4096];
  while (!stop_) {
    auto now = Clock::now();
    while (!commands_.empty()) {
      auto command = std::move(commands_.front());
      commands_.pop_front();
      command(now);
      ++commandsDone_;
    }
    TimersLocked(now);
    FlushDueLocked(now);
    // Sent on each pass. Input handled at the end of a pass is announced here at the start of the
    // next, before the thread sleeps again.
    changed_.notify_all();

    // With deaf set the master is still polled, but for no event; poll() reports a hang-up
    // regardless.
    pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {master_, config_.deaf ? short{0} : short{POLLIN}, 0}};
    const bool outputDue = !output_.empty() && output_.front().due <= now;
    // Asked for only when a byte is due: a pty with room is writable at once, and poll() would
    // otherwise return without pause.
    if (outputDue) fds[1].events |= POLLOUT;
    // After the device has vanished just the wake pipe is polled, so commands and the destructor
    // still get through.
    const nfds_t count = master_ >= 0 ? 2 : 1;
    const int timeout = PollTimeoutLocked(now);
    lock.unlock();
    const int ready = ::poll(fds, count, timeout);
    lock.lock();
    // A time-out or an interrupted call needs nothing here; the top of the loop takes care of what
    // is due.
    if (ready <= 0) continue;
    if (fds[0].revents & POLLIN) {
      char drain[64];
      // Emptied completely, since one byte left behind would make the next poll() return at once.
      while (::read(wakeRead_, drain, sizeof drain) > 0) {
      }
    }
    if (count == 2 && master_ >= 0 && (fds[1].revents & POLLIN)) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      // The time is read anew, as poll() may have slept long after the pass began.
      if (n > 0) HandleInputLocked(buffer, static_cast<std::size_t>(n), Clock::now());
    } else if (count == 2 && (fds[1].revents & POLLHUP)) {
      // The program closed the device and nothing else holds it: the master reports a
      // hang-up until the device is opened again. Look again soon, without spinning.
      lock.unlock();
      std::this_thread::sleep_for(milliseconds(10));
      lock.lock();
    }
  }
  // Releases callers whose command was still queued when the phone stopped.
  changed_.notify_all();
}

// Gives the milliseconds to the nearest due time, or -1 to sleep until input or Wake(). Only the
// front of the output counts, since later bytes cannot pass it. A front byte due in 7 ms gives 7;
// one already due but still unwritten gives 10 instead of 0, which keeps a full pty from causing a
// busy loop.
int VirtualPhone::PollTimeoutLocked(Clock::time_point now) const {
  std::optional<Clock::time_point> next;
  auto consider = [&](std::optional<Clock::time_point> t) {
    if (t && (!next || *t < *next)) next = t;
  };
  if (!output_.empty()) consider(output_.front().due);
  consider(switchOnAt_);
  consider(serviceAt_);
  consider(vanishAt_);
  if (!next) return -1;
  // Output that is due but found no room waits for POLLOUT; look again soon regardless.
  return std::max(MsUntil(now, *next), output_.empty() || output_.front().due > now ? 0 : 10);
}

void VirtualPhone::HandleInputLocked(const Byte* bytes, std::size_t count, Clock::time_point now) {
  record_.received.push_back({now, Bytes(bytes, bytes + count)});
  // Queued before the bytes are interpreted, so the echo is ahead of the answers they cause.
  if (config_.echo) EchoLocked(bytes, count, now);
  // If the third of ten bytes makes the device vanish, the other seven are in the record but are
  // not acted on.
  for (std::size_t i = 0; i < count && record_.stage != Stage::Vanished; ++i) {
    if (config_.replay)
      ReplayByteLocked(bytes[i], now);
    else
      HandleByteLocked(bytes[i], now);
  }
}

void VirtualPhone::ReplayByteLocked(Byte byte, Clock::time_point now) {
  if (record_.replayLeft) return;
  const auto& steps = config_.replay->steps;
  const std::size_t index = record_.replayStepsDone;
  // The end of the script is tested first, because no step exists at that index.
  if (index == steps.size() || steps[index].expect[replayMatched_] != byte) {
    std::string left = "the program sent ";
    if (index == steps.size()) {
      left += HexText(Bytes{byte}, " ") + " after the end of the trace";
    } else {
      const Bytes& expect = steps[index].expect;
      // The bytes matched so far equal the start of the expected ones, so they need not be kept:
      // with 01 02 03 expected, 01 followed by 07 is reported as 01 07.
      Bytes sent(expect.begin(), expect.begin() + static_cast<long>(replayMatched_));
      sent.push_back(byte);
      left += HexText(sent, " ") + " where the trace has " + HexText(expect, " ") + " (" +
              (steps[index].frame.empty() ? std::string("no frame") : steps[index].frame) +
              ", step " + std::to_string(index + 1) + " of " + std::to_string(steps.size()) + ")";
    }
    record_.replayLeft = left;
    // Answers not yet written and a planned vanishing belong to the play that just ended.
    output_.clear();
    vanishAt_.reset();
    LogLocked(left);
    if (config_.replayLeft) config_.replayLeft(left);
    return;
  }
  const ReplayStep& step = steps[index];
  if (++replayMatched_ < step.expect.size()) return;
  replayMatched_ = 0;
  ++record_.replayStepsDone;
  LogLocked("replay step " + std::to_string(index + 1) + " " + step.frame);
  // Delays count from the byte that completed the step, not from the chunk before, and due times
  // do not run backwards: chunks at 5 ms and then 3 ms both go at 5 ms.
  auto due = output_.empty() ? now : output_.back().due;
  for (const auto& chunk : step.answer) {
    due = std::max(due, now + chunk.after);
    for (Byte b : chunk.bytes) output_.push_back({due, b});
  }
  if (record_.replayStepsDone == steps.size() && config_.replay->vanishAfterLast) {
    vanishAt_ = std::max(now + *config_.replay->vanishAfterLast, due);
    // Checked at once, so that with no delay left the device goes before any further input is
    // interpreted.
    TimersLocked(now);
  }
}

void VirtualPhone::HandleByteLocked(Byte byte, Clock::time_point now) {
  switch (record_.stage) {
    case Stage::Off:
      if (byte != protocol::kProbeByte) return;
      ++record_.probes;
      ++probesWhileOff_;
      // The probe that reaches the count switches the phone on but gets no answer itself: with 2,
      // the third probe is the first answered.
      if (config_.switchOnAfterProbes && probesWhileOff_ >= *config_.switchOnAfterProbes)
        EnterLocked(Stage::WaitingForProbe, now);
      return;
    case Stage::WaitingForProbe: {
      if (byte != protocol::kProbeByte) return;
      ++record_.probes;
      // A silent phone stays in this stage and goes on counting probes.
      if (config_.silent) return;
      Bytes answer = NoiseBeforeLocked(BootRomAnswer::Probe, ++probesAnswered_);
      answer.push_back(config_.probeAnswer);
      // Queued before the stage changes, because entering a stage may make the device vanish, and
      // then only output already queued and due is still written.
      AnswerLocked(answer, now);
      bootBytes_.clear();
      EnterLocked(Stage::TakingBootBlock, now);
      return;
    }
    case Stage::TakingBootBlock:
      bootBytes_.push_back(byte);
      // The count byte and the check byte add two: a count of 3 completes the block at five bytes,
      // a count of 0 at two.
      if (bootBytes_.size() == std::size_t{bootBytes_.front()} + 2) HandleBootBlockLocked(now);
      return;
    case Stage::ServiceMode:
      frameBytes_.push_back(byte);
      // A header is three bytes, the third the XOR of the first two. 05 02 07 fits and announces
      // two more bytes, five in all. In FF 05 02 07 the first three do not fit, so FF is dropped
      // and the header is found at 05. The stage is tested on each turn because a frame can end
      // the service mode.
      while (frameBytes_.size() >= 3 && record_.stage == Stage::ServiceMode) {
        if ((frameBytes_[0] ^ frameBytes_[1]) != frameBytes_[2]) {
          frameBytes_.erase(frameBytes_.begin());  // out of step: look for a header
          continue;
        }
        const std::size_t length = 3 + std::size_t{frameBytes_[1]};
        if (frameBytes_.size() < length) break;
        Bytes frame(frameBytes_.begin(), frameBytes_.begin() + static_cast<long>(length));
        // Removed before it is handled, since handling may clear the buffer.
        frameBytes_.erase(frameBytes_.begin(), frameBytes_.begin() + static_cast<long>(length));
        HandleFrameLocked(std::move(frame), now);
      }
      return;
    case Stage::Booting:
    case Stage::Normal:
    case Stage::Vanished:
      return;
  }
}

void VirtualPhone::HandleBootBlockLocked(Clock::time_point now) {
  const Bytes block = std::exchange(bootBytes_, {});
  record_.bootBlocks.push_back(block);
  const int codeBytes = block.front();
  // The check covers the code bytes without the count: in 02 10 01 11, 10 XOR 01 is 11, so the
  // block is good.
  const bool good = protocol::XorOf(block.data() + 1, codeBytes) == block.back();
  LogLocked(std::string("boot block of ") + std::to_string(codeBytes) + " code bytes, check " +
            (good ? "right" : "wrong"));
  Bytes answer =
      NoiseBeforeLocked(BootRomAnswer::BootBlock, static_cast<int>(record_.bootBlocks.size()));
  // Noise set for this block goes out even when no bad answer is configured. The phone then needs
  // a new probe before it takes another block.
  if (!good) {
    if (config_.badBootAnswer) answer.push_back(*config_.badBootAnswer);
    AnswerLocked(answer, now);
    EnterLocked(Stage::WaitingForProbe, now);
    return;
  }
  answer.push_back(config_.bootAnswer);
  const auto answered = AnswerLocked(answer, now);
  // The boot delay runs from the answer's last byte: an answer complete at 5 ms with a delay of 20
  // ms brings the service mode at 25 ms.
  serviceAt_ = answered + config_.bootDelay;
  EnterLocked(Stage::Booting, now);
}

void VirtualPhone::HandleFrameLocked(Bytes frame, Clock::time_point now) {
  const FrameKind kind = ClassifyFrame(frame);
  record_.frames.push_back({now, kind, frame});
  LogLocked(std::string("frame ") + FrameKindName(kind));
  // Tested before counting, so this frame is in the record but has no number among its kind.
  if (config_.vanishOnFrame == kind) {
    VanishLocked(now);
    return;
  }
  const int nth = ++framesOfKind_[kind];
  std::optional<milliseconds> delay, gap;
  if (auto it = config_.lateBy.find(kind); it != config_.lateBy.end()) delay = it->second;
  if (auto it = config_.byteGapOf.find(kind); it != config_.byteGapOf.end()) gap = it->second;

  if (config_.resetOn && config_.resetOn->Matches(kind, nth)) {
    output_.clear();  // the answers not sent yet are lost with the service mode
    ResetLocked(kind, nth, now, delay, gap);
    return;
  }

  // A refusal changes the answer of the two write kinds; the other cases below do not look at it.
  const bool refused = std::any_of(config_.refuse.begin(), config_.refuse.end(),
                                   [&](const FrameAt& at) { return at.Matches(kind, nth); });
  Bytes reply;
  switch (kind) {
    case FrameKind::Ping:
      reply.assign(protocol::kGoodPingAnswer.begin(), protocol::kGoodPingAnswer.end());
      break;
    case FrameKind::PhoneInfo:
      reply = PhoneInfoReply(config_.model);
      break;
    case FrameKind::ReadBlock:
      reply = ReadBlockReply(record_.storedBlock, config_.leadingZeros, config_.blockExtra);
      break;
    case FrameKind::WritePrepare:
      reply = refused ? Refusal(0x14, 0x11) : Acknowledgement(0x14, 0x11);
      break;
    case FrameKind::WriteBlock:
      if (!refused && WriteBlockCheckOk(frame)) {
        // The block starts at the ninth byte of the frame; the copy relies on the frame being long
        // enough for a whole block after it.
        std::copy_n(frame.begin() + 8, protocol::kDisplayBlockSize, record_.storedBlock.begin());
        reply = Acknowledgement(0x14, 0x12);
      } else {
        reply = Refusal(0x14, 0x12);  // the block stays as it was
      }
      break;
    case FrameKind::SetContrast:
      record_.liveContrast = frame[4];
      reply = Acknowledgement(0x05, 0x10);
      break;
    case FrameKind::ExitService:
      // Anything sent behind the exit frame is dropped; it must not turn up as the start of a
      // frame after a later boot.
      frameBytes_.clear();
      EnterLocked(Stage::Normal, now);
      break;
    case FrameKind::Unknown:
      break;
  }
  if (refused) LogLocked(std::string("refused ") + FrameKindName(kind));
  if (config_.varySeed) {
    // Built for the first reply that needs it and then kept, so the draws continue from reply to
    // reply and a seed changed later has no effect.
    if (!unpromised_) unpromised_.emplace(*config_.varySeed);
    reply = unpromised_->Vary(kind, reply);
  }
  if (auto it = config_.replyOverride.find(kind); it != config_.replyOverride.end())
    reply = it->second;
  for (const Corruption& corruption : config_.corruptions) {
    if (!corruption.at.Matches(kind, nth)) continue;
    const auto size = static_cast<long>(reply.size());
    // In a reply of six bytes, -1 is index 5 and -7 falls before the start, so it is skipped. Each
    // corruption works on the result of those before it, and a replacement takes precedence over
    // the mask.
    const long at = corruption.position < 0 ? size + corruption.position : corruption.position;
    if (at < 0 || at >= size) continue;
    Byte& byte = reply[static_cast<std::size_t>(at)];
    byte = corruption.replaceWith.value_or(static_cast<Byte>(byte ^ corruption.xorMask));
  }
  if (config_.vanishBeforeAnswer && config_.vanishBeforeAnswer->Matches(kind, nth)) {
    VanishLocked(now);  // the frame was carried out; its answer never leaves
    return;
  }
  // Noise is added after the corruptions, so it does not shift their positions, and goes through
  // the same queueing as the reply, which gives both one delay and one gap.
  Bytes onLine = NoiseBeforeLocked(kind, nth);
  onLine.insert(onLine.end(), reply.begin(), reply.end());
  const auto answered = AnswerLocked(onLine, now, delay, gap);
  // Compares the number directly, so 0 does not stand for every frame here. A vanish time already
  // set is kept.
  if (config_.vanishAfterFrame && config_.vanishAfterFrame->kind == kind &&
      config_.vanishAfterFrame->nth == nth && !vanishAt_) {
    // A closed master takes what the program has not read yet with it: the device goes a
    // moment after the answer, time enough for the program to have read it.
    vanishAt_ = onLine.empty() || config_.silent ? now : answered + kVanishGrace;
    TimersLocked(now);
  }
  // The 0 keeps this frame's noise from going out a second time, as it already went ahead of the
  // answer.
  if (config_.resetAfter && config_.resetAfter->Matches(kind, nth)) ResetLocked(kind, 0, now, delay, gap);
}

// With nth above 0 the greeting takes the place of the frame's answer and so carries its noise;
// with 0 it follows an answer that had it. The greeting is queued before the stage changes,
// because that change may make the device vanish. Frame counts go on across the reset.
void VirtualPhone::ResetLocked(FrameKind kind, int nth, Clock::time_point now,
                               std::optional<milliseconds> delay, std::optional<milliseconds> gap) {
  // As at power-on: what the service mode had in hand is lost with it.
  frameBytes_.clear();
  bootBytes_.clear();
  LogLocked("reset into the boot ROM");
  Bytes greeting = nth > 0 ? NoiseBeforeLocked(kind, nth) : Bytes{};
  const Bytes said = config_.resetGreeting.value_or(Bytes{config_.probeAnswer});
  greeting.insert(greeting.end(), said.begin(), said.end());
  AnswerLocked(greeting, now, delay, gap);
  EnterLocked(Stage::WaitingForProbe, now);
}

// Goes in before the first entry due later than now: with entries due now and in 20 ms, the echo
// lands between them. The flush stops at the first byte not yet due, so an echo at the very end
// would be held up.
void VirtualPhone::EchoLocked(const Byte* bytes, std::size_t count, Clock::time_point now) {
  if (record_.stage == Stage::Vanished) return;
  // On the wire at once: ahead of answers still waiting for their time, behind those due.
  const auto at = std::find_if(output_.begin(), output_.end(),
                               [now](const Pending& pending) { return pending.due > now; });
  std::vector<Pending> echo;
  for (std::size_t i = 0; i < count; ++i) echo.push_back({now, bytes[i]});
  output_.insert(at, echo.begin(), echo.end());
}

// Joins every matching entry in the order configured. The kinds compare as variants, so a boot ROM
// answer does not match a frame kind that has the same number.
Bytes VirtualPhone::NoiseBeforeLocked(AnswerKind kind, int nth) const {
  Bytes bytes;
  for (const Noise& noise : config_.noise)
    if (noise.before == kind && (noise.nth == 0 || noise.nth == nth))
      bytes.insert(bytes.end(), noise.bytes.begin(), noise.bytes.end());
  return bytes;
}

// Returns a due time even when nothing is queued, so that callers can count from it. With the last
// queued byte due at 30 ms and a gap of 2 ms, a three-byte reply without delay goes at 32, 34 and
// 36 ms, and 36 is returned.
Clock::time_point VirtualPhone::AnswerLocked(const Bytes& reply, Clock::time_point now,
                                             std::optional<milliseconds> delay,
                                             std::optional<milliseconds> gap) {
  auto due = now + delay.value_or(config_.replyDelay);
  if (reply.empty() || config_.silent || record_.stage == Stage::Vanished) return due;
  const milliseconds byteGap = gap.value_or(config_.byteGap);
  if (!output_.empty()) due = std::max(due, output_.back().due + byteGap);
  for (std::size_t i = 0; i < reply.size(); ++i) {
    if (i > 0) due += byteGap;
    output_.push_back({due, reply[i]});
  }
  return due;
}

void VirtualPhone::FlushDueLocked(Clock::time_point now) {
  if (master_ < 0) return;
  Bytes chunk;
  for (const auto& pending : output_) {
    // Stops at the first byte not due, even if a later one is, so bytes leave in the order queued.
    if (pending.due > now) break;
    chunk.push_back(pending.byte);
  }
  if (chunk.empty()) return;
  const ssize_t n = ::write(master_, chunk.data(), chunk.size());
  if (n <= 0) return;  // no room: poll() waits for it
  // The pty may take only part; the rest stays at the front for the next pass, and the record gets
  // just what was written.
  output_.erase(output_.begin(), output_.begin() + n);
  chunk.resize(static_cast<std::size_t>(n));
  record_.sent.push_back({now, std::move(chunk)});
}

void VirtualPhone::TimersLocked(Clock::time_point now) {
  // After the answer's last byte is written, not merely due.
  if (vanishAt_ && now >= *vanishAt_ && record_.stage != Stage::Vanished) {
    // When the pty had no room, due bytes are still at the front; the vanishing then waits for a
    // later pass.
    FlushDueLocked(now);
    // Later answers, still waiting, are never said.
    if (output_.empty() || output_.front().due > *vanishAt_) {
      vanishAt_.reset();
      VanishLocked(now);
      return;
    }
  }
  if (switchOnAt_ && now >= *switchOnAt_) {
    // Cleared even if the phone is already on, since a time in the past would keep cutting the
    // poll time-out short.
    switchOnAt_.reset();
    if (record_.stage == Stage::Off) EnterLocked(Stage::WaitingForProbe, now);
  }
  if (serviceAt_ && now >= *serviceAt_) {
    serviceAt_.reset();
    // The phone may have been switched off in the meantime, and then the boot must not complete.
    if (record_.stage == Stage::Booting) {
      frameBytes_.clear();
      EnterLocked(Stage::ServiceMode, now);
    }
  }
}

// Can end with the device gone, through vanishAtStage, so callers queue their answers first. The
// callbacks run with the mutex held and must not call the phone.
void VirtualPhone::EnterLocked(Stage stage, Clock::time_point now) {
  record_.stage = stage;
  record_.stages.emplace_back(now, stage);
  LogLocked(std::string("stage ") + StageName(stage));
  if (config_.stageEntered) config_.stageEntered(stage);
  if (config_.vanishAtStage == stage) VanishLocked(now);
}

void VirtualPhone::VanishLocked(Clock::time_point now) {
  FlushDueLocked(now);  // what the phone said before it went still reaches the line
  output_.clear();
  ::close(master_);  // takes the slave path with it
  ::close(ownSlave_);
  // The -1 tells the flush, the poll loop, DeviceLine() and the destructor that there is no
  // descriptor left to use or close.
  master_ = -1;
  ownSlave_ = -1;
  // Set directly and not through EnterLocked, which would come back here if vanishAtStage named
  // this stage.
  record_.stage = Stage::Vanished;
  record_.stages.emplace_back(now, Stage::Vanished);
  LogLocked("vanished");
  if (config_.stageEntered) config_.stageEntered(Stage::Vanished);
}

// Reads the clock itself, so lines from one pass can differ in time; whole milliseconds since
// construction, cut and not rounded.
void VirtualPhone::LogLocked(const std::string& line) const {
  if (!config_.log) return;
  const auto ms = std::chrono::duration_cast<milliseconds>(Clock::now() - started_).count();
  config_.log(std::to_string(ms) + " ms: " + line);
}

}  // namespace vphone
