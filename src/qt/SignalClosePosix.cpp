#include "qt/SignalClose.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>

namespace {

// The write end of the self-pipe: all a signal handler may safely do is write a byte.
// It is the one process-wide thing here, as the signal dispositions themselves are.
int signalPipeWrite = -1;

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const auto ignored = write(signalPipeWrite, &byte, 1);
  errno = saved;
}

}  // namespace

void CloseOnSignals(QWidget& window) {
  int fds[2];
  if (signalPipeWrite >= 0 || pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  signalPipeWrite = fds[1];
  auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, &window);
  QPointer<QWidget> target(&window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [fd = fds[0], target] {
    char bytes[16];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
    // A box waiting for its OK would hold the close up: the user is gone.
    while (QWidget* modal = QApplication::activeModalWidget()) {
      if (modal == target) break;
      modal->close();
      QApplication::processEvents();
      if (QApplication::activeModalWidget() == modal) break;
    }
    if (target) target->close();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}
