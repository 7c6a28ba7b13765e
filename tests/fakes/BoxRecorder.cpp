/*
 * Swaps in a handler that captures this, then restores the previous one, so nested recorders must
 * die in reverse order.
 */
#include "BoxRecorder.h"

BoxRecorder::BoxRecorder()
    : previous_(ui::SetBoxHandler([this](const ui::BoxRequest& box) { boxes.push_back(box); })) {}

BoxRecorder::~BoxRecorder() { ui::SetBoxHandler(previous_); }

std::vector<std::string> BoxRecorder::Texts() const {
  std::vector<std::string> texts;
  for (const auto& box : boxes) texts.push_back(box.text);
  return texts;
}
