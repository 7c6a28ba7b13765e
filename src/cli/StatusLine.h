// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tool tells the person watching, on standard error: each status as a line of its
// own, and on a terminal one line that is rewritten in place (the time spent waiting for
// the phone, the contrast while adjusting). Where standard error is a file or a pipe,
// nothing is rewritten: a log gets whole lines only.
#include <ostream>
#include <string>

namespace cli {

class StatusLine {
 public:
  // quiet: statuses are not shown (--quiet); errors still are.
  StatusLine(std::ostream& err, bool terminal, bool quiet = false)
      : err_(err), terminal_(terminal), quiet_(quiet) {}

  // Whether lines are rewritten in place: on a terminal, unless quiet.
  bool Terminal() const { return terminal_ && !quiet_; }
  // A line of its own, below an in-place line, which stays as it last read.
  void Line(const std::string& text);
  // Rewrites the in-place line (a terminal only; elsewhere it writes nothing).
  void InPlace(const std::string& text);
  // An error line: shown also when quiet.
  void Error(const std::string& text);
  // Ends the in-place line, so that what follows starts on a line of its own.
  void EndInPlace();

 private:
  std::ostream& err_;
  bool terminal_;
  bool quiet_;
  std::size_t inPlaceWidth_ = 0;  // 0: no in-place line shown
};

}  // namespace cli
