// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Takes the window's boxes down instead of showing them: nobody answers a benchmark.
#include <string>
#include <vector>

#include "session/Notice.h"
#include "session/Seat.h"

namespace bench {

class BoxTexts : public session::Seat {
 public:
  explicit BoxTexts(std::vector<std::string>& texts) : texts_(texts) {}
  void Show(const session::Notice& notice) override { texts_.push_back(notice.text); }

 private:
  std::vector<std::string>& texts_;
};

}  // namespace bench
