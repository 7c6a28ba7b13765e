#include "trace/TracingSeat.h"

namespace trace {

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
  inner_.ShowMessage(text);
}

void TracingSeat::ShowPortError(const std::string& text, const std::string& caption) {
  trace_.Write("box", {{"text", text}, {"caption", caption}});
  inner_.ShowPortError(text, caption);
}

}  // namespace trace
