#include "common/MessageBox.h"

#include <cstdio>
#include <utility>

namespace ui {
namespace {

// Passes both kinds of message box to one replaceable handler, which starts out as this writer to
// standard error.
void WriteToStderr(const BoxRequest& box) {
  if (box.caption.empty())
    std::fprintf(stderr, "%s\n", box.text.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
}

// The local static is made on first use, so a box shown during static initialization finds a
// handler too.
BoxHandler& Handler() {
  static BoxHandler handler = WriteToStderr;
  return handler;
}

}  // namespace

void ShowMessage(const std::string& text) { Handler()({BoxKind::Plain, text, {}}); }

void ShowErrorBox(const std::string& text, const std::string& caption) {
  Handler()({BoxKind::Error, text, caption});
}

BoxHandler SetBoxHandler(BoxHandler handler) {
  // Calling an empty std::function throws, so an empty handler brings the default back.
  if (!handler) handler = WriteToStderr;
  return std::exchange(Handler(), std::move(handler));
}

}  // namespace ui
