#pragma once
// Records every message box instead of showing it, for as long as it lives.
#include <string>
#include <vector>

#include "common/MessageBox.h"

class BoxRecorder {
 public:
  BoxRecorder();
  ~BoxRecorder();
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  std::vector<ui::BoxRequest> boxes;
  // The texts alone, in order.
  std::vector<std::string> Texts() const;
  void Clear() { boxes.clear(); }

 private:
  ui::BoxHandler previous_;
};
