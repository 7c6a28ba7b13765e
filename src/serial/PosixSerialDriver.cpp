// SPDX-License-Identifier: GPL-3.0-or-later
// The serial driver for Linux and other POSIX systems. termios holds the line, poll()
// does every wait on a monotonic clock, so reads and writes keep the Win32 time-out rules
// that the callers rely on (see TimeoutRules.h).
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

#include "serial/FailureKinds.h"
#include "serial/PortHolders.h"
#include "serial/PosixSerialDriver.h"
#include "serial/PortText.h"
#include "serial/TimeoutRules.h"

namespace serial {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The one place an errno becomes the reason kept for LastError().
std::string OsReason(const std::string& what, int err) {
  return what + ": " + std::strerror(err) + " (errno " + std::to_string(err) + ")";
}

struct BaudSpeed {
  std::uint32_t baud;
  speed_t speed;
};

// The standard rates; a rate with no constant here is refused, as a COM port refuses it.
constexpr BaudSpeed kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},
#ifdef B57600
    {57600, B57600},
#endif
#ifdef B115200
    {115200, B115200},
#endif
#ifdef B230400
    {230400, B230400},
#endif
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B500000
    {500000, B500000},
#endif
#ifdef B576000
    {576000, B576000},
#endif
#ifdef B921600
    {921600, B921600},
#endif
#ifdef B1000000
    {1000000, B1000000},
#endif
#ifdef B1152000
    {1152000, B1152000},
#endif
#ifdef B1500000
    {1500000, B1500000},
#endif
#ifdef B2000000
    {2000000, B2000000},
#endif
#ifdef B2500000
    {2500000, B2500000},
#endif
#ifdef B3000000
    {3000000, B3000000},
#endif
#ifdef B3500000
    {3500000, B3500000},
#endif
#ifdef B4000000
    {4000000, B4000000},
#endif
};

// Mark and space parity need the "stick parity" flag; without it they are refused.
#ifdef CMSPAR
constexpr tcflag_t kStickParity = CMSPAR;
#else
constexpr tcflag_t kStickParity = 0;
#endif

std::optional<speed_t> SpeedOf(std::uint32_t baud) {
  for (const auto& s : kSpeeds)
    if (s.baud == baud) return s.speed;
  return std::nullopt;
}

std::uint32_t BaudOf(speed_t speed) {
  for (const auto& s : kSpeeds)
    if (s.speed == speed) return s.baud;
  return 0;
}

std::optional<tcflag_t> SizeFlag(std::uint8_t byteSize) {
  switch (byteSize) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    case 8: return CS8;
    default: return std::nullopt;
  }
}

std::uint8_t ByteSizeOf(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
  }
}

std::optional<tcflag_t> ParityFlags(Parity parity) {
  switch (parity) {
    case Parity::None: return tcflag_t{0};
    case Parity::Odd: return tcflag_t{PARENB | PARODD};
    case Parity::Even: return tcflag_t{PARENB};
    case Parity::Mark:
      if (kStickParity == 0) return std::nullopt;
      return tcflag_t{PARENB | kStickParity | PARODD};
    case Parity::Space:
      if (kStickParity == 0) return std::nullopt;
      return tcflag_t{PARENB | kStickParity};
  }
  return std::nullopt;
}

Parity ParityOf(tcflag_t cflag) {
  if (!(cflag & PARENB)) return Parity::None;
  const bool odd = cflag & PARODD;
  if (kStickParity != 0 && (cflag & kStickParity)) return odd ? Parity::Mark : Parity::Space;
  return odd ? Parity::Odd : Parity::Even;
}

}  // namespace

namespace posix {

bool ApplyLineState(termios& t, const LineState& state) {
  const auto speed = SpeedOf(state.baudRate);
  const auto size = SizeFlag(state.byteSize);
  const auto parity = ParityFlags(state.parity);
  if (!speed || !size || !parity || state.stopBits == StopBits::OnePointFive) return false;
  termios changed = t;
  changed.c_cflag &= ~tcflag_t{CSIZE | PARENB | PARODD | CSTOPB | kStickParity};
  changed.c_cflag |= *size | *parity | (state.stopBits == StopBits::Two ? CSTOPB : 0);
  if (::cfsetospeed(&changed, *speed) != 0 || ::cfsetispeed(&changed, *speed) != 0) return false;
  t = changed;
  return true;
}

LineState LineStateOf(const termios& t) {
  return LineState{BaudOf(cfgetospeed(&t)), ByteSizeOf(t.c_cflag), ParityOf(t.c_cflag),
                   (t.c_cflag & CSTOPB) ? StopBits::Two : StopBits::One};
}

void MakeRaw(termios& t) {
  t.c_iflag &= ~tcflag_t{IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                         IXOFF | IXANY};
  t.c_oflag &= ~tcflag_t{OPOST};
  t.c_lflag &= ~tcflag_t{ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN};
  t.c_cflag |= CLOCAL | CREAD;
  // read() after poll() returns what is there, at least one byte; 0 means a hang-up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

}  // namespace posix

namespace {

int PollMs(std::optional<milliseconds> wait) {
  if (!wait) return -1;
  return static_cast<int>(std::clamp<milliseconds::rep>(wait->count(), 0, INT_MAX));
}

// Owns an open device: the descriptor, its flock and the tty's exclusive mode, undone in
// the right order when it goes.
class PortHandle {
 public:
  explicit PortHandle(int fd) : fd_(fd) {}
  PortHandle(PortHandle&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), exclusive_(std::exchange(other.exclusive_, false)) {}
  PortHandle(const PortHandle&) = delete;
  PortHandle& operator=(const PortHandle&) = delete;
  PortHandle& operator=(PortHandle&&) = delete;
  ~PortHandle() {
    if (fd_ < 0) return;
    // Exclusive mode outlives our descriptor while anyone else keeps the tty open.
    if (exclusive_) ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // also releases the flock
  }

  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void MarkExclusive() { exclusive_ = true; }

 private:
  int fd_;
  bool exclusive_ = false;
};

// Writes never block past the write limit, whatever the line's flow control does.
class NonBlockingWrites {
 public:
  explicit NonBlockingWrites(int fd) : fd_(fd), flags_(::fcntl(fd, F_GETFL)) {
    ok_ = flags_ >= 0 && ::fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK) == 0;
  }
  ~NonBlockingWrites() {
    if (ok_) ::fcntl(fd_, F_SETFL, flags_);
  }
  NonBlockingWrites(const NonBlockingWrites&) = delete;
  NonBlockingWrites& operator=(const NonBlockingWrites&) = delete;
  bool ok() const { return ok_; }

 private:
  int fd_;
  int flags_;
  bool ok_ = false;
};

class PosixDevice : public SerialDevice {
 public:
  // wake: the driver's descriptor that ends reads early, -1 when none; it outlives us.
  PosixDevice(PortHandle handle, const int& wake) : handle_(std::move(handle)), wake_(wake) {}

  bool GetLineState(LineState& state) override {
    termios t{};
    if (::tcgetattr(fd(), &t) != 0) return FailSetting("tcgetattr", errno);
    state = posix::LineStateOf(t);
    return true;
  }

  bool SetLineState(const LineState& state) override {
    termios before{};
    if (::tcgetattr(fd(), &before) != 0) return FailSetting("tcgetattr", errno);
    termios t = before;
    if (!posix::ApplyLineState(t, state)) return Refused("line settings not supported by this device");
    if (::tcsetattr(fd(), TCSANOW, &t) != 0) return FailSetting("tcsetattr", errno);
    // tcsetattr succeeds when any part was taken. A device that quietly kept its old
    // rate has refused the settings and gets them back as they were. (Size and parity
    // are not checked: a pseudo-terminal, for one, keeps every character 8N whatever
    // it is told.)
    termios now{};
    if (::tcgetattr(fd(), &now) != 0) return FailSetting("tcgetattr", errno);
    if (cfgetospeed(&now) != cfgetospeed(&t) || cfgetispeed(&now) != cfgetispeed(&t)) {
      ::tcsetattr(fd(), TCSANOW, &before);
      return Refused("the device did not take the baud rate");
    }
    return true;
  }

  bool SetTimeouts(const Timeouts& timeouts) override {
    timeouts_ = timeouts;
    return true;
  }

  void PurgeReceive() override { ::tcflush(fd(), TCIFLUSH); }
  void PurgeTransmit() override { ::tcflush(fd(), TCOFLUSH); }

  bool Write(const std::uint8_t* data, std::uint32_t count, std::uint32_t& written) override {
    written = 0;
    if (count == 0) return true;
    const auto limit = WriteLimit(timeouts_, count);
    // A plain time point and a flag: GCC 12 takes an optional one here for uninitialised.
    const bool limited = limit.has_value();
    const Clock::time_point deadline = limited ? Clock::now() + *limit : Clock::time_point{};
    NonBlockingWrites nonBlocking(fd());
    if (!nonBlocking.ok()) return Fail("fcntl", errno);
    while (written < count) {
      const ssize_t n = ::write(fd(), data + written, count - written);
      if (n > 0) {
        written += static_cast<std::uint32_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        return WriteFailed(errno, written);
      // No room in the driver's buffer: wait for some, under the write limit.
      std::optional<milliseconds> wait;
      if (limited) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return true;  // a time-out: what went is written
        wait = std::chrono::ceil<milliseconds>(left);
      }
      pollfd p{fd(), POLLOUT, 0};
      const int r = ::poll(&p, 1, PollMs(wait));
      if (r < 0 && errno != EINTR) return WriteFailed(errno, written);
      if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return WriteFailed(EIO, written);
    }
    return true;
  }

  bool Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t& read) override {
    read = 0;
    const auto start = Clock::now();
    auto lastByte = start;
    ReadProgress progress{count, 0, false, milliseconds(0), milliseconds(0)};
    for (;;) {
      const auto now = Clock::now();
      progress.sinceStart = std::chrono::floor<milliseconds>(now - start);
      progress.sinceLastByte = std::chrono::floor<milliseconds>(now - lastByte);
      const ReadStep step = NextReadStep(timeouts_, progress);
      if (step.done) {
        read = progress.got;
        return true;
      }
      pollfd fds[2] = {{fd(), POLLIN, 0}, {wake_, POLLIN, 0}};
      pollfd& p = fds[0];
      const int r = ::poll(fds, wake_ >= 0 ? 2 : 1, PollMs(step.wait));
      if (r < 0) {
        if (errno == EINTR) continue;
        return Fail("poll", errno);
      }
      if (wake_ >= 0 && fds[1].revents != 0 && !(p.revents & POLLIN)) {
        read = progress.got;  // the host must act now: the read ends as a time-out would
        return true;
      }
      progress.looked = true;
      if (r == 0) continue;
      if (p.revents & POLLIN) {
        const ssize_t n = ::read(fd(), buffer + progress.got, count - progress.got);
        if (n > 0) {
          progress.got += static_cast<std::uint32_t>(n);
          lastByte = Clock::now();
          continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n < 0) return Fail("read", errno);
      }
      // Readable with nothing to read, or an error or hang-up flag: the device is gone.
      last_ = {FailureKind::Gone, 0, "read: the device hung up"};
      return false;
    }
  }

  // poll() reports a hang-up and an error whatever events it is asked for: asking for
  // none leaves pending bytes unread and unreported. A pseudo-terminal whose master closed
  // and a USB serial device that was unplugged both give POLLHUP.
  bool HungUp() override {
    pollfd p{fd(), 0, 0};
    int r = 0;
    do {
      r = ::poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    if (r <= 0 || !(p.revents & (POLLHUP | POLLERR | POLLNVAL))) return false;
    last_ = {FailureKind::Gone, 0, "the device hung up"};
    return true;
  }

  std::string LastError() const override { return last_.text; }
  OsError LastOsError() const override { return last_; }

 private:
  int fd() const { return handle_.fd(); }

  bool Fail(const char* what, int err) {
    last_ = {KindOfIoError(err), err, OsReason(what, err)};
    return false;
  }
  bool FailSetting(const char* what, int err) {
    last_ = {KindOfSettingError(err), err, OsReason(what, err)};
    return false;
  }
  bool Refused(std::string text) {
    last_ = {FailureKind::RefusedSetting, 0, std::move(text)};
    return false;
  }

  bool WriteFailed(int err, std::uint32_t& written) {
    written = 0;
    return Fail("write", err);
  }

  PortHandle handle_;
  const int& wake_;
  Timeouts timeouts_{};
  OsError last_;
};

class PosixDriver : public SerialDriver {
 public:
  std::unique_ptr<SerialDevice> Open(const std::string& deviceName) override {
    const auto path = PosixDevicePath(deviceName);
    if (!path) {
      last_ = {FailureKind::NotFound, ENOENT, "no device is called \"" + deviceName + "\""};
      return nullptr;
    }
    path_ = *path;
    holders_.clear();
    PortHandle handle(::open(path->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!handle.valid()) {
      const int err = errno;
      if (err == EBUSY) NoteHolders(-1);  // someone holds it in exclusive mode
      return Fail("open", err);
    }
    // Not a terminal: a file or another device that no serial port stands behind.
    termios t{};
    if (!::isatty(handle.fd()) || ::tcgetattr(handle.fd(), &t) != 0)
      return Fail("open", ENOTTY);
    // A second open file description, even in this process, cannot take the lock; root
    // ignores TIOCEXCL, so the flock is what holds.
    if (::flock(handle.fd(), LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      NoteHolders(handle.fd());
      return Fail("flock", err);
    }
    // The lock and the exclusive mode keep out only programs that ask for them. One that
    // opened the device plainly, such as a terminal program, is looked for instead: its
    // bytes would mix with ours. Before TIOCEXCL, so that a refused port keeps the
    // exclusive mode its holder may have set.
    if (NoteHolders(handle.fd())) {
      last_ = {FailureKind::Busy, EBUSY, "open " + path_ + ": the device is open in " + holders_};
      return nullptr;
    }
    if (::ioctl(handle.fd(), TIOCEXCL) != 0) return Fail("TIOCEXCL", errno);
    handle.MarkExclusive();
    posix::MakeRaw(t);
    if (::tcsetattr(handle.fd(), TCSANOW, &t) != 0) return Fail("tcsetattr", errno);
    // poll() does the waiting; the descriptor itself blocks like a COM port handle.
    const int flags = ::fcntl(handle.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(handle.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
      return Fail("fcntl", errno);
    last_ = {};
    return std::make_unique<PosixDevice>(std::move(handle), wake_);
  }

  std::string LastError() const override { return last_.text; }
  OsError LastOsError() const override { return last_; }
  std::string Holders() const override { return holders_; }
  void WakeReadsOn(std::intptr_t handle) override { wake_ = static_cast<int>(handle); }

 private:
  std::unique_ptr<SerialDevice> Fail(const char* what, int err) {
    last_ = {KindOfOpenError(err), err, OsReason(std::string(what) + " " + path_, err)};
    return nullptr;
  }

  // Keeps the text of who else holds the device; true when anyone does.
  bool NoteHolders(int ownFd) {
    holders_ = HoldersText(FindPortHolders(path_, ownFd));
    return !holders_.empty();
  }

  std::string path_;  // the device of the Open under way
  OsError last_;
  std::string holders_;  // of the last failed Open
  int wake_ = -1;
};

}  // namespace

SerialDriver& PlatformDriver() {
  static PosixDriver driver;
  return driver;
}

}  // namespace serial
