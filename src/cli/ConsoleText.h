// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows only. The tool's text is UTF-8; a console shows characters, not bytes. Written
// as bytes through the C runtime, UTF-8 depends on the console's code page, and on Windows
// 7 and 8.1 the console answers a write in UTF-8 with the count of characters, not of
// bytes, so the runtime writes the rest again and text repeats. While a ConsoleText lives,
// each of the two streams whose handle is a console writes through WriteConsoleW instead;
// a stream on a pipe or a file keeps its bytes as they are.
#include <memory>
#include <ostream>

namespace cli {

class ConsoleText {
 public:
  ConsoleText(std::ostream& out, std::ostream& err);
  ~ConsoleText();
  ConsoleText(const ConsoleText&) = delete;
  ConsoleText& operator=(const ConsoleText&) = delete;

  // How many of the two streams go to a console through WriteConsoleW.
  int Redirected() const;

 private:
  struct Stream;
  std::unique_ptr<Stream> out_;
  std::unique_ptr<Stream> err_;
};

}  // namespace cli
