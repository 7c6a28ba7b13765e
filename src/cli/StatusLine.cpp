// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StatusLine.h"

#include <algorithm>

namespace cli {

void StatusLine::Line(const std::string& text) {
  if (quiet_) return;
  EndInPlace();
  err_ << text << '\n' << std::flush;
}

void StatusLine::Error(const std::string& text) {
  EndInPlace();
  err_ << text << '\n' << std::flush;
}

void StatusLine::InPlace(const std::string& text) {
  if (!terminal_ || quiet_) return;
  // Carriage return and blanks over what the longer old text left: no terminal codes, so a
  // Windows console shows it the same.
  const std::size_t blanks = inPlaceWidth_ > text.size() ? inPlaceWidth_ - text.size() : 0;
  err_ << '\r' << text << std::string(blanks, ' ');
  if (blanks > 0) err_ << '\r' << text;
  err_ << std::flush;
  inPlaceWidth_ = std::max<std::size_t>(text.size(), 1);
}

void StatusLine::EndInPlace() {
  if (inPlaceWidth_ == 0) return;
  err_ << '\n' << std::flush;
  inPlaceWidth_ = 0;
}

}  // namespace cli
