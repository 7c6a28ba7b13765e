#include "trace/TracingSeat.h"

#include <utility>

namespace trace {
namespace {

// Marks the box as up for as long as the host shows it, however that ends.
struct BoxUp {
  explicit BoxUp(bool& flag) : flag_(flag), before_(std::exchange(flag, true)) {}
  ~BoxUp() { flag_ = before_; }
  bool& flag_;
  bool before_;
};

}  // namespace

void TracingSeat::Render(const session::WindowState& state) {
  if (state.status != status_) {
    status_ = state.status;
    trace_.Write("status", {{"text", status_}});
  }
  inner_.Render(state);
}

// Written before the box is shown: a box nobody answers is in the trace all the same.
void TracingSeat::ShowMessage(const std::string& text) {
  trace_.Write("box", {{"text", text}, {"caption", nullptr}});
  const BoxUp up(showingBox_);
  inner_.ShowMessage(text);
}

void TracingSeat::ShowPortError(const std::string& text, const std::string& caption) {
  trace_.Write("box", {{"text", text}, {"caption", caption}});
  const BoxUp up(showingBox_);
  inner_.ShowPortError(text, caption);
}

}  // namespace trace
