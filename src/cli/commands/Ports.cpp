// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandEnd.h"
#include "cli/ExitCodes.h"
#include "cli/PortChoice.h"
#include "cli/PortDetails.h"
#include "serial/PortList.h"

namespace cli {
namespace {

CommandResult Ports(const CommandCall& call) {
  // One scan gives the entries and the adapters' details, so the two always agree.
  const auto ports = serial::PlatformPorts();
  const auto entries = serial::PortEntries(ports);
  if (call.trace) call.trace->Write("ports", {{"entries", entries}});
  if (entries.empty()) call.streams.err << ErrorLine("no serial port found") << '\n';
  const auto consoles = SystemConsoles();
  call.streams.out << (call.options.json ? PortsJson(entries, DetailsOf(ports, consoles), consoles)
                                         : PortsText(entries, consoles))
                   << std::flush;
  return {};
}

}  // namespace

// It opens no port and sees no phone: only its list, and its own exit codes.
constexpr CommandEntry kPortsCommand{
    .name = "ports",
    .help = "List the serial ports of this machine, one 'device: description' a line",
    .opensPort = false,
    .jsonHelp = "Print the list as one JSON object",
    .exitCodes = kPortsExitCodeHelp,
    .declare = &WithoutOwnOptions<&Ports>,
};

}  // namespace cli
