// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowClose.h"

namespace app {

bool WindowClose::Ask(const std::function<void()>& letGo) {
  if (finished_) return true;
  if (closing_) return false;
  closing_ = true;
  asking_ = true;
  try {
    letGo();
  } catch (...) {
    asking_ = false;
    throw;
  }
  asking_ = false;
  return finished_;
}

bool WindowClose::Done(const std::function<void()>& store) {
  // Not finished while storing: a close asked for from a box of the store waits for it.
  if (!stored_) {
    stored_ = true;
    store();
  }
  finished_ = true;
  return !asking_;
}

}  // namespace app
