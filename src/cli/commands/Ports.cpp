// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandEnd.h"
#include "cli/PortChoice.h"
#include "cli/PortDetails.h"
#include "serial/PortList.h"

namespace cli {

CommandResult Ports(const Options& options, Streams streams, trace::TraceFile* trace) {
  // One scan gives the entries and the adapters' details, so the two always agree.
  const auto ports = serial::PlatformPorts();
  const auto entries = serial::PortEntries(ports);
  if (trace) trace->Write("ports", {{"entries", entries}});
  if (entries.empty()) streams.err << ErrorLine("no serial port found") << '\n';
  const auto consoles = SystemConsoles();
  streams.out << (options.json ? PortsJson(entries, DetailsOf(ports, consoles), consoles)
                               : PortsText(entries, consoles))
              << std::flush;
  return {};
}

}  // namespace cli
