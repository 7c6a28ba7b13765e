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

  std::vector<session::Notice> boxes;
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
