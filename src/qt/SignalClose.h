// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGINT, SIGTERM and SIGHUP (Ctrl-C in the terminal, kill, a logout) close the window as
// its close box does: the phone is let go, the settings are stored, and the program ends
// with exit code 0. For as long as the object lives; it then puts the signals' previous
// handling back.
#include <memory>

class QWidget;

class SignalClose {
 public:
  explicit SignalClose(QWidget& window);
  ~SignalClose();
  SignalClose(const SignalClose&) = delete;
  SignalClose& operator=(const SignalClose&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
