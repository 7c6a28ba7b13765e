// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/SignalClose.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <array>
#include <cerrno>

namespace {

constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};

// The write end of the self-pipe: all a signal handler may safely do is write a byte, and
// it can reach nothing but a process-wide value. SignalClose owns and resets it.
int signalPipeWrite = -1;

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const auto ignored = write(signalPipeWrite, &byte, 1);
  errno = saved;
}

}  // namespace

struct SignalClose::Impl {
  int readFd = -1;
  int writeFd = -1;
  std::array<struct sigaction, kSignals.size()> previous{};
  std::unique_ptr<QSocketNotifier> notifier;
};

SignalClose::SignalClose(QWidget& window) : impl_(std::make_unique<Impl>()) {
  int fds[2];
  if (signalPipeWrite >= 0 || pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  impl_->readFd = fds[0];
  impl_->writeFd = signalPipeWrite = fds[1];
  impl_->notifier = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
  QPointer<QWidget> target(&window);
  QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, &window,
                   [fd = fds[0], target] {
                     char bytes[16];
                     while (read(fd, bytes, sizeof bytes) > 0) {
                     }
                     // A box waiting for its OK would hold the close up: nobody is there.
                     while (QWidget* modal = QApplication::activeModalWidget()) {
                       if (modal == target) break;
                       modal->close();
                       if (QApplication::activeModalWidget() == modal) break;
                     }
                     if (target) target->close();
                   });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    sigaction(kSignals[i], &action, &impl_->previous[i]);
}

SignalClose::~SignalClose() {
  if (impl_->writeFd < 0) return;
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    sigaction(kSignals[i], &impl_->previous[i], nullptr);
  impl_->notifier.reset();
  signalPipeWrite = -1;
  close(impl_->readFd);
  close(impl_->writeFd);
}
