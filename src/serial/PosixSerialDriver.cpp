// Placeholder until the POSIX driver lands.
#include "serial/SerialDriver.h"

namespace serial {
namespace {
class NullDriver : public SerialDriver {
 public:
  std::unique_ptr<SerialDevice> Open(const std::string&) override { return nullptr; }
  std::string LastError() const override { return "not implemented"; }
};
}  // namespace
SerialDriver& PlatformDriver() {
  static NullDriver driver;
  return driver;
}
}  // namespace serial
