#pragma once
// --trace FILE for a window program: the trace file and the driver the window's session
// runs on, in one object that lives as long as the window. Without the option it traces
// nothing and hands out the platform's own driver.
#include <optional>
#include <string>

#include "serial/SerialDriver.h"
#include "trace/TraceFile.h"
#include "trace/TracingDriver.h"

namespace trace {

// The value of "--trace FILE" or "--trace=FILE" among the arguments, if given.
std::optional<std::string> TraceOption(int argc, const char* const* argv);

class WindowTrace {
 public:
  // Throws std::runtime_error when the file given cannot be written.
  // program: "phone-contrast"; the version is this build's.
  WindowTrace(int argc, const char* const* argv, const std::string& program);
  WindowTrace(const WindowTrace&) = delete;
  WindowTrace& operator=(const WindowTrace&) = delete;

  serial::SerialDriver& Driver();

 private:
  std::optional<TraceFile> file_;
  std::optional<TracingDriver> driver_;
};

}  // namespace trace
