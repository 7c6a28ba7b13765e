// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/SignalClose.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <optional>
#include <stdexcept>

#include "common/SignalPipe.h"

struct SignalClose::Impl {
  std::optional<common::SignalPipe> pipe;
  std::unique_ptr<QSocketNotifier> notifier;
};

SignalClose::SignalClose(QWidget& window) : impl_(std::make_unique<Impl>()) {
  // Another one living, or no pipe to be had: the signals keep their usual effect.
  try {
    impl_->pipe.emplace();
  } catch (const std::exception&) {
    return;
  }
  common::SignalPipe& pipe = *impl_->pipe;
  impl_->notifier = std::make_unique<QSocketNotifier>(pipe.ReadEnd(), QSocketNotifier::Read);
  QPointer<QWidget> target(&window);
  QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, &window, [&pipe, target] {
    pipe.Take();
    // A box waiting for its OK would hold the close up: nobody is there.
    while (QWidget* modal = QApplication::activeModalWidget()) {
      if (modal == target) break;
      modal->close();
      if (QApplication::activeModalWidget() == modal) break;
    }
    if (target) target->close();
  });
}

SignalClose::~SignalClose() {
  // The notifier goes before the pipe it watches.
  impl_->notifier.reset();
  impl_->pipe.reset();
}
