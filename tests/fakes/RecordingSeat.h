// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A seat that takes down every notice instead of showing a box. Give it to a window, a
// session, or, through Tell or ShownPort, to a bare port; nothing process-wide is touched.
#include <string>
#include <vector>

#include "serial/PortFailure.h"
#include "session/Notice.h"
#include "session/Seat.h"

class RecordingSeat : public session::Seat {
 public:
  void Show(const session::Notice& notice) override { boxes.push_back(notice); }
  // Taken down with the others; besides counts the boxes the caller did not wait for.
  void Notify(const session::Notice& notice) override {
    ++besides;
    Show(notice);
  }

  std::vector<session::Notice> boxes;
  int besides = 0;
  // The texts alone, in order.
  std::vector<std::string> Texts() const;
  // As a user reads them: "caption: text" for a box with a caption, else the text.
  std::vector<std::string> Shown() const;
  void Clear() { boxes.clear(); }
  // For a port without a session: shows the failure a call returned as the session shows
  // it, and hands the result on.
  template <class Result>
  Result Tell(Result result) {
    if (result.failure) Show(session::PortFailureNotice(*result.failure));
    return result;
  }
};
