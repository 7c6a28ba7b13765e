// SPDX-License-Identifier: GPL-3.0-or-later
// The browser build's driver: Web Serial, opened with the session's service line, so the
// line the page opens is the one the session sets and has no copy of its own here.
#include "serial/LineSettings.h"
#include "session/ServiceSettings.h"
#include "web/WebSerialDriver.h"

namespace serial {

SerialDriver& PlatformDriver() {
  static web::WebSerialDriver driver{LineState{
      static_cast<std::uint32_t>(session::kServiceLine.baudRate),
      static_cast<std::uint8_t>(session::kServiceLine.byteSize),
      ParityFromText(session::kServiceLine.parity),
      StopBitsFromText(session::kServiceLine.stopBits)}};
  return driver;
}

}  // namespace serial
