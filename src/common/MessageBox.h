#pragma once
// Every message box of the program goes through here, so that tests can record the
// texts instead of blocking on a modal dialog, and the Qt-free core needs no window.
#include <functional>
#include <string>

namespace ui {

enum class BoxKind {
  Plain,  // a modal box with one OK button
  Error,  // a modal error box (icon "critical") with one OK button and a caption
};

struct BoxRequest {
  BoxKind kind;
  std::string text;
  std::string caption;  // empty for plain boxes
};

using BoxHandler = std::function<void(const BoxRequest&)>;

// Shows a plain modal box and returns when the user has dismissed it.
void ShowMessage(const std::string& text);
// Shows a modal error box with the given caption.
void ShowErrorBox(const std::string& text, const std::string& caption);

// Replaces the handler; returns the previous one. The default handler writes the text
// to standard error, which is what a program without a window can do.
BoxHandler SetBoxHandler(BoxHandler handler);

}  // namespace ui
