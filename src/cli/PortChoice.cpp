#include "cli/PortChoice.h"

namespace cli {

PortChoice ChoosePort(const std::optional<std::string>& given,
                      const std::vector<std::string>& detected) {
  if (given) return {given, {}};
  if (detected.size() == 1) return {detected.front(), {}};
  if (detected.empty())
    return {std::nullopt,
            "no serial port found; connect the cable, or name the port with --port "
            "(a device such as /dev/ttyUSB0, or COM1)"};
  std::string list;
  for (const auto& entry : detected) list += (list.empty() ? "" : ", ") + entry;
  return {std::nullopt, std::to_string(detected.size()) + " serial ports found (" + list +
                            "); choose one with --port"};
}

}  // namespace cli
