// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingSeat.h"

// Returns copies, so a list taken earlier survives Clear().
std::vector<std::string> RecordingSeat::Texts() const {
  std::vector<std::string> texts;
  for (const auto& box : boxes) texts.push_back(box.text);
  return texts;
}

std::vector<std::string> RecordingSeat::Shown() const {
  std::vector<std::string> shown;
  // Caption "Port" with text "Busy" gives "Port: Busy"; without a caption no stray colon is left.
  for (const auto& box : boxes) shown.push_back(box.caption.empty() ? box.text : box.caption + ": " + box.text);
  return shown;
}
